% Clause exclusion on a hand-written compiled file whose clauses carry exclusion markers:
% p/1 (exclude1 a, b, a, chained by try/retry/trust), q/2 (exclude2 a 7, b 8) and r/1 (the
% markers of p behind a hash switch).

:- load_file('excluded.w', _).

blank([]).
blank(['_'|Vs]) :- blank(Vs).

all(G) :- \+ \+ ( term_variables(G, Vs), blank(Vs), write(G) ), write(:), nl, ( call(G), fail ; true ).
ex(G) :- catch(( exclude(G) -> write(excluded(G)) ; write(refused(G)) ), E, ( E = error(_, _), \+ \+ ( term_variables(G, Vs), blank(Vs), write(error(G)) ) )), nl.

:- all(p(_)).
:- ex(p(a)), all(p(_)).
:- ex(p(b)), all(p(_)), all(p(b)).
:- unexclude, all(p(_)).
:- ex(q(a, 7)), all(q(_, _)), unexclude.
:- ex(q(_, 7)).
:- ex(p(a, b)).
:- ex(p(a)), ex(q(a, 7)), all(p(_)), all(q(_, _)), unexclude, all(p(_)), all(q(_, _)).
:- ex(r(a)), all(r(_)), all(r(a)), unexclude, all(r(a)).
:- ex(s(a)).
:- ex(x).
:- ex(p(a, b, c)).
