% The database predicates' errors on static and built-in predicates, current_predicate/1,2,
% predicate_property/2 and listing/0,1: a table of cases; every case whose outcome differs
% from the expected one is printed. Then the listing of a few dynamic predicates.
%   yes(G): G succeeds (G holds its own checks); no(G): G fails; err(G, F): G raises error(F, _).

% static/1 is compiled from this file; counter/1 and fact/2 are dynamic.
static(a).
:- dynamic counter/1.
:- assertz(fact(1, one)), assertz(fact(2, two)).

% Built-in and compiled predicates cannot be changed or inspected; unknown ones fail.
case(err(assertz(static(b)), permission_error(modify, static_procedure, static/1))).
case(err(asserta(length(_, _)), permission_error(modify, static_procedure, length/2))).
case(err(assertz(halt), permission_error(modify, static_procedure, halt/0))).
case(err(retract(static(a)), permission_error(modify, static_procedure, static/1))).
case(err(retract(append(_, _, _)), permission_error(modify, static_procedure, append/3))).
case(err(retractall(static(_)), permission_error(modify, static_procedure, static/1))).
case(err(clause(static(_), _), permission_error(access, private_procedure, static/1))).
case(err(clause(member(_, _), _), permission_error(access, private_procedure, member/2))).
case(err(clause(nl, _), permission_error(access, private_procedure, nl/0))).
case(err(abolish(static/1), permission_error(modify, static_procedure, static/1))).
case(err(abolish(findall/3), permission_error(modify, static_procedure, findall/3))).
case(err(dynamic(static/1), permission_error(modify, static_procedure, static/1))).
case(yes(static(a))).
case(no(clause(unknown_pred(_), _))).
case(no(retract(unknown_pred(_)))).
case(yes(abolish(unknown_pred/2))).
% Argument errors.
case(err(clause(_, _), instantiation_error)).
case(err(clause(4, _), type_error(callable, 4))).
case(err(clause(fact(_, _), 5), type_error(callable, 5))).
case(err(retract(_), instantiation_error)).
case(err(retract((3 :- true)), type_error(callable, 3))).
case(err(assertz((foo :- 4)), type_error(callable, 4))).
case(err(assertz(_), instantiation_error)).
case(err(abolish(_), instantiation_error)).
case(err(abolish(foo), type_error(predicate_indicator, foo))).
case(err(abolish(foo/a), type_error(integer, a))).
case(err(abolish(1/2), type_error(atom, 1))).
case(err(abolish(foo/(-1)), domain_error(not_less_than_zero, -1))).
% The logical update view and abolish of a dynamic predicate.
case(yes((assertz(counter(0)), retract(counter(0)), \+ counter(_)))).
case(yes((findall(N, (fact(N, _), N < 3, assertz(fact(3, three))), L), L == [1, 2],
          retract(fact(3, _)), retract(fact(3, _)), \+ fact(3, _)))).
case(yes((assertz(gone(1)), abolish(gone/1), \+ current_predicate(gone/1)))).
% Facts and rules side by side: calls, clause/2 and retract/1 see each as (Head :- Body), and a
% fact whose head is itself a :-/2 term stays a fact.
case(yes((assertz(mixed(1)), assertz((mixed(2) :- true)), assertz((mixed(X) :- X = 3)),
          findall(H-B, clause(mixed(H), B), L), L = [1-true, 2-true, V-(V = 3)],
          findall(Y, mixed(Y), Ys), Ys == [1, 2, 3],
          \+ retract(mixed(3)), retract((mixed(2) :- true)), retract(mixed(1)),
          findall(Z, mixed(Z), Zs), Zs == [3], abolish(mixed/1)))).
case(yes((assertz(((p :- q) :- true)), clause((A :- B), C), A == p, B == q, C == true,
          \+ retract((p :- q)), retract(((p :- q) :- true)), \+ clause((_ :- _), _),
          abolish((:-)/2)))).

case(yes(current_predicate(static/1))).
case(yes(current_predicate(counter/1))).
case(yes(current_predicate(fact/2))).
case(no(current_predicate(unknown_pred/_))).
case(no(current_predicate(length/_))).
case(no(current_predicate(halt/0))).
case(yes((findall(A, current_predicate(fact/A), L), L == [2]))).
case(yes((findall(N/A, (current_predicate(N/A), N == static), L), L == [static/1]))).
case(yes((current_predicate(fact, H), H = fact(_, _)))).
case(yes((findall(H, current_predicate(static, H), L), L = [static(_)]))).
case(err(current_predicate(foo), type_error(predicate_indicator, foo))).
case(err(current_predicate(foo/a), type_error(predicate_indicator, foo/a))).
case(err(current_predicate(4, _), type_error(atom, 4))).

case(yes(predicate_property(fact(_, _), dynamic))).
case(yes(predicate_property(fact(_, _), number_of_clauses(2)))).
case(yes(predicate_property(counter(_), number_of_clauses(0)))).
case(yes(predicate_property(static(_), defined))).
case(no(predicate_property(static(_), dynamic))).
case(no(predicate_property(static(_), built_in))).
case(yes(predicate_property(append(_, _, _), built_in))).
case(yes(predicate_property(nl, built_in))).
case(no(predicate_property(unknown_pred, _))).
case(yes((findall(P, predicate_property(fact(_, _), P), L),
          L == [defined, dynamic, number_of_clauses(2)]))).
case(yes((predicate_property(H, dynamic), H = fact(_, _)))).
case(err(predicate_property(4, _), type_error(callable, 4))).

% The driver: case(yes(G)), case(no(G)) and case(err(G, Formal)), checked by run/0.
:- include('cases_driver.pl').
:- run.
% listing/1 writes clauses that read back.
:- assertz((rule(X, Y) :- fact(X, Z), ( Z == one -> Y = 1 ; Z = two, Y = 2 ; Y = 0 ))).
:- assertz((rule(_, 'Quoted atom') :- \+ fact(_, _))).
:- assertz(gone(1)), retract(gone(1)).
% listing/0 shows every dynamic predicate of the program, none of the images' own, and the
% static predicates of the consulted file (as they were read, included ones too), as listing/1 does.
:- listing(rule/2), listing(gone), listing.
:- listing([fact/1, counter/_]), listing(static).
:- halt.
