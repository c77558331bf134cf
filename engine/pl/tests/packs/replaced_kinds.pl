% Packs replaced by code of another place: a pack compiled in place has its code on the heap,
% one of the code zone in the zone. A pack compiled in place and then in the zone, and back,
% ten times; a lazy pack replaced by consulting a file that defines the same predicate; the
% zone and the heap collected after: each version runs, and nothing of the heap is taken for
% zone code (the sanitizer build checks what the zone counts as released).
:- initialization(main).
:- dynamic rec/1.

tree(X, (member(X, [1, 2]), (assertz(rec(a(X))) ; assertz(rec(b(X)))))).

run(P, Tag) :-
    retractall(rec(_)),
    ( call(P) -> true ; true ),
    findall(R, rec(R), Rs),
    write(Tag-Rs), nl.

main :-
    forall(between(1, 10, I),
           ( tree(X, T), compile_pack((p(X) :- T), cf), run(p(_), cf(I)),
             tree(Y, T2), compile_pack((p(Y) :- T2), flock), run(p(_), flock(I)) )),
    gccode, garbage_collect,
    tree(Z, T3), compile_pack((p(Z) :- T3), adpack), run(p(_), adpack),
    gccode,
    tree(V, T4), compile_pack((r(V) :- T4), lazy), run(r(_), lazy),
    open('r_source.pl', write, S),
    write(S, 'r(X) :- assertz(rec(consulted(X))).'), nl(S),
    close(S),
    consult(r_source),
    run(r(3), consulted),
    gccode, garbage_collect,
    run(r(4), collected),
    run(p(_), adpack_again).
