% Random programs of three packs (every kind for each, lazy ones compiled whole or one branching
% point at a time) whose query leaves call their own pack or the packs after them (three calls
% deep at most), compile any of the three again (their own pack too), collect the heap and cut
% the goals of their segment, in a small heap (renewed.args). Each program runs twice: as
% packs, and with every pack replaced by its queries run one by one (each segment of a query
% through call/1, where its cut is local, as in a pack); the two must record the same. A run
% goes on with the code it started with and the next call runs the new code; a pack in the
% code zone refuses new code while it runs, and so does the model. The packs are compiled in a
% failure-driven loop, and each program runs with a different number of cells held before it,
% so that collections fall at other points of the compiles from one program to the next: a
% backtrack past a compile must leave the code's terms as they were built.

next(S0, S, R, N) :- S is (S0 * 1103 + 12345) mod 65536, R is (S // 16) mod N.

rec(X) :- nb_getval(recs, L), nb_setval(recs, [X|L]).

% tree(+Pack, +Version, +Seed, -Tree): member(X, [1,2,3]), then a branching point.
tree(P, V, S0, (member(X, [1, 2, 3]), T)) :-
    S1 is (S0 + 97 * P + 31 * V) mod 65536,
    branches(2, P, V, X, T, 0, _, S1, _).

branches(D, P, V, X, T, Id0, Id, S0, S) :-
    next(S0, S1, K0, 3), K is K0 + 1,
    disj(K, D, P, V, X, T, Id0, Id, S1, S).

disj(1, D, P, V, X, T, Id0, Id, S0, S) :- !, branch(D, P, V, X, T, Id0, Id, S0, S).
disj(K, D, P, V, X, (T ; Ts), Id0, Id, S0, S) :-
    branch(D, P, V, X, T, Id0, Id1, S0, S1),
    K1 is K - 1,
    disj(K1, D, P, V, X, Ts, Id1, Id, S1, S).

branch(D, P, V, X, (G, T), Id0, Id, S0, S) :-
    next(S0, S1, A, 4), test(A, X, G),
    next(S1, S2, B, 3),
    (   D > 0, B =:= 0
    ->  D1 is D - 1, branches(D1, P, V, X, T, Id0, Id, S2, S)
    ;   next(S2, S3, N, 3), actions(N, P, X, As0, S3, S4),
        next(S4, S, Cut, 3), ( Cut =:= 0 -> append(As0, [!], As) ; As = As0 ),
        Id is Id0 + 1, conj(As, rec(l(P, V, Id0, X)), T)
    ).

test(0, _, true).
test(1, X, X >= 2).
test(2, X, X =< 2).
test(3, _, true).

actions(0, _, _, [], S, S) :- !.
actions(N, P, X, [A|As], S0, S) :-
    next(S0, S1, K, 4), next(S1, S2, J, 3), next(S2, S3, V, 3),
    action(K, P, J, V, X, A),
    N1 is N - 1,
    actions(N1, P, X, As, S3, S).

% A renewal is undone at the end of its leaf (the version it found comes back), so that what
% a later call runs does not depend on the order in which a pack tries its queries.
action(0, P, J, _, _, cp(J)) :- J >= P, !.
action(0, _, _, _, X, X > 0).
action(1, P, J, V, _, (version(J, W), renew(J, V), cp(J), renew(J, W))) :- J >= P, !.
action(1, _, J, V, _, (version(J, W), renew(J, V), garbage_collect, renew(J, W))).
action(2, _, _, _, _, garbage_collect).
action(3, P, J, _, _, (cp(J), garbage_collect)) :- J >= P, !.
action(3, P, _, V, _, (version(P, W), renew(P, V), renew(P, W))).

conj([], G, G).
conj([A|As], G, (A, C)) :- conj(As, G, C).

pname(J, N) :- nb_getval(prog, K), atomic_list_concat([pk, K, '_', J], N).
tkey(J, K) :- atomic_list_concat([tree, J], K).

% A pack is called and may end with no query left that succeeds: (Pack ; true).
cp(_) :- depth(D), D >= 3, !.
cp(J) :- depth(D), D1 is D + 1, b_setval(depth, D1), cp1(J).
depth(D) :- catch(b_getval(depth, D), _, D = 0).
cp1(J) :- nb_getval(mode, pack), !, pname(J, N), ( call(N) ; true ).
cp1(J) :- ( alone(J) ; true ).

renew(J, V) :-
    nb_getval(seed, S), tree(J, V, S, T), nb_getval(kinds, Ks), nth0(J, Ks, K),
    (   nb_getval(mode, pack)
    ->  pname(J, N), catch(( compile_pack((N :- T), K), Ok = yes ), error(permission_error(_, _, _), _), Ok = no)
    ;   running(Rs), ( memberchk(K, [flock, adpack]), memberchk(J, Rs) -> Ok = no ; Ok = yes )
    ),
    (   Ok == yes -> tkey(J, Key), nb_setval(Key, T), vkey(J, VK), nb_setval(VK, V) ; rec(refused(J, V)) ).

vkey(J, K) :- atomic_list_concat([version, J], K).
version(J, V) :- vkey(J, K), nb_getval(K, V).

running(Rs) :- catch(b_getval(alone_running, Rs), _, Rs = []).

% The queries of a tree: its paths through the disjunctions, each run alone, a segment (the
% goals up to a branching point, or a whole leaf) through call/1.
path((A ; B), P) :- !, ( path(A, P) ; path(B, P) ).
path(T, (call(Pre), P)) :- branching_end(T, Pre, D), !, path(D, P).
path(G, call(G)).

% A conjunction that ends in a branching point: the goals before it, and the point.
branching_end((G, T), G, T) :- T = (_ ; _), !.
branching_end((G, T), (G, Pre), D) :- branching_end(T, Pre, D).

alone(J) :-
    tkey(J, Key), nb_getval(Key, T0), copy_term(T0, T), nb_getval(kinds, Ks), nth0(J, Ks, K),
    running(Rs), ( memberchk(K, [flock, adpack]) -> b_setval(alone_running, [J|Rs]) ; true ),
    forall(path(T, Q), ( \+ \+ call(Q) -> true ; true )),
    K == adpack,
    b_setval(alone_running, Rs).

setup(Mode) :-
    nb_setval(mode, Mode), nb_setval(recs, []), b_setval(alone_running, []), b_setval(depth, 0),
    nb_getval(seed, S), nb_getval(kinds, Ks),
    forall(nth0(J, Ks, K), ( tree(J, 0, S, T), tkey(J, Key), nb_setval(Key, T), vkey(J, VK), nb_setval(VK, 0),
                             pname(J, N), compile_pack((N :- T), K) )),
    garbage_collect.

recorded(Mode, Rs) :-
    setup(Mode),
    catch(( cp(0), cp(0) ; true ), E, rec(out(E))),
    nb_getval(recs, L), msort(L, Rs).

kind(0, flock). kind(1, adpack). kind(2, cf). kind(3, lazy).

program(N, S0, S) :-
    next(S0, S, _, 2),
    A is N mod 4, B is (N // 4) mod 4, C is (N // 16) mod 4, J is (A + B + C) mod 2,
    kind(A, KA), kind(B, KB), kind(C, KC),
    nb_setval(kinds, [KA, KB, KC]), nb_setval(seed, S), nb_setval(prog, N),
    ( J =:= 0 -> nb_setval(jit_packs, no) ; nb_setval(jit_packs, yes) ).

seeds(0, _, []) :- !.
seeds(K, S0, [K-S0|Ks]) :- next(S0, S, _, 2), K1 is K - 1, seeds(K1, S, Ks).

% Program K: its kinds (each triple once in 64 programs) and jit mode from K, its trees from
% the seed.
check(K-S0) :-
    program(K, S0, _),
    Held is (K * 37) mod 400, length(Cells, Held), b_setval(held, Cells),
    recorded(pack, Ps), recorded(alone, As),
    (   Ps == As -> true
    ;   nb_getval(kinds, Ks), nb_getval(jit_packs, Jit),
        write(differs(K, Ks, Jit)), nl, write(pack(Ps)), nl, write(alone(As)), nl
    ).

:- seeds(64, 11, Ps), forall(member(P, Ps), check(P)), length(Ps, N), write(programs(N)), nl.
