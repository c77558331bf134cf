% simlearn on plurn: the life of a model (add, store the kernel values, predict, finalise or
% retract), its printout, and refused calls that leave the session going.

load(Var, Lib, Preds) :-
    getenv(Var, Dir), atom_concat(Dir, '/', D), atom_concat(D, Lib, Path),
    '$c_interface'(0, Path, H, _), bind_all(Preds, H).
bind_all([], _).
bind_all([N/A|Ps], H) :- '$c_interface'(1, N/A, N, H), bind_all(Ps, H).

:- load('ZEFO_LIB', 'libbridgelib.so',
        [gapic_module_init_gapic_bridgelib/0, new_c_object/2, print_c_object/1]),
   load('ZEFO_LIB', 'libsimlearn.so',
        [gapic_module_init_inc_simlearn_simlearn/0, simlearn_theory_add_element/3,
         simlearn_theory_store_kernel_value/4, simlearn_theory_get_kernel_value/4,
         simlearn_theory_finalize_add/2, simlearn_theory_retract_add/2,
         simlearn_theory_max_predict/3, simlearn_theory_prob_predict/4,
         simlearn_theory_get_value/3, simlearn_theory_is_active/2, simlearn_theory_get_dim/2,
         simlearn_theory_get_base_examples/2, simlearn_theory_del_element/2]).
:- gapic_module_init_gapic_bridgelib, gapic_module_init_inc_simlearn_simlearn.

% Each step is written with its outcome.
step(G) :- ( G -> write(G) ; functor(G, Name, _), write(refused(Name)) ), nl.

:- new_c_object(simlearn_theory, T), nb_setval(model, T).
:- nb_getval(model, T),
   step(simlearn_theory_add_element(T, 2.0, _)),
   step(simlearn_theory_get_dim(T, _)),
   step(simlearn_theory_store_kernel_value(T, 0, 0, 3.0)),
   step(simlearn_theory_finalize_add(T, _)),
   step(simlearn_theory_get_kernel_value(T, 0, 0, _)),
   flush_output, print_c_object(T),
   step(simlearn_theory_add_element(T, 5.0, _)),
   step(simlearn_theory_store_kernel_value(T, 1, 0, 2.0)),
   step(simlearn_theory_store_kernel_value(T, 1, 1, 7.0)),
   step(simlearn_theory_max_predict(T, 1, _)),
   step(simlearn_theory_prob_predict(T, 1, 5.0, _)),
   step(simlearn_theory_retract_add(T, 1)),
   step(simlearn_theory_is_active(T, 1)),
   step(simlearn_theory_add_element(T, 6.0, _)),
   step(simlearn_theory_get_value(T, 1, _)),
   step(simlearn_theory_add_element(T, 1.0, _)),
   step(simlearn_theory_finalize_add(T, _)),
   step(simlearn_theory_add_element(T, 1.0, _)),
   step(simlearn_theory_get_base_examples(T, _)).
% Refused: an older element, an index past dim, an integer target, a target or kernel value
% that is no finite number, a finalised element.
:- nb_getval(model, T), NaN is 0.0 / 0.0, Inf is 1.0e308 * 10.0,
   step(simlearn_theory_max_predict(T, 0, _)),
   step(simlearn_theory_get_value(T, 3, _)),
   step(simlearn_theory_add_element(T, 1, _)),
   step(simlearn_theory_add_element(T, NaN, _)),
   step(simlearn_theory_store_kernel_value(T, 2, 2, Inf)),
   step(simlearn_theory_retract_add(T, 0)),
   step(simlearn_theory_get_dim(gapicgc(99), _)),
   step(simlearn_theory_del_element(T, 0)).
:- write(alive), nl.
:- halt.
