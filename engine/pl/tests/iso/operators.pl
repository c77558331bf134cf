% Operators declared by a source file are read in its clauses, written back with them, and
% listed by current_op/3; a prefix declaration leaves the infix one of the same name alone.
:- op(700, xfx, ===).
:- op(200, xfy, ^^).
:- op(200, fy, -).

rule(a === b ^^ c ^^ d).
rule(x - - y).

:- forall(rule(R), (writeq(R), nl, write_canonical(R), nl)).
:- forall(member(N, [===, ^^, -]), forall(current_op(P, T, N), (writeq(op(P, T, N)), nl))).
:- op(500, fx, -).
:- format("~q ~a~n", ['x y' === [], done]).
:- format(atom(A), "~w|~t~6+~q", [ab, 'C']), writeq(A), nl.
