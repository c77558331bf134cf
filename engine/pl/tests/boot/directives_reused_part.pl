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
% more clauses between two directives than one loading step holds
q(1). q(2). q(3). q(4). q(5). q(6). q(7). q(8). q(9). q(10).
q(11). q(12). q(13). q(14). q(15). q(16). q(17). q(18). q(19). q(20).
q(21). q(22). q(23). q(24). q(25). q(26). q(27). q(28). q(29). q(30).
q(31). q(32). q(33). q(34). q(35). q(36). q(37). q(38). q(39). q(40).
q(41). q(42). q(43). q(44). q(45). q(46). q(47). q(48). q(49). q(50).
:- findall(X, q(X), L), length(L, N), write(q(N)), nl.
q(51).
:- findall(X, q(X), L), length(L, N), write(q(N)), nl.
:- findall(X, last([a, b], X), L), findall(S, seen(S), Ss), write(L-Ss), nl.
:- initialization(( count(N), write(final(N)), nl )).
