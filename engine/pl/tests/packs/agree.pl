% Trees on which the four kinds must agree with each other and with their queries run one by
% one: an adpack whose nested groups finish together while a query of an enclosing group is
% still open, a cut in the prefix that all queries share (as call/1 cuts it), a cut inside one
% branch (it cuts the goals of its own segment), a goal that is not callable (refused when the
% pack is compiled, as assertz/1 refuses it) and a list goal (it consults, as call/1 does).

w(X) :- write(X), write(' ').
kinds([flock, adpack, cf, lazy]).

% Each kind, lazy ones compiled whole and one branching point at a time, built in a
% failure-driven loop and called after a collection; what a run writes.
runs(Name, Tree) :-
    kinds(Ks),
    forall(( member(K, Ks), member(J, [no, yes]), ( K == lazy -> true ; J == no ) ),
           ( nb_setval(jit_packs, J), ( compile_pack((Name :- Tree), K), fail ; true ), garbage_collect,
             write(K-J), write(': '), ( call(Name) ; true ), nl )),
    nb_setval(jit_packs, no).

% The queries of the first tree record l1(2) and l2(2) once member/2 gives 2, after the groups
% under the second branch have finished with 1.
tree(nested_groups, (member(X, [1, 2, 3]),
                     ( true, ( garbage_collect, w(l0(X)) ; X >= 2, ( X >= 2, w(l1(X)) ; w(l2(X)) ) )
                     ; true, ( X =< 2, w(l3(X)) ; X =< 2, ( w(l4(X)) ; X > 0, w(l5(X)) ; X =< 2, w(l6(X)) ) ) ))).
tree(between_groups, (between(1, 3, V), ( w(n1), ( w(l2), V >= 2 ; w(l3) ) ; w(n3(V)), V >= 3, w(l18(V)) ))).
tree(prefix_cut, (member(X, [1, 2, 3]), !, ( X >= 2, w(a(X)) ; w(b(X)) ))).
tree(branch_cut, (member(X, [1, 2]), ( X >= 2, w(a(X)) ; member(Y, [p, q]), !, w(b(X, Y)), X >= 2 ))).
tree(if_then_cut, (member(X, [1, 2, 3]), ( X >= 2 -> ! ; true ), ( w(c(X)) ; X >= 3, w(d(X)) ))).
% Goals after a branching point go into each of its branches; a lazy branch first reached for
% X = 1 fails before that point, and X = 2 reaches it later.
tree(goals_after_branching, (member(X, [1, 2, 3]), ( X >= 2, ( w(a(X)) ; w(b(X)) ), w(c(X)) ; w(d(X)) ))).

:- forall(tree(Name, Tree), ( write(Name), nl, runs(Name, Tree) )).
:- write(call), write(': '), forall(call(( member(X, [1, 2, 3]), !, ( X >= 2, w(a(X)) ; w(b(X)) ) )), true), nl.

% Not callable: refused in every kind with the body named, and the predicate keeps its code.
:- kinds(Ks),
   forall(( member(K, Ks), member(Body, [(w(a) ; 3, w(b) ; w(c)), (w(a), ( x -> 2.5 ; true )), 7]) ),
          ( compile_pack((nc :- w(kept)), K),
            catch(compile_pack((nc :- Body), K), error(E, C), ( write(K-E-C), write(' ') )),
            ( nc ; true ), nl )).

% A list goal consults its file, in every kind.
:- open('agree_loaded.pl', write, S), write(S, 'loaded_fact(yes).'), nl(S), close(S).
:- runs(list_goal, (w(a) ; ['agree_loaded.pl'], loaded_fact(Y), w(loaded(Y)))).
