% A query pack built, turned into a clause, asserted and run: the clause counts each query's
% successes into a weight statistic through es_update_pack/3, which the tree then shows.

bind_all(_, []).
bind_all(H, [N/A|T]) :- '$c_interface'(1, N/A, N, H), bind_all(H, T).

:- '$c_interface'(0, '@BRIDGE@', HB, _),
   bind_all(HB, [gapic_module_init_gapic_bridgelib/0, register_c_object/3, delete_c_object/1]),
   gapic_module_init_gapic_bridgelib.
:- '$c_interface'(0, '@NODEMETRICS@', HN, _),
   bind_all(HN, [gapic_module_init_statistics_exdistr_statistic_nodemetrics/0, es_update_pack/3]),
   gapic_module_init_statistics_exdistr_statistic_nodemetrics.
:- '$c_interface'(0, '@TABLESTORE@', HT, _),
   bind_all(HT, [gapic_module_init_kb_dbms_tablestore/0]),
   gapic_module_init_kb_dbms_tablestore.
:- '$c_interface'(0, '@QBUNDLE@', HQ, _),
   bind_all(HQ, [gapic_module_init_language_qbundle_qbundle/0, hierstore_add_child/3,
                 hierstore_set_literals/4, hierstore_select_path/2, hierstore_get_double_attribute/5,
                 cpack_impl_set_query/3, cpack_impl_create_prolog_pack/4, cpack_impl_get_query/4,
                 cpack_impl_set_executable_root/3, cpack_impl_get_exec_query/4,
                 cadpack_impl_merge/4, hierstore_get_literals/4, hierstore_nb_children/3,
                 hierstore_child/4, compute_term_hash/2]),
   gapic_module_init_language_qbundle_qbundle.

value(1). value(2). value(3).

run_all(G) :- call(G), fail.
run_all(_).

weight(P, Node, W) :- ( hierstore_get_double_attribute(P, 0, Node, 0, W) -> true ; W = none ).

:- register_c_object(c_query_pack, store(S), P),
   hierstore_add_child(P, 0, A), hierstore_set_literals(P, S, A, [value(X)]),
   hierstore_add_child(P, A, B), hierstore_set_literals(P, S, B, [X > 1]),
   hierstore_add_child(P, A, C), hierstore_set_literals(P, S, C, [X > 2]),
   cpack_impl_set_query(P, B, Q0), cpack_impl_set_query(P, C, Q1), write(queries(Q0, Q1)), nl,
   hierstore_select_path(P, B), hierstore_select_path(P, C),
   cpack_impl_create_prolog_pack(P, S, 2, Clause),
   Clause = (pack_call(_, _) :- _), assertz(Clause),
   register_c_object(cpack_weight_stat, f(P, 0), Stat),
   run_all(pack_call(Stat, 1.0)), run_all(pack_call(Stat, 0.5)),
   weight(P, B, WB), weight(P, C, WC), weight(P, A, WA), write(weights(WB, WC, WA)), nl,
   ( cpack_impl_get_query(P, S, 7, _) -> write(got) ; write(refused) ), nl,
   cpack_impl_get_query(P, S, 1, Query), Query = [value(7)|_], write(Query), nl,
   delete_c_object(P),
   ( run_all(pack_call(Stat, 1.0)) -> write(still_counted) ; true ), nl.

:- register_c_object(cadpack_impl, store(S), P),
   cadpack_impl_merge(P, S, [goal(1, x, a), goal(2, y, b)], L1),
   cadpack_impl_merge(P, S, [goal(1, x, a), goal(3, z, c)], L2),
   ( cadpack_impl_merge(P, S, [other], _) -> write(merged) ; write(refused) ), nl,
   write(leaves(L1, L2)), nl.

:- compute_term_hash(f(a, b), H1), compute_term_hash(f(b, a), H2), write(hashes(H1, H2)), nl.
% A larger pack and many merges, so that a small heap is collected while goals are built.
chain(_, _, _, 0) :- !.
chain(P, S, Parent, N) :-
    hierstore_add_child(P, Parent, C), hierstore_set_literals(P, S, C, [lit(N, _)]),
    cpack_impl_set_query(P, C, _), hierstore_select_path(P, C),
    Next is N - 1, ( N mod 3 =:= 0 -> chain(P, S, Parent, Next) ; chain(P, S, C, Next) ).

goal_size(G, N) :- ( G = (A, B) ; G = (A ; B) ), !, goal_size(A, NA), goal_size(B, NB), N is NA + NB.
goal_size(_, 1).

merge_all(_, _, 0, S, S) :- !.
merge_all(P, St, N, S0, S) :-
    K1 is N mod 7, K2 is N mod 5,
    cadpack_impl_merge(P, St, [goal(_, _, a), goal(_, _, K1), goal(_, _, K2), goal(_, _, f(N))], L),
    S1 is S0 + L, N1 is N - 1, merge_all(P, St, N1, S1, S).

:- register_c_object(c_query_pack, store(S), P), chain(P, S, 0, 600),
   cpack_impl_create_prolog_pack(P, S, 0x40, G1), goal_size(G1, N1),
   cpack_impl_create_prolog_pack(P, S, 0x04, G2), goal_size(G2, N2),
   write(goal_sizes(N1, N2)), nl,
   register_c_object(cadpack_impl, store(S2), M), merge_all(M, S2, 400, 0, Sum), write(leaf_sum(Sum)), nl.

% Packs filled inside failure-driven loops keep what each turn stored, with the values the
% loop's variables had then.
loop_node(P, S, V) :-
    hierstore_add_child(P, 0, N), hierstore_set_literals(P, S, N, [value(V), V > 1]),
    cpack_impl_set_query(P, N, _), hierstore_select_path(P, N).

:- register_c_object(c_query_pack, store(S), P),
   forall(member(V, [1, 2, 3]), loop_node(P, S, V)),
   forall(member(R, [start(s)]), cpack_impl_set_executable_root(P, S, [R])),
   cpack_impl_create_prolog_pack(P, S, 0, G), write(G), nl,
   findall(x, G, Xs), length(Xs, N), write(successes(N)), nl,
   cpack_impl_get_exec_query(P, S, 1, E), write(E), nl.

children_literals(M, S, N, Ls) :-
    hierstore_nb_children(M, N, K), K1 is K - 1,
    findall(C-L, (between(0, K1, I), hierstore_child(M, N, I, C), hierstore_get_literals(M, S, C, L)), Ls).

:- register_c_object(cadpack_impl, store(S), M),
   forall(member(K, [b, c]), cadpack_impl_merge(M, S, [goal(1, x, a), goal(2, y, K)], _)),
   children_literals(M, S, 0, Top), write(Top), nl,
   Top = [Start-_], children_literals(M, S, Start, Below), write(Below), nl.

:- register_c_object(c_query_pack, store(S), P), hierstore_add_child(P, 0, N),
   X = [a|X], ( hierstore_set_literals(P, S, N, X) -> write(stored) ; write(refused) ), nl,
   ( hierstore_set_literals(P, S, N, [a|_]) -> write(stored) ; write(refused) ), nl.

:- write(engine_runs_on), nl.
:- halt.
