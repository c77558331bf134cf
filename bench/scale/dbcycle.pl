% N cycles of reading a counter with clause/2, retracting it and asserting its successor.
:- dynamic(counter/1).

scale(N) :- assertz(counter(0)), dbcycle_loop(N), counter(C), write(C), nl.

dbcycle_loop(0) :- !.
dbcycle_loop(N) :-
    clause(counter(C), true), retract(counter(C)), C1 is C + 1, assertz(counter(C1)),
    M is N - 1, dbcycle_loop(M).
