% bagof/3 and setof/3.
:- discontiguous solutions_case/2.

solutions_case(bagof(X, member(X, [c, a, b, a]), L), [L = [c, a, b, a]]).
solutions_case(bagof(_X, fail, _L), fail).
solutions_case(bagof(X - Y, member(X - Y, [1 - a, 2 - b]), L), [L = [1 - a, 2 - b]]).
solutions_case(bagof(X, member(X - Y, [1 - a, 2 - b, 3 - a]), L),
               all(Y - L, [a - [1, 3], b - [2]])).
solutions_case(bagof(X, Y ^ member(X - Y, [1 - a, 2 - b, 3 - a]), L), [L = [1, 2, 3]]).
solutions_case(bagof(X, (X = Y ; X = Z), L), [L = [Y, Z]]).
% V^G inside the goal (here in a disjunction) is a call of ^/2, which is no predicate: the flag
% unknown says what it does.
solutions_case(flags_with(unknown, fail, findall(B - C, bagof(A, (B ^ (A = 1 ; B = 1) ; A = 3), C), L)),
               [L = [_ - [3]]]).
solutions_case(flags_with(unknown, fail, findall(B - C, setof(A, (B ^ (A = 1 ; B = 1) ; A = 3), C), L)),
               [L = [_ - [3]]]).
solutions_case(flags_with(unknown, error, setof(A, (B ^ (A = 1 ; B = 1) ; A = 3), _)),
               error(existence_error(procedure, (^)/2))).
solutions_case(bagof(X, Y ^ ((X = 1 ; Y = 1) ; (X = 2, Y = 2)), S), [S = [1, _, 2]]).
solutions_case(bagof(_, _, _), error(instantiation_error)).
solutions_case(bagof(_, 1, _), error(type_error(callable, 1))).
solutions_case(bagof(X, member(X, [a]), [b|_]), fail).
solutions_case(setof(X, member(X, [c, a, b, a]), L), [L = [a, b, c]]).
solutions_case(setof(_X, fail, _L), fail).
solutions_case(setof(X, member(X - Y, [2 - a, 1 - b, 1 - a]), L),
               all(Y - L, [a - [1, 2], b - [1]])).
solutions_case(setof(X, Y ^ member(X - Y, [2 - a, 1 - b, 1 - a]), L), [L = [1, 2]]).
solutions_case(setof(X - Y, member(X - Y, [b - 1, a - 2, b - 1]), L), [L = [a - 2, b - 1]]).
solutions_case(setof(X, member(X, [f(_), f(_)]), L), [L = [f(_), f(_)]]).
solutions_case(setof(_, _, _), error(instantiation_error)).
solutions_case(setof(X, member(X, [a]), foo), error(type_error(list, foo))).

% phrase/2,3 and setup_call_cleanup/3.
sol_greeting --> [hello], sol_name.
sol_name --> [world].
sol_name --> [prolog].
solutions_case(phrase(sol_greeting, [hello, world]), true).
solutions_case(phrase(sol_greeting, [hello, X]), [X = world]).
solutions_case(findall(X, phrase(sol_greeting, [hello, X]), L), [L = [world, prolog]]).
solutions_case(phrase(([a], [b]), [a, b, c], R), [R = [c]]).
solutions_case(phrase(_, []), error(instantiation_error)).
solutions_case(phrase(3, []), error(type_error(callable, 3))).
solutions_case(phrase(sol_greeting, foo), error(type_error(list, foo))).
solutions_case((setup_call_cleanup(S = 1, G = 2, C = 3)), [S = 1, G = 2, C = 3]).
solutions_case(setup_call_cleanup(true, fail, nb_setval(scc, done)), fail).
% A cyclic cleanup cannot wait in the clause store: it is refused, named as the caller gave it.
solutions_case((C = f(C), setup_call_cleanup(true, true, atom(C))), ball(error(type_error(acyclic_term, atom(_)), setup_call_cleanup/3))).
% A solution that makes the cleanup cyclic leaves it waiting with the bindings it had.
solutions_case((nb_setval(scc, none), setup_call_cleanup(true, (member(Y, [a, b]), X = f(X)), nb_setval(scc, ran(X))), !, nb_getval(scc, V)), [Y = a, V = ran(_)]).
solutions_case((catch(setup_call_cleanup(true, throw(x), nb_setval(scc, thrown)), x, true), nb_getval(scc, V)), [V = thrown]).
% Goal keeps its choicepoints: the cleanup runs once, after a deterministic exit, after the
% last solution, or when a later solution raises an error.
solutions_case(findall(X, setup_call_cleanup(true, member(X, [1, 2, 3]), true), L), [L = [1, 2, 3]]).
solutions_case((setup_call_cleanup(nb_setval(scc, open), member(X, [1, 2]), nb_setval(scc, closed)), nb_getval(scc, V)), [X = 1, V = open]).
solutions_case((setup_call_cleanup(nb_setval(scc, open), X = 1, nb_setval(scc, closed)), nb_getval(scc, V)), [X = 1, V = closed]).
solutions_case((nb_setval(scc, 0), findall(X, setup_call_cleanup(true, member(X, [a, b]), (nb_getval(scc, N), N1 is N + 1, nb_setval(scc, N1))), L), nb_getval(scc, K)), [L = [a, b], K = 1]).
solutions_case((catch((setup_call_cleanup(true, (member(X, [1, 2]), ( X == 2 -> throw(b) ; true )), nb_setval(scc, err)), fail), b, true), nb_getval(scc, V)), [V = err]).
% Goal's remaining choices cut away (by once/1 here), or dropped by an exception raised after
% Goal succeeded: the cleanup runs then, with the bindings of the last solution; nested goals
% are cleaned up innermost first.
solutions_case((once(setup_call_cleanup(nb_setval(scc, open), member(X, [1, 2]), nb_setval(scc, closed(X)))), nb_getval(scc, V)), [X = 1, V = closed(1)]).
solutions_case((catch((setup_call_cleanup(nb_setval(scc, open), member(_, [1, 2]), nb_setval(scc, closed)), throw(later)), later, true), nb_getval(scc, V)), [V = closed]).
solutions_case((nb_setval(scc, []), once((setup_call_cleanup(true, member(_, [1, 2]), (nb_getval(scc, L0), nb_setval(scc, [outer|L0]))), setup_call_cleanup(true, member(_, [a, b]), (nb_getval(scc, L1), nb_setval(scc, [inner|L1]))))), nb_getval(scc, V)), [V = [outer, inner]]).
