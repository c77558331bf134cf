% N facts asserted, then N look-ups by their bound first argument.
:- dynamic(item/2).

scale(N) :- dbindex_fill(0, N), dbindex_sum(0, N, 0, S), write(S), nl.

dbindex_fill(I, N) :- I >= N, !.
dbindex_fill(I, N) :- V is I mod 7, assertz(item(I, V)), J is I + 1, dbindex_fill(J, N).

dbindex_sum(I, N, S, S) :- I >= N, !.
dbindex_sum(I, N, S0, S) :- K is (I * 7919) mod N, item(K, V), S1 is S0 + V, J is I + 1, dbindex_sum(J, N, S1, S).
