% A heap grown for the stacks of a deep recursion goes back towards its start size (3,000
% cells here) once the recursion has returned and the heap is collected; it grows with what
% the stacks hold, not to its bound.
down(0) :- !, statistics(heap, [S|_]), nb_setval(deepest, S).
down(N) :- N1 is N - 1, f(N, _), down(N1), keep(N).
f(N, g(N, N)).
keep(_).

:- down(3000), nb_getval(deepest, Deep),
   garbage_collect, statistics(heap, [Size, Used, _]),
   ( Deep >= 20000 -> write(grew) ; write(Deep) ), nl,
   ( Size =< 4 * (Used + 3000) -> write(gave_back) ; write(Size/Used) ), nl.
