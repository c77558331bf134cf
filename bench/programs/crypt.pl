% Cryptarithmetic: SEND + MORE = MONEY, distinct digits, solved column by column from the
% right with the carries, so that wrong digits are dropped early.

bench(N) :- crypt_repeat(N), crypt_answer(A), write(A), nl.

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
crypt_repeat(N) :- crypt_count(1, N), \+ \+ crypt_answer(_), fail.
crypt_repeat(_).

crypt_count(I, N) :- I =< N.
crypt_count(I, N) :- I < N, J is I + 1, crypt_count(J, N).

crypt_answer(crypt(S, E, N, D, M, O, R, Y)) :-
    Digits = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9],
    crypt_column(D, E, Y, 0, C1, Digits, Rest1),
    crypt_column(N, R, E, C1, C2, Rest1, Rest2),
    crypt_column(E, O, N, C2, C3, Rest2, Rest3),
    crypt_column(S, M, O, C3, C4, Rest3, _),
    M = C4, M > 0, S > 0.

% A + B + Cin = Z + 10 * Cout; each of A, B, Z is either known or taken from the free digits.
crypt_column(A, B, Z, Cin, Cout, Free0, Free) :-
    crypt_digit(A, Free0, Free1),
    crypt_digit(B, Free1, Free2),
    Sum is A + B + Cin,
    Z0 is Sum mod 10,
    Cout is Sum // 10,
    crypt_result(Z, Z0, Free2, Free).

crypt_digit(D, Free0, Free) :- var(D), !, crypt_select(D, Free0, Free).
crypt_digit(_, Free, Free).

crypt_result(Z, Z0, Free0, Free) :- var(Z), !, crypt_select(Z0, Free0, Free), Z = Z0.
crypt_result(Z, Z, Free, Free).

crypt_select(X, [X|T], T).
crypt_select(X, [H|T], [H|R]) :- crypt_select(X, T, R).
