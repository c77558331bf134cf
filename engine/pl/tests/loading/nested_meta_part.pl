% Consulted by nested_meta_calls.pl, once compiled and once from its .w file: defines last/2,
% a library name, which every goal of this file's code reaches, however deep in a meta argument
% (the library's last([a,b], X) gives b, this file's gives mine).
last(_, mine).

% compiled(Name, R): each form written in a clause body.
compiled(conj, R) :- findall(X, (true, last([a,b], X)), [R]).
compiled(disj, R) :- findall(X, (fail ; last([a,b], X)), [R]).
compiled(if_then_else, R) :- findall(X, (true -> last([a,b], X) ; true), [R]).
compiled(soft_cut, R) :- findall(X, (true *-> last([a,b], X) ; true), [R]).
compiled(not_provable, R) :- findall(mine, \+ last([a,b], b), [R]).
compiled(not, R) :- findall(mine, not((true, last([a,b], b))), [R]).
compiled(call_conj, R) :- call((true, last([a,b], R))).
compiled(call_n, R) :- findall(X, (true, call(last, [a,b], X)), [R]).
compiled(once, R) :- once((true, last([a,b], R))).
compiled(findall_in_findall, R) :- findall(X, (true, findall(Y, last([a,b], Y), [X])), [R]).
compiled(forall, R) :- ( forall(true, (true, last([a,b], mine))) -> R = mine ; R = b ).
compiled(catch_goal, R) :- catch((true, last([a,b], R)), _, true).
compiled(catch_recovery, R) :- catch(throw(x), x, (true, last([a,b], R))).
compiled(bagof_caret, R) :- bagof(X, Y^(Y = [a,b], last(Y, X)), [R]).
compiled(setof_caret, R) :- setof(X, Y^(Y = [a,b], last(Y, X)), [R]).

% called(Name, R, Goal): the same forms as data, run through call/1.
called(conj, R, findall(X, (true, last([a,b], X)), [R])).
called(disj, R, findall(X, (fail ; last([a,b], X)), [R])).
called(if_then_else, R, findall(X, (true -> last([a,b], X) ; true), [R])).
called(soft_cut, R, findall(X, (true *-> last([a,b], X) ; true), [R])).
called(not_provable, R, findall(mine, \+ last([a,b], b), [R])).
called(not, R, findall(mine, not((true, last([a,b], b))), [R])).
called(call_conj, R, call((true, last([a,b], R)))).
called(call_n, R, findall(X, (true, call(last, [a,b], X)), [R])).
called(once, R, once((true, last([a,b], R)))).
called(findall_in_findall, R, findall(X, (true, findall(Y, last([a,b], Y), [X])), [R])).
called(forall, R, ( forall(true, (true, last([a,b], mine))) -> R = mine ; R = b )).
called(catch_goal, R, catch((true, last([a,b], R)), _, true)).
called(catch_recovery, R, catch(throw(x), x, (true, last([a,b], R)))).
called(bagof_caret, R, bagof(X, Y^(Y = [a,b], last(Y, X)), [R])).
called(setof_caret, R, setof(X, Y^(Y = [a,b], last(Y, X)), [R])).

report(Name) :-
    ( compiled(Name, C) -> true ; C = failed ),
    called(Name, R, G),
    ( call(G) -> true ; R = failed ),
    write(Name-C-R), nl.

:- initialization((last([a,b], X), write(init(X)), nl)).
:- findall(X, (true, last([a,b], X)), L), write(directive(L)), nl.
:- forall(called(Name, _, _), report(Name)).
