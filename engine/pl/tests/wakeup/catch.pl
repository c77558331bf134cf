% A goal woken by the last binding of a catch/3 goal runs inside that catch: what it throws is
% caught there, as when the goal goes on after the binding. Each case freezes throw(woken) on
% X and binds X as the goal's last step; the cases run as compiled clauses and through call/1.

bound(1).

by_unify(X)   :- X = 1.
by_fact(X)    :- bound(X).
by_is(X)      :- X is 2 - 1.
by_functor(X) :- functor(X, f, 1).

cases([by_unify, by_fact, by_is, by_functor]).

inner(G) :- catch(G, E, (write(inner(E)), nl)).
outer(G) :- catch(inner(G), E, (write(outer(E)), nl)).

compiled(Case) :- freeze(X, throw(woken)), G =.. [Case, X], write(Case), write(' '), outer(G).

:- cases(Cs), forall(member(C, Cs), compiled(C)).
:- freeze(X, throw(woken)), write('call/1 '), outer(call(X = 1)).
:- freeze(X, throw(woken)), write('direct '), outer(X = 1).
