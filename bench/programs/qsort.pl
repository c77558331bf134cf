% Quicksort with difference lists over 200 pseudo-random integers (a linear congruential
% sequence, so every system sorts the same list).

bench(N) :- qsort_repeat(N), qsort_answer(S), qsort_summary(S, Summary), write(Summary), nl.

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
qsort_repeat(N) :- qsort_count(1, N), \+ \+ qsort_answer(_), fail.
qsort_repeat(_).

qsort_count(I, N) :- I =< N.
qsort_count(I, N) :- I < N, J is I + 1, qsort_count(J, N).

qsort_answer(S) :- qsort_numbers(200, 17, L), qsort(L, S, []).

qsort([], R, R).
qsort([X|L], R, R0) :-
    qsort_partition(L, X, L1, L2),
    qsort(L2, R1, R0),
    qsort(L1, R, [X|R1]).

qsort_partition([], _, [], []).
qsort_partition([X|L], Y, [X|L1], L2) :- X =< Y, !, qsort_partition(L, Y, L1, L2).
qsort_partition([X|L], Y, L1, [X|L2]) :- qsort_partition(L, Y, L1, L2).

% Next value of the sequence: (a * x + c) mod m, small enough for 28-bit integers.
qsort_numbers(0, _, []) :- !.
qsort_numbers(N, Seed, [X|Xs]) :-
    X is (Seed * 1103 + 12345) mod 10007,
    M is N - 1,
    qsort_numbers(M, X, Xs).

qsort_summary(S, qsort(first(F), last(L), length(Len), ordered(Ok))) :-
    qsort_first(S, 10, F), qsort_last(S, L), qsort_length(S, 0, Len), qsort_ordered(S, Ok).

qsort_first(_, 0, []) :- !.
qsort_first([X|Xs], N, [X|Ys]) :- M is N - 1, qsort_first(Xs, M, Ys).

qsort_last([X], X) :- !.
qsort_last([_|Xs], X) :- qsort_last(Xs, X).

qsort_length([], N, N).
qsort_length([_|Xs], N0, N) :- N1 is N0 + 1, qsort_length(Xs, N1, N).

qsort_ordered([X, Y|Zs], Ok) :- X =< Y, !, qsort_ordered([Y|Zs], Ok).
qsort_ordered([_, _|_], no) :- !.
qsort_ordered(_, yes).
