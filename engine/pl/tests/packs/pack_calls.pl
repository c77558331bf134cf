% Packs of every kind called with arguments: the head's variables are the tree's; a throw
% inside a pack unwinds to the caller's catch/3 and leaves the next run sound; a pack built
% under forall/2 keeps its values; built-in and dynamic predicates keep their code.

w(X) :- write(X), write(' ').
kinds([cf, lazy, flock, adpack]).
pack_name(Base, Kind, Name) :- atom_concat(Base, Kind, Name).
run(G) :- ( call(G) ; true ), nl.
try(G) :- catch(G, error(E, _), ( print_message_term(E), nl )).
print_message_term(E) :- write(error(E)).

% The head's arguments reach the tree before any branch runs: k(1) takes the first branch's
% test, k(2) does not; a head argument that is no variable is unified with the call's.
:- kinds(Ks), forall(member(K, Ks),
       ( pack_name(k_, K, N), H =.. [N, X],
         compile_pack((H :- (X == 1, w(one) ; w(other(X)))), K),
         G1 =.. [N, 1], G2 =.. [N, 2], w(K), run(G1), w(K), run(G2) )).
:- kinds(Ks), forall(member(K, Ks),
       ( pack_name(m_, K, N), H =.. [N, f(A), A, B],
         compile_pack((H :- (w(a(A)) ; w(b(B)))), K),
         G1 =.. [N, f(x), x, y], G2 =.. [N, f(x), z, y], w(K), run(G1), w(K), run(G2) )).

% A throw in a branch, and a built-in's error, reach the caller's catch/3 in every kind; the
% pack runs whole again afterwards, and so does another pack.
:- kinds(Ks), forall(member(K, Ks),
       ( pack_name(t_, K, N),
         compile_pack((N :- (w(a) ; throw(oops) ; w(c))), K),
         w(K), catch(N, E, w(caught(E))), nl,
         pack_name(e_, K, NE),
         compile_pack((NE :- (w(a) ; atom_length(_, _) ; w(c))), K),
         w(K), catch(NE, error(F, _), w(caught(F))), nl,
         pack_name(k_, K, NK), G =.. [NK, 1], w(K), run(G) )).

% Built under forall/2: the values the generator gave stay in the pack.
:- forall(member(X-N, [1-f_cf, 2-f_lazy]), ( atom_concat(f_, K, N), compile_pack((N :- (w(X) ; w(end))), K) )),
   run(f_cf), run(f_lazy).

% A pack of 100,000 queries, one branch each, compiled in place whole and branch by branch.
count_leaf(I) :- nb_getval(leaves, N0), N is N0 + I * 0 + 1, nb_setval(leaves, N).
big_tree(N, T) :- big_tree(1, N, T).
big_tree(N, N, count_leaf(N)) :- !.
big_tree(I, N, (count_leaf(I) ; T)) :- I1 is I + 1, big_tree(I1, N, T).
:- big_tree(100000, T), forall(member(K, [cf, lazy]),
       ( pack_name(big_, K, N), compile_pack((N :- T), K), nb_setval(leaves, 0), ( call(N) ; true ),
         nb_getval(leaves, L), w(K-L), nl )).

% Branches that call predicates of the system's library find them in every kind.
:- kinds(Ks), forall(member(K, Ks),
       ( pack_name(l_, K, N),
         compile_pack((N :- (last([1, 2], X), w(X) ; sum_list([1, 2], Y), w(Y))), K),
         w(K), run(N) )).

% Built-in and dynamic predicates are refused; the dynamic one still sees its new clauses.
:- dynamic d/1.
:- try(compile_pack((atom_length(_, _) :- (true ; true)), cf)).
:- try(compile_pack((atom_length(_, _) :- (true ; true)), flock)).
:- try(cf_load([h(atom_length(_, _), 0), i(182), i(361)])).
:- atom_length(abc, L), write(L), nl.
:- try(compile_pack((d(_) :- (true ; true)), lazy)).
:- try(cf_load([h(d(_), 0), i(182), i(361)])).
:- try(compile_pack((d(_) :- (true ; true)), adpack)).
:- assertz(d(1)), d(X), write(d(X)), nl.
:- try(compile_pack((_ :- true), cf)).
:- try(compile_pack((p :- true), quick)).
:- try(compile_pack(p, cf)).
:- write(alive), nl.

% Arithmetic goals in a branch give the same answers and errors in every kind: a comparison
% that holds or fails, is/2 binding a value (a float too), and the errors of an unbound
% operand, of an operand that is no number, and of a zero divisor in integer division.
:- kinds(Ks), forall(member(K, Ks),
       ( pack_name(a_, K, N), H =.. [N, X],
         compile_pack((H :- ( X mod 2 =:= 0, w(even(X))
                             ; Y is X * 1.5, Y >= 3, w(scaled(Y))
                             ; X =\= 3, Z is X - 1, w(less(Z)) )), K),
         w(K), G1 =.. [N, 2], run(G1), w(K), G2 =.. [N, 3], run(G2) )).
:- kinds(Ks), forall(member(K, Ks),
       ( forall(member(B-Name, [(_ is _ + 1)-u_, (1 =:= foo)-f_, (_ is 1 // 0)-z_]),
                ( pack_name(Name, K, N), compile_pack((N :- (B ; w(no))), K),
                  w(K), try(N), nl )) )).

% A goal frozen on a variable of the clause wakes once, when a call binds it, in every kind:
% compiling the pack neither wakes it nor copies it into the pack.
:- kinds(Ks), forall(member(K, Ks),
       ( pack_name(f_, K, N), H =.. [N, V],
         freeze(V, w(woken(V))),
         compile_pack((H :- (member(X, [1, 2]), V is X * 10, w(after(V)))), K),
         w(K), run(H) )).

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
