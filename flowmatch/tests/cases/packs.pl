% Query packs meeting native code: a pack whose branch starts a nested run of the engine (a
% user distance predicate run by flowmatch) that runs a pack of its own goes on with its own
% tables afterwards; exclude/1 on a foreign predicate stops at its stub and spares the code
% loaded after it.

:- include('plugin_loading.pl').

:- load('ZEFO_LIB', 'libbridgelib.so',
        [gapic_module_init_gapic_bridgelib/0, register_c_object/3]),
   load('ZEFO_LIB', 'libflowmatch.so',
        [gapic_module_init_flowmatch_flowmatch/0, prolog_flowmatch_compute_distance/4]).
:- gapic_module_init_gapic_bridgelib, gapic_module_init_flowmatch_flowmatch.

log(X) :- write(X), nl.

% A pack of one table; branch K calls step(Goal) with the K-th goal and then succeeds.
branches(_, [], [], []).
branches(K, [G|Gs], [K|Ls], [i(362, K), i(28, 1, G), i(72, step(_)), i(193, 1, 0, 0), i(182)|Code]) :-
    K1 is K + 1, branches(K1, Gs, Ls, Code).
fills([], []).
fills([L|Ls], [i(179, L)|Fs]) :- fills(Ls, Fs).
make_pack(Name, Goals) :-
    branches(1, Goals, Labels, Branches), fills(Labels, Fills), length(Goals, N),
    append([h(Name, 0), i(178, 1, N, 0), i(180, 0), i(193, 1, 0, 0)|Fills], Branches, Body),
    append(Body, [i(361)], Code),
    load_in_core(Code).

step(nest) :- !,
    functor(Skeleton, inner_distance, 3),
    register_c_object(exact_predicate_flowmatch, Skeleton, Obj),
    prolog_flowmatch_compute_distance(Obj, 1, 2, D),
    log(nested(D)).
step(X) :- log(X).

% Run inside the nested run: every branch of the inner pack, then a distance.
inner_distance(_, _, 1.0) :- ( inner, fail ; true ).

run(P) :- log(run(P)), ( call(P) ; log(after(P)) ), fail.
run(_).

:- make_pack(inner, [in1, in2, in3]), make_pack(outer, [nest, b, c]).
:- run(outer).
:- run(outer).

% exclude/1 on a foreign predicate: its code is a stub, nothing to exclude, and the block
% loaded right after it (p/1, marked by exclusion a) keeps its clause.
:- load('ZEFO_LIB', 'libbridgelib.so', [print_c_object/1]),
   load_in_core([h(p(_), 0), i(218, 0, a), i(159), i(361)]).
:- ( exclude(print_c_object(a)) -> log(excluded) ; log(refused) ),
   ( p(x) -> log(p_kept) ; log(p_lost) ),
   unexclude.
:- halt.
