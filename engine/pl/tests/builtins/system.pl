% Global variables, statistics, heap collection, halt/1's errors and freeze/2 with frozen/2:
% a table of cases; every case whose outcome differs from the expected one is printed.
%   yes(G): G succeeds (G holds its own checks); no(G): G fails; err(G, F): G raises error(F, _).

% b_setval/2 is undone by backtracking, nb_setval/2 is not.
case(yes((b_setval(v, 1), b_getval(v, X), X == 1))).
case(yes((b_setval(v, 1), ( b_setval(v, 2), fail ; b_getval(v, X) ), X == 1))).
case(yes((b_setval(w, f(Y)), Y = 3, b_getval(w, X), X == f(3)))).
case(yes((nb_setval(n, 1), ( nb_setval(n, 2), fail ; nb_getval(n, X) ), X == 2))).
case(yes((( b_setval(fresh, 1), fail ; true ),
          catch(b_getval(fresh, _), error(existence_error(variable, fresh), _), true)))).
case(err(b_getval(never_set, _), existence_error(variable, never_set))).
case(err(b_setval(_, 1), instantiation_error)).
case(err(b_setval(f(x), 1), type_error(atom, f(x)))).
case(err(b_getval(1, _), type_error(atom, 1))).
% Both families share one store; backtracking over b_setval/2 restores the value before it,
% whichever family set that, and a later nb_setval/2 stays (as in swipl).
case(yes((nb_setval(g1, 1), b_getval(g1, X), X == 1))).
case(yes((b_setval(g2, 1), nb_getval(g2, X), X == 1))).
case(yes((nb_setval(g3, old), ( b_setval(g3, new), fail ; true ), b_getval(g3, X), X == old))).
case(yes((nb_setval(g4, 1), b_setval(g4, 2), nb_setval(g4, 3), b_getval(g4, X), X == 3))).
case(yes((nb_setval(g5, 1), ( b_setval(g5, 2), nb_setval(g5, 3), fail ; b_getval(g5, X) ), X == 3))).
case(yes((b_setval(g6, 1), ( b_setval(g6, 2), fail ; nb_getval(g6, X) ), X == 1))).
case(yes((( b_setval(g7, 1), fail ; true ), \+ nb_getval(g7, _),
          current_key_i(g7, '$default', L), L == [], d_brecord(g7, x), nb_getval(g7, X), X == x))).
case(yes((nb_setval(g8, a), b_setval(g8, f(Y)), garbage_collect, Y = 2, nb_getval(g8, X), X == f(2)))).
case(err(nb_setval(_, 1), instantiation_error)).
case(err(nb_setval(k, _, 1), instantiation_error)).
case(err(nb_getval(_, _), instantiation_error)).
case(err(nb_getval(k, _, _), instantiation_error)).
case(no(nb_getval(no_such_global, _))).

case(yes((statistics(runtime, [T, D]), integer(T), integer(D), T >= D, D >= 0))).
case(yes((statistics(cputime, T), float(T), T >= 0))).
case(yes((statistics(walltime, [T, D]), integer(T), integer(D)))).
case(yes((statistics(gctime, [T, D]), integer(T), integer(D)))).
case(yes((statistics(heap, [S, U, P]), integer(S), U > 0, U =< S, P >= U))).
case(yes((statistics(ls, [S, U, _]), U > 0, U =< S))).
case(yes((statistics(trail, [S, U, _]), U >= 0, U =< S))).
case(yes((statistics(cp, [S, U, _]), U > 0, U =< S))).
case(yes((statistics(code, [B]), B > 0))).
case(yes((statistics(garbage_collection, [N0, _, _]), garbage_collect,
          statistics(garbage_collection, [N1, _, _]), N1 =:= N0 + 1))).
case(err(statistics(_, _), instantiation_error)).
case(err(statistics(foo, _), domain_error(statistics_key, foo))).
% A collection keeps what is still referenced.
case(yes((numlist(1, 2000, L), findall(X-Y, member(X-Y, [a-L]), R), garbage_collect,
          R = [a-L2], sum_list(L2, S), S =:= 2001000))).

case(err(halt(_), instantiation_error)).
case(err(halt(a), type_error(integer, a))).

case(yes((freeze(X, Y = 1), var(Y), X = a, Y == 1))).
case(yes((freeze(a, Y = 1), Y == 1))).
case(yes((freeze(X, Y = 1), frozen(X, G), G == (Y = 1)))).
case(yes((freeze(X, true), freeze(X, fail), frozen(X, G), G == (true, fail)))).
% Woken goals run at the engine's next event point (a call), so the binding is followed by one.
case(no((freeze(X, fail), X = 1, true))).
case(yes((frozen(_, G), G == true))).
case(yes((frozen(a, G), G == true))).
case(yes((freeze(X, Z = done), freeze(Y, W = done), X = Y, var(Z), var(W), Y = 1,
          Z == done, W == done))).

% The driver: case(yes(G)), case(no(G)) and case(err(G, Formal)), checked by run/0.
:- include('cases_driver.pl').
:- run.
:- halt.
