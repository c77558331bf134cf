% Compiling the same packs again, in every kind, and opening and deleting example sets keep no
% code: once the code zone is collected, the bytes it holds are what they were after the first
% round, however many rounds ran.

:- initialization(main).

tree(X, (X1 = X, ( X1 > 1, nb_setval(hit, a)
                 ; X1 > 2, member(Y, [1, 2]), Y > X1, nb_setval(hit, b)
                 ; X1 < 5, nb_setval(hit, c) ))).

round :-
    forall(member(Kind-Name, [flock-rc_flock, adpack-rc_adpack, cf-rc_cf, lazy-rc_lazy]),
           ( tree(X, Body), Head =.. [Name, X], compile_pack((Head :- Body), Kind),
             Call =.. [Name, 3], ( call(Call) -> true ; true ) )),
    use_examples(S-['$$use', p(_)], file(rc_ex)), use_example(S, 2), findall(P, p(P), _),
    delete_example_set(S).

code_after_collection(Bytes) :- garbage_collect, gccode, statistics(code, [Bytes]).

main :-
    write_examples(rc_ex, ['$$use', p(_)], [[p(a)], [(p(X) :- member(X, [b, c]))]]),
    round, code_after_collection(B0),
    forall(between(1, 200, _), round), code_after_collection(B1),
    (   B1 =:= B0 -> writeq(same_code) ; writeq(grew(B0, B1)) ), nl,
    nb_getval(hit, H), writeq(hit(H)), nl.
