% functor/3 of '.' and 2 makes a list pair, as =../2 does: it unifies with a list, compares
% equal to the list its arguments make, and is written as one that reads back as itself; as a
% goal of a compiled clause and through call/1 alike. Other arities of '.' stay structures.

show(G) :- ( catch(G, E, (write(E), nl, fail)) -> R = yes ; R = no ), write(R), nl.

pair(X) :- functor(X, '.', 2).
list_a(X) :- functor(X, '.', 2), arg(1, X, a), arg(2, X, []).

:- pair(X), show(X = [_|_]).
:- list_a(X), show(X == [a]), show(length(X, 1)), writeq(X), nl.
:- list_a(X), X =.. L, writeq(L), nl, functor(X, N, A), writeq(N/A), nl.
:- G = functor(X, '.', 2), call(G), show(X = [_|_]).
:- list_a(X), Y =.. ['.', a, []], show(X == Y).
:- functor(X, '.', 3), X =.. [N|As], length(As, K), writeq(N/K), nl, show(X \= [_|_]).
:- functor(X, '.', 0), writeq(X), nl.
:- recordz([k], one), recordz([x, y], two), recordz(f(k), three),
   findall(T, recorded([_], T), Ts), writeq(Ts), nl.
