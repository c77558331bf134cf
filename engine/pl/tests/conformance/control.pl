% Control constructs, meta-call, catch and throw.

control_case(true, true).
control_case(fail, fail).
control_case(false, fail).
control_case((X = 1 ; X = 2), [X = 1]).
control_case((X = 1 ; X = 2), all(X, [1, 2])).
control_case((fail ; true), true).
control_case((true -> X = a ; X = b), [X = a]).
control_case((fail -> X = a ; X = b), [X = b]).
control_case((fail -> true), fail).
control_case(((X = 1 ; X = 2) -> true ; true), all(X, [1])).
control_case(\+ fail, true).
control_case(\+ true, fail).
control_case(\+ (_X = 1), fail).
control_case((X = 1, \+ X = 2), true).
control_case(call(!), true).
control_case(call((!, fail ; true)), fail).
control_case(((X = 1 ; X = 2), !), all(X, [1])).
% A cut inside call/1 is local to it.
control_case((call((member(X, [1, 2, 3]), !)) ; X = 4), all(X, [1, 4])).
control_case(call(_), error(instantiation_error)).
control_case(call(1), error(type_error(callable, 1))).
control_case(call(atom, a), true).
control_case(call(atom_length, abc, L), [L = 3]).
control_case(once(member(X, [a, b])), all(X, [a])).
control_case(ignore(fail), true).
control_case(forall(member(X, [1, 2]), X > 0), true).
control_case(forall(member(X, [1, -2]), X > 0), fail).
control_case(not(fail), true).
control_case(findall(X, repeat_n(3, X), L), [L = [1, 2, 3]]).
% Under meta-call the engine runs a conjunction from its left: the bad goal after a failing
% one is never looked at (ISO would check the whole body first and raise a type error).
% The whole body is checked before any of it runs.
control_case(call((fail, 1)), error(type_error(callable, (fail, 1)))).
control_case(call((write(''), 1)), error(type_error(callable, (write(''), 1)))).
control_case(call((fail ; 1)), error(type_error(callable, (fail ; 1)))).
control_case(call((true -> 1 ; true)), error(type_error(callable, (true -> 1 ; true)))).
control_case(call((fail, _)), fail).
% ^/2 quantifies at the top of the goal of bagof/3 and setof/3; elsewhere it is an undefined
% procedure, which the flag unknown handles.
control_case(flags_with(unknown, error, call(_ ^ true)), error(existence_error(procedure, (^)/2))).
control_case(flags_with(unknown, error, bagof(A, (B ^ (A = 1 ; B = 1) ; A = 3), _)),
             error(existence_error(procedure, (^)/2))).
control_case(flags_with(unknown, fail, caret_in_clause(L)), [L = [3]]).
control_case(bagof(A, B ^ (A = 1 ; B = 1), L), [L = [1, _]]).
% Conjunctions and disjunctions run by meta-call: their solutions in order, backtracking into
% a disjunction inside a conjunction, if-then-else beside them, an error from their last goal, a
% cut in a nested conjunction.
control_case(call((member(X, [1, 2]) ; X = 3)), all(X, [1, 2, 3])).
control_case(call((member(X, [1, 2, 3]), X > 1)), all(X, [2, 3])).
control_case(call(((X = 1 ; X = 2), Y is X * 10)), all(X-Y, [1-10, 2-20])).
control_case(call(((true -> X = 1 ; X = 2) ; X = 3)), all(X, [1, 3])).
control_case(call(((fail -> X = 1 ; X = 2) ; X = 3)), all(X, [2, 3])).
control_case(call((member(X, [1, 2, 3]), (true, !))), all(X, [1])).
control_case(catch(call((X = 1, throw(b(X)))), b(Y), true), [Y = 1]).
% A cut, a soft cut or a module-qualified goal anywhere in a called body keeps its meaning: the
% cut of a later disjunct cuts the call's earlier alternatives.
control_case(call((true, '*->'(member(X, [1, 2]), true))), all(X, [1, 2])).
control_case(call((true, user:atom(a))), true).
control_case(call((member(X, [1, 2]) ; !, X = 3 ; X = 4)), all(X, [1, 2, 3])).
control_case(call((fail ; (true, !), fail ; true)), fail).
% Arithmetic goals of a called conjunction: integers and floats, a test that fails, is/2 on a
% bound left side, the constants and errors of the predicates, a woken goal after is/2.
control_case(call((X = 1, Y is X + 0.5, Y > 1, Y =\= 1)), [Y = 1.5]).
control_case(call((X is 7 mod 3, X =:= 1.0, X >= 1, X =< 1.5)), [X = 1]).
control_case(call((X is 2, X < 2)), fail).
control_case(call((true, 1 is 1.0)), fail).
control_case(call((X = 2, 4 is X * X)), true).
control_case(call((true, X is pi, X > 3.14)), [X = 3.141592653589793]).
control_case(call((true, _ < 1)), error(instantiation_error)).
control_case(call((true, _ is foo + 1)), error(type_error(evaluable, foo/0))).
control_case(call((true, _ is 1 mod 0)), error(evaluation_error(zero_divisor))).
control_case((freeze(X, Y = 1), call((X is 2, Y == 1))), true).
% A goal woken by a binding runs before the next goal of the called conjunction, its last one
% included.
control_case((freeze(X, Y = 1), call((X = a, Y == 1))), true).
control_case((freeze(X, Y = 1), call((true, X = a, Y == 1, true))), true).

% catch/3 and throw/1.
control_case(catch(true, _, fail), true).
control_case(catch(fail, _, true), fail).
control_case(catch(throw(b), b, true), true).
control_case(catch(throw(f(a)), f(Y), true), [Y = a]).
control_case(catch(throw(b), c, true), ball(b)).
control_case(catch((X = 1, throw(b)), b, true), [X = _]).
control_case(catch(catch(throw(b), c, fail), b, true), true).
control_case(catch(catch(throw(b), b, throw(c)), c, true), true).
control_case(catch(member(X, [1, 2]), _, true), all(X, [1, 2])).
control_case(catch(member(X, [1, 2]), _, true), [X = 1]).
control_case(throw(_), error(instantiation_error)).
control_case(catch(throw(error(type_error(a, b), x)), error(type_error(T, _), _), true), [T = a]).
control_case((catch(throw(1), X, true), X == 1), true).
% The ball is a copy: bindings made after the throw do not reach the handler's copy.
control_case(catch((Y = f(_), throw(Y)), B, true), [B = f(_)]).

repeat_n(N, X) :- between_(1, N, X).
between_(L, H, L) :- L =< H.
between_(L, H, X) :- L < H, L1 is L + 1, between_(L1, H, X).

% caret_in_clause(L): ^/2 in a compiled disjunction of bagof/3's goal.
caret_in_clause(L) :- bagof(A, (B ^ (A = 1 ; B = 1) ; A = 3), L).
