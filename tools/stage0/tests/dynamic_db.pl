% Runs the dynamic-database clauses of arx_builtin.pl on the stage-0 host, over small stand-ins
% for the engine's record, copy and assignment built-ins, and checks the logical update view.
%   swipl --traditional dynamic_db.pl
:- initialization(main, main).

% Predicates taken from the source, renamed so they do not clash with the host's own.
renamed(assert, db_assert). renamed(asserta, db_asserta). renamed(assertz, db_assertz).
renamed(retract, db_retract). renamed(retractall, db_retractall). renamed(clause, db_clause).
renamed(abolish, db_abolish). renamed(dynamic, db_dynamic).

wanted(N) :- renamed(N, _).
wanted(dynamic_execute).
wanted(N) :- atom(N), sub_atom(N, 0, _, _, '$dyn').
wanted('$control'). wanted('$pred_spec'). wanted('$callable_term'). wanted('$finite_specs').

rename(T, T) :- \+ compound(T), !.
rename(T, R) :- T =.. [N|As], maplist(rename, As, Rs),
    ( renamed(N, M) -> true ; M = N ), R =.. [M|Rs].

:- prolog_load_context(directory, Dir),
   atom_concat(Dir, '/../../../engine/pl/arx_builtin.pl', Src),
   open(Src, read, S),
   repeat, read_term(S, T, []),
   (   T == end_of_file -> !, close(S)
   ;   ( T = (H :- _) -> true ; H = T ), functor(H, N, _), wanted(N),
       rename(T, R), assertz(R), fail
   ).

% Stand-ins: records keyed by functor (global variables, which the host reads without copying),
% assignment that keeps sharing, no protection.
nb_getval(K, V) :- nb_current(K, V).
nb_getval(T, K2, V) :- key(T, K2, K), nb_current(K, V), V \== '$erased'.
nb_setval(T, K2, V) :- key(T, K2, K), nb_linkval(K, V).
erase(T, K2) :- key(T, K2, K), nb_setval(K, '$erased').
key(T, K2, K) :-
    functor(T, N, A),
    ( compound(K2) -> functor(K2, N2, A2), K2t = N2/A2 ; K2t = K2 ),
    format(atom(K), '~w/~w/~q', [N, A, K2t]).
% Which file a predicate belongs to matters to reloads only.
'$clause_owner'(_, _, _).
'$owner_mark'(_, n).
% No walk is ever taken for finished here, so no dead clause leaves its chains.
'$dyn_oldest_gen'(_, 0).
% The engine's native clause walk, without its head filter, and no fact unified in place.
'$dyn_first'(H, P, Gen, L, C1, C2, More) :-
    host_chain(H, P, First, L),
    '$dyn_seek'(First, H, Gen, L, C1), C1 \== '$end',
    '$dyn_next'(C1, H, Gen, L, C2, More).
'$dyn_call'(G, Gen, L, C1, C2, Tag) :-
    nb_getval(G, '$dyn', P), nb_getval('$dyn_gen', Gen),
    '$dyn_first'(G, P, Gen, L, C1, C2, More), host_tag(More, Tag).
'$dyn_call_next'(C, G, Gen, L, C2, Tag) :- '$dyn_next'(C, G, Gen, L, C2, More), host_tag(More, Tag).
host_tag(more, clause_more).
host_tag(end, clause_end).
'$dyn_next'(C, H, Gen, L, C2, More) :-
    arg(L, C, Next), '$dyn_seek'(Next, H, Gen, L, C2),
    ( C2 == '$end' -> More = end ; More = more ).
host_chain(H, P, First, 6) :-
    arg(4, P, 0), arg(5, P, Ix), Ix \== '$none',
    arg(1, H, A), '$dyn_key'(A, K), !,
    (   nb_getval(Ix, K, KC) -> arg(1, KC, First) ; First = '$end' ).
host_chain(_, P, First, 2) :- arg(1, P, First).
'$dyn_seek'('$end', _, _, _, '$end') :- !.
'$dyn_seek'(Cell, H, Gen, L, Found) :-
    arg(3, Cell, Born), arg(4, Cell, Died),
    (   Born =< Gen, ( Died =:= 0 ; Died > Gen ) -> Found = Cell
    ;   arg(L, Cell, Next), '$dyn_seek'(Next, H, Gen, L, Found)
    ).
'$copy'(X, Y) :- copy_term(X, Y).
'$structure'(T) :- compound(T), T \= [_|_].
usetarg(I, T, V) :- nb_linkarg(I, T, V).
add_dynamic_predicate(_).
protected_pred(S) :- functor(S, N, A), memberchk(N/A, [append/3]).
'$has_static_code'(S) :- protected_pred(S).
'$pred_manage'(_, _).
'$call'(B, _) :- call(B).
'$get_cut'(_).
call_db(G) :- dynamic_execute(G).
% The cells visible at Gen from Cell on, along the chain of all clauses.
walk_from(Cell, Gen, Found) :-
    '$dyn_next_visible'(Cell, Gen, 2, C),
    (   Found = C ; arg(2, C, Next), walk_from(Next, Gen, Found) ).

check(Name, Goal) :-
    (   catch(Goal, E, (print_message(error, E), fail))
    ->  format("ok ~w~n", [Name])
    ;   format("FAILED ~w~n", [Name]), nb_setval(failed, yes)
    ).

answers(G, T, L) :- findall(T, call_db(G), L).
error_of(G, F) :- catch((G, F = none), error(F0, _), F = F0).

main :-
    nb_setval(failed, no),
    check(order_of_asserta_and_assertz, (
        db_assertz(p(2)), db_assertz(p(3)), db_asserta(p(1)),
        answers(p(X), X, [1, 2, 3]))),
    % A call keeps the generation it started in (the host undoes terms built on backtracking,
    % so the change is made between taking the generation and walking the clauses).
    check(clauses_added_after_a_call_started_are_not_seen, (
        '$dyn_now'(G0), db_assertz(p(4)), nb_getval(p(_), '$dyn', P0),
        findall(X, ('$dyn_visible'(p(_), P0, G0, C), '$dyn_cell_clause'(C, (p(X) :- _))), L1), L1 == [1, 2, 3],
        answers(p(Z), Z, [1, 2, 3, 4]))),
    % A walk reads the chain's front when it starts: retracted clauses leave the front at once.
    check(clauses_retracted_after_a_call_started_are_still_seen, (
        '$dyn_now'(G1), nb_getval(p(_), '$dyn', P1), arg(1, P1, F1), db_retractall(p(_)),
        findall(X, (walk_from(F1, G1, C), '$dyn_cell_clause'(C, (p(X) :- _))), L2), L2 == [1, 2, 3, 4],
        answers(p(_), x, []))),
    check(retract_takes_the_first_match_and_backtracks, (
        db_assertz(q(a, 1)), db_assertz(q(b, 2)), db_assertz(q(a, 3)),
        db_retract(q(a, N1)), N1 == 1,
        findall(N, db_retract(q(a, N)), Ns), Ns == [3],
        answers(q(K, V), K-V, [b-2]))),
    check(rules_run_their_bodies, (
        db_assertz((r(X0, Y0) :- Y0 is X0 * 2)), db_assertz((r(_, none) :- true)),
        answers(r(4, R), R, [8, none]))),
    check(clause_gives_copies_of_head_and_body, (
        findall(H-B, db_clause(r(H, _), B), HB),
        HB = [A1-(_ is A2 * 2), _-true], A1 == A2, var(A1))),
    check(abolish_forgets_the_clauses, (
        db_abolish(q/2), \+ nb_getval(q(_, _), '$dyn', _))),
    check(errors, (
        error_of(db_assertz(_), instantiation_error),
        error_of(db_assertz(3), type_error(callable, 3)),
        error_of(db_assertz((foo :- 3)), type_error(callable, 3)),
        error_of(db_assertz((a, b)), permission_error(modify, static_procedure, (',')/2)),
        error_of(db_assertz(append(a, b, c)), permission_error(modify, static_procedure, append/3)),
        error_of(db_clause(append(_, _, _), _), permission_error(access, private_procedure, append/3)),
        error_of(db_abolish(foo/a), type_error(integer, a)),
        error_of(db_dynamic(_), instantiation_error))),
    check(dynamic_declares_an_empty_predicate, (
        db_dynamic([s/1, (t/0, u/2)]), answers(s(_), x, []), answers(t, x, []),
        \+ db_retract(u(_, _)))),
    check(the_last_answer_leaves_no_choicepoint, (
        db_assertz(w(1)), db_assertz(w(2)), call_db(w(2)), deterministic(D), D == true)),
    nb_getval(failed, F),
    (   F == no -> format("all dynamic database tests passed~n") ; halt(1) ).
