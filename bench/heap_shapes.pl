% Shapes of heap use, one per run: shape(Name, Size) runs the shape and writes
% result(Name, Size, Seconds, Collections, GcMs, HeapCells): the processor time of the shape
% (of the copy alone for frozen), the heap collections it took and their time, and the heap's
% size at its end (0 where the system does not say).
%
%   rebuild    length(L, Size) built and dropped 20 times (a phase that builds a structure,
%              drops it and builds it again)
%   sort       numlist(1, Size, L), msort(L, _) 100 times
%   deep       a recursion Size levels deep that keeps its environments
%   deep_garbage(G)  a recursion Size levels deep that leaves a list of G elements (2G cells)
%              of garbage at each level and adds up on its way back
%   pack(K)    Size compiles of a pack of kind K, each called, each round keeping a choicepoint
%              (as an adpack run that succeeds leaves its caller's alternative)
%   frozen     copy_term/2 of a term with Size frozen variables
w(_).

rebuild(_, 0) :- !.
rebuild(N, I) :- length(L, N), L = [_|_], I1 is I - 1, rebuild(N, I1).

sorts(_, 0) :- !.
sorts(N, I) :- numlist(1, N, L), msort(L, _), I1 is I - 1, sorts(N, I1).

nop.
deep(0) :- !.
deep(K) :- K1 is K - 1, deep(K1), nop.

garb(G) :- length(L, G), L = [a|_].
rec(0, _, 0) :- !.
rec(N, G, S) :- garb(G), N1 is N - 1, rec(N1, G, S0), S is S0 + 1.

body(N, (member(X, [1,2,3]), (X >= 2, w(a(X, N)) ; member(Y, [p,q]), !, w(b(X, Y)) ; w(d(N))))).
packs(_, 0) :- !.
packs(K, N) :-
    body(N, B), compile_pack((hp(Z) :- (Z = N, B)), K),
    ( hp(N) ; true ), ( true ; true ),
    N1 is N - 1, packs(K, N1).

frozen_vars(0, []) :- !.
frozen_vars(N, [V|Vs]) :- freeze(V, true), N1 is N - 1, frozen_vars(N1, Vs).

run(rebuild, N) :- measured(rebuild(N, 20)).
run(sort, N) :- measured(sorts(N, 100)).
run(deep, N) :- measured(deep(N)).
run(deep_garbage(G), N) :- measured(rec(N, G, _)).
run(pack(K), N) :- measured(packs(K, N)).
run(frozen, N) :- frozen_vars(N, Vs), measured(copy_term(Vs-Vs, _)).

shape(Name, N) :-
    run(Name, N),
    nb_getval(result, r(T, C, M)), heap_cells(S),
    write(result(Name, N, T, C, M, S)), nl.

measured(G) :-
    statistics(cputime, T0), collections(C0, M0),
    call(G), !,
    statistics(cputime, T1), collections(C1, M1),
    T is T1 - T0, C is C1 - C0, M is M1 - M0,
    nb_setval(result, r(T, C, M)).

collections(C, M) :- catch(statistics(garbage_collection, [C, _, M|_]), _, fail), !.
collections(0, 0).

heap_cells(S) :- catch(statistics(heap, [S|_]), _, fail), integer(S), !.
heap_cells(0).
