% use_plugin/1: every plug-in loads in one step and its predicates are bound from its table; a
% second call does nothing (each start-up's banner shows once); a bad name is an error.

show(Name, Goal) :-
    catch(( call(Goal) -> R = true ; R = failed ), error(E, Where), R = E-Where),
    write(Name: R), nl.

:- show(bridge, use_plugin(bridge)), show(again, use_plugin(bridge)).
:- register_c_object(int_array, [4, 5], H), int_array_get(H, 1, V), write(bound(V)), nl.
% The matrices are in the bridge's table as well: dense and bit-packed.
:- new_c_object(int_matrix, M), int_matrix_resize(M, 2, 3), int_matrix_put(M, 1, 2, 7),
   int_matrix_get(M, 1, 2, V), int_matrix_get_size(M, N),
   register_c_object(int_array_eff, eff(2, 3, 4), E), int_array_eff_put(E, 1, 2, 9),
   int_array_eff_get(E, 1, 2, W), write(matrix(V, N, W)), nl.
:- forall(member(P, [nodemetrics, tablestore, lsqsolve, qbundle, qrewrite, simlearn, flowmatch]),
          ( use_plugin(P), use_plugin(P) )),
   write(all_loaded), nl.
% A predicate of each plug-in's table is bound.
:- forall(member(Name/Arity, [dbms_new_table/1, exdistr_statistic_resize/3, lsqsolve_coeffs/2,
                              cpack_impl_set_query/3, qrewrite_once/2, simlearn_theory_get_dim/2,
                              prolog_flowmatch_compute_distance/4]),
          ( functor(G, Name, Arity), predicate_property(G, _) -> true ; write(unbound(Name/Arity)), nl )).
:- show(unknown, use_plugin(no_such_plugin)).
:- show(unbound, use_plugin(_)).
:- show(no_atom, use_plugin(7)).
