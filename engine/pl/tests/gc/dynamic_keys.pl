% Clauses keyed by compound and list first arguments, asserted in a loop that backtracks over
% each assert while a tiny heap (see dynamic_keys.args) is collected again and again: the stored
% keys and clauses stay whole, look-ups by key find exactly their clauses, and retracting a
% key's clauses empties its chain.

:- dynamic node/2.

key(I, k(K, I)) :- I mod 3 =:= 0, !, K is I mod 4.
key(I, j(I)) :- I mod 3 =:= 1, !.
key(I, [I]).

fill :- between(1, 60, I), key(I, K), assertz(node(K, g(I, _))), fail.
fill.

show(Pattern) :- findall(I, node(Pattern, g(I, _)), Is), write(Is), nl.

:- fill.
:- show(k(2, _)), show(j(_)), show([_|_]).
:- findall(I, node(_, g(I, _)), All), length(All, N), sum_list(All, S), write(N-S), nl.
:- ( node(k(K, I), _), K =:= 2, retract(node(k(K, I), _)), fail ; true ), show(k(_, _)).
:- retract(node([_], _)), fail ; show([_|_]), show(j(4)).
:- halt.
