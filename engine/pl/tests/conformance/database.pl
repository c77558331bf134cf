% assert, retract, clause and abolish, with the logical update view; findall/3.

:- dynamic(counter/1).
:- dynamic(item/1).
:- dynamic(r/2).
:- dynamic(abFoo/1).

database_case((retractall(counter(_)), assertz(counter(1)), counter(X)), [X = 1]).
database_case((retractall(item(_)), assertz(item(b)), asserta(item(a)), assertz(item(c))),
              true).
database_case(item(X), all(X, [a, b, c])).
database_case(clause(item(X), B), [X = a, B = true]).
database_case((assertz((r(X, Y) :- Y is X * 2)), r(3, Z)), [Z = 6]).
database_case(clause(r(_, _), B), [B = (_ is _ * 2)]).
database_case(retract(item(b)), true).
database_case(item(X), all(X, [a, c])).
database_case(retract(item(x)), fail).
database_case((clause(r(_, _), B), B = (_ is _ * 3)), fail).
database_case(retract((r(_, _) :- _ is _ * 2)), true).
database_case(r(_, _), fail).
% The logical update view: a running call sees the clauses as they were when it started.
database_case((item(X), assertz(item(z)), X == c), true).
% item(z) was added twice above; retract/1 is re-executable.
database_case(findall(X, (item(X), retract(item(_))), L), [L = [a, a, a, a]]).
database_case(item(_), fail).
database_case(assertz(_), error(instantiation_error)).
database_case(assertz(3), error(type_error(callable, 3))).
database_case(assertz((foo :- 4)), error(type_error(callable, 4))).
database_case(assertz((atom(_) :- true)), error(permission_error(modify, static_procedure, atom/1))).
database_case(asserta((_ :- true)), error(instantiation_error)).
database_case(retract(_), error(instantiation_error)).
database_case(retract((atom(_) :- true)), error(permission_error(modify, static_procedure, atom/1))).
database_case(clause(_, _), error(instantiation_error)).
database_case(clause(4, _), error(type_error(callable, 4))).
database_case(clause(f(_), 5), error(type_error(callable, 5))).
database_case(clause(atom(_), _), error(permission_error(access, private_procedure, atom/1))).
database_case((assertz(counter(9)), abolish(counter/1), clause(counter(_), _)), fail).
% A predicate declared dynamic by a consulted file is gone once abolished: calling it is
% calling an undefined procedure.
database_case(flags_with(unknown, error, (abolish(abFoo/1), abFoo(_))),
              error(existence_error(procedure, abFoo/1))).
database_case(abolish(foo/a), error(type_error(integer, a))).
database_case(abolish(foo/(-1)), error(domain_error(not_less_than_zero, -1))).
database_case(abolish(_), error(instantiation_error)).
database_case(abolish(atom/1), error(permission_error(modify, static_procedure, atom/1))).

% findall/3.
database_case(findall(X, member(X, [a, b]), L), [L = [a, b]]).
database_case(findall(_X, fail, L), [L = []]).
database_case(findall(X - Y, member(X - Y, [1 - A, 2 - A]), L), [L = [1 - _, 2 - _]]).
database_case((findall(X, member(X, [A, B]), [P, Q]), P \== A, P \== Q, B \== Q), true).
database_case(findall(X, member(X, [1, 2]), [1]), fail).
database_case(findall(_, _, _), error(instantiation_error)).
database_case(findall(_, 4, _), error(type_error(callable, 4))).
