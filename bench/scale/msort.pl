% msort/2 of N pseudo-random integers.
scale(N) :- msort_list(N, 1, L), msort(L, S), length(S, Len), S = [First|_], last_of(S, Last),
    write(Len-First-Last), nl.

msort_list(0, _, []) :- !.
msort_list(N, X, [Y|L]) :- Y is (X * 1103 + 12345) mod 65536, M is N - 1, msort_list(M, Y, L).

last_of([X], X) :- !.
last_of([_|T], X) :- last_of(T, X).
