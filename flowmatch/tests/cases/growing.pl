% A user distance predicate that grows the trail, the choicepoint stack and the local stack and
% fills the heap until it is collected (the case runs with the smallest areas, see
% growing.args), run nested twice in a row: the answers are read after the collections and
% expansions, and the caller goes on with its own frames and variables.

:- include('plugin_loading.pl').

:- load('ZEFO_LIB', 'libbridgelib.so', [gapic_module_init_gapic_bridgelib/0, register_c_object/3]),
   load('ZEFO_LIB', 'libflowmatch.so',
        [gapic_module_init_flowmatch_flowmatch/0, prolog_flowmatch_compute_distance/4]),
   load('ZEFO_TEST_LIB', 'libmachine_probe.so', [machine_state/1, machine_growth/1]).
:- gapic_module_init_gapic_bridgelib, gapic_module_init_flowmatch_flowmatch.

% grow(A, B, D): D = A + B after the growing.
grow(A, B, D) :-
    length(Old, 4000),
    choicepoints(4000),
    bind_all_to(Old, a),
    garbage(60),
    deep(3000),
    D is A + B + 0.5.

choicepoints(0) :- !.
choicepoints(N) :- ( true ; true ), M is N - 1, choicepoints(M).

bind_all_to([], _).
bind_all_to([X|Xs], X) :- bind_all_to(Xs, X).

garbage(0) :- !.
garbage(N) :- length(L, 500), bind_all_to(L, N), M is N - 1, garbage(M).

deep(0) :- !.
deep(N) :- M is N - 1, deep(M), true.

:- register_c_object(exact_predicate_flowmatch, grow(_, _, _), Obj),
   machine_growth(growth(C0, P0, T0, L0)),
   Kept = keep(Obj, [1, 2, 3]),
   machine_state(state(B0, E0, _, _, _)),
   prolog_flowmatch_compute_distance(Obj, 1, 2, D1),
   machine_state(state(B1, E1, _, _, _)),
   prolog_flowmatch_compute_distance(Obj, 10, 20, D2),
   machine_state(state(B2, E2, _, _, _)),
   machine_growth(growth(C, P, T, L)),
   write(answers(D1, D2)), nl,
   ( B0 == B1, B1 == B2, E0 == E1, E1 == E2 -> write(frames(same)) ; write(frames(changed)) ), nl,
   ( C > C0 -> write(collected) ; write(not_collected) ), nl,
   ( P > P0, T > T0, L > L0 -> write(grown) ; write(not_grown(P0/P, T0/T, L0/L)) ), nl,
   Kept = keep(_, List), write(List), nl.
:- halt.
