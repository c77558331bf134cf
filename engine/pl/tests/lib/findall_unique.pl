% library(findall_unique): solutions once each, variants counted as the same solution, first
% occurrences in order.
:- use_module(library(findall_unique)).

% t(Goal): Goal as it succeeded, failed(Goal) or caught(Error), variables shown as letters.
t(G) :-
    catch(( call(G) -> R = G ; R = failed(G) ), E, R = caught(E)),
    '$numbervars'(R, 0, _), writeq(R), nl.

case(findall_unique(X, member(X, [b, a, b, c, a]), _)).
case(findall_unique(_X, fail, _)).
% f(A, B) and f(C, D) are variants; f(E, E) is not.
case(findall_unique(T, member(T, [f(_A, _B), f(_C, _D), f(E, E), f(1, _), f(1, _)]), _)).
% A term holding '$VAR' terms is no variant of one with variables, though both number alike.
case((findall_unique(T, member(T, [f(_, _), f('$VAR'(0), '$VAR'(1))]), L), length(L, 2))).
case(findall_unique(X-Y, ( member(X, [1, 2, 1]), member(Y, [a, a]) ), _)).
case(findall_unique(X, member(X, [1, 1.0, 1]), _)).
case(findall_unique(_, _, _)).

:- forall(case(G), t(G)).
