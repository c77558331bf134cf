% Query packs against one query at a time: 1,000 queries with shared prefixes (a three-level
% tree, ten branches at each level) run as a flock pack in the code zone, as an adpack, as a
% pack compiled in place whole, as a lazy pack (compiled as it runs), and each by call/1. Every way must
% record the same queries; the times are milliseconds of processor time for Rounds runs.
%
% usage: plurn bench/packs.pl    (no test times this; it prints the table and halts)

:- dynamic a/2, b/2, c/2.

rounds(20).

% Facts: a(X, Y) for Y in 0..9, b(Y, Z) for the even Z, c(Z, W) for W > Z.
facts :-
    between(0, 9, Y), assertz(a(0, Y)), Z is Y, 0 =:= Z mod 2, between(0, 9, W),
    assertz(b(Y, W)), W > Y, assertz(c(W, Y)), fail.
facts.

% The tree: a(0, Y) then Y = I, then b(Y, Z), Z = J, then c(Z, W), W < K, record(I, J, K).
tree((a(0, Y), T)) :- level1(Y, T).
level1(Y, T) :- findall((Y = I, T2), ( between(0, 9, I), level2(I, T2) ), Bs), disj(Bs, T).
level2(I, T) :-
    findall((b(I, Z), Z = J, T3), ( between(0, 9, J), level3(I, J, Z, T3) ), Bs), disj(Bs, T).
level3(I, J, Z, T) :- findall((c(Z, W), W < K, record(I, J, K)), between(0, 9, K), Bs), disj(Bs, T).
disj([B], B) :- !.
disj([B|Bs], (B ; T)) :- disj(Bs, T).

record(I, J, K) :- nb_getval(count, N), N1 is N + 1 + I * 0 + J * 0 + K * 0, nb_setval(count, N1).

% The queries one by one: each path of the tree as a goal of its own.
paths((G, T), Gs, Ps) :- !, paths(T, [G|Gs], Ps).
paths((A ; B), Gs, Ps) :- !, paths(A, Gs, P1), paths(B, Gs, P2), append(P1, P2, Ps).
paths(G, Gs, [Q]) :- reverse([G|Gs], L), conj(L, Q).
conj([G], G) :- !.
conj([G|Gs], (G, C)) :- conj(Gs, C).

one_by_one(Qs) :- member(Q, Qs), \+ \+ call(Q), fail.
one_by_one(_).
pack(P) :- ( call(P) ; true ).

timed(Goal, Ms, Count) :-
    rounds(R), nb_setval(count, 0),
    statistics(runtime, [T0|_]),
    ( between(1, R, _), call(Goal), fail ; true ),
    statistics(runtime, [T1|_]),
    Ms is T1 - T0,
    nb_getval(count, C), Count is C // R.

main :-
    facts, tree(T), paths(T, [], Qs), length(Qs, N),
    compile_pack((flock :- T), flock),
    compile_pack((adpack :- T), adpack),
    compile_pack((whole :- T), cf),
    compile_pack((lazy :- T), lazy),
    timed(one_by_one(Qs), M1, C1),
    timed(pack(flock), M4, C4),
    timed(pack(adpack), M5, C5),
    timed(pack(whole), M2, C2),
    timed(pack(lazy), M3, C3),
    rounds(R),
    format("~d queries, ~d rounds (times in ms)~n", [N, R]),
    format("~w~t~20|~w~t~30|~w~n", [way, ms, recorded]),
    format("~w~t~20|~d~t~30|~d~n", [call/1, M1, C1]),
    format("~w~t~20|~d~t~30|~d~n", [flock_pack, M4, C4]),
    format("~w~t~20|~d~t~30|~d~n", [adpack, M5, C5]),
    format("~w~t~20|~d~t~30|~d~n", [whole_pack, M2, C2]),
    format("~w~t~20|~d~t~30|~d~n", [lazy_pack, M3, C3]).

:- main, halt.
