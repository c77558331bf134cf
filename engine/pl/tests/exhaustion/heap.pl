% A list that grows without end raises resource_error(memory) at the heap's default bound;
% catch/3 sees it and the next directive goes on.
grow(L) :- grow([x|L]).

:- catch(grow([]), error(resource_error(Area), _), true), write(caught(Area)), nl.
:- length(L, 2), L = [a, b], write(L), nl.
