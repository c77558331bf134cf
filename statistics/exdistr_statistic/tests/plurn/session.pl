% A session with the bridge, nodemetrics and a test plug-in, bound as a program binds them.

bind(Library, Name/Arity) :- '$dlsym'(Name/Arity, Name, Library).

bind_all(_, []).
bind_all(Library, [P|Ps]) :- bind(Library, P), bind_all(Library, Ps).

show(Label, X) :- write(Label), write(' = '), write(X), nl.

:- '$dlopen_lib'('libbridgelib.so', B),
   bind_all(B, [gapic_module_init_gapic_bridgelib/0, register_c_object/3, print_c_object/1,
                delete_c_object/1]),
   gapic_module_init_gapic_bridgelib.

:- '$dlopen_lib'('libnodemetrics.so', N),
   bind_all(N, [gapic_module_init_statistics_exdistr_statistic_nodemetrics/0, set_heur_total/1,
                exdistr_statistic_resize/3, exdistr_statistic_update/3, es_update_pack/3,
                exdistr_statistic_to_prolog/4, exdistr_statistic_get_sum_weight/3,
                sa_select_target/3, sna_set_value/3, exsplit_heuristic_calculate/4,
                exsplit_heuristic_get_value/2]),
   gapic_module_init_statistics_exdistr_statistic_nodemetrics.

% The gain of the test {5,1} at the node {6,4}.
:- register_c_object(stored_nominal_attribute, f([yes, no], 2), T),
   sna_set_value(T, 1, 1),
   register_c_object(std_nominal_es, T, Node), exdistr_statistic_resize(Node, 0, 1),
   register_c_object(std_nominal_es, T, Split), exdistr_statistic_resize(Split, 0, 2),
   sa_select_target(T, e1, _),
   exdistr_statistic_update(Node, 0, 6.0), exdistr_statistic_update(Split, 1, 5.0),
   sa_select_target(T, e2, _),
   exdistr_statistic_update(Node, 0, 4.0), exdistr_statistic_update(Split, 1, 1.0),
   set_heur_total(10),
   register_c_object(gain_esh, f(2, f([0], [0])), Gain),
   exsplit_heuristic_calculate(Gain, Split, Node, 1),
   exsplit_heuristic_get_value(Gain, V), show(gain, V),
   exdistr_statistic_to_prolog(Node, 0, 0, D), show(node, D),
   print_c_object(Gain), flush_output.

% The plug-in's own statistic, counted and printed by nodemetrics' predicates.
:- '$dlopen'('@PLUGIN@', P),
   bind(P, gapic_module_init_tests_test_statistic_plugin/0),
   gapic_module_init_tests_test_statistic_plugin,
   register_c_object(test_tally_es, none, S),
   exdistr_statistic_resize(S, 0, 2),
   exdistr_statistic_update(S, 1, 0.5), es_update_pack(S, 2.0, 1), exdistr_statistic_update(S, 0, 1.5),
   exdistr_statistic_to_prolog(S, 0, 1, Examples), show(examples, Examples),
   exdistr_statistic_get_sum_weight(S, 1, W), show(weight, W),
   print_c_object(S), nl,
   (   exdistr_statistic_update(S, 7, 1.0) -> show(group7, counted) ; show(group7, refused) ),
   (   exdistr_statistic_update(gapicgc(999), 0, 1.0) -> true ; show(bad_handle, refused) ),
   delete_c_object(S).

:- write(alive), nl.
