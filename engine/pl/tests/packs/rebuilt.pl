% Packs of every kind built, compiled again and refused: built in a failure-driven loop and
% called after it, compiled again by a branch of their own run, a clause holding a cyclic term,
% and a long branch.

w(X) :- write(X), write(' ').
kinds([cf, lazy, flock, adpack]).
pack_name(Base, Kind, Name) :- atom_concat(Base, Kind, Name).
run(G) :- ( call(G) ; true ), nl.

% Built in a failure-driven loop and called after it (a collection between), in every kind,
% lazy branches compiled whole or one branching point at a time: the pack keeps its whole tree,
% the goals after a branching point too.
cur(m1).
cur(m2).
v(m1, 20).
v(m2, 5).
:- forall(member(J, [no, yes]),
       ( nb_setval(jit_packs, J), kinds(Ks),
         forall(member(K, Ks),
                ( pack_name(loop_, K, N), pack_name(after_, K, NA),
                  ( compile_pack((N :- cur(M), v(M, Q), (Q > 10, w(big(M)) ; Q > 1, w(small(M)))), K),
                    compile_pack((NA :- cur(M), (v(M, Q) ; Q = 0), (Q > 10, w(big) ; Q > 1, w(small)),
                                        w(after(M, Q))), K),
                    fail
                  ; true ),
                  garbage_collect, w(J-K), run(N), w(J-K), run(NA), w(J-K), run(NA) )) )),
   nb_setval(jit_packs, no).

% A branch that compiles the running pack's own head again, to a pack with fewer and with more
% tables, a collection after: a pack compiled in place runs on with the code it started with,
% and the next call runs the new pack; a pack in the code zone refuses the new code while it
% runs (it calls its segments by name) and may be compiled again once the run is over, also
% after a throw left it.
renew(K, New) :- pack_name(re_, K, N), compile_pack((N :- New), K), garbage_collect.
renew_try(K, New) :- catch(renew(K, New), error(E, _), w(E)).
:- forall(( member(J, [no, yes]), kinds(Ks), member(K, Ks), member(New, [(w(n1) ; w(n2)), (w(x), (w(n1), (w(m1) ; w(m2)) ; w(n2)))]) ),
       ( nb_setval(jit_packs, J), pack_name(re_, K, N),
         compile_pack((N :- (w(a) ; (w(a1) ; w(a2)), (w(z1) ; w(z2)) ; renew_try(K, New), w(b) ; w(c), (w(c1) ; w(c2)))), K),
         w(J-K), run(N), w(J-K), run(N) )),
   nb_setval(jit_packs, no).
:- forall(member(K, [flock, adpack]),
       ( pack_name(re_, K, N), compile_pack((N :- (w(a) ; throw(out) ; w(c))), K),
         catch(N, E, w(caught(E))), renew(K, w(renewed)), w(K), run(N) )).

% A cyclic term anywhere in the clause is refused at once in every kind (the compiler would
% follow it without end): in a goal's argument, as the body's conjunction or disjunction, in
% the head; the predicate keeps the code it had.
cyclic_clause(N, (N :- (w(X) ; true))) :- X = f(X).
cyclic_clause(N, (N :- X)) :- X = (w(a), X).
cyclic_clause(N, (N :- X)) :- X = (w(a) ; X).
cyclic_clause(N, (H :- (w(a) ; true))) :- X = [a|X], H =.. [N, X].
:- kinds(Ks), forall(member(K, Ks),
       ( pack_name(cy_, K, N), compile_pack((N :- w(kept)), K), w(K),
         forall(cyclic_clause(N, C), catch(compile_pack(C, K), error(type_error(T, _), _), w(T))),
         run(N) )).

% A long branch (600 goals: arithmetic, negations and if-then-elses, one with a disjunction
% inside, over variables shared along it) gives the same queries in the code zone as in place.
long_goal(X, I, Y0, Y, (Y is Y0 + I mod 3, \+ Y =:= X, ( Y > 100 -> true ; Y >= 0 ),
                        ( I mod 2 =:= 0 -> true ; ( Y0 >= 0 ; Y0 < X ) ))).
long_body(N, X, Body) :- long_goals(1, N, X, 0, Body).
long_goals(I, N, X, Y0, (G, Rest)) :- I < N, !,
    long_goal(X, I, Y0, Y, G), I1 is I + 1, long_goals(I1, N, X, Y, Rest).
long_goals(_, _, X, Y, (w(end(X, Y)) ; Y > X, w(more))).
:- long_body(150, X, B), kinds(Ks),
   forall(member(K, Ks), ( pack_name(long_, K, N), H =.. [N, X], compile_pack((H :- B), K),
                          G =.. [N, -1], w(K), run(G) )).
