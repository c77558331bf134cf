% A dynamic declaration after clauses that a directive saw as static: static until the
% declaration, then dynamic with every clause (see directives_between_clauses.pl).
p(1).
:- write(dir), nl.
:- ( predicate_property(p(_), dynamic) -> write(dynamic) ; write(static) ), nl.
p(2).
:- dynamic p/1.
p(3).
:- ( predicate_property(p(_), dynamic) -> write(dynamic) ; write(static) ), nl.
:- findall(X, p(X), L), write(L), nl.
