% The goal runner of the query packs: atoms, conjunctions through its environment, disjunctions
% through its choicepoint, and goals it cannot run.

a :- write(a), nl.
b :- write(b), nl.
c :- write(c), nl.
p(X) :- write(p(X)), nl.

try(G) :- write(goal(G)), nl, ( qmc(G), write(yes), nl, fail ; write(end), nl ).

:- try([]).
:- try(true).
:- try((a, b)).
:- try((a ; b)).
:- try(((a, b), c)).
:- try((a, (b ; c), p(1))).
:- try((p(1), fail ; p(2))).
% An undefined goal is a call of an undefined procedure: under the default flag unknown it is
% reported and fails.
:- try(no_such_goal).
:- try(3).
:- try((a, 3)).
:- try((3, a)).
