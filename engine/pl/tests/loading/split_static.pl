% Directives between the clauses of a static predicate see it as static, from the source and
% from its compiled file (see directives_between_clauses.pl).
v(1). v(2).
:- catch(assertz(v(9)), error(E, _), (write(E), nl)).
:- ( predicate_property(v(_), dynamic) -> write(dynamic) ; write(static) ), nl.
:- catch(retract(v(2)), error(E, _), (write(E), nl)).
v(3).
