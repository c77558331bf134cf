% A chain of 100,000 nodes, one query at its end, through every pack operation: the walks of
% the tree have no depth limit of their own.

bind_all(_, []).
bind_all(H, [N/A|T]) :- '$c_interface'(1, N/A, N, H), bind_all(H, T).

:- '$c_interface'(0, '@BRIDGE@', HB, _),
   bind_all(HB, [gapic_module_init_gapic_bridgelib/0, register_c_object/3, copy_c_object/2]),
   gapic_module_init_gapic_bridgelib.
:- '$c_interface'(0, '@NODEMETRICS@', HN, _),
   bind_all(HN, [gapic_module_init_statistics_exdistr_statistic_nodemetrics/0]),
   gapic_module_init_statistics_exdistr_statistic_nodemetrics.
:- '$c_interface'(0, '@TABLESTORE@', HT, _),
   bind_all(HT, [gapic_module_init_kb_dbms_tablestore/0]),
   gapic_module_init_kb_dbms_tablestore.
:- '$c_interface'(0, '@QBUNDLE@', HQ, _),
   bind_all(HQ, [gapic_module_init_language_qbundle_qbundle/0, hierstore_add_child/3,
                 hierstore_set_literals/4, hierstore_get_literals/4, hierstore_select_path/2,
                 hierstore_get_double_attribute/5,
                 cpack_impl_set_query/3, cpack_impl_update_queries/1, cpack_impl_get_nb_queries/2,
                 cpack_impl_get_query_end_node/3, cpack_impl_create_prolog_pack/4,
                 cpack_impl_get_query/4, cpack_impl_get_smart_query/4, cpack_impl_get_exec_query/4,
                 cpack_impl_set_executable_root/3, cpack_impl_set_broom_prefix/2,
                 cpack_impl_set_node_hash/3, cpack_impl_select_from_hash/3,
                 cpack_meta_impl_update_pack/1, cpack_meta_impl_select/1,
                 cpack_meta_stat_set_pos_stat/2, cpack_meta_impl_child_count/2,
                 cpack_meta_impl_get_child/3, cpack_meta_impl_main_conjunction/3,
                 cpack_meta_impl_after_children/1, cadpack_impl_merge/4]),
   gapic_module_init_language_qbundle_qbundle.

depth(100000).

% Nodes N .. 1 below Parent, node k holding [lit(k)]; Leaf is the last.
chain(_, _, Leaf, 0, Leaf) :- !.
chain(P, S, Parent, N, Leaf) :-
    hierstore_add_child(P, Parent, C), hierstore_set_literals(P, S, C, [lit(N)]),
    N1 is N - 1, chain(P, S, C, N1, Leaf).

% The conjunctions of a right-nested goal and its last conjunct.
conjuncts((_, B), N0, N, Last) :- !, N1 is N0 + 1, conjuncts(B, N1, N, Last).
conjuncts(G, N, N, G).

% Down the only child of each cursor record to the last one.
descend(R, Last) :-
    cpack_meta_impl_child_count(R, N),
    ( N =:= 0 -> Last = R ; cpack_meta_impl_get_child(1, R, C), descend(C, Last) ).

list_ends(L, Len, First, Last) :- length(L, Len), L = [First|_], last(L, Last).

% cadpack queries: goal(I, x, K) for I in 1 .. N, the keys given by K(I).
merged_query(N, N, _, []) :- !.
merged_query(I, N, K, [goal(I, x, Key)|T]) :- call(K, I, Key), I1 is I + 1, merged_query(I1, N, K, T).
same_key(I, I).
split_key(I, K) :- ( I < 50000 -> K = I ; K = b(I) ).

goals(P, S, Leaf) :-
    cpack_impl_set_query(P, Leaf, Q), hierstore_select_path(P, Leaf), write(query(Q)), nl,
    cpack_impl_create_prolog_pack(P, S, 0x40, G), conjuncts(G, 0, NG, LastG),
    write(query_ids(NG, LastG)), nl,
    cpack_impl_create_prolog_pack(P, S, 0x04, R), conjuncts(R, 0, NR, LastR), R = (FirstR, _),
    write(renamed(NR, FirstR, LastR)), nl.

cursor(P, S, Leaf) :-
    register_c_object(cpack_weight_stat, f(P, 0), Stat),
    register_c_object(cpack_meta_stat, P, Cur), cpack_meta_stat_set_pos_stat(Cur, Stat),
    cpack_meta_impl_update_pack(Cur), cpack_meta_impl_select(Cur),
    descend(0, Last), cpack_meta_impl_main_conjunction(S, Last, Lits),
    ( cpack_meta_impl_after_children(Last) -> Done = done ; Done = pending ),
    hierstore_get_double_attribute(P, 0, Leaf, 0, W),
    write(cursor(Last, Lits, Done, W)), nl.

queries(P, S, Leaf) :-
    cpack_impl_get_query(P, S, 0, L), list_ends(L, Len, F, La), write(query(Len, F, La)), nl,
    cpack_impl_set_broom_prefix(P, B), cpack_impl_get_smart_query(P, S, 0, [Pre|Suf]),
    length(Pre, NPre), length(Suf, NSuf), write(smart(B, NPre, NSuf)), nl,
    cpack_impl_set_executable_root(P, S, [start]), cpack_impl_get_exec_query(P, S, 0, [E|_]),
    length(E, NE), write(exec(NE)), nl,
    cpack_impl_set_query(P, 50000, _), cpack_impl_update_queries(P),
    cpack_impl_get_nb_queries(P, NQ), cpack_impl_get_query_end_node(P, 1, End),
    write(queries(NQ, End, Leaf)), nl,
    cpack_impl_set_node_hash(P, Leaf, 7), cpack_impl_select_from_hash(P, 7, NH),
    register_c_object(c_query_pack, store(_), Copy), Copy = gapicgc(CI), P = gapicgc(PI),
    copy_c_object(CI, PI), hierstore_get_literals(Copy, S, Leaf, CL),
    write(hash_and_copy(NH, CL)), nl.

:- depth(D), register_c_object(c_query_pack, store(S), P), chain(P, S, 0, D, Leaf),
   goals(P, S, Leaf), cursor(P, S, Leaf), queries(P, S, Leaf).

:- depth(D), register_c_object(cadpack_impl, store(S), M),
   merged_query(1, D, same_key, Q1), cadpack_impl_merge(M, S, Q1, L1),
   merged_query(1, D, split_key, Q2), cadpack_impl_merge(M, S, Q2, L2),
   cadpack_impl_merge(M, S, Q1, L3), hierstore_get_literals(M, S, L2, [First2|_]),
   write(merged(L1, L2, L3, First2)), nl.

:- write(engine_runs_on), nl.
:- halt.
