% Takeuchi's function: deep, call-heavy integer recursion.

bench(N) :- tak_repeat(N), tak(18, 12, 6, R), write(tak(18, 12, 6, R)), nl.

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
tak_repeat(N) :- tak_count(1, N), \+ \+ tak(18, 12, 6, _), fail.
tak_repeat(_).

tak_count(I, N) :- I =< N.
tak_count(I, N) :- I < N, J is I + 1, tak_count(J, N).

tak(X, Y, Z, A) :- X =< Y, !, Z = A.
tak(X, Y, Z, A) :-
    X1 is X - 1, Y1 is Y - 1, Z1 is Z - 1,
    tak(X1, Y, Z, A1),
    tak(Y1, Z, X, A2),
    tak(Z1, X, Y, A3),
    tak(A1, A2, A3, A).
