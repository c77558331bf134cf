% Clauses with thousands of permanent variables live at one call, consulted between other
% clauses (the source is written here, as it is too large to keep). One with 3,100 loads, and a
% heap collection at its middle call keeps the values of all of them, also those past the first
% 3,072 (whose groups a single active-variables word cannot name). One with 6,200 is more than
% the compiler can describe: it is reported with its file, line and clause, and the rest of the
% file loads, its predicate's other clause too; listing shows that clause alone.
:- initialization(main).

main :-
    open('wide_source.pl', write, S),
    write(S, 'before(1).'), nl(S),
    wide_clause(S, wide, 3100),
    wide_clause(S, too_wide, 6200),
    write(S, 'too_wide :- true.'), nl(S),
    write(S, 'after(2).'), nl(S),
    write(S, ':- after(X), write(after(X)), nl.'), nl(S),
    write(S, 'v(I, f(I, [I])).'), nl(S),
    write(S, 'c(I, f(J, [K])) :- J =:= I, K =:= I.'), nl(S),
    write(S, 'garbage :- findall(X, between(1, 20000, X), _).'), nl(S),
    write(S, 'overwrite :- findall(g(X), between(1, 20000, X), L), nb_setval(kept, L).'), nl(S),
    close(S),
    consult(wide_source),
    before(B), write(before(B)), nl,
    ( wide -> write(wide_kept_its_values) ; write(wide_lost_values) ), nl,
    ( catch(too_wide, E, (write(E), nl)) -> write(too_wide_ran) ; write(too_wide_fails) ), nl,
    listing(too_wide/0).

% Name :- garbage_collect, garbage, v(1, X1), ..., v(N, XN), garbage_collect, overwrite,
% c(1, X1), ..., c(N, XN): the terms of the variables lie above garbage, so that the collection
% moves them, and new terms then take the heap above what it kept.
wide_clause(S, Name, N) :-
    write(S, Name), write(S, ' :- garbage_collect, garbage'),
    forall(between(1, N, I), format(S, ', v(~d, X~d)', [I, I])),
    write(S, ', garbage_collect, overwrite'),
    forall(between(1, N, I), format(S, ', c(~d, X~d)', [I, I])),
    write(S, '.'), nl(S).
