% Symbolic differentiation of four expressions with respect to x, without simplification.

bench(N) :- deriv_repeat(N), deriv_answer(Ds), deriv_write(Ds).

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
deriv_repeat(N) :- deriv_count(1, N), \+ \+ deriv_answer(_), fail.
deriv_repeat(_).

deriv_count(I, N) :- I =< N.
deriv_count(I, N) :- I < N, J is I + 1, deriv_count(J, N).

deriv_answer([D1, D2, D3, D4]) :-
    d((x+2)*(x^2+3)*(x^3+4), x, D1),
    d(x/(x+1)/(x+2)/(x+3), x, D2),
    d(log(log(log(x*x+1))), x, D3),
    d(exp(x*x)*x*x*x, x, D4).

deriv_write([]).
deriv_write([D|Ds]) :- write(D), nl, deriv_write(Ds).

d(U+V, X, DU+DV) :- !, d(U, X, DU), d(V, X, DV).
d(U-V, X, DU-DV) :- !, d(U, X, DU), d(V, X, DV).
d(U*V, X, DU*V+U*DV) :- !, d(U, X, DU), d(V, X, DV).
d(U/V, X, (DU*V-U*DV)/V^2) :- !, d(U, X, DU), d(V, X, DV).
d(U^N, X, N*U^N1*DU) :- integer(N), !, N1 is N - 1, d(U, X, DU).
d(exp(U), X, exp(U)*DU) :- !, d(U, X, DU).
d(log(U), X, DU/U) :- !, d(U, X, DU).
d(X, X, 1) :- !.
d(_, _, 0).
