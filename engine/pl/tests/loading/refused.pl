% Clauses of standard built-in predicates and control constructs are refused, each reported
% with its file and line; the rest of the file and later files still load, and the built-ins
% keep working. Singleton variables and scattered clauses are warned about with file and line;
% a bad term is reported and skipped; a failing or raising directive names its place.
:- consult(redefines_control).
:- ( true -> write(true_works) ; write(true_broken) ), nl.
:- catch(throw(x), B, (write(caught(B)), nl)).
:- after_refused(X), write(X), nl.
:- kept(X), ( var(X) -> write(kept_unbound) ; write(X) ), nl.
:- findall(X, split(X), L), write(L), nl.
:- consult(later_file).
:- later(X), write(X), nl.
