% A consulted file: its clauses are loaded and its directives run in order, a failing or
% raising directive is reported and the next one still runs, dynamic clauses are there, and
% initialization/1 goals run after all the other directives.
:- initialization((write(initialized), nl)).
:- dynamic counter/1.
counter(0).

bump :- retract(counter(N)), N1 is N + 1, assertz(counter(N1)).

:- write(first), nl.
:- bump, bump.
:- fail.
:- X is foo + 1, write(X).
:- counter(N), write(counter(N)), nl.
:- op(700, xfx, ===>).
rule(a ===> b).
:- rule(X), write(X), nl.
