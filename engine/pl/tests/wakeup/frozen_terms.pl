% ground/1 fails for a term that holds a frozen variable, as for any unbound variable; the
% clause store refuses every term that holds one, whatever its place in the term, with the
% same error (the record database too), and stores nothing.

ground_case(Label, G) :- ( G -> R = yes ; R = no ), write(Label: R), nl.

:- ground_case(atomic_args, ground(f(a, [b], 1.5))).
:- ground_case(plain_variable, ground(f(_))).
:- freeze(X, true), ground_case(frozen, ground(X)).
:- freeze(X, true), ground_case(frozen_argument, ground(f(X))).
:- freeze(X, true), ground_case(frozen_in_list, ground([a, g(X)])).
:- freeze(X, true), X = 1, ground_case(frozen_then_bound, ground(f(X))).

:- dynamic(fz/1), dynamic(fz/2).

refused(G) :- catch(( G, R = stored ), error(E, _), R = E), write(R), nl.

:- freeze(X, (write(woken), nl)), refused(assertz(fz(X))).
:- freeze(X, (write(woken), nl)), refused(assertz(fz(X, _))).
:- freeze(X, (write(woken), nl)), refused(asserta(fz(g(X)))).
:- freeze(X, (write(woken), nl)), refused(recordz(k, f(X))).
:- ( fz(_) -> write(fz1) ; write(no_fz1) ), nl, ( fz(_, _) -> write(fz2) ; write(no_fz2) ), nl.
:- ( recorded(k, _) -> write(recorded) ; write(nothing_recorded) ), nl.
