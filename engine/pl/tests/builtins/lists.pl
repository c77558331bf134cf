% between/3, succ/2, plus/3, length/2 and the list predicates: a table of cases; every case
% whose outcome differs from the expected one is printed.
%   yes(G): G succeeds (G holds its own checks); no(G): G fails; err(G, F): G raises error(F, _).

case(yes((findall(X, between(1, 3, X), L), L == [1, 2, 3]))).
case(no(between(3, 1, _))).
case(yes(between(1, 3, 3))).
case(no(between(1, 3, 4))).
% The last value leaves no choicepoint behind (the cut would otherwise not be needed to
% make the count exact).
case(yes((findall(X, (between(1, 2, X) ; X = end), L), L == [1, 2, end]))).
case(yes((between(5, inf, X), X > 7, !, X == 8))).
case(yes(between(0, infinite, 134217727))).
case(yes((findall(X, between(134217726, inf, X), L), L == [134217726, 134217727]))).
case(err(between(_, 2, _), instantiation_error)).
case(err(between(1, _, _), instantiation_error)).
case(err(between(a, 2, _), type_error(integer, a))).
case(err(between(1, foo, _), type_error(integer, foo))).
case(err(between(1, 2, a), type_error(integer, a))).

case(yes(succ(3, 4))).
case(yes((succ(X, 4), X == 3))).
case(yes((succ(0, X), X == 1))).
case(no(succ(_, 0))).
case(err(succ(_, _), instantiation_error)).
case(err(succ(a, _), type_error(integer, a))).
case(err(succ(_, b), type_error(integer, b))).
case(err(succ(-1, _), domain_error(not_less_than_zero, -1))).
case(err(succ(_, -1), domain_error(not_less_than_zero, -1))).
case(yes((plus(1, 2, X), X == 3))).
case(yes((plus(1, X, 5), X == 4))).
case(yes((plus(X, 2, 5), X == 3))).
case(no(plus(1, 2, 4))).
case(err(plus(1, _, _), instantiation_error)).
case(err(plus(1, a, _), type_error(integer, a))).

% length/2 in every mode.
case(yes(length([a, b, c], 3))).
case(yes((length(L, 2), L = [A, B], var(A), var(B), A \== B))).
case(yes((length([a|T], 3), T = [_, _]))).
case(no(length([a, b|_], 1))).
case(yes((findall(N-L, (length(L, N), (N >= 2, ! ; true)), R), R = [0-[], 1-[_], 2-[_, _]]))).
case(yes((findall(N, (length([a|_T], N), (N >= 3, ! ; true)), R), R == [1, 2, 3]))).
case(no(length(L, L))).
case(err(length(_, a), type_error(integer, a))).
case(err(length(_, -1), domain_error(not_less_than_zero, -1))).
case(err(length([a], -1), domain_error(not_less_than_zero, -1))).
case(err(length(a, _), type_error(list, a))).
case(err(length([a|b], _), type_error(list, [a|b]))).

case(yes(nth0(0, [a, b, c], a))).
case(yes(nth1(3, [a, b, c], c))).
case(no(nth0(3, [a, b, c], _))).
case(no(nth1(0, [a, b, c], _))).
case(no(nth0(-1, [a], _))).
case(yes((findall(I-X, nth1(I, [a, b], X), R), R == [1-a, 2-b]))).
case(yes((nth0(1, L, x), L = [_, x|T], var(T)))).
case(err(nth0(a, [a], _), type_error(integer, a))).
case(yes(last([a, b, c], c))).
case(no(last([], _))).
case(yes(sum_list([1, 2, 3], 6))).
case(yes(sum_list([], 0))).
case(yes(max_list([2, 7, 1], 7))).
case(yes(min_list([2, 7, 1], 1))).
case(no(max_list([], _))).
case(no(min_list([], _))).
case(err(sum_list([1, a], _), type_error(evaluable, a/0))).
case(yes(numlist(1, 4, [1, 2, 3, 4]))).
case(yes(numlist(2, 2, [2]))).
case(no(numlist(3, 1, _))).
case(err(numlist(a, 1, _), type_error(integer, a))).
case(err(numlist(1, _, _), instantiation_error)).

case(yes(maplist(integer, [1, 2]))).
case(no(maplist(integer, [1, a]))).
case(yes(maplist(integer, []))).
case(yes((maplist(succ, [1, 2], L), L == [2, 3]))).
case(yes((maplist(succ, L, [2, 3]), L == [1, 2]))).
case(no(maplist(succ, [1, 2], [2]))).
case(no(maplist(=, [1], [1, 2]))).
case(yes((maplist(plus, [1, 2], [10, 20], L), L == [11, 22]))).
case(yes(maplist(between, [0, 1], [2, 3], [1, 2]))).
case(yes((maplist(=(X), [A, B]), A == X, B == X))).
case(yes((include(integer, [a, 1, b, 2], L), L == [1, 2]))).
case(yes((exclude(integer, [a, 1, b, 2], L), L == [a, b]))).
case(yes((include(integer, [], L), L == []))).
% The list walked must be one: a partial list is an instantiation error, a cyclic one fails
% (each ends, whatever the result stands for).
case(err(include(integer, _, 5), instantiation_error)).
case(err(exclude(integer, [1|_], _), instantiation_error)).
case(no((L = [1|L], include(integer, L, _)))).
case(no((L = [a|L], exclude(integer, L, _)))).
case(err(partition(integer, _, _, 5), instantiation_error)).
case(no((L = [1|L], partition(integer, L, _, _)))).
case(yes((partition(integer, [a, 1, b], I, E), I == [1], E == [a, b]))).
% reverse/2 ends against a result no list of that length can be, and runs both ways; a
% cyclic list on either side is refused, as walked to its end.
case(no(reverse([a|_], a/1))).
case(no(reverse([a|_], [b]))).
case(yes((reverse(L, [1, 2, 3]), L == [3, 2, 1]))).
case(yes((findall(L, reverse(L, [x, y]), Ls), Ls == [[y, x]]))).
case(yes((reverse([a, b|T], [c, b, a]), T == [c]))).
case(err((L = [a|L], reverse(L, [_, _])), type_error(list, _))).
case(err((L = [a|L], reverse(_, L)), type_error(list, _))).
case(yes((reverse([], R), R == []))).
% proper_list/1 ends on a cyclic list.
case(no((L = [a|L], proper_list(L)))).
case(yes(proper_list([a, b]))).
case(no(proper_list([a|_]))).
case(yes((foldl(plus, [1, 2, 3], 0, S), S == 6))).
case(yes((foldl(pair3, [a, b], [1, 2], [], R), R == [b-2, a-1]))).
case(yes((foldl(triple4, [a, b], [1, 2], [x, y], [], R), R == [b/2/y, a/1/x]))).
case(no(foldl(pair3, [a, b], [1], [], _))).
case(yes((maplist(pair3, [a, b], [1, 2], [[], []], R), R == [[a-1], [b-2]]))).
case(err(maplist(_, [1]), instantiation_error)).

pair3(X, Y, L, [X-Y|L]).
triple4(X, Y, Z, L, [X/Y/Z|L]).

% The driver: case(yes(G)), case(no(G)) and case(err(G, Formal)), checked by run/0.
:- include('cases_driver.pl').
:- run.
:- halt.
