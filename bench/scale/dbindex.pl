% N facts asserted, then N look-ups by their bound first argument, in the order of a stride of
% 7919 through the keys (kept below N by each step, so that no product leaves small integers).
:- dynamic(item/2).

scale(N) :- dbindex_fill(0, N), dbindex_sum(0, N, 0, 0, S), write(S), nl.

dbindex_fill(I, N) :- I >= N, !.
dbindex_fill(I, N) :- V is I mod 7, assertz(item(I, V)), J is I + 1, dbindex_fill(J, N).

dbindex_sum(I, N, _, S, S) :- I >= N, !.
dbindex_sum(I, N, K, S0, S) :-
    item(K, V), S1 is S0 + V, K1 is (K + 7919) mod N, J is I + 1, dbindex_sum(J, N, K1, S1, S).
