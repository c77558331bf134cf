% Random facts and random query trees (a fixed pseudo-random sequence, the same on every
% Prolog system), and the queries of a tree that succeed when each runs alone through call/1.
% A driver defines collect/0 (a heap collection, or nothing) and includes this file.

:- dynamic e/2, u/1.

next(S0, S, R, N) :- S is (S0 * 1103 + 12345) mod 65536, R is (S // 16) mod N.

facts(0, S, S) :- !.
facts(K, S0, S) :-
    next(S0, S1, A, 5), next(S1, S2, B, 5), next(S2, S3, C, 3),
    assertz(e(A, B)),
    ( C =:= 0 -> assertz(u(A)) ; true ),
    K1 is K - 1,
    facts(K1, S3, S).

% tree(+Depth, +Vars, -Tree, +Id0, -Id, +S0, -S): goals over the variables, then a branching
% point of one to three subtrees, or a leaf that records its query number.
tree(0, _, rec(Id0), Id0, Id, S, S) :- !, Id is Id0 + 1.
tree(D, Vs, (G, T), Id0, Id, S0, S) :-
    goal(Vs, G, S0, S1),
    next(S1, S2, K, 4),
    D1 is D - 1,
    (   K =:= 0 -> tree(0, Vs, T, Id0, Id, S2, S)
    ;   subtrees(K, D1, Vs, T, Id0, Id, S2, S)
    ).

subtrees(1, D, Vs, T, Id0, Id, S0, S) :- !, tree(D, Vs, T, Id0, Id, S0, S).
subtrees(K, D, Vs, (T ; Ts), Id0, Id, S0, S) :-
    tree(D, Vs, T, Id0, Id1, S0, S1),
    K1 is K - 1,
    subtrees(K1, D, Vs, Ts, Id1, Id, S1, S).

goal(Vs, G, S0, S) :-
    next(S0, S1, K, 7), next(S1, S2, A, 3), next(S2, S, B, 3),
    nth(A, Vs, X), nth(B, Vs, Y),
    form(K, X, Y, G).

form(0, X, Y, e(X, Y)).
form(1, X, _, u(X)).
form(2, X, Y, e(X, Y)).
form(3, X, Y, (X \= Y)).
form(4, X, Y, (e(X, Z), Z > Y)).
form(5, X, _, call((e(X, _) ; u(X)))).
form(6, X, _, (collect, u(X))).

nth(0, [X|_], X) :- !.
nth(N, [_|Xs], X) :- N1 is N - 1, nth(N1, Xs, X).

% The queries of a tree: each path's goals, ending in its record.
paths(rec(Id), Gs, [Id-Gs]) :- !.
paths((G, T), Gs, Ps) :- !, append(Gs, [G], Gs1), paths(T, Gs1, Ps).
paths((A ; B), Gs, Ps) :- !, paths(A, Gs, P1), paths(B, Gs, P2), append(P1, P2, Ps).

conj([], true).
conj([G|Gs], (G, C)) :- conj(Gs, C).

alone(Tree, Ids) :-
    copy_term(Tree, T),
    paths(T, [], Ps),
    findall(Id, ( member(Id-Gs, Ps), conj(Gs, C), \+ \+ call(C) ), Ids).

rec(Id) :- nb_getval(recs, L), nb_setval(recs, [Id|L]).

% case(+K, +Seed, -Tree, -Alone): the K-th tree of a run.
case(Seed, Tree, Alone, S) :-
    next(Seed, S1, D0, 4), D is D0 + 1,
    tree(D, [A, B, C], Tree0, 0, _, S1, S),
    Tree = (A = 0, B = 1, C = 2, Tree0),
    alone(Tree, Alone).
