% Directives between the clauses of one static predicate see the clauses above them, also
% when they reach it through another predicate, again after more clauses came, and from a
% file that a directive consults; the loaded file has all of them.
count(N) :- findall(X, p(X), L), length(L, N).
p(1).
:- count(N), write(N), nl.
p(2).
:- true.
p(3).
:- count(N), write(N), nl.
:- count(N), write(N), nl.
p(4).
p(5).
:- consult(directives_split_part).
p(6).
:- ( p(X), X > 4 -> write(X) ; write(none) ), nl.
:- initialization(( count(N), write(final(N)), nl )).
