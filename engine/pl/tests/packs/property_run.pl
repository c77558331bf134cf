% The pack kinds and the run of the random-tree property cases, shared by property.pl and
% property_gc.pl.
kind(flock, no).
kind(adpack, no).
kind(cf, no).
kind(lazy, no).
kind(lazy, yes).

recorded(P, Ids, Once) :-
    nb_setval(recs, []),
    ( call(P) ; true ),
    nb_getval(recs, L),
    sort(L, Ids),
    length(L, N), length(Ids, M),
    ( N =:= M -> Once = once ; Once = twice ).

check(K, Tree, Alone) :-
    kind(Kind, Jit),
    nb_setval(jit_packs, Jit),
    atom_codes(Kind, C1), atom_codes(Jit, C2), number_codes(K, C3),
    append([0'p|C3], [0'_|C1], C4), append(C4, [0'_|C2], C5), atom_codes(P, C5),
    compile_pack((P :- Tree), Kind),
    recorded(P, Ids1, Once1),
    recorded(P, Ids2, Once2),
    (   Ids1 == Alone, Ids2 == Alone, Once1 == once, Once2 == once -> true
    ;   write(mismatch(Kind, Jit, Ids1, Once1, Ids2, Once2)), nl
    ),
    fail.
check(_, _, _).

run(0, _) :- !.
run(K, S0) :-
    case(S0, Tree, Alone, S),
    write(alone(Alone)), nl,
    check(K, Tree, Alone),
    K1 is K - 1,
    run(K1, S).

:- facts(30, 7, S), run(40, S).
