% Byte counts of the heap collections beyond the 28-bit integers: statistics/2 gives the whole
% count (statistics/0 prints it from the same parts), never a count that has wrapped.

:- initialization(run).

churn(0) :- !.
churn(N) :- length(L, 1000), L = [_|_], M is N - 1, churn(M).

run :-
    churn(30000),
    statistics(garbage_collection, [_, Freed, _]),
    (   Freed > 134217727 -> write(counted_beyond_small_integers) ; write(Freed) ), nl.
