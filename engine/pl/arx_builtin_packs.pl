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

compile_pack((Head :- Body), flock) :- !,
    '$pack_frame_code'(Head, Body, Aux, Code),
    toc_compile_terms(Aux, Preds),
    toc_core_terms(Preds, AuxCode),
    (   AuxCode == [] -> true ; load_in_core(AuxCode) ),
    load_in_core(Code).
compile_pack((Head :- Body), Kind) :-
    '$pack_code'(Kind, Body, Code),
    cf_load([h(Head, 0)|Code]).

% --- packs in the code zone ---

'$pack_frame_code'(Head, Body, Aux, [h(Head, 0), i(178, T, W, 0), i(45, Words)|Code]) :-
    term_variables(Body, Vs),
    length(Vs, N),
    (   N =< 24 -> true
    ;   throw(error(representation_error(pack_variables), compile_pack/2))
    ),
    Words is N + 2,
    Mask is (1 << N) - 1,
    functor(Head, Name, _),
    '$pack_new_vars'(1, N, Code, Table),
    '$pack_frame_table'(Body, frame(Name, Vs, N, Mask), 1, _, 1, _, Table, [i(361)], 0, T, 0, W, Aux, []).

'$pack_new_vars'(I, N, C, C) :- I > N, !.
'$pack_new_vars'(I, N, [i(3, Y, 1)|C], C0) :- Y is I + 1, I1 is I + 1, '$pack_new_vars'(I1, N, C, C0).

'$pack_frame_table'(Tree, F, L0, L, S0, S, [i(180, 0), i(193, 1, 0, Mask)|Code], Tail, T0, T, W0, W, Aux, Aux0) :-
    F = frame(_, _, _, Mask),
    '$pack_disjuncts'(Tree, Bs, []),
    length(Bs, N),
    T1 is T0 + 1, W1 is W0 + N, L1 is L0 + N,
    '$pack_fills'(Bs, L0, Code, Code1),
    '$pack_frame_branches'(Bs, F, L0, L1, L, S0, S, Code1, Tail, T1, T, W1, W, Aux, Aux0).

'$pack_frame_branches'([], _, _, L, L, S, S, C, C, T, T, W, W, A, A).
'$pack_frame_branches'([B|Bs], F, Lb, L0, L, S0, S, [i(362, Lb)|C], C0, T0, T, W0, W, A, A0) :-
    '$pack_split'(B, Goals, Rest),
    '$pack_segment'(Goals, F, S0, S1, C, C1, A, A1),
    (   Rest == none -> C1 = [i(182)|C2], L1 = L0, S2 = S1, T1 = T0, W1 = W0, A1 = A2
    ;   '$pack_frame_table'(Rest, F, L0, L1, S1, S2, C1, C2, T0, T1, W0, W1, A1, A2)
    ),
    Lb1 is Lb + 1,
    '$pack_frame_branches'(Bs, F, Lb1, L1, L, S2, S, C2, C0, T1, T, W1, W, A2, A0).

% The goals of one segment: a call of a predicate of their own, the frame's variables passed.
'$pack_segment'([], _, S, S, C, C, A, A) :- !.
'$pack_segment'(Goals, frame(Name, Vs, N, Mask), S0, S, C, C0, [(Seg :- Body)|A], A) :-
    S is S0 + 1,
    number_codes(S0, Cs), atom_codes(Name, Ns), append(Ns, [0'$|Cs], SegCodes),
    atom_codes(SegName, SegCodes),
    Seg =.. [SegName|Vs],
    '$pack_list_conj'(Goals, Body),
    '$pack_pass_vars'(1, N, C, [i(72, Seg), i(193, 1, 0, Mask)|C0]).

'$pack_pass_vars'(I, N, C, C) :- I > N, !.
'$pack_pass_vars'(I, N, [i(2, Y, I)|C], C0) :- Y is I + 1, I1 is I + 1, '$pack_pass_vars'(I1, N, C, C0).

'$pack_code'(cf, Body, [i(178, T, W, 0)|Code]) :-
    '$pack_table'(Body, eager, 1, _, Code, [i(361)], 0, T, 0, W).
'$pack_code'(lazy, Body, [i(178, 0, 0, 0)|Code]) :-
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

'$pack_list_conj'([G], G) :- !.
'$pack_list_conj'([G|Gs], (G, C)) :- '$pack_list_conj'(Gs, C).

'$pack_distribute'([D], After, (D, After)) :- !.
'$pack_distribute'([D|Ds], After, ((D, After) ; Rest)) :- '$pack_distribute'(Ds, After, Rest).

% The instructions of the goals of a branch, by the goal's form: tests on two terms, calls by
% arity (the call forms name the goal term itself), and control constructs through call/1.
'$pack_goals'([], C, C).
'$pack_goals'([G|Gs], C, C0) :-
    '$pack_goal'(G, C, C1),
    '$pack_goals'(Gs, C1, C0).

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
