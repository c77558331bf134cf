% Errors of inline built-ins raised in a clause's first stretch (its frame made, no call yet)
% with a choicepoint between the clause and its catch/3, caught over and over in a small heap:
% each reaches its catch/3 and leaves no ball pending, and the collections that run meanwhile
% meet no term outside the heap (the collector would say so on standard error).

t(_).

half(X, H) :- H is X // 2, t(H), t(H).
half(_, none).
less(X) :- X < 1, t(X), t(X).
less(_).
shape(X) :- \+ functor(_, X, _).
nth(X, A) :- ( arg(X, f(a), A), t(A), t(A) ; A = none ).
global(K) :- ( nb_getval(K, V), t(V), t(V) *-> true ; true ).

goal(1, half(foo, _)).
goal(2, less(foo)).
goal(3, shape(_)).
goal(4, nth(foo, _)).
goal(5, global(_)).

% Each round builds a little garbage, so that the collector runs every few rounds.
round(I, Caught0, Caught) :-
    K is I mod 5 + 1,
    goal(K, G),
    length(Junk, 40),
    (   catch(G, error(_, _), E = caught) -> true ; E = failed ),
    (   catch(fail, B, true) -> write(stale(I, B)), nl ; true ),
    t(Junk),
    (   E == caught -> Caught is Caught0 + 1 ; write(not_caught(I, G)), nl, Caught = Caught0 ).

loop(N, N, C, C) :- !.
loop(I, N, C0, C) :- round(I, C0, C1), I1 is I + 1, loop(I1, N, C1, C).

:- loop(0, 1000, 0, C), write(caught(C)), nl.
