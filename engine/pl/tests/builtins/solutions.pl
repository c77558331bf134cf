% findall/3,4, bagof/3, setof/3, aggregate_all/3 and forall/2: a table of cases; every case
% whose outcome differs from the expected one is printed.
%   yes(G): G succeeds (G holds its own checks); no(G): G fails; err(G, F): G raises error(F, _).

case(yes(findall(X, member(X, [a, b]), [a, b]))).
case(yes((findall(X-_Y, member(X, [1, 2]), L), L = [1-A, 2-B], A \== B))).
case(yes((findall(f(X, X), member(_, [1]), [f(P, Q)]), P == Q))).
case(yes((findall(X, member(X, [a, b]), L, [c]), L == [a, b, c]))).
case(yes((findall(_X, fail, L, T), L == T))).
case(err(findall(_, true, [a|b]), type_error(list, [a|b]))).
case(err(findall(_, _, _), instantiation_error)).
case(err(findall(_, 3, _), type_error(callable, 3))).
case(err(findall(_, true, [a|b], _), type_error(list, [a|b]))).

% bagof/setof: no solutions fail; free variables group the solutions, groups in the standard
% order of their witnesses, solutions in their order within a group.
case(no(bagof(_X, fail, _))).
case(no(setof(X, member(X, []), _))).
case(yes((bagof(X, member(X, [c, a, c]), L), L == [c, a, c]))).
case(yes((setof(X, member(X, [c, a, c]), L), L == [a, c]))).
case(yes((findall(Y-L, bagof(X, member(X-Y, [1-b, 2-a, 3-b]), L), R), R == [a-[2], b-[1, 3]]))).
case(yes((findall(L, bagof(X, Y^member(X-Y, [1-b, 2-a, 3-b]), L), R), R == [[1, 2, 3]]))).
case(yes((findall(L, setof(X, Y^Z^member(X-Y-Z, [2-a-x, 1-b-y, 2-c-z]), L), R), R == [[1, 2]]))).
case(yes((findall(K-L, setof(X, member(K-X, [b-2, a-3, b-1, a-3]), L), R), R == [a-[3], b-[1, 2]]))).
% A free variable left unbound in some solutions: variant witnesses form one group and are
% unified, so the group's list shares the caller's variables.
case(yes((findall(Y/Z/L, bagof(X, (X = Y ; X = Z ; Y = 1), L), R),
     R = [Y1/Z1/L1, 1/_/[_]], L1 == [Y1, Z1]))).
case(yes((bagof(X, member(X, [A, B]), L), L == [A, B]))).
% Witnesses that are variants form one group even when a different one sorts between them.
case(yes((findall(L, bagof(X, pair(X, _), L), R), '$sort'(R, S), S == [[1, 3], [2]]))).
case(yes((setof(X-Y, member(X-Y, [2-a, 1-b, 2-a]), L), L == [1-b, 2-a]))).
% The template's variables are not free even when they occur under ^.
case(yes((findall(L, bagof(X, X^member(X, [b, a]), L), R), R == [[b, a]]))).
case(err(bagof(_, _, _), instantiation_error)).
case(err(bagof(_, _^_, _), instantiation_error)).
case(err(setof(_, 1, _), type_error(callable, 1))).
case(err(bagof(X, member(X, [a]), [a|b]), type_error(list, [a|b]))).
case(err(setof(X, member(X, [a]), foo), type_error(list, foo))).
% Outside the goal of bagof/3 and setof/3, ^/2 is no predicate.
case(err(unknown_error((X = 1, _ ^ (X > 0))), existence_error(procedure, (^)/2))).

case(yes(aggregate_all(count, member(_, [a, b, c]), 3))).
case(yes(aggregate_all(count, fail, 0))).
case(yes(aggregate_all(sum(X), member(X, [1, 2, 3]), 6))).
case(yes(aggregate_all(sum(X * 2), member(X, [1, 2]), 6))).
case(yes(aggregate_all(sum(X), member(X, []), 0))).
case(yes(aggregate_all(max(X), member(X, [1, 7, 3]), 7))).
case(yes(aggregate_all(min(X), member(X, [4, 2, 9]), 2))).
case(no(aggregate_all(max(X), member(X, []), _))).
case(no(aggregate_all(min(_), fail, _))).
case(yes(aggregate_all(bag(X), member(X, [b, a, b]), [b, a, b]))).
case(yes(aggregate_all(set(X), member(X, [b, a, b]), [a, b]))).
case(yes(aggregate_all(set(_), fail, []))).
case(err(aggregate_all(_, true, _), instantiation_error)).
case(err(aggregate_all(foo, true, _), domain_error(aggregate_spec, foo))).
case(err(aggregate_all(sum(X), member(X, [1, a]), _), type_error(evaluable, a/0))).

case(yes(forall(member(X, [1, 2]), X > 0))).
case(no(forall(member(X, [1, -2]), X > 0))).
case(yes(forall(fail, fail))).

% unknown_error(G): G run with the flag unknown set to error.
unknown_error(G) :-
    set_prolog_flag(unknown, error),
    ( catch(G, E, true) -> R = true ; R = fail ),
    set_prolog_flag(unknown, warning),
    ( nonvar(E) -> throw(E) ; R == true ).

pair(1, f(_, b)).
pair(2, f(_, a)).
pair(3, f(_, b)).

% The driver: case(yes(G)), case(no(G)) and case(err(G, Formal)), checked by run/0.
:- include('cases_driver.pl').
:- run.
:- halt.
