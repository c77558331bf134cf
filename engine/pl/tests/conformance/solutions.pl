% bagof/3 and setof/3.

solutions_case(bagof(X, member(X, [c, a, b, a]), L), [L = [c, a, b, a]]).
solutions_case(bagof(_X, fail, _L), fail).
solutions_case(bagof(X - Y, member(X - Y, [1 - a, 2 - b]), L), [L = [1 - a, 2 - b]]).
solutions_case(bagof(X, member(X - Y, [1 - a, 2 - b, 3 - a]), L),
               all(Y - L, [a - [1, 3], b - [2]])).
solutions_case(bagof(X, Y ^ member(X - Y, [1 - a, 2 - b, 3 - a]), L), [L = [1, 2, 3]]).
solutions_case(bagof(X, (X = Y ; X = Z), L), [L = [Y, Z]]).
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
