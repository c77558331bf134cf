% flowmatch on plurn: the number distances, the approximation, and user distance predicates run
% nested in the engine (succeeding, failing, answering with a non-float, undefined, raising an
% error that reaches the caller's catch/3, halting, leaving choicepoints, binding the caller's
% variables), each twice in a row, with the caller's choicepoint, environment and term
% references as they were before each run.

:- include('plugin_loading.pl').

:- load('ZEFO_LIB', 'libbridgelib.so',
        [gapic_module_init_gapic_bridgelib/0, new_c_object/2, register_c_object/3,
         print_c_object/1]),
   load('ZEFO_LIB', 'libflowmatch.so',
        [gapic_module_init_flowmatch_flowmatch/0, prolog_flowmatch_compute_distance/4,
         prolog_flowmatch_approx_distance/5]),
   load('ZEFO_TEST_LIB', 'libmachine_probe.so', [machine_state/1]).
:- gapic_module_init_gapic_bridgelib, gapic_module_init_flowmatch_flowmatch.

% The user distance predicates.
half(_, _, 2.5).
never(_, _, _) :- fail.
whole(_, _, 3).
binds(x, _, 1.0).
choices(_, _, D) :- member(D, [1.5, 2.5]).
raises(_, _, D) :- D is foo + 1.
throws(A, _, _) :- throw(ball(A, [1, 2])).
stops(_, _, _) :- halt(3).
sum(A, B, D) :- D is A + B + 0.0.

user_distance(Name, Obj) :-
    functor(Skeleton, Name, 3),
    register_c_object(exact_predicate_flowmatch, Skeleton, Obj).

% The distance, or no: the predicate failed.
outcome(Obj, A, B, R) :-
    ( prolog_flowmatch_compute_distance(Obj, A, B, D) -> R = D ; R = no ).

% Two requests in a row; the caller's frames and term references stay as they were.
twice(Name) :-
    user_distance(Name, Obj),
    machine_state(state(B0, E0, _, _, R0)),
    outcome(Obj, 1, 2, D1),
    machine_state(state(B1, E1, _, _, R1)),
    outcome(Obj, 1, 2, D2),
    machine_state(state(B2, E2, _, _, R2)),
    ( B0 == B1, B1 == B2, E0 == E1, E1 == E2, R0 == R1, R1 == R2 -> Frames = same
    ; Frames = changed(B0/B1/B2, E0/E1/E2, R0/R1/R2) ),
    write(Name: D1/D2/Frames), nl.

% The ball thrown inside the predicate, caught by the caller; twice, with the caller's frames and
% term references as they were.
caught(Name) :-
    user_distance(Name, Obj),
    machine_state(state(B0, E0, _, _, R0)),
    catch(prolog_flowmatch_compute_distance(Obj, 1, 2, _), Ball1, true),
    machine_state(state(B1, E1, _, _, R1)),
    catch(prolog_flowmatch_compute_distance(Obj, f(1), 2, _), Ball2, true),
    ( B0 == B1, E0 == E1, R0 == R1 -> Frames = same ; Frames = changed(B0/B1, E0/E1, R0/R1) ),
    write(Name: Ball1/Ball2/Frames), nl.

% Heap cells and trail words between two probes (a probe's own answer takes 5 trail words):
% the run of a failing predicate leaves only the answer 0.0; a succeeding one leaves its goal.
heap_kept(Name) :-
    user_distance(Name, Obj),
    machine_state(state(_, _, H0, T0, _)),
    prolog_flowmatch_compute_distance(Obj, 1, 2, _),
    machine_state(state(_, _, H1, T1, _)),
    Cells is H1 - H0, Trail is T1 - T0,
    write(kept(Name, Cells, Trail)), nl.

:- new_c_object(int_flowmatch, I), nb_setval(int, I),
   prolog_flowmatch_compute_distance(I, 3, 10, D1),
   prolog_flowmatch_compute_distance(I, 10, 3, D2),
   write(int(D1, D2)), nl,
   prolog_flowmatch_approx_distance(I, 3, 10, 0, A1),
   prolog_flowmatch_approx_distance(I, 3, 10, 1000, A2),
   write(approx(A1, A2)), nl.
:- new_c_object(float_flowmatch, F), prolog_flowmatch_compute_distance(F, 2.5, 1, D),
   write(float(D)), nl.
:- nb_getval(int, I), flush_output, print_c_object(I), nl.

:- twice(half), twice(never), twice(whole), twice(nowhere), twice(stops), twice(choices).
:- caught(raises), caught(throws).
:- heap_kept(never), heap_kept(half).

% The caller's bindings made by the predicate stay; the caller's permanent variables and
% choicepoints are intact after the nested runs.
:- user_distance(binds, Obj), prolog_flowmatch_compute_distance(Obj, V, 1, D), write(V-D), nl.
:- user_distance(sum, Obj), X = f(Y), prolog_flowmatch_compute_distance(Obj, 1, 2, D), Y = 3,
   write(X-D), nl.
:- user_distance(sum, Obj),
   findall(N-D, (member(N, [1, 5, 9]), prolog_flowmatch_compute_distance(Obj, N, 10, D)), L),
   write(L), nl.

% Bad handles and skeletons.
:- ( prolog_flowmatch_compute_distance(gapicgc(999), 1, 2, _) -> true ; write(no_object), nl ).
:- ( register_c_object(exact_predicate_flowmatch, dist(_, _), _) -> true ; write(no_skeleton), nl ).
:- nb_getval(int, I), ( prolog_flowmatch_compute_distance(I, a, 2, _) -> true ; write(no_number), nl ).
:- write(alive), nl.
:- halt.
