% A hundred heap exhaustions, each caught, leave every area as large as ten of them did.
grow(L) :- grow([x|L]).

catches(0) :- !.
catches(N) :- catch(grow([]), error(resource_error(memory), _), true), N1 is N - 1, catches(N1).

sizes(Sizes) :- findall(S, ( member(K, [heap, ls, cp, trail]), statistics(K, [S|_]) ), Sizes).

:- catches(10), sizes(S10), catches(90), sizes(S100),
   ( S10 == S100 -> write(same_sizes) ; write(S10 - S100) ), nl.
