% Collections forced with gcheap(doit, 0) at the places where a collector most easily loses a
% term: right after a call while permanent variables are live, inside both branches of a
% disjunction and an if-then-else, inside a findall/3 goal, after assert, and at every level
% of a deep recursion that builds a big term. The answers are those of a run without them.

:- dynamic fact/2.

gc :- gcheap(doit, 0).

build(0, []) :- !.
build(N, [f(N, g(N))|T]) :- M is N - 1, build(M, T), gc.

deep(0, z) :- !, gc.
deep(N, s(T, N)) :- M is N - 1, deep(M, T), gc.

depth(z, 0).
depth(s(T, _), D) :- depth(T, D0), D is D0 + 1.

live(A, B, C) :-
    build(50, A), gc,
    build(30, B), gc,
    (   A = [f(50, _)|_], gc, C = first
    ;   C = second
    ),
    gc.

choose(X, R) :-
    (   gc, X > 10
    ->  gc, build(5, L), R = big(L)
    ;   gc, R = small(X)
    ),
    gc.

collect(L) :- findall(x(I, T), (between_(1, 20, I), build(I, T), gc), L).

between_(L, H, L) :- L =< H.
between_(L, H, X) :- L < H, L1 is L + 1, between_(L1, H, X).

store(0) :- !.
store(N) :- build(N, L), assertz(fact(N, L)), gc, M is N - 1, store(M).

count([], N, N).
count([_|T], N0, N) :- N1 is N0 + 1, count(T, N1, N).

:- live(A, B, C), count(A, 0, NA), count(B, 0, NB), write(live(NA, NB, C)), nl.
:- choose(20, R1), choose(3, R2), write(R1), nl, write(R2), nl.
:- collect(L), count(L, 0, N), L = [_, X|_], write(collect(N, X)), nl.
:- store(40), findall(N-K, (fact(N, L), count(L, 0, K)), Ps), count(Ps, 0, C),
   Ps = [P|_], write(store(C, P)), nl.
:- deep(2000, T), depth(T, D), write(deep(D)), nl.
:- halt.
