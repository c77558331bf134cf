% A heap grown for the stacks of a deep recursion gives back what the recursion took once it
% has returned and the heap is collected: it is no larger than before the recursion. It grows
% with what the stacks hold, not to its bound.
down(0) :- !, statistics(heap, [S|_]), nb_setval(deepest, S).
down(N) :- N1 is N - 1, f(N, _), down(N1), keep(N).
f(N, g(N, N)).
keep(_).

:- statistics(heap, [Before|_]),
   down(40000), nb_getval(deepest, Deep),
   garbage_collect, statistics(heap, [Size, _, _]),
   ( Deep >= 2 * Before, Deep < 100 * Before -> write(grew) ; write(Before/Deep) ), nl,
   ( Size =< Before -> write(gave_back) ; write(Before/Size) ), nl.
