% Clauses asserted and retracted while a tiny heap is collected again and again (see
% dynamic_store.args): every stored clause keeps its terms, its birth and its place in the
% logical update view after the directive that asserted it has backtracked. A build with
% ZEFO_GC_STRESS collects at every heap test, the strongest form of this check.

:- dynamic item/2.

payload(0, []) :- !.
payload(N, [f(N, g(N, N))|T]) :- M is N - 1, payload(M, T).

size_of(I, S) :- S is I mod 23 + 10.

fill(Max) :-
    between(1, Max, I),
    size_of(I, S), payload(S, L),
    (   I mod 2 =:= 0 -> assertz(item(I, L)) ; asserta(item(I, L)) ),
    fail.
fill(_).

intact(I-L) :- size_of(I, S), payload(S, L0), L == L0.

check(Max) :-
    findall(I-L, item(I, L), All),
    length(All, N),
    (   forall(member(E, All), intact(E)) -> Ok = intact ; Ok = damaged ),
    write(items(N, Ok)), nl,
    (   item(I, _), I mod 3 =:= 0, retract(item(I, _)), fail ; true ),
    findall(I, item(I, _), Left), length(Left, K),
    write(left(K, of(Max))), nl.

:- fill(80).
:- fill(0).
:- check(80).
