% findall/3 of N solutions.
scale(N) :- findall(X-f(X), between(1, N, X), L), length(L, Len), write(Len), nl.
