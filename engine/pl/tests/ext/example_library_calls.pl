% Example clauses may call library predicates (found on their first call) beside built-ins and
% the user's own predicates, whether write_examples/3 runs while this file is read or after it
% is loaded; a clause of a predicate outside the set is still refused.

mine(m1).

:- write_examples(lib_read, ['$$use', p(_)],
                  [ [(p(X) :- member(X, [a, b]))],
                    [(p(L) :- append([1], [2], L)), (p(X) :- last([x, y], X))],
                    [(p(X) :- mine(X)), (p(X) :- atom_length(abc, X))] ]).

:- initialization(main).

main :-
    write_examples(lib_main, ['$$use', p(_)],
                   [ [(p(X) :- nth1(2, [a, b, c], X))], [(p(S) :- sum_list([1, 2, 3], S))] ]),
    show_all(lib_read, 3),
    show_all(lib_main, 2),
    catch(write_examples(lib_bad, [p(_)], [[(p(X) :- member(X, [a])), (q :- true)]]),
          error(E, _), true),
    writeq(E), nl.

show_all(Base, N) :-
    use_examples(S-['$$use', p(_)], file(Base)),
    forall(between(1, N, I), ( use_example(S, I), findall(X, p(X), Xs), writeq(Base-I-Xs), nl )),
    delete_example_set(S).
