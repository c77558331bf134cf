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

% The error of a goal that a pack compiles into its own code names the pack, the predicate the
% user defined, and never a part of it; a goal the pack calls names what it names under call/1.
:- kinds(Ks), forall(member(K, Ks),
       ( forall(nth1(I, [(Y is X // 0, w(Y)), functor(_, _, X), (X < a)], B),
                ( atomic_list_concat([ctx_, K, I], N), H =.. [N, X],
                  compile_pack((H :- (w(a) ; B)), K), G =.. [N, 1],
                  w(K), catch(G, E, w(E)), nl )) )).

% A branch that calls an undefined predicate is reported as call/1 reports it, and the other
% branches run.
:- kinds(Ks), forall(member(K, Ks),
       ( pack_name(u_, K, N), compile_pack((N :- (w(a) ; undefined_here(1) ; w(c))), K),
         w(K), run(N) )).
