% Query packs against one query at a time on a relational workload: 1,000 refinements of a
% clause, a three-level tree (ten branches at each level) whose prefix binds the variables the
% branches join on, tried on 40 examples against 6,400 facts. Each query is
%     a(E, X), X mod 10 =:= I, b(X, Y), Y mod 10 =:= J, c(Y, Z), Z mod 10 =:= K
% for the example E; it succeeds on E when one chain of facts passes its three tests.
%
% The ways: each query one by one through call/1 over the facts as consulted (static) and as
% asserted (dynamic), and, where the system has query packs, the tree as a flock pack in the
% code zone, as an adpack, compiled in place whole and compiled lazily. The rounds interleave
% the ways; a time is the median over the rounds of the processor time of one run of all 40
% examples in milliseconds, read from statistics(cputime, Seconds) (each sample a few runs, for
% the clock's grain). Before timing, every way's successes (which query succeeded on which
% example) are collected and compared with those of the first way; a way that differs is
% marked and its first difference shown, and so is a way whose timed runs count another number
% of successes. The last line sums the successes up so that another
% system's run of this file can be compared.
%
% usage: plurn bench/packs.pl  |  swipl bench/packs.pl   (prints the table and halts)
% bench/packs-run runs both, interleaved, and sets their figures side by side.

:- dynamic da/2, db/2, dc/2, hit/4.

rounds(5).
reps(3).
examples(40).

% --- the facts: a(E, X) 60 per example, b(X, Y) and c(Y, Z) 4 per first argument ---------------

fact_terms(Ts) :-
    examples(NE),
    findall(a(E, X), ( between(1, NE, E), between(1, 60, K), X is (E * 37 + K * K * 13) mod 500 ), As),
    findall(b(X, Y), ( between(0, 499, X), between(0, 3, M), Y is (X * 7 + M * 101 + M * M) mod 500 ), Bs),
    findall(c(Y, Z), ( between(0, 499, Y), between(0, 3, M), Z is (Y * 11 + M * 53 + M * M * 7) mod 1000 ), Cs),
    append(As, Bs, ABs), append(ABs, Cs, Ts).

% The static facts are written to a file in the current folder and consulted (the file is
% removed after); the dynamic ones asserted under other names.
load_facts :-
    fact_terms(Ts),
    File = 'packs_facts.tmp.pl',
    open(File, write, S),
    forall(member(T, Ts), ( writeq(S, T), write(S, '.'), nl(S) )),
    close(S),
    consult(File),
    shell('rm -f packs_facts.tmp.*', _),
    forall(member(T, Ts), ( dynamic_twin(T, D), assertz(D) )).

dynamic_twin(a(X, Y), da(X, Y)).
dynamic_twin(b(X, Y), db(X, Y)).
dynamic_twin(c(X, Y), dc(X, Y)).

% --- the queries --------------------------------------------------------------------------------

% tree(Names, Tree): the refinement tree over the predicates Names = [A, B, C]; the example comes
% from the global variable example. The branches are built by recursion, not by findall/3,
% so that they share the prefix's variables.
tree([A, B, C], (nb_getval(example, E), GA, T)) :-
    GA =.. [A, E, X],
    numlist(0, 9, Ns),
    level1(Ns, B, C, X, Bs),
    disj(Bs, T).
level1([], _, _, _, []).
level1([I|Is], B, C, X, [(X mod 10 =:= I, T)|Bs]) :-
    numlist(0, 9, Ns), level2(Ns, B, C, X, I, B2), disj(B2, T),
    level1(Is, B, C, X, Bs).
level2([], _, _, _, _, []).
level2([J|Js], B, C, X, I, [(GB, Y mod 10 =:= J, T)|Bs]) :-
    GB =.. [B, X, Y],
    numlist(0, 9, Ns), level3(Ns, C, Y, I, J, B3), disj(B3, T),
    level2(Js, B, C, X, I, Bs).
level3([], _, _, _, _, []).
level3([K|Ks], C, Y, I, J, [(GC, Z mod 10 =:= K, record(I, J, K))|Bs]) :-
    GC =.. [C, Y, Z],
    level3(Ks, C, Y, I, J, Bs).
disj([B], B) :- !.
disj([B|Bs], (B ; T)) :- disj(Bs, T).

% paths(Tree, Queries): each path from the root to a leaf as a conjunction of its own.
paths(T, Qs) :- paths(T, [], Qs).
paths((G, T), Gs, Ps) :- !, paths(T, [G|Gs], Ps).
paths((A ; B), Gs, Ps) :- !, paths(A, Gs, P1), paths(B, Gs, P2), append(P1, P2, Ps).
paths(G, Gs, [Q]) :- reverse([G|Gs], L), conj(L, Q).
conj([G], G) :- !.
conj([G|Gs], (G, C)) :- conj(Gs, C).

% record(I, J, K): the query I-J-K succeeded on the current example. While collecting, the
% success is stored; while timing, only counted.
record(I, J, K) :-
    nb_getval(collect, C),
    (   C == yes -> nb_getval(example, E), assertz(hit(E, I, J, K))
    ;   nb_getval(count, N), N1 is N + 1, nb_setval(count, N1)
    ).

% --- the ways -----------------------------------------------------------------------------------

% run(Way): all the examples once.
run(Way) :-
    examples(NE),
    (   between(1, NE, E), nb_setval(example, E), run_example(Way), fail
    ;   true
    ).
run_example(calls(Qs)) :- member(Q, Qs), \+ \+ call(Q), fail.
run_example(calls(_)).
run_example(pack(P)) :- ( call(P) ; true ).

% successes(Way, Hits): which queries succeeded on which example, as sorted E-I-J-K.
successes(Way, Hits) :-
    retractall(hit(_, _, _, _)),
    nb_setval(collect, yes),
    run(Way),
    nb_setval(collect, no),
    findall(E-I-J-K, hit(E, I, J, K), L),
    msort(L, Hits).

% timed(Way, Ms, Count): the processor time of Reps runs of Way over their number (ms per run),
% and the successes counted in one run.
timed(Way, Ms, Count) :-
    reps(Reps),
    nb_setval(count, 0),
    statistics(cputime, T0),
    ( between(1, Reps, _), run(Way), fail ; true ),
    statistics(cputime, T1),
    Ms is (T1 - T0) * 1000 / Reps,
    nb_getval(count, C), Count is C // Reps.

% ways(Ways): Name-Way for each way this system has.
ways(Ways) :-
    tree([a, b, c], TS), paths(TS, QS),
    tree([da, db, dc], TD), paths(TD, QD),
    W0 = ['call/1 static'-calls(QS), 'call/1 dynamic'-calls(QD)],
    (   catch(packs_ways(TS, WP), error(existence_error(_, _), _), fail) -> append(W0, WP, Ways)
    ;   Ways = W0
    ).
packs_ways(T, ['flock pack'-pack(flock), 'adpack'-pack(adpack), 'whole pack'-pack(whole),
               'lazy pack'-pack(lazy)]) :-
    compile_pack((flock :- T), flock),
    compile_pack((adpack :- T), adpack),
    compile_pack((whole :- T), cf),
    compile_pack((lazy :- T), lazy).

compare_ways([], _).
compare_ways([Name-Way|Ws], Ref) :-
    successes(Way, Hits),
    (   Hits == Ref -> true
    ;   first_difference(Hits, Ref, D),
        format("~w: successes differ from the first way's (first difference: ~w)~n", [Name, D])
    ),
    compare_ways(Ws, Ref).
first_difference([X|Xs], [Y|Ys], D) :- X == Y, !, first_difference(Xs, Ys, D).
first_difference([X|_], _, this_way_has(X)) :- !.
first_difference([], [Y|_], first_has(Y)).

% rounds_of(Ways, R, Times): R rounds, each timing every way once, in turn.
rounds_of(Ways, R, Times) :-
    findall(Name-(Ms-C), ( between(1, R, _), member(Name-Way, Ways), timed(Way, Ms, C) ), Times).

median(L, M) :- msort(L, S), length(S, N), I is N // 2, nth0(I, S, M).

% A way whose timed runs did not count every success is marked.
report(Ways, Times, NH) :-
    format("~w~t~24|~w~t~40|~w~n", [way, 'ms per run', 'counted']),
    forall(member(Name-_, Ways),
           ( findall(Ms, member(Name-(Ms-_), Times), L), median(L, M),
             findall(C, member(Name-(_-C), Times), Cs), msort(Cs, [C0|_]),
             ( Cs = [C0|_], \+ ( member(C1, Cs), C1 =\= NH ) -> Mark = '' ; Mark = ' (differs)' ),
             format("~w~t~24|~2f~t~40|~d~w~n", [Name, M, C0, Mark]) )).

main :-
    nb_setval(collect, no), nb_setval(example, 0), nb_setval(count, 0),
    load_facts,
    ways(Ways),
    Ways = [_-First|_],
    successes(First, Ref),
    compare_ways(Ways, Ref),
    rounds(R), examples(NE), length(Ways, NW),
    reps(Reps),
    format("1000 queries x ~d examples, ~d ways, ~d interleaved rounds of ~d runs~n", [NE, NW, R, Reps]),
    rounds_of(Ways, R, Times),
    length(Ref, NH), signature(Ref, Sig),
    report(Ways, Times, NH),
    format("successes: ~d, signature ~d~n", [NH, Sig]).

% signature(Hits, S): a number that sums up which query succeeded on which example (kept
% within 27 bits, so that every system computes it alike).
signature(Hits, S) :- signature(Hits, 0, S).
signature([], S, S).
signature([E-I-J-K|Hs], S0, S) :-
    S1 is (S0 * 31 + E * 1000 + I * 100 + J * 10 + K) mod 1000003,
    signature(Hs, S1, S).

:- initialization((main, halt)).
