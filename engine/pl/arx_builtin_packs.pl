% Query packs compiled in place on the heap.
%
% A pack is a clause whose body is a tree of queries with shared prefixes: conjunctions, and
% disjunctions at the branching points. Each path from the root to a leaf is one query; its
% last goals usually record that it succeeded. The pack runs every query once and removes a
% query from its table as soon as it has succeeded, so a query is recorded once however many
% solutions it has; the pack itself fails in the end.
%
% compile_pack(Head :- Body, cf) compiles the whole tree into one block (cf_load/1);
% compile_pack(Head :- Body, lazy) compiles the first table only: each of its branches is
% compiled by jit_compile/1 when it first runs. jit_compile/1 compiles one branching point at
% a time when the global variable jit_packs is yes, otherwise the whole subtree at once.
% compile_pack(Head :- Body, flock) loads the pack into the code zone (load_in_core/1): the
% tree's variables live in a frame the pack allocates after its flock_start (at most 24 of
% them), and the goals between two branching points are a predicate of their own that
% receives them all.

% compile_pack/2 is deterministic, as assertz/1 is: a recursive loop of compiles keeps no
% choicepoints (and with them every term the compile made) live.
compile_pack(Spec, Kind) :-
    '$pack_spec'(Spec, Kind, Head0, Body0),
    '$pack_callable_body'(Body0, Body0),
    '$pack_plain_copy'((Head0 :- Body0), (Head :- Body)),
    '$pack_compile'(Kind, Head, Body),
    '$pack_note'(Kind, Head, Body),
    !.

% '$pack_made'(Name, Arity, Kind, Source): the packs compile_pack/2 made, with the clause of
% those compiled in place; '$pack_copy'(Name, Arity, Depth): the copies made of one of those.
:- dynamic '$pack_made'/4, '$pack_copy'/3.

'$pack_note'(Kind, Head, Body) :-
    functor(Head, N, A),
    retractall('$pack_made'(N, A, _, _)),
    retractall('$pack_copy'(N, A, _)),
    (   memberchk(Kind, [cf, lazy]) -> Source = (Head :- Body) ; Source = none ),
    assertz('$pack_made'(N, A, Kind, Source)).

% A pack compiled in place called inside a run of its own (a branch that calls it again): the
% code of the pack holds the terms of its tree, whose variables the outer run has bound, so the
% inner run is a run of a copy of the pack, one copy for each depth, compiled from the clause
% when first needed. flock_start sends such a call here.
'$pack_nested'(G) :-
    functor(G, N, A),
    (   catch(b_getval('$packs_nested', Ds), _, fail) -> true ; Ds = [] ),
    (   memberchk(N/A-D0, Ds) -> D is D0 + 1 ; D = 1 ),
    atomic_list_concat([N, '$in_place_', D], CN),
    (   '$pack_copy'(N, A, D) -> true
    ;   '$pack_made'(N, A, Kind, (H :- B))
    ->  H =.. [_|Xs], CH =.. [CN|Xs],
        '$pack_compile_in_place'(Kind, copy, CH, B),
        assertz('$pack_copy'(N, A, D))
    ;   throw(error(permission_error(run, running_pack, N/A), N/A))
    ),
    b_setval('$packs_nested', [N/A-D|Ds]),
    G =.. [_|Args], CG =.. [CN|Args],
    call(CG).

% The predicate an error inside a pack names: a pack's segment or copy (Name$...) is the pack
% compile_pack/2 made, as for the other goals of a clause.
'$pack_caller'(N0/_, Caller) :-
    atom(N0),
    findall(N/A, ( sub_atom(N0, B, 1, _, '$'), B > 0, sub_atom(N0, 0, B, _, N), '$pack_made'(N, A, _, _) ), Ps),
    '$pack_last'(Ps, Caller), !.
'$pack_caller'(Caller, Caller).

'$pack_last'([P], P) :- !.
'$pack_last'([_|Ps], P) :- '$pack_last'(Ps, P).

% The pack is compiled from a copy of the clause whose variables carry no attributes: compiling
% binds them, which must neither wake goals frozen on the caller's variables nor copy those
% goals into the pack (a call wakes them once, when the head is unified). A copy also keeps
% the values of bindings that backtracking undoes later, for a pack built under forall/2.
'$pack_plain_copy'(T, C) :- '$copy_plain'(T, C).

'$pack_compile'(adpack, Head, Body) :-
    '$pack_not_running'(Head),
    '$pack_adpack_code'(Head, Body, Aux, Code),
    '$pack_load_segments'(Aux),
    load_in_core(Code).
'$pack_compile'(flock, Head, Body) :-
    '$pack_not_running'(Head),
    '$pack_frame_code'(Head, Body, Aux, Code),
    '$pack_load_segments'(Aux),
    load_in_core(Code).
'$pack_compile'(cf, Head, Body) :- '$pack_compile_in_place'(cf, source, Head, Body).
'$pack_compile'(lazy, Head, Body) :- '$pack_compile_in_place'(lazy, source, Head, Body).

% A pack in the code zone calls its segments by name, and compiling it again replaces them: a
% run of it would go on in the segments of the new pack. Such a pack notes that it runs (a
% backtrackable global variable, undone when the run fails or throws), and is not compiled
% again into the code zone meanwhile. A pack compiled in place keeps its code while it runs.
'$pack_not_running'(Head) :-
    functor(Head, N, A),
    (   catch(b_getval('$packs_running', Ps), _, fail), memberchk(N/A, Ps)
    ->  throw(error(permission_error(modify, running_pack, N/A), compile_pack/2))
    ;   true
    ).

'$pack_enter'(P) :-
    (   catch(b_getval('$packs_running', Ps), _, fail) -> true ; Ps = [] ),
    b_setval('$packs_running', [P|Ps]).

% The arguments of compile_pack/2 checked: a clause (no cyclic term, which the compiler would
% follow without end) whose head names a predicate that may get new code (neither built in nor
% dynamic), and one of the four kinds.
'$pack_spec'(Spec, _, _, _) :- var(Spec), !, throw(error(instantiation_error, compile_pack/2)).
'$pack_spec'(Spec, _, _, _) :- \+ acyclic_term(Spec), !,
    throw(error(type_error(acyclic_term, Spec), compile_pack/2)).
'$pack_spec'((Head :- _), _, _, _) :- var(Head), !, throw(error(instantiation_error, compile_pack/2)).
'$pack_spec'((Head :- Body), Kind, Head, Body) :- callable(Head), !,
    '$pack_kind'(Kind),
    functor(Head, N, A), functor(S, N, A),
    (   ( '$builtin_pred'(S) ; nb_getval(S, '$dyn', _) )
    ->  throw(error(permission_error(modify, static_procedure, N/A), compile_pack/2))
    ;   true
    ).
'$pack_spec'((Head :- _), _, _, _) :- !, throw(error(type_error(callable, Head), compile_pack/2)).
'$pack_spec'(Spec, _, _, _) :- throw(error(type_error(clause, Spec), compile_pack/2)).

% A body whose control constructs hold a goal that is not callable (a number) is refused as
% assertz/1 refuses it, naming the body. A variable is called when the pack runs, and a list
% consults its files, as call/1 does.
'$pack_callable_body'(G, _) :- var(G), !.
'$pack_callable_body'((A, B), Body) :- !, '$pack_callable_body'(A, Body), '$pack_callable_body'(B, Body).
'$pack_callable_body'((A ; B), Body) :- !, '$pack_callable_body'(A, Body), '$pack_callable_body'(B, Body).
'$pack_callable_body'((A -> B), Body) :- !, '$pack_callable_body'(A, Body), '$pack_callable_body'(B, Body).
'$pack_callable_body'((A *-> B), Body) :- !, '$pack_callable_body'(A, Body), '$pack_callable_body'(B, Body).
'$pack_callable_body'(G, _) :- callable(G), !.
'$pack_callable_body'(_, Body) :- throw(error(type_error(callable, Body), compile_pack/2)).

'$pack_kind'(K) :- var(K), !, throw(error(instantiation_error, compile_pack/2)).
'$pack_kind'(K) :- memberchk(K, [cf, lazy, flock, adpack]), !.
'$pack_kind'(K) :- atom(K), !, throw(error(domain_error(pack_kind, K), compile_pack/2)).
'$pack_kind'(K) :- throw(error(type_error(atom, K), compile_pack/2)).

% A pack compiled in place keeps the terms of its tree (of the copy compile_pack/2 made): the
% head's arguments are unified with those of the call (cf_unifyhead) before any branch runs, so
% the tree sees the call's values. The frame it allocates makes the pack a caller of its goals
% as any clause is, which the unwinding of catch/3 relies on. The code is copied whole before
% it is loaded: building it binds cells made on the way (the tree's, the conjunctions of a
% segment before a cut, the subtrees a lazy pack keeps) after choicepoints that are older than
% those cells, or after a heap collection, which makes every cell older than every
% choicepoint; such a binding is trailed, and a loop that backtracks past compile_pack/2 would
% undo it in the terms the block keeps. The copy's cells hold their values. The nop after
% flock_start marks a pack compiled from its source (not a copy of it), which runs a copy when
% it is called inside a run of its own ('$pack_nested'/1).
'$pack_compile_in_place'(Kind, Role, Head0, Body) :-
    '$pack_wrap_vars'(Body, Tree0),
    '$copy'(Head0-Tree0, Head-Tree),
    (   compound(Head) -> Code1 = [i(210, Head)|Code] ; Code1 = Code ),
    '$pack_code'(Kind, Tree, Start, Code),
    (   Role == source -> Frame = [i(58), i(45, 2)|Code1] ; Frame = [i(45, 2)|Code1] ),
    '$copy'([h(Head, 0), Start|Frame], List),
    cf_load(List).

% Goals that are variables in a pack's tree become call/1 goals, so that the shape of the tree
% does not depend on what the call binds them to when a lazy branch is compiled.
'$pack_wrap_vars'(G, call(G)) :- var(G), !.
'$pack_wrap_vars'((A, B), (A1, B1)) :- !,
    '$pack_wrap_vars'(A, A1),
    '$pack_wrap_vars'(B, B1).
'$pack_wrap_vars'((A ; B), (A1 ; B1)) :- \+ '$pack_if_then'(A), !,
    '$pack_wrap_vars'(A, A1),
    '$pack_wrap_vars'(B, B1).
'$pack_wrap_vars'(G, G).

% The error of a cf_load/1 that was refused because its predicate may not get new code: one of
% the system's or a dynamic one (other refusals are reported as system errors).
'$cf_load_formal'(L, permission_error(modify, static_procedure, N/A)) :-
    nonvar(L), L = [H|_], compound(H), arg(1, H, P),
    (   atom(P) -> N = P, A = 0 ; compound(P), functor(P, N, A) ),
    functor(S, N, A),
    (   '$builtin_pred'(S) -> true ; nb_getval(S, '$dyn', _) ).

% --- packs in the code zone ---

% Each segment is a predicate of one clause. The segments are compiled 32 at a time: the
% compiler groups the clauses of one list by searching the predicates met before, which a pack
% of many segments in one list would make quadratic, and a compile of its own for each would
% cost each segment the compiler's set-up. The set-up that a segment's compile asks for (aliases of the library
% predicates it calls, as a directive predicate) runs as a consulted file's does, and its
% directive predicate is taken away after. A segment the compiler cannot take (too many
% registers, ...) refuses the whole pack with the compiler's error, before anything is loaded.
'$pack_load_segments'(Aux) :-
    catch('$pack_compile_segments'(Aux, Preds, [], Setups, []), error(toc_compile(Msg, Culprit), _),
          throw(error(toc_compile(Msg, Culprit), compile_pack/2))),
    toc_core_terms(Preds, AuxCode),
    (   AuxCode == [] -> true ; load_in_core(AuxCode) ),
    '$pack_run_setups'(Setups).

'$pack_compile_segments'([], P, P, S, S) :- !.
'$pack_compile_segments'(Cs, P, P0, S, S0) :-
    '$pack_take'(32, Cs, Batch, Rest),
    once(toc_compile_all_terms(Batch, Ps)),  % the compiler may leave a choicepoint behind
    '$pack_split_setups'(Ps, P, P1, S, S1),
    '$pack_compile_segments'(Rest, P1, P0, S1, S0).

'$pack_take'(0, Xs, [], Xs) :- !.
'$pack_take'(_, [], [], []) :- !.
'$pack_take'(N, [X|Xs], [X|Ys], Rest) :- N1 is N - 1, '$pack_take'(N1, Xs, Ys, Rest).

'$pack_split_setups'([], P, P, S, S).
'$pack_split_setups'([Pred|Preds], P, P0, S, S0) :-
    (   Pred = pred(sym(_, '?-', 1), _) -> P = P1, S = [Pred|S1] ; P = [Pred|P1], S = S1 ),
    '$pack_split_setups'(Preds, P1, P0, S1, S0).

'$pack_run_setups'([]).
'$pack_run_setups'([Pred|Preds]) :-
    toc_core_terms([Pred], Code),
    load_in_core(Code),
    findall(G, '?-'(G), Gs),
    '$pred_manage'('?-'(_), 1),
    '$pack_run_goals'(Gs),
    '$pack_run_setups'(Preds).
'$pack_run_goals'([]).
'$pack_run_goals'([G|Gs]) :- call(G), '$pack_run_goals'(Gs).

% The frame of a pack in the code zone: frame(Name, Slots, Count, Below), the variables that
% have a slot on the current path (Var-Y) and how many, and which variables of each segment
% occur in the tree below it (see '$pack_below_table'/3). A variable gets a slot when it is shared
% between the goals of two segments of a path; siblings reuse the slots of each other. At
% most 24 slots are live at once: one active-variables word names them all.
%
% '$pack_start_frame'(+Head, +Body0, -Frame, -Code, ?Code0, -Body): each argument of the call
% is kept in a slot of its own (getpvar) before any branch runs. A head argument that is a
% variable met first is that slot's variable; any other argument is unified with its slot by
% a goal put in front of the tree, after the one that notes the run ('$pack_enter'/1). The
% segments are numbered from First in the order they are compiled.
'$pack_start_frame'(Head, Body0, First, frame(Name, Slots, N, Below), Code, Code0, Body) :-
    functor(Head, Name, Arity),
    Head =.. [_|Args],
    '$pack_head_slots'(Args, 1, [], Slots, 0, N, Code, Code0, Eqs),
    '$pack_check_slots'(N),
    nb_setval('$pack_slots', N),
    '$pack_list_conj'(['$pack_enter'(Name/Arity)|Eqs], E),
    Body = (E, Body0),
    '$pack_below_table'(Body, First, Below).

'$pack_head_slots'([], _, Slots, Slots, N, N, C, C, []).
'$pack_head_slots'([X|Xs], I, Slots0, Slots, N0, N, [i(0, Y, I)|C], C0, Eqs) :-
    Y is N0 + 2, N1 is N0 + 1,
    (   var(X), \+ '$pack_slot_of'(X, Slots0, _)
    ->  Slots1 = [X-Y|Slots0], Eqs = Eqs1
    ;   Slots1 = [V-Y|Slots0], Eqs = [X = V|Eqs1]
    ),
    I1 is I + 1,
    '$pack_head_slots'(Xs, I1, Slots1, Slots, N1, N, C, C0, Eqs1).

'$pack_check_slots'(N) :-
    (   N =< 24 -> true
    ;   throw(error(representation_error(pack_variables), compile_pack/2))
    ).

'$pack_frame_words'(Words) :- nb_getval('$pack_slots', N), Words is N + 2.

'$pack_mask'(frame(_, _, N, _), Mask) :- Mask is (1 << N) - 1.

% An adpack: node 0 (the code after adpack_start) runs the goals before the first branching
% point; each branching point is a group of nodes under the node that reached it, and each
% node runs its goals up to its own branching point (adpack_try) or its query's end
% (adpack_success).
'$pack_adpack_code'(Head, Body0, Aux, [h(Head, 0), i(183, G, N, 0, 1, 0, 0), i(45, Words)|HeadCode]) :-
    '$pack_start_frame'(Head, Body0, 0, F0, HeadCode, Code, Body),
    '$pack_split'(Body, Goals, Rest),
    (   Rest == none -> Tree = true ; Tree = Rest ),
    '$pack_segment'(Goals, Tree, F0, F1, 0, S1, Code, Code1, Aux, Aux1),
    '$pack_mask'(F1, Mask),
    Code1 = [i(187, 1), i(193, 1, 0, Mask)|Code2],
    '$pack_group'(Tree, F1, 0, 1, G1, 1, N1, 1, _, S1, _, Code2, [i(361)], Aux1, []),
    G is G1 - 1,
    N is N1 - 1,
    '$pack_frame_words'(Words).

% '$pack_group'(+Tree, +Frame, +Parent, +G0, -G, +N0, -N, +L0, -L, +S0, -S, -Code, ?Tail, -Aux,
% ?AuxTail): group G0 over the disjuncts of Tree, its nodes numbered from N0.
'$pack_group'(Tree, F, Parent, G0, G, N0, N, L0, L, S0, S, [i(184, G0, Parent)|Code], Tail, A, A0) :-
    '$pack_disjuncts'(Tree, Bs, []),
    length(Bs, K),
    N1 is N0 + K, L1 is L0 + K, G1 is G0 + 1,
    '$pack_adpack_fills'(Bs, G0, N0, L0, Code, Code1),
    '$pack_nodes'(Bs, F, N0, L0, G1, G, N1, N, L1, L, S0, S, Code1, Tail, A, A0).

'$pack_adpack_fills'([], _, _, _, C, C).
'$pack_adpack_fills'([B|Bs], G, N, L, [i(186, G, L, N, Q)|C], C0) :-
    '$pack_split'(B, _, Rest),
    (   Rest == none -> Q = 1 ; Q = 0 ),
    N1 is N + 1, L1 is L + 1,
    '$pack_adpack_fills'(Bs, G, N1, L1, C, C0).

'$pack_nodes'([], _, _, _, G, G, N, N, L, L, S, S, C, C, A, A).
'$pack_nodes'([B|Bs], F, Node, Lb, G0, G, N0, N, L0, L, S0, S, [i(362, Lb)|C], C0, A, A0) :-
    '$pack_split'(B, Goals, Rest),
    '$pack_segment'(Goals, Rest, F, F1, S0, S1, C, C1, A, A1),
    (   Rest == none
    ->  C1 = [i(189)|C2], G1 = G0, N1 = N0, L1 = L0, S2 = S1, A2 = A1
    ;   '$pack_mask'(F1, Mask),
        C1 = [i(187, G0), i(193, 1, 0, Mask)|C3],
        '$pack_group'(Rest, F1, Node, G0, G1, N0, N1, L0, L1, S1, S2, C3, C2, A1, A2)
    ),
    Node1 is Node + 1, Lb1 is Lb + 1,
    '$pack_nodes'(Bs, F, Node1, Lb1, G1, G, N1, N, L1, L, S2, S, C2, C0, A2, A0).

% A flock pack: the frame is allocated after flock_start, so that info_pack/1 knows the pack.
'$pack_frame_code'(Head, Body0, Aux, [h(Head, 0), i(178, T, W, 0), i(45, Words)|HeadCode]) :-
    '$pack_start_frame'(Head, Body0, 1, F, HeadCode, Table, Body),
    '$pack_frame_table'(Body, F, 1, _, 1, _, Table, [i(361)], 0, T, 0, W, Aux, []),
    '$pack_frame_words'(Words).

'$pack_frame_table'(Tree, F, L0, L, S0, S, [i(180, 0), i(193, 1, 0, Mask)|Code], Tail, T0, T, W0, W, Aux, Aux0) :-
    '$pack_mask'(F, Mask),
    '$pack_disjuncts'(Tree, Bs, []),
    length(Bs, N),
    T1 is T0 + 1, W1 is W0 + N, L1 is L0 + N,
    '$pack_fills'(Bs, L0, Code, Code1),
    '$pack_frame_branches'(Bs, F, L0, L1, L, S0, S, Code1, Tail, T1, T, W1, W, Aux, Aux0).

'$pack_frame_branches'([], _, _, L, L, S, S, C, C, T, T, W, W, A, A).
'$pack_frame_branches'([B|Bs], F, Lb, L0, L, S0, S, [i(362, Lb)|C], C0, T0, T, W0, W, A, A0) :-
    '$pack_split'(B, Goals, Rest),
    '$pack_segment'(Goals, Rest, F, F1, S0, S1, C, C1, A, A1),
    (   Rest == none -> C1 = [i(182)|C2], L1 = L0, S2 = S1, T1 = T0, W1 = W0, A1 = A2
    ;   '$pack_frame_table'(Rest, F1, L0, L1, S1, S2, C1, C2, T0, T1, W0, W1, A1, A2)
    ),
    Lb1 is Lb + 1,
    '$pack_frame_branches'(Bs, F, Lb1, L1, L, S2, S, C2, C0, T1, T, W1, W, A2, A0).

% '$pack_segment'(+Goals, +Rest, +F0, -F, +S0, -S, ...): the goals of segment S0 as a call of
% a predicate of their own, which receives the variables the segment shares with the path
% before it and with Rest, the tree below it; those met first here get their slots now.
'$pack_segment'([], _, F, F, S, S, C, C, A, A) :- !.
'$pack_segment'(Goals, _, F0, F, S0, S, C, C0, [(Seg :- Body)|A], A) :-
    F0 = frame(Name, Slots0, N0, Below),
    term_variables(Goals, Vs),
    '$pack_below'(Below, S0, Ps),
    '$pack_shared'(Vs, 1, Ps, Slots0, Shared),
    '$pack_slots'(Shared, Slots0, N0, Slots, N, C, C1),
    '$pack_check_slots'(N),
    nb_getval('$pack_slots', Max), ( N > Max -> nb_setval('$pack_slots', N) ; true ),
    F = frame(Name, Slots, N, Below),
    '$pack_mask'(F, Mask),
    S is S0 + 1,
    number_codes(S0, Cs), atom_codes(Name, Ns), append(Ns, [0'$|Cs], SegCodes),
    atom_codes(SegName, SegCodes),
    Seg =.. [SegName|Shared],
    '$pack_list_conj'(Goals, Body),
    '$pack_pass'(Shared, Slots, 1, C1, [i(72, Seg), i(193, 1, 0, Mask)|C0]).

% '$pack_shared'(+Vars, +P, +Positions, +Slots, -Shared): the variables of a segment that have
% a slot already or occur below it (their positions in Vars, counted from P, are Positions).
'$pack_shared'([], _, _, _, []).
'$pack_shared'([V|Vs], P, Ps0, Slots, Shared) :-
    (   Ps0 = [P|Ps] -> Below = yes ; Ps = Ps0, Below = no ),
    (   ( Below == yes ; '$pack_slot_of'(V, Slots, _) )
    ->  Shared = [V|Shared1]
    ;   Shared = Shared1
    ),
    P1 is P + 1,
    '$pack_shared'(Vs, P1, Ps, Slots, Shared1).

'$pack_slot_of'(V, [W-Y|Slots], Slot) :- ( V == W -> Slot = Y ; '$pack_slot_of'(V, Slots, Slot) ).

% '$pack_below_table'(+Tree, +First, -Below): for each segment of the tree, numbered from First
% in the order they are compiled (depth first), the positions of its variables (in the order
% term_variables/2 gives them) that occur in the tree below it. Segments are numbered from 1
% in a walk that notes each one's variables and the number of the last segment below it; a
% variable occurs below segment I exactly when its next occurrence after I is not past that
% number. The variables are numbered for a while (findall/3 undoes it), so that one sort
% gathers the occurrences of each: the work grows with the size of the tree, where looking up
% the variables of the whole subtree at each segment grows with its square.
'$pack_below_table'(Tree, First, below(First, Index)) :-
    '$pack_walk_table'(Tree, 0, M, Segs, []),
    findall(Table, '$pack_below_positions'(Segs, M, Table), [Table]),
    '$pack_index_tree'(M, Table, Index, []).

'$pack_walk_table'(Tree, I0, I, S, S0) :-
    '$pack_disjuncts'(Tree, Bs, []),
    '$pack_walk_branches'(Bs, I0, I, S, S0).

'$pack_walk_branches'([], I, I, S, S).
'$pack_walk_branches'([B|Bs], I0, I, S, S0) :-
    '$pack_split'(B, Goals, Rest),
    (   Goals == [] -> I1 = I0, S = S1
    ;   I1 is I0 + 1, term_variables(Goals, Vs), S = [seg(I1, Vs, End)|S1]
    ),
    (   Rest == none -> I2 = I1, S1 = S2 ; '$pack_walk_table'(Rest, I1, I2, S1, S2) ),
    End = I2,
    '$pack_walk_branches'(Bs, I2, I, S2, S0).

'$pack_below_positions'(Segs, M, Table) :-
    term_variables(Segs, Vs),
    '$pack_number_vars'(Vs, 1),
    '$pack_occurrences'(Segs, Occ, []),
    keysort(Occ, Sorted),
    '$pack_below_marks'(Sorted, Marks, []),
    sort(Marks, Ordered),
    '$pack_group_marks'(1, M, Ordered, Table).

'$pack_number_vars'([], _).
'$pack_number_vars'([V|Vs], I) :- V = I, I1 is I + 1, '$pack_number_vars'(Vs, I1).

% Occurrences V-o(Segment, Position, End), in the order of the segments.
'$pack_occurrences'([], O, O).
'$pack_occurrences'([seg(I, Vs, End)|Ss], O, O0) :-
    '$pack_seg_occurrences'(Vs, I, 1, End, O, O1),
    '$pack_occurrences'(Ss, O1, O0).

'$pack_seg_occurrences'([], _, _, _, O, O).
'$pack_seg_occurrences'([V|Vs], I, P, End, [V-o(I, P, End)|O], O0) :-
    P1 is P + 1,
    '$pack_seg_occurrences'(Vs, I, P1, End, O, O0).

% Segment-Position of each occurrence whose variable comes again below its segment.
'$pack_below_marks'([], M, M).
'$pack_below_marks'([V-o(I, P, End)|Os], M, M0) :-
    (   Os = [W-o(J, _, _)|_], W == V, J =< End -> M = [I-P|M1] ; M = M1 ),
    '$pack_below_marks'(Os, M1, M0).

% The positions of segments I..M, one list for each.
'$pack_group_marks'(I, M, _, []) :- I > M, !.
'$pack_group_marks'(I, M, Marks, [Ps|Table]) :-
    '$pack_take_marks'(Marks, I, Ps, Rest),
    I1 is I + 1,
    '$pack_group_marks'(I1, M, Rest, Table).

'$pack_take_marks'([I-P|Ms], I, [P|Ps], Rest) :- !, '$pack_take_marks'(Ms, I, Ps, Rest).
'$pack_take_marks'(Ms, _, [], Ms).

% A balanced tree over the N elements of a list, looked up by position from 1.
'$pack_index_tree'(0, L, nil, L) :- !.
'$pack_index_tree'(N, L, t(Left, X, Right, NL), L0) :-
    NL is (N - 1) // 2, NR is N - 1 - NL,
    '$pack_index_tree'(NL, L, Left, [X|L1]),
    '$pack_index_tree'(NR, L1, Right, L0).

% A segment the walk does not number (the goal true of an adpack without branching points) has
% no variables.
'$pack_index_at'(nil, _, []).
'$pack_index_at'(t(Left, X, Right, NL), I, Y) :-
    (   I =< NL -> '$pack_index_at'(Left, I, Y)
    ;   I =:= NL + 1 -> Y = X
    ;   I1 is I - NL - 1, '$pack_index_at'(Right, I1, Y)
    ).

% The positions of the variables of segment S that occur below it.
'$pack_below'(below(First, Index), S, Ps) :-
    I is S - First + 1,
    '$pack_index_at'(Index, I, Ps).

% New slots: a fresh variable in each (putpvar), numbered on from the path's count.
'$pack_slots'([], Slots, N, Slots, N, C, C).
'$pack_slots'([V|Vs], Slots0, N0, Slots, N, C, C0) :-
    (   '$pack_slot_of'(V, Slots0, _)
    ->  Slots1 = Slots0, N1 = N0, C = C1
    ;   Y is N0 + 2, N1 is N0 + 1, Slots1 = [V-Y|Slots0], C = [i(3, Y, 1)|C1]
    ),
    '$pack_slots'(Vs, Slots1, N1, Slots, N, C1, C0).

'$pack_pass'([], _, _, C, C).
'$pack_pass'([V|Vs], Slots, I, [i(2, Y, I)|C], C0) :-
    '$pack_slot_of'(V, Slots, Y),
    I1 is I + 1,
    '$pack_pass'(Vs, Slots, I1, C, C0).

'$pack_code'(cf, Body, i(178, T, W, 0), Code) :-
    '$pack_table'(Body, eager, 1, _, Code, [i(361)], 0, T, 0, W).
'$pack_code'(lazy, Body, i(178, 0, 0, 0), Code) :-
    '$pack_table'(Body, root, 1, _, Code, [i(361)], 0, _, 0, _).

% jit_compile(+Tree): the code of a branch not compiled yet, as a table of its own (one
% branch when Tree is no disjunction) that replaces the instruction which asked for it.
jit_compile(Tree) :-
    (   catch(nb_getval(jit_packs, yes), _, fail) -> Mode = lazy ; Mode = eager ),
    '$pack_table'(Tree, Mode, 1, _, Code, [i(361)], 0, _, 0, _),
    cf_load_incr(Code),
    !.

% '$pack_table'(+Tree, +Mode, +L0, -L, -Code, ?Tail, +T0, -T, +W0, -W): a flock table over
% the disjuncts of Tree and the code of its branches; labels from L0, T tables and W entries
% counted. Mode root: every branch waits for jit_compile/1; lazy: branches are compiled up to
% their next branching point; eager: whole.
'$pack_table'(Tree, Mode, L0, L, [i(180, 0), i(193, 1, 0, 0)|Code], Tail, T0, T, W0, W) :-
    '$pack_disjuncts'(Tree, Bs, []),
    length(Bs, N),
    T1 is T0 + 1,
    W1 is W0 + N,
    L1 is L0 + N,
    '$pack_fills'(Bs, L0, Code, Code1),
    '$pack_branches'(Bs, Mode, L0, L1, L, Code1, Tail, T1, T, W1, W).

'$pack_fills'([], _, C, C).
'$pack_fills'([_|Bs], L, [i(179, L)|C], C0) :-
    L1 is L + 1,
    '$pack_fills'(Bs, L1, C, C0).

'$pack_branches'([], _, _, L, L, C, C, T, T, W, W).
'$pack_branches'([B|Bs], Mode, Lb, L0, L, [i(362, Lb)|C], C0, T0, T, W0, W) :-
    '$pack_branch'(Mode, B, L0, L1, C, C1, T0, T1, W0, W1),
    Lb1 is Lb + 1,
    '$pack_branches'(Bs, Mode, Lb1, L1, L, C1, C0, T1, T, W1, W).

'$pack_branch'(root, B, L, L, [i(224, B), i(193, 1, 0, 0), i(223)|C], C, T, T, W, W).
'$pack_branch'(lazy, B, L, L, C, C0, T, T, W, W) :-
    '$pack_split'(B, Goals, Rest),
    '$pack_goals'(Goals, C, C1),
    (   Rest == none -> C1 = [i(182)|C0]
    ;   C1 = [i(224, Rest), i(193, 1, 0, 0), i(223)|C0]
    ).
'$pack_branch'(eager, B, L0, L, C, C0, T0, T, W0, W) :-
    '$pack_split'(B, Goals, Rest),
    '$pack_goals'(Goals, C, C1),
    (   Rest == none -> C1 = [i(182)|C0], L = L0, T = T0, W = W0
    ;   '$pack_table'(Rest, eager, L0, L, C1, C0, T0, T, W0, W)
    ).

% The disjuncts of a branching point (an if-then-else is a goal, no branching point).
'$pack_disjuncts'(G, [G|Bs], Bs) :- var(G), !.
'$pack_disjuncts'((A ; B), Bs, Bs0) :-
    \+ '$pack_if_then'(A), !,
    '$pack_disjuncts'(A, Bs, Bs1),
    '$pack_disjuncts'(B, Bs1, Bs0).
'$pack_disjuncts'(G, [G|Bs], Bs).

'$pack_if_then'(A) :- nonvar(A), ( A = '->'(_, _) ; A = '*->'(_, _) ), !.

'$pack_branching'(G) :- nonvar(G), G = (A ; _), \+ '$pack_if_then'(A).

% '$pack_split'(+Branch, -Goals, -Rest): the goals before the branch's next branching point
% and that point (none at a leaf). Goals after a branching point go into each of its branches.
'$pack_split'(B, Goals, Rest) :-
    '$pack_conjuncts'(B, Gs, []),
    '$pack_split_goals'(Gs, Goals, Rest).

'$pack_split_goals'([], [], none).
'$pack_split_goals'([G|Gs], Goals, Rest) :-
    (   '$pack_branching'(G)
    ->  Goals = [],
        (   Gs == [] -> Rest = G
        ;   '$pack_list_conj'(Gs, After),
            '$pack_disjuncts'(G, Ds, []),
            '$pack_distribute'(Ds, After, Rest)
        )
    ;   Goals = [G|Goals1],
        '$pack_split_goals'(Gs, Goals1, Rest)
    ).

'$pack_conjuncts'(G, [G|Gs], Gs) :- var(G), !.
'$pack_conjuncts'((A, B), Gs, Gs0) :- !,
    '$pack_conjuncts'(A, Gs, Gs1),
    '$pack_conjuncts'(B, Gs1, Gs0).
'$pack_conjuncts'(G, [G|Gs], Gs).

% A lazy branch keeps the subtree these build for the compile of its next branching point, which
% may come after a backtrack past this compile. Each cell is made by =../2 from the values of
% its parts: a cell made first and bound after (an output argument) would be bound while a
% choicepoint of these predicates stands, and that backtrack would undo the binding.
'$pack_list_conj'([G], G) :- !.
'$pack_list_conj'([G|Gs], C) :- '$pack_list_conj'(Gs, C1), C =.. [',', G, C1].

'$pack_distribute'([D], After, C) :- !, C =.. [',', D, After].
'$pack_distribute'([D|Ds], After, C) :-
    '$pack_distribute'(Ds, After, Rest),
    A =.. [',', D, After],
    C =.. [';', A, Rest].

% The instructions of the goals of a branch, by the goal's form: tests on two terms, calls by
% arity (the call forms name the goal term itself), and control constructs through call/1.
% A cut cuts the goals of its segment before it, as in the segment predicates of a pack in the
% code zone: the goals up to the last one that cuts are called as one conjunction. That
% conjunction is built from the last goal up, each cell made with its values: the code keeps
% it, and backtracking must not undo a binding inside it.
'$pack_goals'(Gs, [i(202, G), i(193, 1, 0, 0)|C], C0) :-
    '$pack_last_cut'(Gs, Pre, Post), !,
    '$pack_reverse'(Pre, [], RevPre),
    RevPre = [Last|Rev],  % Last read from the list: its value, not a cell bound later
    '$pack_conj_from'(Rev, Last, G),
    '$pack_plain_goals'(Post, C, C0).
'$pack_goals'(Gs, C, C0) :- '$pack_plain_goals'(Gs, C, C0).

'$pack_plain_goals'([], C, C).
'$pack_plain_goals'([G|Gs], C, C0) :-
    '$pack_goal'(G, C, C1),
    '$pack_plain_goals'(Gs, C1, C0).

% '$pack_last_cut'(+Goals, -Pre, -Post): Pre ends with the last goal that cuts its clause.
'$pack_last_cut'([G|Gs], Pre, Post) :-
    (   '$pack_last_cut'(Gs, Pre1, Post1) -> Pre = [G|Pre1], Post = Post1
    ;   '$pack_cuts'(G), Pre = [G], Post = Gs
    ).

'$pack_reverse'([], R, R).
'$pack_reverse'([X|Xs], R0, R) :- '$pack_reverse'(Xs, [X|R0], R).

'$pack_conj_from'([], C, C).
'$pack_conj_from'([G|Gs], C0, C) :- '$pack_conj_from'(Gs, (G, C0), C).

'$pack_cuts'(G) :- var(G), !, fail.
'$pack_cuts'(!).
'$pack_cuts'((A, B)) :- ( '$pack_cuts'(A) -> true ; '$pack_cuts'(B) ).
'$pack_cuts'((A ; B)) :- ( '$pack_cuts'(A) -> true ; '$pack_cuts'(B) ).
'$pack_cuts'((A -> B)) :- ( '$pack_cuts'(A) -> true ; '$pack_cuts'(B) ).
'$pack_cuts'((A *-> B)) :- ( '$pack_cuts'(A) -> true ; '$pack_cuts'(B) ).

'$pack_goal'(G, [i(202, G), i(193, 1, 0, 0)|C], C) :- var(G), !.
'$pack_goal'(true, C, C) :- !.
'$pack_goal'(G, [i(Op, G)|C], C) :- '$pack_test'(G, Op), !.
'$pack_goal'(G, [i(202, G), i(193, 1, 0, 0)|C], C) :- '$pack_control'(G), !.
'$pack_goal'(G, [i(205, G), i(193, 1, 0, 0)|C], C) :- atom(G), !.
'$pack_goal'(G, [i(Op, G), i(193, 1, 0, 0)|C], C) :-
    functor(G, _, N),
    (   N =< 2 -> Op = 203
    ;   N =< 4 -> Op = 204
    ;   Op = 202
    ).

'$pack_test'(_ = _, 217).
'$pack_test'(_ \= _, 214).
'$pack_test'(_ < _, 216).
'$pack_test'(_ > _, 215).

'$pack_control'(G) :- \+ callable(G), !.
'$pack_control'([_|_]) :- !.
'$pack_control'(G) :- functor(G, N, A), '$pack_control'(N, A).
'$pack_control'(',', 2).
'$pack_control'(';', 2).
'$pack_control'('->', 2).
'$pack_control'('*->', 2).
'$pack_control'('\\+', 1).
'$pack_control'('!', 0).
'$pack_control'(call, _).
'$pack_control'(findall, _).
'$pack_control'(forall, 2).
