% Naive reverse: reverses a list of 30 integers by appending, 496 logical inferences a time.

bench(N) :- nrev_repeat(N), nrev_answer(R), write(nrev(R)), nl.

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
nrev_repeat(N) :- nrev_count(1, N), \+ \+ nrev_answer(_), fail.
nrev_repeat(_).

nrev_count(I, N) :- I =< N.
nrev_count(I, N) :- I < N, J is I + 1, nrev_count(J, N).

nrev_answer(R) :- nrev_range(1, 30, L), nrev(L, R).

nrev([], []).
nrev([H|T], R) :- nrev(T, RT), nrev_append(RT, [H], R).

nrev_append([], L, L).
nrev_append([H|T], L, [H|R]) :- nrev_append(T, L, R).

nrev_range(I, N, []) :- I > N.
nrev_range(I, N, [I|T]) :- I =< N, J is I + 1, nrev_range(J, N, T).
