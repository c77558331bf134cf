% A file whose directives come between the clauses of a predicate gives its directives the
% same answers and ends with the same program whether it is compiled (the first consult) or
% loaded from its compiled file (the second): a static predicate split by directives stays
% static for them, and a dynamic declaration after such clauses keeps them all.
:- consult(split_static), findall(X, v(X), L), write(L), nl.
:- ( file_exists('split_static.w') -> write(compiled) ; write(not_compiled) ), nl.
:- consult(split_static), findall(X, v(X), L), write(L), nl.
:- consult(late_dynamic), findall(X, p(X), L), write(L), nl.
:- ( file_exists('late_dynamic.w') -> write(compiled) ; write(not_compiled) ), nl.
% (p/1 is taken away first, as a new run would not have it)
:- abolish(p/1), consult(late_dynamic), findall(X, p(X), L), write(L), nl.
:- assertz(p(4)), findall(X, p(X), L), write(L), nl.
