% A regression split scored on plurn: the bridge and nodemetrics bound through $c_interface/4,
% the examples counted with es_update_l/4, the threshold found by NSplit under an F-test.

bind(Library, Name/Arity) :- '$c_interface'(1, Name/Arity, Name, Library).

bind_all(_, []).
bind_all(Library, [P|Ps]) :- bind(Library, P), bind_all(Library, Ps).

show(Label, X) :- write(Label), write(' = '), write(X), nl.

:- '$c_interface'(2, 'libbridgelib.so', B, _),
   bind_all(B, [gapic_module_init_gapic_bridgelib/0, register_c_object/3, new_c_object/2]),
   gapic_module_init_gapic_bridgelib,
   '$c_interface'(2, 'libnodemetrics.so', N, _),
   bind_all(N, [gapic_module_init_statistics_exdistr_statistic_nodemetrics/0, set_heur_total/1,
                exdistr_statistic_resize/3, es_update_l/4, sra_set_value/3, nsplit_init/5,
                nsplit_nb_examples/2, nsplit_add_example/4, nsplit_find_best_split/4]),
   gapic_module_init_statistics_exdistr_statistic_nodemetrics.

set_targets(_, _, []).
set_targets(T, E, [Y|Ys]) :- sra_set_value(T, E, Y), E1 is E + 1, set_targets(T, E1, Ys).

add_examples(_, _, []).
add_examples(S, E, [X|Xs]) :- nsplit_add_example(S, E, 1.0, [X]), E1 is E + 1, add_examples(S, E1, Xs).

% y = 1, 2, 3, 10, 11, 12 at x = 1 .. 6.
:- register_c_object(stored_real_attribute, 6, T),
   set_targets(T, 0, [1.0, 2.0, 3.0, 10.0, 11.0, 12.0]),
   register_c_object(std_real_es, T, Node), exdistr_statistic_resize(Node, 0, 1),
   register_c_object(weightcount_es, [], W), exdistr_statistic_resize(W, 0, 1),
   register_c_object(group_es, [Node, W], Bundle),
   es_update_l(T, Bundle, 0, [[0|1.0], [1|1.0], [2|1.0], e4(e4, 1.0), e5(e5, 1.0), e6(e6, 1.0)]),
   register_c_object(std_real_es, T, Split), exdistr_statistic_resize(Split, 0, 1),
   set_heur_total(6),
   register_c_object(esh_regression, f(2, f([0], [0])), R),
   register_c_object(esh_ss_reduction, [R], SS),
   register_c_object(esh_ftest, f(0.05, f([], [1]), [SS]), F),
   register_c_object(nsplit, f(off, minmax, full, 0.0), S),
   nsplit_init(S, T, Bundle, Split, F),
   nsplit_nb_examples(S, 6),
   add_examples(S, 0, [1, 2, 3, 4, 5, 6]),
   nsplit_find_best_split(S, Threshold, Value, Op),
   show(threshold, Threshold), show(value, Value), show(op, Op),
   (   nsplit_add_example(S, 9, 1.0, [7]) -> true ; show(seventh_example, refused) ).

:- write(alive), nl.
