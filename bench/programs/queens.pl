% The eight queens: every placement on an 8 by 8 board, found by permutation and a diagonal
% check as each queen is placed.

bench(N) :- queens_repeat(N), queens_answer(Count, First),
    write(queens(8, solutions(Count), first(First))), nl.

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
queens_repeat(N) :- queens_count(1, N), \+ \+ queens_answer(_, _), fail.
queens_repeat(_).

queens_count(I, N) :- I =< N.
queens_count(I, N) :- I < N, J is I + 1, queens_count(J, N).

queens_answer(Count, First) :-
    findall(Qs, queens(8, Qs), All),
    All = [First|_],
    queens_count(All, 0, Count).

queens(N, Qs) :- queens_range(1, N, Ns), queens_place(Ns, [], Qs).

queens_place([], Qs, Qs).
queens_place(Unplaced, Safe, Qs) :-
    queens_select(Q, Unplaced, Rest),
    queens_no_attack(Q, Safe, 1),
    queens_place(Rest, [Q|Safe], Qs).

queens_no_attack(_, [], _).
queens_no_attack(Q, [Q1|Qs], D) :-
    Q =\= Q1 + D, Q =\= Q1 - D,
    D1 is D + 1,
    queens_no_attack(Q, Qs, D1).

queens_select(X, [X|T], T).
queens_select(X, [H|T], [H|R]) :- queens_select(X, T, R).

queens_range(I, N, []) :- I > N.
queens_range(I, N, [I|T]) :- I =< N, J is I + 1, queens_range(J, N, T).

queens_count([], C, C).
queens_count([_|T], C0, C) :- C1 is C0 + 1, queens_count(T, C1, C).
