% Each directive sees the clauses above it and none below: the part of directives_reused.
:- ( current_predicate(early/0) -> write(early_defined) ; write(early_undefined) ), nl.
early.
:- ( current_predicate(early/0) -> write(early_defined) ; write(early_undefined) ), nl.
:- ( current_predicate(late/0) -> write(late_defined) ; write(late_undefined) ), nl.
:- late.
late :- write(late_ran), nl.
:- late.
:- ensure_loaded(directives_ops_a).
r(a ===> b).
:- r(X), write(X), nl.
count(N) :- findall(X, p(X), L), length(L, N).
p(1).
:- count(N), write(N), nl.
p(2).
:- true.
p(3).
:- count(N), write(N), nl.
p(X) :- X = 4, !.
p(5).
:- findall(X, p(X), L), write(L), nl.
:- dynamic seen/1.
seen(1).
:- findall(X, seen(X), L), write(L), nl.
seen(2).
:- last([a, b], X), write(X), nl.
last(_, mine1).
:- findall(X, last([a, b], X), L), write(L), nl.
last(_, mine2).
:- findall(X, last([a, b], X), L), findall(S, seen(S), Ss), write(L-Ss), nl.
:- initialization(( count(N), write(final(N)), nl )).
