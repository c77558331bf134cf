% Polynomial arithmetic: (1 + x + y + z) raised to the 10th power by repeated squaring. A
% polynomial is a list of Monomial-Coefficient pairs, the monomial m(I, J, K) standing for
% x^I * y^J * z^K, kept in the standard order of the monomials.

bench(N) :- poly_repeat(N), poly_answer(P), poly_summary(P, S), write(S), nl.

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
poly_repeat(N) :- poly_count(1, N), \+ \+ poly_answer(_), fail.
poly_repeat(_).

poly_count(I, N) :- I =< N.
poly_count(I, N) :- I < N, J is I + 1, poly_count(J, N).

poly_answer(P10) :-
    P1 = [m(0, 0, 0)-1, m(0, 0, 1)-1, m(0, 1, 0)-1, m(1, 0, 0)-1],
    poly_times(P1, P1, P2),
    poly_times(P2, P2, P4),
    poly_times(P4, P4, P8),
    poly_times(P8, P2, P10).

poly_times([], _, []).
poly_times([M-C|As], Bs, P) :-
    poly_scale(Bs, M, C, P1),
    poly_times(As, Bs, P2),
    poly_add(P1, P2, P).

poly_scale([], _, _, []).
poly_scale([m(I, J, K)-C|Bs], m(I0, J0, K0), C0, [m(I1, J1, K1)-C1|Ps]) :-
    I1 is I + I0, J1 is J + J0, K1 is K + K0, C1 is C * C0,
    poly_scale(Bs, m(I0, J0, K0), C0, Ps).

poly_add([], P, P) :- !.
poly_add(P, [], P) :- !.
poly_add([MA-CA|As], [MB-CB|Bs], [MA-C|P]) :-
    MA == MB, !, C is CA + CB, poly_add(As, Bs, P).
poly_add([MA-CA|As], [MB-CB|Bs], [MA-CA|P]) :-
    MA @< MB, !, poly_add(As, [MB-CB|Bs], P).
poly_add(As, [B|Bs], [B|P]) :- poly_add(As, Bs, P).

poly_summary(P, poly(terms(N), sum(S), max(Max), x2y3z5(C))) :-
    poly_fold(P, 0, N, 0, S, 0, Max),
    poly_coefficient(P, m(2, 3, 5), C).

poly_fold([], N, N, S, S, M, M).
poly_fold([_-C|P], N0, N, S0, S, M0, M) :-
    N1 is N0 + 1, S1 is S0 + C,
    poly_max(M0, C, M1),
    poly_fold(P, N1, N, S1, S, M1, M).

poly_max(A, B, A) :- A >= B, !.
poly_max(_, B, B).

poly_coefficient([M-C|_], M, C) :- !.
poly_coefficient([_|P], M, C) :- poly_coefficient(P, M, C).
