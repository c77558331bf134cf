% Benchmark of flowmatch's user-predicate distances: 10,000 requests, each running the distance
% predicate nested in the engine, against the same 10,000 calls of the predicate made directly.
% The engine's home must hold nothing special: the plug-ins are bound from $ZEFO_LIB.

load(Lib, Preds) :-
    getenv('ZEFO_LIB', Dir), atom_concat(Dir, '/', D), atom_concat(D, Lib, Path),
    '$c_interface'(0, Path, H, _), bind_all(Preds, H).
bind_all([], _).
bind_all([N/A|Ps], H) :- '$c_interface'(1, N/A, N, H), bind_all(Ps, H).

:- load('libbridgelib.so', [gapic_module_init_gapic_bridgelib/0, register_c_object/3]),
   load('libflowmatch.so', [gapic_module_init_flowmatch_flowmatch/0,
                            prolog_flowmatch_compute_distance/4]).
:- gapic_module_init_gapic_bridgelib, gapic_module_init_flowmatch_flowmatch.

gap(A, B, D) :- D is abs(A - B) + 0.0.

nested(Obj, N, S0, S) :-
    (   N =:= 0 -> S = S0
    ;   prolog_flowmatch_compute_distance(Obj, N, 5000, D), S1 is S0 + D, M is N - 1,
        nested(Obj, M, S1, S)
    ).

direct(N, S0, S) :-
    (   N =:= 0 -> S = S0
    ;   gap(N, 5000, D), S1 is S0 + D, M is N - 1, direct(M, S1, S)
    ).

:- register_c_object(exact_predicate_flowmatch, gap(_, _, _), Obj),
   statistics(runtime, [T0, _]), nested(Obj, 10000, 0, S1),
   statistics(runtime, [T1, _]), direct(10000, 0, S2),
   statistics(runtime, [T2, _]),
   Nested is T1 - T0, Direct is T2 - T1,
   format("flowmatch: 10000 user-predicate distances in ~w ms (sum ~w); direct calls ~w ms (sum ~w)~n",
          [Nested, S1, Direct, S2]).
:- halt.
