% library(lists): main modes of each predicate, and the cases where unification, identity and
% the standard order give different answers.
:- use_module(library(lists)).

% t(Goal): Goal as it succeeded, failed(Goal) or caught(Error), variables shown as letters.
t(G) :-
    catch(( call(G) -> R = G ; R = failed(G) ), E, R = caught(E)),
    '$numbervars'(R, 0, _), writeq(R), nl.

case(findall(X-R, select(X, [a, b, c], R), _)).
case(findall(L, select(x, L, [a, b]), _)).
case(selectchk(b, [a, b, c, b], _)).
case(selectchk(z, [a], _)).
case(subtract([a, b, c, a, d], [a, d], _)).
case(intersection([a, b, c, a], [c, a, z], _)).
case(union([a, b, c], [b, d], _)).
% delete/3 drops every element that unifies with the pattern and binds nothing.
case((delete([a, B, f(x), f(Y), c], f(_), R), var(B), var(Y), R == [a, c])).
case(delete([1, 2, 1, 3], 1, _)).
% list_to_set/2 keeps first occurrences by identity: distinct variables stay.
case((list_to_set([a, b, a, X, Y, X, c, b], S), S == [a, b, X, Y, c])).
case(findall(P, permutation([1, 2, 3], P), _)).
case(findall(P, permutation(P, [x, y]), _)).
case(permutation([a, b, c], [c, a, b])).
case(permutation([a, b], [a, a])).
case(flatten([a, [b, [c, d], []], [[e]]], _)).
case(flatten(x, _)).
case(sumlist([1, 2, 3], _)).
case(sumlist([1, 2.5], _)).
case(sumlist([], _)).
case(sumlist([1, a], _)).
case(max_member(_, [b, f(x), 3, a, 2.0])).
case(min_member(_, [b, f(x), 3, a, 2.0])).
case(max_member(_, [])).

:- forall(case(G), t(G)).
