% The logical update view of the dynamic database under first-argument indexing and the clean-up
% of retracted clauses, in a small heap, with collections forced in the middle of walks.
:- dynamic(f/2).
:- dynamic(c/1).
:- dynamic(k/2).
gc :- gcheap(doit, 0).
show(T) :- write(T), nl.

% A keyed look-up and a walk of all clauses.
indexed :- forall(between(1, 10, I), assertz(f(I, I))), findall(X, f(3, X), L), show(L).
% A retract during a walk does not change what the walk sees.
retract_while_walking :-
    findall(I, (f(I, _), gc, (I =:= 2 -> retract(f(5, _)) ; true)), L), show(L).
% Clauses asserted during a walk are not seen by it.
assert_while_walking :-
    findall(I, (f(I, _), I < 3, J is I + 100, assertz(f(J, x))), L), show(L),
    findall(I, f(I, _), L2), show(L2).
% Many retract/assert cycles (enough to clean the chains up several times) while an older walk
% is suspended: it still sees the clauses of its generation when it goes on.
cycles_under_a_suspended_walk :-
    forall(between(1, 5, I), assertz(c(I))),
    findall(X, (c(X), (X =:= 1 -> cycle(200), gc ; true)), L), show(L),
    findall(Y, c(Y), L2), show(L2).
cycle(0) :- !.
cycle(N) :- once(clause(c(C), true)), once(retract(c(C))), C1 is C + 1000, assertz(c(C1)), M is N - 1, cycle(M).
% Backtracking into a walk whose next clauses were retracted meanwhile (and cleaned away by many
% more retracts) gives those clauses all the same.
backtrack_into_retracted :-
    retractall(c(_)), assertz(c(a)), assertz(c(b)), assertz(c(c)), assertz(c(d)),
    findall(X, (c(X), (X == a -> retract(c(c)), churn(100), gc ; true)), L), show(L),
    findall(Y, c(Y), L2), show(L2).
% Clauses retracted at the front of their chains while a walk stands on them: the walk goes on
% through them and does not see what is asserted after.
retract_front_under_a_walk :-
    retractall(c(_)), assertz(c(a)), assertz(c(b)), assertz(c(c)),
    findall(X, (c(X), (X == a -> retract(c(a)), retract(c(b)), retract(c(c)), assertz(c(d)), gc ; true)), L),
    show(L), findall(Y, c(Y), L2), show(L2),
    assertz(k(7, x)), assertz(k(7, y)),
    findall(Y, (k(7, Y), (Y == x -> retract(k(7, x)), retract(k(7, y)), assertz(k(7, z)), gc ; true)), L3),
    show(L3), findall(Y, k(7, Y), L4), show(L4).
churn(0) :- !.
churn(N) :- assertz(c(tmp)), once(retract(c(tmp))), M is N - 1, churn(M).
% Unkeyed clauses (a variable or a float first argument) are found by keyed calls.
unkeyed :-
    assertz(g(1.5, a)), assertz(g(_, b)), assertz(g(2, c)),
    findall(Y, g(2, Y), L), show(L), findall(Y, g(1.5, Y), L2), show(L2),
    retract(g(_, b)), findall(Y, g(2, Y), L3), show(L3).
% Compound and list keys.
compound_keys :-
    assertz(h([1], a)), assertz(h(k(1), b)), assertz(h(k(2, 3), c)), assertz(h(k(4), d)),
    findall(Y, h(k(_), Y), L), show(L), findall(Y, h([_], Y), L2), show(L2).
% asserta puts a clause first in its key's chain too.
asserta_order :- asserta(f(3, first)), findall(X, f(3, X), L), show(L).
% abolish forgets the key chains: a new clause does not bring the old ones back.
abolish_forgets :- abolish(f/2), assertz(f(1, new)), findall(X, f(1, X), L), show(L).

:- indexed, retract_while_walking, assert_while_walking, cycles_under_a_suspended_walk,
   backtrack_into_retracted, retract_front_under_a_walk, unkeyed, compound_keys, asserta_order, abolish_forgets.
