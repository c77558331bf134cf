% Walks of cyclic and acyclic terms: =, ==, compare/3 and copy_term/2 on two equal terms of
% about N cells, repeated; bench/cyclic-run times them. A cyclic term is a list of N elements
% whose tail is the list itself; an acyclic one the same list ended by []; a nested one
% f(f(...f(a)...)) of depth N (a walk that goes down its first argument).
term(cyclic, N, L) :- numlist(1, N, L0), append(L0, L, L).
term(acyclic, N, L) :- numlist(1, N, L).
term(nested, N, T) :- nested(N, a, T).

nested(0, T, T) :- !.
nested(N, T0, T) :- N1 is N - 1, nested(N1, f(T0, N), T).

walk(unify, X, Y) :- X = Y.
walk(eq, X, Y) :- X == Y.
walk(compare, X, Y) :- compare(=, X, Y).
walk(copy, X, _) :- copy_term(X, _).

repeat_walk(0, _, _, _) :- !.
repeat_walk(K, Op, X, Y) :- walk(Op, X, Y), !, K1 is K - 1, repeat_walk(K1, Op, X, Y).

% time(Kind, Op, N): prints the microseconds of one walk, over as many walks as take 0.3 s of
% processor time or more (1, 2, 4, ... of them).
time(Kind, Op, N) :-
    term(Kind, N, X), term(Kind, N, Y),
    timed_walks(1, Op, X, Y, Reps, Seconds),
    Us is Seconds * 1000000 / Reps,
    format('~w ~w ~w ~2f~n', [Kind, Op, N, Us]).

timed_walks(K, Op, X, Y, Reps, Seconds) :-
    statistics(cputime, T0),
    repeat_walk(K, Op, X, Y),
    statistics(cputime, T1),
    (   T1 - T0 >= 0.3 -> Reps = K, Seconds is T1 - T0
    ;   K2 is K * 2, timed_walks(K2, Op, X, Y, Reps, Seconds)
    ).
