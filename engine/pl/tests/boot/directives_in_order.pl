% Directives run as they are read, seeing the clauses above them: operators declared by a file
% a directive loads (ensure_loaded/1, [F], consult/1) or by a predicate a directive calls hold
% for the rest of the file, a directive above a predicate's clauses does not find them, and
% one between a dynamic predicate's clauses sees those above it.
:- ensure_loaded(directives_ops_a).
r1(a ===> b).
:- [directives_ops_b].
r2(a ^^ b).
:- consult(directives_ops_c).
r3(# a).
my_ops :- op(650, xfx, <~>).
:- my_ops.
r4(a <~> b).
:- foo.
foo :- write(foo_defined_now), nl.
:- foo.
:- dynamic seen/1.
seen(1).
:- findall(X, seen(X), L), write(L), nl.
seen(2).
:- findall(X, seen(X), L), write(L), nl.
:- r1(A), r2(B), r3(C), r4(D), write([A, B, C, D]), nl.
