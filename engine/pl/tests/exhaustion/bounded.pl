% Under -m64 the heap raises resource_error(memory) once it holds 64 MB, in a file and at the
% top level.
grow(L) :- grow([x|L]).

:- catch(grow([]), error(resource_error(Area), _), true), write(caught(Area)), nl.
:- statistics(heap, [Size|_]), ( Size =< 64 * 262144 -> write(within_bound) ; write(Size) ), nl.
:- X is 6 * 7, write(X), nl.
