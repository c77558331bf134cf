% A goal woken by a binding runs before the next goal after it, in compiled clauses: after a
% fact's head, after the last goal of a called clause, after an inline unification, before a
% cut and before fail; V \= 1 answers as \+ V = 1 does, the goals that unifying its sides
% wakes deciding; two frozen variables unified wake in the order they were frozen, whichever
% side of = each is on and whichever is bound after.

p(1).
chk2(V) :- V = 1, true.
nop.
t1 :- freeze(V, W = 1), chk2(V), W == 1.
t2 :- freeze(V, W = 1), p(V), nonvar(W).
t3 :- freeze(V, W = 1), V = 1, W == 1.
t4 :- freeze(V, fail), V \= 1.
t5 :- freeze(V, W = 1), \+ (p(V), W \== 1).
t6 :- freeze(V, (write(woken), nl)), V = 1, fail.
t7 :- freeze(V, W = 1), p(V), nop, W == 1.
n1 :- freeze(V, true), V \= 1.
n2 :- freeze(V, W = 1), f(V, W) \= f(1, 2).
n3 :- freeze(V, W = 1), f(V, W) \= f(1, 1).
n4 :- freeze(V, (write(tried), nl)), V \= 1, write(after), nl.
n5(V) :- V \= 1.
n6 :- freeze(V, fail), n5(V).

o1 :- freeze(A, write(a)), freeze(B, write(b)), A = B, A = 1, nl.
o2 :- freeze(A, write(a)), freeze(B, write(b)), B = A, A = 1, nl.
o3 :- freeze(A, write(a)), freeze(B, write(b)), A = B, B = 1, nl.
o4 :- freeze(A, write(a)), freeze(B, write(b)), B = A, B = 1, nl.
o5 :- freeze(A, X = first), freeze(B, (var(X) -> X = second ; true)), A = B, A = 1, nop,
      X == first.
o6(A, B) :- A = B, A = 1, nl.
o7 :- freeze(A, write(a)), freeze(B, write(b)), o6(B, A).

run(T) :- ( catch(T, E, (write(T-E), nl, fail)) -> R = yes ; R = no ), write(T: R), nl.

:- forall(member(T, [t1, t2, t3, t4, t5, t6, t7, n1, n2, n3, n4, n6]), run(T)).
:- forall(member(T, [o1, o2, o3, o4, o5, o7]), run(T)).
