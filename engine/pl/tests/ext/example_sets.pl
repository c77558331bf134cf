% The example-set library over files it wrote itself: examples switch, '$$use' runs on each
% fresh installation only, a dropped example is read again, sets made in core take compiled
% code, and sets over the same predicates take turns. Bad arguments raise errors before any file
% is touched.

:- dynamic used/1.

:- initialization(main).

preds(['$$use', p(_)]).

examples([ [('$$use' :- assertz(used(1))), p(a), p(b)],
           [p(c)],
           [('$$use' :- assertz(used(3))), (p(X) :- X = d)] ]).

main :-
    preds(Preds),
    examples(Examples),
    write_examples(ex, Preds, Examples),
    use_examples(S-Preds, file(ex)),
    writeq(set(S)), nl,
    nr_of_examples(S, N), writeq(count(N)), nl,
    forall(member(E, [1, 2, 3, 3, 1]), show(S, E)),
    findall(U, used(U), Us), writeq(used(Us)), nl,
    current_example(S, C), writeq(current(C)), nl,
    ( delete_example(S, 2) -> writeq(dropped) ; writeq(not_cached) ), nl,
    ( delete_example(S, 2) -> writeq(dropped) ; writeq(not_cached) ), nl,
    show(S, 2),
    use_no_example(S), current_example(S, C0), writeq(current(C0)), nl,
    example_set_memory(S, K), ( integer(K), K >= 0 -> writeq(memory_ok) ; writeq(K) ), nl,
    ( use_example(S, 4) -> writeq(four) ; writeq(no_example_4) ), nl,
    delete_example_set(S),
    ( catch(nr_of_examples(S, _), _, fail) -> writeq(still_there) ; writeq(gone) ), nl,
    in_core,
    lazy,
    shared,
    errors.

show(S, E) :-
    use_example(S, E),
    findall(X, p(X), Xs),
    writeq(E-Xs), nl.

in_core :-
    preds(Preds),
    create_example_set(T, Preds),
    toc_compile_terms([p(z1), p(z2)], Ps), toc_core_terms(Ps, Code),
    example_load_code(T, 2, Code),
    nr_of_examples(T, N), current_example(T, C),
    findall(X, p(X), Xs),
    writeq(in_core(T, N, C, Xs)), nl,
    ( use_example(T, 1) -> writeq(one) ; writeq(no_example_1) ), nl,
    delete_example_set(T).

lazy :-
    preds(Preds),
    use_examples(7-Preds, lazy_file(ex)),
    show(7, 3),
    delete_example_set(7).

% Two sets over the same predicates: each use_example installs what it asks for (and runs its
% '$$use'), though the other set installed its code in between; clearing or deleting the other
% set leaves it.
shared :-
    retractall(used(_)),
    write_examples(ea, ['$$use', p(_)], [[('$$use' :- assertz(used(a1))), p(a1)], [p(a2)]]),
    write_examples(eb, ['$$use', p(_)], [[('$$use' :- assertz(used(b1))), p(b1)], [p(b2)]]),
    use_examples(1-['$$use', p(_)], file(ea)),
    use_examples(2-['$$use', p(_)], file(eb)),
    forall(member(S-E, [1-1, 2-1, 1-1]), ( use_example(S, E), p(X), writeq(S-E-X), nl )),
    use_no_example(2), p(Y), writeq(cleared_other(Y)), nl,
    use_example(2, 1), delete_example_set(2),
    ( catch(p(_), _, fail) -> writeq(still_defined) ; writeq(undefined) ), nl,
    use_example(1, 1), p(Z), writeq(again(Z)), nl,
    findall(U, used(U), Us), writeq(used(Us)), nl,
    delete_example_set(1).

errors :-
    preds(Preds),
    forall(bad(G), ( catch(G, error(E, _), true), writeq(E), nl )),
    forall(construct_bad(C),
           ( catch(write_examples(ex2, Preds, [[p(a)], [C]]), error(E, Ctx), true), writeq(E-Ctx), nl )),
    ( catch(open('ex2.ew', read, S2), _, fail) -> close(S2), writeq(written) ; writeq(nothing_written) ), nl,
    write_examples(ex4, Preds, [[(p(X) :- call((X = 1 ; X = 2)))]]),
    use_examples(S4-Preds, file(ex4)), use_example(S4, 1), findall(X, p(X), Xs), writeq(wrapped(Xs)), nl,
    delete_example_set(S4),
    forall(cyclic_bad(G, Culprit),
           ( catch(G, error(type_error(T, C), _), true),
             ( C == Culprit -> Named = culprit ; Named = other ),
             writeq(T-Named), nl )),
    ( catch(open('ex3.ew', read, S), _, fail) -> close(S), writeq(written) ; writeq(nothing_written) ), nl,
    forall(refused(G), ( catch(G, error(E, Ctx), true), writeq(E-Ctx), nl )),
    ( catch(open('ex5.ew', read, S5), _, fail) -> close(S5), writeq(written) ; writeq(nothing_written) ), nl.

% What is not a list of clause lists, a clause or a list of the set's predicates is refused
% with the standard error, write_examples/3 and the culprit, before a file is opened.
refused(write_examples(ex5, ['$$use', p(_)], [[3]])).
refused(write_examples(ex5, ['$$use', p(_)], [[p(a)], foo])).
refused(write_examples(ex5, ['$$use', p(_)], [[p(a)|foo]])).
refused(write_examples(ex5, ['$$use', p(_)], [[p(a)|_]])).
refused(write_examples(ex5, ['$$use', p(_)], [[p(a)], _])).
refused(write_examples(ex5, ['$$use', p(_)], [[_]])).
refused(write_examples(ex5, ['$$use', p(_)], [[(p(a) :- 3)]])).
refused(write_examples(ex5, ['$$use', p(_)], [[(p(a) :- (true, 3))]])).
refused(write_examples(ex5, ['$$use', p(_)], [[(3 :- true)]])).
refused(write_examples(ex5, ['$$use', p(_)], [[(:- dynamic(q/1))]])).
refused(write_examples(ex5, ['$$use', 3], [[p(a)]])).
refused(write_examples(ex5, ['$$use'|foo], [[p(a)]])).
refused(write_examples(_, ['$$use', p(_)], [[p(a)]])).
refused(write_examples(3, ['$$use', p(_)], [[p(a)]])).

% Cyclic terms are refused at once, before a file is opened: a cyclic list of examples, of
% clauses or of predicates, and a cyclic clause.
cyclic_bad(write_examples(ex3, ['$$use', p(_)], Es), Es) :- Es = [[p(a)]|Es].
cyclic_bad(write_examples(ex3, ['$$use', p(_)], [[p(b)], Cs]), Cs) :- Cs = [p(a)|Cs].
cyclic_bad(write_examples(ex3, ['$$use', p(_)], [[p(b)], [q, p(X)]]), p(X)) :- X = f(X).
cyclic_bad(write_examples(ex3, Ps, [[p(a)]]), Ps) :- Ps = ['$$use'|Ps].

bad(use_examples(_, file(ex))).
bad(use_examples(set, file(ex))).
bad(use_examples(_-['$$use'], dir(ex))).
bad(write_examples(ex2, _, [])).

% A control construct in a body is refused, named, with the example's predicate as the
% context, also one the compiler keeps inside the clause (tests only in its condition) and in a
% clause whose head is qualified; inside call/1 it is a goal like any other.
construct_bad((p(X) :- (X = 1 ; X = 2))).
construct_bad((p(X) :- (X = 1 -> true ; fail))).
construct_bad((p(X) :- (X = 1 -> true))).
construct_bad((p(X) :- (X = 1 *-> true ; true))).
construct_bad((p(X) :- \+ X = 1)).
construct_bad((p(X) :- X = a, writeq(X), (X == a ; true))).
construct_bad(('$$use' :- (true ; fail))).
construct_bad((p(X) :- (integer(X) -> true ; true))).
construct_bad((p(X) :- (X == 1 -> true ; X > 2))).
construct_bad((p(X) :- \+ X == 1)).
construct_bad((p(X) :- (X > 1 *-> true ; true))).
construct_bad((user:p(X) :- (X = 1 ; X = 2))).
