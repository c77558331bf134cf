% Packs run inside the branches of packs: every kind inside every kind, called the ways a
% learner's code calls a goal, and packs that run themselves. Each case runs twice: as packs,
% and with every pack replaced by its queries run one by one through call/1 (then failing, or
% succeeding for an adpack); the two must record the same. Exceptions and cuts leave inner
% runs, and the heap is collected inside them.

kinds([flock, adpack, cf, lazy]).

rec(X) :- nb_getval(recs, L), nb_setval(recs, [X|L]).

% --- one by one through call/1 ---

% The queries of a tree: its paths through the disjunctions (an if-then-else is a goal).
paths((A ; B), Ps) :- \+ ite(A), !, paths(A, P1), paths(B, P2), append(P1, P2, Ps).
paths((A, B), Ps) :- !, paths(A, PA), paths(B, PB), findall((X, Y), ( member(X, PA), member(Y, PB) ), Ps).
paths(G, [G]).
ite(A) :- nonvar(A), ( A = (_ -> _) ; A = (_ *-> _) ).

alone(Tree, Kind) :-
    paths(Tree, Ps),
    forall(member(P, Ps), ( \+ \+ call(P) -> true ; true )),
    Kind == adpack.

% The records of Goal, its packs run as packs or alone (nb_getval(mode, alone)), sorted.
recorded(Mode, Goal, Rs) :-
    nb_setval(mode, Mode), nb_setval(recs, []),
    catch(( call(Goal) ; true ), E, rec(out(E))),
    nb_getval(recs, L), msort(L, Rs).

% Runs Goal both ways; a difference is shown.
both_ways(Case, Goal, Rs) :-
    recorded(pack, Goal, Rs),
    recorded(alone, Goal, As),
    (   Rs == As -> true ; write(differs(Case, pack(Rs), alone(As))), nl ).

% --- a pack inside another pack's branch ---

% The inner pack; in the plain one a branch collects the heap.
inner_tree(plain, (rec(i1) ; garbage_collect, rec(i2))).
inner_tree(throwing, (rec(i1) ; throw(stop))).

% The inner pack called directly by a clause, or its queries alone.
in(K) :- nb_getval(mode, alone), !, nb_getval(inner, Which), inner_tree(Which, T), alone(T, K).
in(flock) :- in_flock.
in(adpack) :- in_adpack.
in(cf) :- in_cf.
in(lazy) :- in_lazy.

% How a learner's code calls it: directly, inside findall/3, \+ \+, catch/3 or once/1, or
% with a cut after it.
wrap(direct, K) :- ( in(K) ; true ).
wrap(findall, K) :- findall(x, in(K), _).
wrap(negneg, K) :- \+ \+ ( in(K) ; true ).
wrap(catch, K) :- catch(( in(K) ; true ), stop, rec(caught)).
wrap(once, K) :- once(( in(K) ; true )).
wrap(cut, K) :- in(K), !.
wrap(cut, _).

outer(Name, _, _) :- nb_getval(mode, pack), !, call(Name).
outer(_, Kind, Tree) :- alone(Tree, Kind).

% The records of every outer kind, inner kind and wrapper, sorted and without repeats.
nested(Which, Ws, Results) :-
    nb_setval(inner, Which),
    kinds(Ks),
    findall(Rs, ( member(I, Ks), atom_concat(in_, I, IN), inner_tree(Which, IT), compile_pack((IN :- IT), I),
                  member(O, Ks), member(W, Ws), atomic_list_concat([out_, O, '_', W, '_', I], ON),
                  OT = (rec(a) ; wrap(W, I), rec(b) ; rec(c)), compile_pack((ON :- OT), O),
                  both_ways(O-I-W, outer(ON, O, OT), Rs) ),
            All),
    sort(All, Results).

% Every kind in every kind, each way: a, b, c, i1 and i2 once each.
:- nested(plain, [direct, findall, negneg, catch, once, cut], Rs), write(nested(Rs)), nl.
% An inner branch throws: caught in the outer branch, then through both packs (an outer pack of
% two branches, so that both ways run the same queries before the throw); both packs run whole
% again afterwards.
:- nested(throwing, [catch], Rs), write(caught(Rs)), nl.
:- nb_setval(inner, throwing), kinds(Ks),
   findall(Rs, ( member(O, Ks), member(I, Ks), atomic_list_concat([thr_, O, '_', I], N),
                 T = (rec(a) ; in(I), rec(b)), compile_pack((N :- T), O),
                 both_ways(O-I, outer(N, O, T), Rs) ),
           All),
   sort(All, Rs), write(thrown(Rs)), nl.
:- nested(plain, [direct], Rs), write(after(Rs)), nl.

% --- a pack that runs itself ---

% self(D) runs self(D + 1) from a branch, down to depth 3: its tables, its variables and its
% queries' records are its own at each depth.
self_tree(self, D, Self, D1, (rec(a(D)) ; (D < 3 -> D1 is D + 1, (Self ; true) ; true), rec(b(D)) ; rec(c(D)))).
% selfx(1) catches what selfx(2) throws, and goes on with the tables it had.
self_tree(selfx, D, Self, 2, (D =:= 1, rec(a(D)) ; D =:= 1, rec(c(D)) ; (D =:= 1 -> catch(Self, stop, rec(caught)), rec(b(D)) ; throw(stop)))).

% selfg(2) drops the code of a predicate loaded before the pack and collects the code zone:
% the pack's code moves while selfg(1) waits, and selfg(1) goes on in its moved tables.
self_tree(selfg, D, Self, D1, (rec(a(D)) ; (D < 2 -> D1 is D + 1, (Self ; true) ; renew_filler), rec(b(D)) ; rec(c(D)))).
renew_filler :- load_in_core([h(filler, 0), i(159), i(361)]), gccode.
:- renew_filler.

self_alone(Tree, Kind, D) :- self_tree(Tree, D, self_alone(Tree, Kind, D1), D1, T), alone(T, Kind).

self_run(G, _, _, _) :- nb_getval(mode, pack), !, call(G).
self_run(_, Tree, Kind, D) :- self_alone(Tree, Kind, D).

self_case(Tree, Jit) :-
    nb_setval(jit_packs, Jit), kinds(Ks),
    forall(member(K, Ks),
           ( atomic_list_concat([Tree, '_', K, '_', Jit], N), H =.. [N, D], Self =.. [N, D1],
             self_tree(Tree, D, Self, D1, T), compile_pack((H :- T), K), G =.. [N, 1],
             both_ways(N, self_run(G, Tree, K, 1), Rs), write(K-Jit-Rs), nl )).

:- self_case(self, no), self_case(self, yes), self_case(selfx, no), self_case(selfg, no),
   nb_setval(jit_packs, no).
