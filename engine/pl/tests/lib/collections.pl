% Library predicates that call back into user goals, with a heap collection forced inside each
% call: the library clauses' live variables must survive it and the results stay the same.
:- use_module(library(assoc)).
:- use_module(library(findall_unique)).
:- use_module(library(meta)).
:- use_module(library(lists)).

collect :- gcheap(doit, 0).

triple(X, Y) :- collect, Y is 3 * X.
small(X) :- collect, X < 40.

upto(N, N, [N]) :- !.
upto(I, N, [I|Is]) :- I1 is I + 1, upto(I1, N, Is).

:- upto(1, 50, Ks), findall(K-K, member(K, Ks), Ps), list_to_assoc(Ps, A),
   map_assoc(triple, A, A3), assoc_to_values(A3, Vs), sumlist(Vs, S),
   ( map_assoc(small, A) -> M = all_small ; M = not_all_small ),
   ( is_assoc(A3) -> V = valid ; V = invalid ),
   write(S/M/V), nl.
:- findall_unique(X-Y, ( member(X, [1, 2, 1, 3]), collect, member(Y, [a, b, a]) ), L),
   writeq(L), nl.
:- list_call([collect, X = f(Y), collect, Y = 1, collect]), writeq(X), nl.
item(T) :- member(T, [p(1), q(x, "ab")]), collect.
:- write_facts(user_output, item(_)).
