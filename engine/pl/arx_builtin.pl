% Built-in predicates written as logic programs (first part): meta-call and the control
% constructs as predicates, catch and throw, findall/3, the handlers the engine enters when a
% built-in or an arithmetic instruction finds a bad argument, halt, and the one-clause
% predicate of every built-in instruction.

% call/1 is entered by the engine 12 bytes in, at the metacall instruction.
'$asm'(call(_), [put_atom(2, []), builtin_metacall_2(1, 2)]).

% ---------------------------------------------------------------------------------------------
% Control constructs, for goals run through call/1. Their barrier is the choicepoint at the
% meta-call, so a cut inside cuts no further than the call.

','(A, B) :-
    (   '$plain_body'((A, B)), '$defined'(qmc(_)) -> qmc((A, B))
    ;   '$get_cut'(C), '$callable_body'((A, B)), '$call'((A, B), C)
    ).
';'(A, B) :-
    (   '$plain_body'((A ; B)), '$defined'(qmc(_)) -> qmc((A ; B))
    ;   '$get_cut'(C), '$callable_body'((A ; B)), '$call'((A ; B), C)
    ).
'->'(A, B) :- '$get_cut'(C), '$callable_body'((A -> B)), '$call'((A -> B), C).
'*->'(A, B) :- '$get_cut'(C), '$callable_body'('*->'(A, B)), '$call'('*->'(A, B), C).

% '$plain_body'(Body) (an engine predicate): Body is conjunctions and disjunctions of goals of
% defined predicates, with no cut, if-then-else, soft cut or module qualification among them: the
% engine's goal runner qmc/1 (once start-up has loaded it) then runs it as '$call'/2 would,
% without coming back here between its goals.

% '$callable_body'(Body): a body called as a goal is checked whole before any of it runs.
'$callable_body'(B) :- '$body_ok'(B), !.
'$callable_body'(B) :- throw(error(type_error(callable, B), call/1)).
'$body_ok'(G) :- var(G), !.
'$body_ok'((A, B)) :- !, '$body_ok'(A), '$body_ok'(B).
'$body_ok'((A ; B)) :- !, '$body_ok'(A), '$body_ok'(B).
'$body_ok'((A -> B)) :- !, '$body_ok'(A), '$body_ok'(B).
'$body_ok'('*->'(A, B)) :- !, '$body_ok'(A), '$body_ok'(B).
'$body_ok'(G) :- atom(G), !.
'$body_ok'(G) :- '$structure'(G), !.
'$body_ok'([_|_]).
\+(G) :- \+ call(G).
!.

% '$call'(Goal, Cut): runs Goal with Cut as the barrier of the cuts it holds at places
% transparent to cut; the condition of if-then-else and negation are opaque.
'$call'(G, _) :- var(G), !, throw(error(instantiation_error, call/1)).
'$call'(!, C) :- !, '$cut'(C).
'$call'((A, B), C) :- !, '$call'(A, C), '$call'(B, C).
'$call'((I -> T ; E), C) :- !, ( call(I) -> '$call'(T, C) ; '$call'(E, C) ).
'$call'(('*->'(I, T) ; E), C) :- !, ';'('*->'(call(I), '$call'(T, C)), '$call'(E, C)).
'$call'((A ; B), C) :- !, ( '$call'(A, C) ; '$call'(B, C) ).
'$call'('*->'(I, T), C) :- !, call(I), '$call'(T, C).
'$call'((I -> T), C) :- !, ( call(I) -> '$call'(T, C) ).
'$call'(\+ G, _) :- !, \+ call(G).
'$call'(M:G, C) :- atom(M), !, '$module_goal'(M, G, G1), '$call'(G1, C).
'$call'(G, _) :- call(G).

% M:G runs G with its name in module M.
M:G :- '$module_goal'(M, G, G1), call(G1).

'$module_goal'(M, G, G1) :- add_module(G1, M, G), !.
'$module_goal'(M, G, _) :- throw(error(type_error(callable, M:G), (:)/2)).

call(G, A) :- '$add_args'(G, [A], G1), call(G1).
call(G, A, B) :- '$add_args'(G, [A, B], G1), call(G1).
call(G, A, B, C) :- '$add_args'(G, [A, B, C], G1), call(G1).
call(G, A, B, C, D) :- '$add_args'(G, [A, B, C, D], G1), call(G1).
call(G, A, B, C, D, E) :- '$add_args'(G, [A, B, C, D, E], G1), call(G1).
call(G, A, B, C, D, E, F) :- '$add_args'(G, [A, B, C, D, E, F], G1), call(G1).
call(G, A, B, C, D, E, F, H) :- '$add_args'(G, [A, B, C, D, E, F, H], G1), call(G1).

% '$ucall'(G, ...): call/N for a user's code: the goal's names resolve as from a user's file, to
% a user's own definition of a library name (the compiler sends a user file's meta-calls of
% goals unknown until run time here; the system's own code calls the library).
'$ucall'(G) :- '$user_goal'(G, G1), call(G1).
'$ucall'(G, A) :- '$add_args'(G, [A], G1), '$ucall'(G1).
'$ucall'(G, A, B) :- '$add_args'(G, [A, B], G1), '$ucall'(G1).
'$ucall'(G, A, B, C) :- '$add_args'(G, [A, B, C], G1), '$ucall'(G1).
'$ucall'(G, A, B, C, D) :- '$add_args'(G, [A, B, C, D], G1), '$ucall'(G1).
'$ucall'(G, A, B, C, D, E) :- '$add_args'(G, [A, B, C, D, E], G1), '$ucall'(G1).
'$ucall'(G, A, B, C, D, E, F) :- '$add_args'(G, [A, B, C, D, E, F], G1), '$ucall'(G1).
'$ucall'(G, A, B, C, D, E, F, H) :- '$add_args'(G, [A, B, C, D, E, F, H], G1), '$ucall'(G1).

% '$add_args'(G, Extra, G1): G with more arguments; the functor keeps G's module.
'$add_args'(G, _, _) :- var(G), !, throw(error(instantiation_error, call/2)).
'$add_args'(M:G, Extra, M:G1) :- atom(M), !, '$add_args'(G, Extra, G1).
'$add_args'(G, Extra, G1) :-
    ( atom(G) ; '$structure'(G) ), !,
    G =.. L0, '$append'(L0, Extra, L1), G1 =.. L1.
'$add_args'(G, _, _) :- throw(error(type_error(callable, G), call/2)).

'$append'([], L, L).
'$append'([X|Xs], L, [X|Ys]) :- '$append'(Xs, L, Ys).

not(G) :- \+ call(G).
once(G) :- call(G), !.
ignore(G) :- ( call(G) -> true ; true ).
forall(C, A) :- \+ ( call(C), \+ call(A) ).

repeat.
repeat :- repeat.

false :- fail.
fail :- fail.

% ---------------------------------------------------------------------------------------------
% throw/1: the ball is handed over through a global variable, whose stored copy outlives the
% unwinding, to the catch/3 that the unwinding reaches.

throw(B) :- var(B), !, throw(error(instantiation_error, throw/1)).
throw(B) :-
    '$copy_frozen'(B, C),
    nb_setval('$ball', ball(C)),
    '$$unwind_stack'.

% The stored ball is ball(Ball): Ball is a copy whose variables keep their frozen goals, as
% copy_term/2 makes it.
'$ball_term'(ball(B), B).

% ---------------------------------------------------------------------------------------------
% findall/3: the collector f(L0) with L0 = [d|_] is built before the choicepoint the goal runs
% under; each solution is appended by findall_opti_save/2, which fails; at the end the last
% pair is closed and the dummy head dropped. The last pair's tail is reached through arg/3, so
% that its element is left alone: unifying it with a new variable would bind an attributed
% element to that variable.

'$asm'(findall_opti_save(_, _), [builtin_findall_opti_2(1, 2)]).

findall(T, G, L) :-
    '$must_be_list_or_partial'(L, findall/3),
    L0 = [d|_],
    C = f(L0),
    (   call(G), findall_opti_save(T, C)
    ;   arg(1, C, Last), arg(2, Last, []), L0 = [_|L]
    ).

% ---------------------------------------------------------------------------------------------
% The dynamic database. A dynamic predicate's code is the engine's dyn_execute block, which
% hands the goal to dynamic_execute/1. Its clauses live on the heap in a record under the key
% pair (Head, '$dyn'): '$pred'(First, Last, Dead, Unkeyed, Index, PurgeAt, Owner), the chain of
% all its cells '$cl'(Clause, Next, Born, Died, Key, KeyNext), linked by non-backtrackable
% assignment through Next. A cell whose clause has a first-argument key (an atom, an integer,
% or a compound's name and arity) is also linked through KeyNext in the chain of its key, a
% record '$kc'(First, Last) under the pair (Index, Key); Unkeyed counts the live clauses without
% one (a variable or a float first argument), and a call with a keyed first argument walks its
% key's chain only while there are none. Owner says which file the predicate is of (see
% '$clause_owner'/3).
% A fact is stored as its head alone (unless that head is itself a :-/2 term), a rule as
% (Head :- Body): a fact then takes three cells less in the store, and a call copies no more
% than the head. '$dyn_cell_clause'/2 gives every stored clause back as (Head :- Body).
% A global generation counter gives the logical update view (a call reads it directly: it is
% set by the first assert, and there is no clause before that): a walk sees the cells born at or
% before the generation current when it started and not dead then (Died 0 = alive). A dead
% cell stays linked while some suspended walk may still see it; once twice Dead reaches PurgeAt
% the cells that died at or before the oldest suspended walk's generation leave the chains (their
% own links stay, so a walk standing on one goes on), and the heap collector takes them. A purge
% walks every cell, so its turn comes after as many deaths as half the cells kept by the last
% purge and half the cells added since (each new cell raises PurgeAt by one): a purge costs a
% few steps for each death, however many clauses were added before the first.
dynamic_execute(G) :-
    '$get_cut'(Cut),
    '$dyn_call'(G, Gen, L, C1, C2, Tag),
    '$dyn_run_walk'(Tag, C1, Gen, C2, '$dyn_walk', L, G, Cut).
% The walk is native: '$dyn_first'/7 finds where it starts (the chain of the first argument's
% key while every live clause has one, link 6, else the chain of all clauses, link 2), the first
% cell visible at the walk's generation whose head may match, the next such cell and whether
% there is one (more or end); '$dyn_next'/6 finds the next after a cell. '$dyn_call'/6 and
% '$dyn_call_next'/6 do the same for a call, reading the store and the generation themselves,
% and tag the cell to run now as a fact of atoms and integers, which '$dyn_unify'/2 unifies in
% place, or another clause, copied (a rule's body runs with the cut barrier of the call). The
% walks branch on the tag by first-argument indexing, so that no choicepoint is made but the
% one left while a further cell is to be tried: its layout is that of '$dyn_walk'/8 (see
% '$dyn_visible'/4).
'$dyn_run_walk'(fact_end, C1, _, _, _, _, G, _) :- '$dyn_unify'(C1, G).
'$dyn_run_walk'(clause_end, C1, _, _, _, _, G, Cut) :- '$dyn_run_clause'(C1, G, Cut).
'$dyn_run_walk'(fact_more, C1, _, _, _, _, G, _) :- '$dyn_unify'(C1, G).
'$dyn_run_walk'(fact_more, _, Gen, C2, _, L, G, Cut) :-
    '$dyn_call_next'(C2, G, Gen, L, C3, Tag),
    '$dyn_run_walk'(Tag, C2, Gen, C3, '$dyn_walk', L, G, Cut).
'$dyn_run_walk'(clause_more, C1, _, _, _, _, G, Cut) :- '$dyn_run_clause'(C1, G, Cut).
'$dyn_run_walk'(clause_more, _, Gen, C2, _, L, G, Cut) :-
    '$dyn_call_next'(C2, G, Gen, L, C3, Tag),
    '$dyn_run_walk'(Tag, C2, Gen, C3, '$dyn_walk', L, G, Cut).
'$dyn_run_clause'(Cell, G, Cut) :-
    arg(1, Cell, Clause),
    (   functor(Clause, :-, 2)
    ->  '$copy'(Clause, (G :- Body0)), '$dyn_user_body'(Body0, Body), '$call'(Body, Cut)
    ;   '$copy'(Clause, G)
    ).
% A rule's body was given by the program (the system's own code asserts facts only): its names
% resolve as a user's code resolves them, to a user's own definition of a library name.
'$dyn_user_body'(B0, B) :-
    (   nb_getval('$user_library_names', yes) -> '$user_goal'(B0, B) ; B = B0 ).
% '$dyn_key'(A, Key): the key of a first argument; none for a variable or a float (the native
% walk keys a call's first argument alike).
% The common keys are found without a choicepoint.
'$dyn_key'(A, K) :-
    (   integer(A) -> K = A
    ;   atom(A) -> K = A
    ;   compound(A) -> '$dyn_compound_key'(A, K)
    ).
'$dyn_compound_key'([_|_], '$dyn_list') :- !.
'$dyn_compound_key'(A, K) :- functor(A, N, Ar), functor(K, N, Ar).
% '$dyn_visible'(Head, P, Gen, Found): the cells visible at Gen whose heads may match Head; no
% choicepoint is left behind the last one. A suspended walk is a choicepoint of
% '$dyn_walk'/8 (or of '$dyn_run_walk'/8), which holds the walk's generation in its third
% register and the mark '$dyn_walk' in its fifth: the engine's $dyn_oldest_gen/2 finds them
% there.
'$dyn_visible'(H, P, Gen, Found) :-
    '$dyn_first'(H, P, Gen, L, C1, C2, More),
    '$dyn_walk'(More, C1, Gen, C2, '$dyn_walk', L, H, Found).
'$dyn_walk'(end, C1, _, _, _, _, _, C1).
'$dyn_walk'(more, C1, _, _, _, _, _, C1).
'$dyn_walk'(more, _, Gen, C2, _, L, H, Found) :-
    '$dyn_next'(C2, H, Gen, L, C3, More),
    '$dyn_walk'(More, C2, Gen, C3, '$dyn_walk', L, H, Found).
% '$dyn_next_visible'(Cell, Gen, Link, Found): the first cell from Cell on visible at Gen.
'$dyn_next_visible'(Cell, Gen, Found) :- '$dyn_next_visible'(Cell, Gen, 2, Found).
'$dyn_next_visible'(Cell, Gen, L, Found) :- '$dyn_seek'(Cell, _, Gen, L, Found), Found \== '$end'.
'$dyn_now'(Gen) :- ( nb_getval('$dyn_gen', Gen) -> true ; Gen = 0 ).
'$dyn_tick'(Gen) :- '$dyn_now'(Gen0), Gen is Gen0 + 1, nb_setval('$dyn_gen', Gen).

assert(C) :- '$dyn_add'(C, assert/1, z, _).
assertz(C) :- '$dyn_add'(C, assertz/1, z, _).
asserta(C) :- '$dyn_add'(C, asserta/1, a, _).
% '$dyn_add'(C, PI, End, Cell): C joins its predicate at the end (z) or front (a) as the new
% cell Cell.
'$dyn_add'(C, PI, End, Cell) :-
    '$dyn_clause'(C, PI, Head, Body),
    '$dyn_storable'(C, PI),
    '$dyn_pred'(Head, PI, P, New),
    (   arg(7, P, n) -> '$clause_owner'(Head, P, New) ; true ),
    '$dyn_tick'(Gen),
    (   arg(1, Head, A), '$dyn_key'(A, K) -> true ; K = '$none' ),
    '$dyn_cell'(Head, Body, Gen, K, Cell),
    '$dyn_link'(End, P, 2, Cell),
    arg(6, P, At0), At is At0 + 1, usetarg(6, P, At),
    (   K == '$none'
    ->  '$dyn_add_to'(P, 4, 1)
    ;   '$dyn_key_chain'(P, Head, K, KC), '$dyn_link'(End, KC, 6, Cell)
    ).
% '$dyn_cell'(Head, Body, Gen, Key, Cell): a new cell of the clause. Its fields are written by
% usetarg/3, which stores each value itself: a cell built by unification could hold references
% to this call's variables, and backtracking would unbind those under the stored clause (a
% binding is trailed whenever its variable is older than the heap floor or survived a
% collection). The clause is a copy, and the key an atomic term or a new compound. Nothing is
% built only to be copied: the store grows by the cell and the copy alone.
'$dyn_cell'(Head, Body, Gen, K, Cell) :-
    (   Body == true, \+ functor(Head, :-, 2) -> '$copy'(Head, Clause)
    ;   '$copy'((Head :- Body), Clause)
    ),
    functor(Cell, '$cl', 6),
    usetarg(1, Cell, Clause), usetarg(2, Cell, '$end'), usetarg(3, Cell, Gen),
    usetarg(4, Cell, 0), usetarg(5, Cell, K), usetarg(6, Cell, '$end').
% '$dyn_cell_clause'(Cell, Clause): the stored clause of Cell as (Head :- Body).
'$dyn_cell_clause'(Cell, Clause) :-
    arg(1, Cell, C),
    (   functor(C, :-, 2) -> Clause = C ; Clause = (C :- true) ).
% '$dyn_link'(End, Chain, Link, Cell): Cell joins Chain ('$pred' or '$kc': First, Last) at
% its end (z) or front (a) through its argument Link.
'$dyn_link'(z, Ch, L, Cell) :-
    arg(2, Ch, Last),
    (   Last == '$end' -> usetarg(1, Ch, Cell) ; usetarg(L, Last, Cell) ),
    usetarg(2, Ch, Cell).
'$dyn_link'(a, Ch, L, Cell) :-
    arg(1, Ch, First),
    usetarg(L, Cell, First),
    usetarg(1, Ch, Cell),
    (   First == '$end' -> usetarg(2, Ch, Cell) ; true ).
'$dyn_add_to'(T, I, D) :- arg(I, T, V0), V is V0 + D, usetarg(I, T, V).
% '$dyn_key_chain'(P, Head, Key, KC): the chain of Key, made empty when new.
'$dyn_key_chain'(P, Head, K, KC) :-
    '$dyn_index_atom'(P, Head, Ix),
    (   nb_getval(Ix, K, KC) -> true
    ;   nb_setval(Ix, K, '$kc'('$end', '$end')), nb_getval(Ix, K, KC)
    ).
% The first key of the pairs under which the chains of a predicate's keys are kept, named
% after the predicate.
'$dyn_index_atom'(P, _, Ix) :- arg(5, P, Ix), Ix \== '$none', !.
'$dyn_index_atom'(P, Head, Ix) :-
    functor(Head, N, A),
    atom_codes(N, NCs), number_codes(A, ACs),
    atom_codes('$dyn_index ', Prefix),
    '$dyn_append'(NCs, [0'/|ACs], Cs1), '$dyn_append'(Prefix, Cs1, Cs),
    atom_codes(Ix, Cs),
    usetarg(5, P, Ix).
'$dyn_append'([], L, L).
'$dyn_append'([X|Xs], L, [X|Ys]) :- '$dyn_append'(Xs, L, Ys).
% '$dyn_kill'(P, Cell): Cell dies now. A cell at the front of its chains leaves them at once;
% the others stay until enough cells are dead, and then the chains are purged.
'$dyn_kill'(P, Cell) :-
    '$dyn_tick'(Now),
    usetarg(4, Cell, Now),
    arg(5, Cell, K),
    (   K == '$none' -> '$dyn_add_to'(P, 4, -1) ; true ),
    (   '$dyn_drop_front'(P, Cell, K) -> true
    ;   '$dyn_add_to'(P, 3, 1),
        arg(3, P, Dead), arg(6, P, At),
        (   2 * Dead >= At -> '$dyn_purge'(P) ; true )
    ).
% '$dyn_drop_front'(P, Cell, Key): a dead cell first in the chain of all clauses and first in its
% key's chain leaves both (an emptied key chain is erased). Only the chains' fronts change, and
% a walk reads a front only when it starts: a walk that started before is not affected (the
% cell keeps its own links), and one that starts later cannot see the cell.
'$dyn_drop_front'(P, Cell, K) :-
    arg(1, P, First), First == Cell,
    (   K == '$none' -> true
    ;   arg(5, P, Ix), nb_getval(Ix, K, KC), arg(1, KC, KFirst), KFirst == Cell,
        '$dyn_drop_first'(KC, 6, Cell),
        (   arg(1, KC, '$end') -> erase(Ix, K) ; true )
    ),
    '$dyn_drop_first'(P, 2, Cell).
'$dyn_drop_first'(Ch, L, Cell) :-
    arg(L, Cell, Next),
    usetarg(1, Ch, Next),
    (   Next == '$end' -> usetarg(2, Ch, '$end') ; true ).
% '$dyn_purge'(P): the cells dead at or before the oldest generation a suspended walk holds
% leave the chain of all clauses and their keys' chains.
'$dyn_purge'(P) :-
    '$dyn_now'(Now),
    '$dyn_oldest_gen'(Now, Oldest),
    arg(1, P, First),
    '$dyn_unlink'(P, 2, First, '$end', Oldest, 0, Removed, [], Ks, 0, Kept),
    '$dyn_add_to'(P, 3, -Removed),
    (   arg(5, P, Ix), Ix \== '$none'
    ->  sort(Ks, Keys), '$dyn_purge_keys'(Keys, Ix, Oldest)
    ;   true
    ),
    arg(3, P, Dead),
    (   Kept > 32 -> At is 2 * Dead + Kept ; At is 2 * Dead + 32 ),
    usetarg(6, P, At).
% '$dyn_unlink'(Chain, Link, Cell, Prev, Oldest, R0, R, Ks0, Ks, N0, N): walks the chain from
% Cell (Prev: the last cell kept, or '$end'), leaving out the cells dead at or before Oldest;
% R counts them, Ks collects their keys (as atomic terms or Name/Arity), N counts those kept.
'$dyn_unlink'(Ch, _, '$end', Prev, _, R, R, Ks, Ks, N, N) :- !, usetarg(2, Ch, Prev).
'$dyn_unlink'(Ch, L, Cell, Prev, Oldest, R0, R, Ks0, Ks, N0, N) :-
    arg(L, Cell, Next), arg(4, Cell, Died),
    (   Died =\= 0, Died =< Oldest
    ->  ( Prev == '$end' -> usetarg(1, Ch, Next) ; usetarg(L, Prev, Next) ),
        R1 is R0 + 1, arg(5, Cell, K), '$dyn_sort_key'(K, SK),
        '$dyn_unlink'(Ch, L, Next, Prev, Oldest, R1, R, [SK|Ks0], Ks, N0, N)
    ;   N1 is N0 + 1,
        '$dyn_unlink'(Ch, L, Next, Cell, Oldest, R0, R, Ks0, Ks, N1, N)
    ).
'$dyn_sort_key'(K, N/A) :- compound(K), !, functor(K, N, A).
'$dyn_sort_key'(K, K).
'$dyn_purge_keys'([], _, _).
'$dyn_purge_keys'([SK|SKs], Ix, Oldest) :-
    (   SK == '$none' -> true
    ;   ( SK = N/A -> functor(K, N, A) ; K = SK ),
        (   nb_getval(Ix, K, KC)
        ->  arg(1, KC, First),
            '$dyn_unlink'(KC, 6, First, '$end', Oldest, 0, _, [], _, 0, Kept),
            ( Kept =:= 0 -> erase(Ix, K) ; true )
        ;   true
        )
    ),
    '$dyn_purge_keys'(SKs, Ix, Oldest).
% '$dyn_storable'(T, PI): the clause store can keep a copy of T: T has no cycle and no
% attributed variable.
'$dyn_storable'(T, PI) :-
    (   acyclic_term(T) -> true ; throw(error(type_error(acyclic_term, T), PI)) ),
    (   ground(T) -> true ; '$dyn_no_attvar'(T, T, PI) ).
% '$dyn_no_attvar'(T, C, PI): the copy of a stored clause cannot take attributed variables.
'$dyn_no_attvar'(T, C, PI) :-
    (   attvar(T) -> throw(error(representation_error(attributed_variable), PI))
    ;   '$structure'(T) -> functor(T, _, A), '$dyn_no_attvar_args'(A, T, C, PI)
    ;   true
    ).
'$dyn_no_attvar_args'(0, _, _, _) :- !.
'$dyn_no_attvar_args'(I, T, C, PI) :-
    arg(I, T, X), '$dyn_no_attvar'(X, C, PI),
    J is I - 1, '$dyn_no_attvar_args'(J, T, C, PI).
% '$dyn_clause'(C, PI, Head, Body): a clause term taken apart and checked; a variable body
% goal is run as call/1.
'$dyn_clause'(C, PI, _, _) :- var(C), !, throw(error(instantiation_error, PI)).
'$dyn_clause'((H :- B), PI, H, B1) :- !, '$dyn_head'(H, PI), '$dyn_body'(B, PI, B1).
'$dyn_clause'(H, PI, H, true) :- '$dyn_head'(H, PI).
'$dyn_head'(H, PI) :- var(H), !, throw(error(instantiation_error, PI)).
'$dyn_head'(H, PI) :- '$callable_term'(H), !, '$dyn_not_control'(H, PI).
'$dyn_head'(H, PI) :- throw(error(type_error(callable, H), PI)).
'$dyn_body'(B, _, call(B)) :- var(B), !.
'$dyn_body'(B, _, B) :- '$dyn_body_ok'(B), !.
'$dyn_body'(B, PI, _) :- throw(error(type_error(callable, B), PI)).
'$dyn_body_ok'(B) :- var(B), !.
'$dyn_body_ok'((A, B)) :- !, '$dyn_body_ok'(A), '$dyn_body_ok'(B).
'$dyn_body_ok'((A ; B)) :- !, '$dyn_body_ok'(A), '$dyn_body_ok'(B).
'$dyn_body_ok'((A -> B)) :- !, '$dyn_body_ok'(A), '$dyn_body_ok'(B).
'$dyn_body_ok'(B) :- '$callable_term'(B).
% An atom or a compound term (the callable/1 instruction also asks for a defined predicate).
'$callable_term'(T) :- atom(T), !.
'$callable_term'(T) :- '$structure'(T).
'$dyn_not_control'(H, PI) :-
    functor(H, N, A),
    (   '$control'(N, A) -> throw(error(permission_error(modify, static_procedure, N/A), PI))
    ;   true
    ).
'$control'(',', 2). '$control'(;, 2). '$control'(->, 2). '$control'(!, 0).
'$control'(true, 0). '$control'(fail, 0). '$control'(call, 1). '$control'(catch, 3).
% '$dyn_pred'(Head, PI, P): the clause store of Head's predicate, made dynamic when it is not
% yet; a predicate with other code (built in, from a library or compiled from a file) may not
% become dynamic: its code would be lost.
% '$dyn_pred'(Head, PI, P, New): the same, New is new when the store was made by this call.
'$dyn_pred'(H, PI, P) :- '$dyn_pred'(H, PI, P, _).
'$dyn_pred'(H, _, P, old) :- nb_getval(H, '$dyn', P), !.
'$dyn_pred'(H, PI, P, new) :-
    functor(H, N, A), functor(S, N, A),
    (   '$has_static_code'(S) -> throw(error(permission_error(modify, static_procedure, N/A), PI))
    ;   true
    ),
    add_dynamic_predicate(S),
    '$dyn_new_store'(S, P).
'$dyn_new_store'(S, P) :-
    '$owner_mark'(S, Own),
    nb_setval(S, '$dyn', '$pred'('$end', '$end', 0, 0, '$none', 16, Own)),
    nb_getval(S, '$dyn', P).

retract(C) :-
    '$dyn_clause_pattern'(C, retract/1, H, B),
    '$dyn_existing'(H, retract/1, P),
    '$dyn_now'(Gen),
    '$dyn_visible'(H, P, Gen, Cell),
    '$dyn_cell_clause'(Cell, Clause),
    '$copy'(Clause, (H :- B)),
    arg(4, Cell, Died), Died =:= 0,
    '$dyn_kill'(P, Cell).
% '$dyn_forget'(C): the first live clause that is a variant of C is taken away (nothing when
% there is none).
'$dyn_forget'(C) :-
    '$dyn_clause'(C, retract/1, H, B),
    nb_getval(H, '$dyn', P),
    '$dyn_now'(Gen),
    arg(1, P, First),
    '$dyn_variant_cell'(First, Gen, (H :- B), Cell), !,
    '$dyn_kill'(P, Cell).
'$dyn_forget'(_).
'$dyn_variant_cell'(Cell, Gen, C, Found) :-
    '$dyn_next_visible'(Cell, Gen, 2, C1),
    (   arg(4, C1, Died), Died =:= 0, '$dyn_cell_clause'(C1, Clause), variant(Clause, C) -> Found = C1
    ;   arg(2, C1, Next), '$dyn_variant_cell'(Next, Gen, C, Found)
    ).
'$dyn_clause_pattern'(C, PI, _, _) :- var(C), !, throw(error(instantiation_error, PI)).
'$dyn_clause_pattern'((H :- B), PI, H, B) :- !, '$dyn_pattern_head'(H, PI).
'$dyn_clause_pattern'(H, PI, H, true) :- '$dyn_pattern_head'(H, PI).
'$dyn_pattern_head'(H, PI) :- var(H), !, throw(error(instantiation_error, PI)).
'$dyn_pattern_head'(H, _) :- '$callable_term'(H), !.
'$dyn_pattern_head'(H, PI) :- throw(error(type_error(callable, H), PI)).
% '$dyn_existing'(Head, PI, P): the store of a dynamic predicate; fails for an unknown one;
% the clauses of a static predicate are not open to the database predicates.
'$dyn_existing'(H, _, P) :- nb_getval(H, '$dyn', P), !.
'$dyn_existing'(H, PI, _) :-
    functor(H, N, A), functor(S, N, A), '$has_static_code'(S),
    '$dyn_access'(PI, Action, Kind),
    throw(error(permission_error(Action, Kind, N/A), PI)).
'$dyn_access'(clause/2, access, private_procedure) :- !.
'$dyn_access'(_, modify, static_procedure).

retractall(H) :-
    '$dyn_pattern_head'(H, retractall/1),
    '$dyn_pred'(H, retractall/1, P),
    '$dyn_now'(Gen),
    (   '$dyn_first'(H, P, Gen, L, First, _, _) -> '$dyn_kill_matching'(First, Gen, L, H, P)
    ;   true
    ).
'$dyn_kill_matching'('$end', _, _, _, _) :- !.
'$dyn_kill_matching'(C, Gen, L, H, P) :-
    '$dyn_kill_if_match'(C, H, P),
    '$dyn_next'(C, H, Gen, L, C1, _),
    '$dyn_kill_matching'(C1, Gen, L, H, P).
'$dyn_kill_if_match'(Cell, H, P) :-
    '$dyn_cell_clause'(Cell, Clause),
    arg(4, Cell, Died),
    (   Died =:= 0, \+ \+ '$copy'(Clause, (H :- _))
    ->  '$dyn_kill'(P, Cell)
    ;   true
    ).

clause(H, B) :-
    '$dyn_pattern_head'(H, clause/2),
    (   '$dyn_body_ok'(B) -> true ; throw(error(type_error(callable, B), clause/2)) ),
    '$dyn_existing'(H, clause/2, P),
    '$dyn_now'(Gen),
    '$dyn_visible'(H, P, Gen, Cell),
    '$dyn_cell_clause'(Cell, Clause),
    '$copy'(Clause, (H :- B)).

abolish(Spec) :-
    '$pred_spec'(Spec, abolish/1, S),
    (   nb_getval(S, '$dyn', P)
    ->  '$pred_manage'(S, 1), '$dyn_erase_keys'(P), erase(S, '$dyn')
    ;   '$has_static_code'(S)
    ->  functor(S, N, A),
        throw(error(permission_error(modify, static_procedure, N/A), abolish/1))
    ;   true
    ).

% The key chains of an abolished predicate go with it.
'$dyn_erase_keys'(P) :-
    arg(5, P, Ix),
    (   Ix == '$none' -> true
    ;   arg(1, P, First), '$dyn_chain_keys'(First, Ks0), sort(Ks0, Ks), '$dyn_erase_key'(Ks, Ix)
    ).
'$dyn_chain_keys'('$end', []) :- !.
'$dyn_chain_keys'(Cell, [SK|Ks]) :-
    arg(5, Cell, K), '$dyn_sort_key'(K, SK), arg(2, Cell, Next), '$dyn_chain_keys'(Next, Ks).
'$dyn_erase_key'([], _).
'$dyn_erase_key'([SK|SKs], Ix) :-
    (   SK == '$none' -> true
    ;   ( SK = N/A -> functor(K, N, A) ; K = SK ), ( erase(Ix, K) -> true ; true )
    ),
    '$dyn_erase_key'(SKs, Ix).

dynamic(Specs) :- '$finite_specs'(Specs, conjunctions, (dynamic)/1), '$dynamic'(Specs).
'$dynamic'(Specs) :- var(Specs), !, throw(error(instantiation_error, (dynamic)/1)).
'$dynamic'((A, B)) :- !, '$dynamic'(A), '$dynamic'(B).
'$dynamic'([]) :- !.
'$dynamic'([S|Ss]) :- !, '$dynamic'(S), '$dynamic'(Ss).
'$dynamic'(Spec) :- '$pred_spec'(Spec, (dynamic)/1, S), '$dyn_pred'(S, (dynamic)/1, _).
% '$pred_spec'(Name/Arity, PI, Skeleton): a checked predicate indicator as a most general goal.
'$pred_spec'(Spec, PI, _) :- var(Spec), !, throw(error(instantiation_error, PI)).
'$pred_spec'(N/A, PI, S) :- !,
    (   var(N) -> throw(error(instantiation_error, PI))
    ;   var(A) -> throw(error(instantiation_error, PI))
    ;   \+ atom(N) -> throw(error(type_error(atom, N), PI))
    ;   \+ integer(A) -> throw(error(type_error(integer, A), PI))
    ;   A < 0 -> throw(error(domain_error(not_less_than_zero, A), PI))
    ;   A > 248 -> throw(error(representation_error(max_arity), PI))
    ;   functor(S, N, A)
    ).
'$pred_spec'(Spec, PI, _) :- throw(error(type_error(predicate_indicator, Spec), PI)).
% ---------------------------------------------------------------------------------------------
% Streams. A stream is the number of its slot or one of its aliases; user_input, user_output
% and user_error name the standard slots. Several stream instructions end the process on
% arguments of the wrong kind, so every argument is checked here first.
'$stream'(S, PI, _) :- var(S), !, throw(error(instantiation_error, PI)).
'$stream'(S, PI, S) :- integer(S), S >= 0, !,
    (   io_misc(7, S, _) -> true ; throw(error(existence_error(stream, S), PI)) ).
'$stream'(S, PI, N) :- atom(S), !,
    (   '$stream_alias'(S, N0) -> N = N0 ; throw(error(existence_error(stream, S), PI)) ).
'$stream'(S, PI, _) :- throw(error(domain_error(stream_or_alias, S), PI)).
% '$stream'(S, PI, Use, N): S is an open stream that allows Use: in or out (its direction),
% text_in, byte_in, text_out or byte_out (its direction and type; reading also asks that a
% stream read past its end may be read again).
'$stream'(S, PI, Use, N) :-
    '$stream'(S, PI, N),
    '$stream_permits'(N, Use, R),
    (   R == ok -> true ; '$stream_refusal'(R, Use, S, PI) ).
'$stream_refusal'(past_end_of_stream, _, S, PI) :- !,
    throw(error(permission_error(input, past_end_of_stream, S), PI)).
'$stream_refusal'(What, Use, S, PI) :-
    '$use_direction'(Use, D),
    throw(error(permission_error(D, What, S), PI)).
'$use_direction'(in, input).
'$use_direction'(text_in, input).
'$use_direction'(byte_in, input).
'$use_direction'(out, output).
'$use_direction'(text_out, output).
'$use_direction'(byte_out, output).
% '$input_stream'(S, PI, N): S is an open text stream that can be read.
'$input_stream'(S, PI, N) :- '$stream'(S, PI, text_in, N).
'$output'(O) :- io_misc(6, 0, O).
% '$text_output'(O, PI): the current output O is a text stream.
'$text_output'(O, PI) :-
    '$output'(O), '$stream_permits'(O, text_out, R),
    (   R == ok -> true ; '$stream_refusal'(R, text_out, O, PI) ).
'$input'(I) :- io_misc(4, 0, I).

% '$unset_variable'(File, V): File names the environment variable V ("$V/..." or "~/" for
% HOME) and V is unset; such a name names no file.
'$unset_variable'(F, V) :-
    atom_codes(F, Cs),
    (   Cs = [0'~, 0'/|_], \+ getenv('HOME', _) -> V = 'HOME'
    ;   '$append'(_, [0'$|Rest], Cs), '$variable_name'(Rest, Name), atom_codes(V, Name),
        \+ getenv(V, _)
    ), !.
'$variable_name'([], []).
'$variable_name'([0'/|_], []) :- !.
'$variable_name'([C|Cs], [C|Ns]) :- '$variable_name'(Cs, Ns).

% '$proper_list'(L): L is [] or a chain of list pairs ending in []. (is_list/1 only tests for
% a list pair.) '$skip_list'/3, of the engine, walks the pairs and stops on a cyclic list,
% with one of its pairs as the tail.
'$proper_list'(L) :- '$skip_list'(L, _, T), T == [].
% '$list_shape'(L, Shape): proper (ends in []), partial (ends in an unbound tail) or other (a
% cyclic list included).
'$list_shape'(L, Shape) :-
    '$skip_list'(L, _, T),
    (   T == [] -> Shape = proper ; var(T) -> Shape = partial ; Shape = other ).
% '$not_cyclic_list'(L, PI): raises type_error(list, L) when L is a cyclic list, which the
% predicates that walk a list to its end would walk for ever.
'$not_cyclic_list'(L, PI) :-
    '$skip_list'(L, _, T),
    (   '$list_pair'(T) -> throw(error(type_error(list, L), PI)) ; true ).
% '$finite_specs'(Specs, Kind, PI): a specification of the declaring and loading built-ins
% (an item or a list of them, lists nested in it, and for Kind conjunctions also conjunctions)
% that would be walked without end raises an error: a cyclic list type_error(list, L), a list
% or conjunction that holds itself (equal as rational trees) type_error(list, L) or
% type_error(predicate_indicator, C). Only a cyclic term is walked here.
'$finite_specs'(Specs, _, _) :- acyclic_term(Specs), !.
'$finite_specs'(Specs, Kind, PI) :- '$finite_specs'(Specs, Kind, PI, []).
'$finite_specs'(S, _, _, _) :- var(S), !.
'$finite_specs'(S, Kind, PI, Seen) :-
    (   S = [_|_] -> '$not_cyclic_list'(S, PI), Error = type_error(list, S)
    ;   S = (_, _), Kind == conjunctions -> Error = type_error(predicate_indicator, S)
    ;   fail
    ),
    !,
    (   '$member_eq'(S, Seen) -> throw(error(Error, PI)) ; true ),
    '$spec_parts'(S, Parts),
    '$finite_spec_parts'(Parts, Kind, PI, [S|Seen]).
'$finite_specs'(_, _, _, _).
'$finite_spec_parts'([], _, _, _).
'$finite_spec_parts'([P|Ps], Kind, PI, Seen) :-
    '$finite_specs'(P, Kind, PI, Seen), '$finite_spec_parts'(Ps, Kind, PI, Seen).
'$spec_parts'((A, B), [A, B]) :- !.
'$spec_parts'(L, Ps) :- '$list_items'(L, Ps).
'$list_items'([X|Xs], [X|Ps]) :- !, '$list_items'(Xs, Ps).
'$list_items'(T, [T]).
'$member_eq'(X, [Y|Ys]) :- ( X == Y -> true ; '$member_eq'(X, Ys) ).
% '$option_list'(Os, PI): Os is a proper list; a partial list is not yet one.
'$option_list'(Os, PI) :-
    '$skip_list'(Os, _, End),
    (   var(End) -> throw(error(instantiation_error, PI))
    ;   End == [] -> true
    ;   throw(error(type_error(list, Os), PI))
    ).
% An option whose argument is unbound is not yet an option.
'$bound_option'(O, PI) :-
    (   var(O) -> throw(error(instantiation_error, PI))
    ;   compound(O), arg(1, O, X), var(X) -> throw(error(instantiation_error, PI))
    ;   true
    ).

open(F, M, S) :- '$open_stream'(F, M, S, [], open/4).
open(F, M, S, Options) :- '$open_stream'(F, M, S, Options, open/4).
'$open_stream'(F, M, S, Options, PI) :-
    '$open_args'(F, M, S, Options, Mode, PI),
    '$open_options'(Options, PI, o(text, eof_code, none, []), o(Type, Action, Repos, Aliases)),
    (   Mode =:= 1 -> '$note_opened'(F) ; true ),
    '$open_allowed'(F, Mode, Repos, Aliases, PI),
    OwnMode is Mode + 10,
    (   catch('$open'(F, OwnMode, S0), error(system_error(_), _), fail) -> true
    ;   '$open_shortage'(R) -> throw(error(resource_error(R), PI))
    ;   throw(error(permission_error(open, source_sink, F), PI))
    ),
    '$stream_set'(S0, type, Type),
    '$stream_set'(S0, eof_action, Action),
    (   Repos == none -> true ; '$stream_set'(S0, reposition, Repos) ),
    '$stream_aliases'(Aliases, S0),
    S = S0.
% '$note_opened'(File): a file read while a user's source is compiled (by a directive, which may
% decide by what it finds) is one the compile depends on, as it is now or as missing; a
% relative name ties it to the working folder too.
'$note_opened'(F) :-
    '$defined'(toc_compiling(_)), toc_compiling(_), !,
    absolute_file_name(F, Abs),
    (   '$file_not_folder'(Abs) -> toc_note_loaded(Abs) ; toc_note_missing(Abs) ),
    (   name(F, [0'/|_]) -> true ; '$working_folder'(Dir), toc_note_folder(Dir) ).
'$note_opened'(_).
'$open_args'(F, M, S, Options, Mode, PI) :-
    (   var(F) -> throw(error(instantiation_error, PI))
    ;   var(M) -> throw(error(instantiation_error, PI))
    ;   \+ atom(F) -> throw(error(domain_error(source_sink, F), PI))
    ;   \+ atom(M) -> throw(error(type_error(atom, M), PI))
    ;   \+ '$open_mode'(M, Mode) -> throw(error(domain_error(io_mode, M), PI))
    ;   '$unset_variable'(F, V) -> throw(error(existence_error(environment_variable, V), PI))
    ;   nonvar(S) -> throw(error(uninstantiation_error(S), PI))
    ;   '$option_list'(Options, PI), '$open_mode'(M, Mode)
    ).
'$open_mode'(read, 1).
'$open_mode'(write, 2).
'$open_mode'(append, 3).
% '$open_options'(Options, PI, o(Type, EofAction, Reposition, Aliases)) in and out.
'$open_options'([], _, O, O).
'$open_options'([X|Xs], PI, O0, O) :-
    '$bound_option'(X, PI),
    (   '$open_option'(X, O0, O1) -> true ; throw(error(domain_error(stream_option, X), PI)) ),
    '$open_options'(Xs, PI, O1, O).
'$open_option'(type(T), o(_, E, R, As), o(T, E, R, As)) :- ( T == text ; T == binary ), !.
'$open_option'(eof_action(A), o(T, _, R, As), o(T, A, R, As)) :-
    ( A == error ; A == eof_code ; A == reset ), !.
'$open_option'(reposition(B), o(T, E, _, As), o(T, E, B, As)) :- ( B == true ; B == false ), !.
'$open_option'(alias(A), o(T, E, R, As), o(T, E, R, [A|As])) :- atom(A).
% A missing file, an alias in use, or a stream that cannot be repositioned is refused before
% anything is opened.
'$open_allowed'(F, Mode, Repos, Aliases, PI) :-
    (   Mode =:= 1, \+ file_exists(F) -> throw(error(existence_error(source_sink, F), PI))
    ;   '$member'(A, Aliases), '$stream_alias'(A, _) ->
        throw(error(permission_error(open, source_sink, alias(A)), PI))
    ;   Repos == true, Mode =:= 3 ->
        throw(error(permission_error(open, source_sink, reposition(true)), PI))
    ;   true
    ).
'$stream_aliases'([], _).
'$stream_aliases'([A|As], S) :- '$stream_aliases'(As, S), '$stream_set'(S, alias, A).

% Closing drops the stream's aliases with it; the standard streams stay open. With
% force(true) output that could not be written is lost without an error.
close(S) :- '$close_stream'(S, [], close/1).
close(S, Options) :- '$close_stream'(S, Options, close/2).
'$close_stream'(S, Options, PI) :-
    (   var(S) -> throw(error(instantiation_error, PI)) ; true ),
    '$option_list'(Options, PI),
    '$close_options'(Options, PI, false, Force),
    '$stream'(S, PI, N),
    (   N =< 2 -> true ; '$close'(N) -> true ; true ),
    (   Force == true -> ( io_misc(8, N, _) -> true ; true )
    ;   '$output_written'(N, PI)
    ).
'$close_options'([], _, F, F).
'$close_options'([O|Os], PI, _, F) :-
    '$bound_option'(O, PI),
    (   O = force(F0), ( F0 == true ; F0 == false ) -> true
    ;   throw(error(domain_error(close_option, O), PI))
    ),
    '$close_options'(Os, PI, F0, F).

% current_input(S), current_output(S): S is unbound or an open stream, which is the current
% one or not; anything else is no stream.
current_input(S) :- '$input'(I), '$current_stream'(S, I, current_input/1).
current_output(S) :- '$output'(O), '$current_stream'(S, O, current_output/1).
'$current_stream'(S, N, _) :- var(S), !, S = N.
'$current_stream'(S, N, PI) :- '$stream_term'(S, PI), S == N.
set_input(S) :- '$stream'(S, set_input/1, in, N), see(N).
set_output(S) :- '$stream'(S, set_output/1, out, N), tell(N).
flush_output :- '$output'(O), '$flush'(O), '$output_written'(O, flush_output/0).
flush_output(S) :-
    '$stream'(S, flush_output/1, out, N), '$flush'(N), '$output_written'(N, flush_output/1).
% Output the system could not write (a full device) is an I/O error naming the file.
'$output_written'(N, PI) :-
    (   io_misc(8, N, File) -> throw(error(system_error(io_error(write, File)), PI)) ; true ).
at_end_of_stream :- '$input'(I), '$at_end'(I).
at_end_of_stream(S) :- '$stream'(S, at_end_of_stream/1, in, N), '$at_end'(N).
'$at_end'(N) :-
    (   '$stream_get'(N, end_of_stream, past) -> true
    ;   io_misc(5, N, _) -> true
    ;   '$input_interrupted', '$at_end'(N)
    ).
% line_count(S, L): 1 plus the newlines read from S, or written to it when it is an output.
line_count(S, L) :-
    '$stream'(S, line_count/2, N), '$stream_get'(N, line_count, C), '$count_value'(C, line_count/2, L0),
    L = L0.
% '$count_value'(C, PI, N): N is the count C, given as an integer or as [Hi, 100000000 | Lo];
% one beyond the largest integer cannot be given.
'$count_value'(C, _, C) :- integer(C), !.
'$count_value'([Hi, Split|Lo], PI, N) :-
    Max is 134217727,
    (   Hi < Max // Split -> true
    ;   Hi =:= Max // Split, Lo =< Max mod Split -> true
    ;   throw(error(representation_error(max_integer), PI))
    ),
    N is Hi * Split + Lo.

% stream_property(S, P): the properties of each open stream, in the order file_name, mode,
% input, output, alias, position, end_of_stream, eof_action, reposition, type.
stream_property(S, P) :-
    '$property_stream'(S),
    '$property_form'(P),
    (   nonvar(P), P = alias(A), atom(A) -> '$stream_alias'(A, S)
    ;   ( var(S) -> '$streams_from'(0, S) ; true ),
        '$stream_property'(S, P)
    ).
'$property_stream'(S) :- var(S), !.
'$property_stream'(S) :- '$stream_term'(S, stream_property/2).
% '$stream_term'(S, PI): S is a stream itself (a number, not an alias) that is open.
'$stream_term'(S, PI) :- integer(S), S >= 0, !,
    (   io_misc(7, S, _) -> true ; throw(error(existence_error(stream, S), PI)) ).
'$stream_term'(S, PI) :- throw(error(domain_error(stream, S), PI)).
'$property_form'(P) :- var(P), !.
'$property_form'(P) :- '$stream_property_name'(P), !.
'$property_form'(P) :- throw(error(domain_error(stream_property, P), stream_property/2)).
'$stream_property_name'(file_name(_)).
'$stream_property_name'(mode(_)).
'$stream_property_name'(input).
'$stream_property_name'(output).
'$stream_property_name'(alias(_)).
'$stream_property_name'(position(_)).
'$stream_property_name'(end_of_stream(_)).
'$stream_property_name'(eof_action(_)).
'$stream_property_name'(reposition(_)).
'$stream_property_name'(type(_)).
'$streams_from'(K, N) :-
    '$stream_next'(K, N0),
    (   N = N0 ; K1 is N0 + 1, '$streams_from'(K1, N) ).
'$stream_property'(N, file_name(F)) :- '$stream_get'(N, file_name, F).
'$stream_property'(N, mode(M)) :- '$stream_get'(N, mode, M).
'$stream_property'(N, input) :- '$stream_get'(N, input, true).
'$stream_property'(N, output) :- '$stream_get'(N, output, true).
'$stream_property'(N, alias(A)) :- '$stream_get'(N, aliases, As), '$member'(A, As).
'$stream_property'(N, position(P)) :- '$stream_get'(N, reposition, true), '$stream_get'(N, position, P).
'$stream_property'(N, end_of_stream(E)) :- '$stream_get'(N, end_of_stream, E).
'$stream_property'(N, eof_action(A)) :- '$stream_get'(N, eof_action, A).
'$stream_property'(N, reposition(B)) :- '$stream_get'(N, reposition, B).
'$stream_property'(N, type(T)) :- '$stream_get'(N, type, T).

% set_stream_position(S, P): P is a position(P) property of a stream, which holds the byte
% offset and the line (and for output the column) there; '$stream_position'(Byte) moves to the
% byte alone.
set_stream_position(S, P) :-
    PI = set_stream_position/2,
    (   var(S) -> throw(error(instantiation_error, PI))
    ;   var(P) -> throw(error(instantiation_error, PI))
    ;   true
    ),
    '$stream'(S, PI, N),
    (   '$position_form'(P) -> true
    ;   throw(error(domain_error(stream_position, P), PI))
    ),
    (   '$stream_get'(N, reposition, true) -> true
    ;   throw(error(permission_error(reposition, stream, S), PI))
    ),
    (   '$stream_seek'(N, P) -> true ; throw(error(domain_error(stream_position, P), PI)) ).
'$position_form'(P) :- compound(P), functor(P, '$stream_position', A), A =< 3, ground(P).

% Writing. Text goes through the write buffers (put/1 would bypass them and reorder output).
write(T) :- '$text_output'(_, write/1), '$write_current'(T).
write(S, T) :- '$stream'(S, write/2, text_out, N), '$write_to'(N, T, 0, write/2).
'$write_to'(N, T, Q, _) :- '$write'(N, T, Q), !.
'$write_to'(N, _, _, PI) :- throw(error(permission_error(output, stream, N), PI)).
nl :- '$text_output'(O, nl/0), '$write'(O, '\n', 0).
nl(S) :- '$stream'(S, nl/1, text_out, N), '$write'(N, '\n', 0).
put_char(C) :- '$output'(O), '$put_unit'(O, char, C, put_char/1).
put_char(S, C) :- '$put_unit'(S, char, C, put_char/2).
put_code(C) :- '$output'(O), '$put_unit'(O, code, C, put_code/1).
put_code(S, C) :- '$put_unit'(S, code, C, put_code/2).
put_byte(B) :- '$output'(O), '$put_unit'(O, byte, B, put_byte/1).
put_byte(S, B) :- '$put_unit'(S, byte, B, put_byte/2).
% '$put_unit'(S, Kind, X, PI): writes the character, code or byte X to S.
'$put_unit'(S, _, _, PI) :- var(S), !, throw(error(instantiation_error, PI)).
'$put_unit'(_, _, X, PI) :- var(X), !, throw(error(instantiation_error, PI)).
'$put_unit'(S, Kind, X, PI) :-
    '$out_unit'(Kind, X, K, PI),
    ( Kind == byte -> Use = byte_out ; Use = text_out ),
    '$stream'(S, PI, Use, N),
    '$stream_put'(N, K).
'$out_unit'(char, C, K, _) :- '$char'(C), !, atom_codes(C, [K]).
'$out_unit'(char, C, _, PI) :- throw(error(type_error(character, C), PI)).
'$out_unit'(code, C, C, _) :- integer(C), C >= 0, C < 256, !.
'$out_unit'(code, C, _, PI) :- integer(C), !, throw(error(representation_error(character_code), PI)).
'$out_unit'(code, C, _, PI) :- throw(error(type_error(integer, C), PI)).
'$out_unit'(byte, B, B, _) :- integer(B), B >= 0, B =< 255, !.
'$out_unit'(byte, B, _, PI) :- throw(error(type_error(byte, B), PI)).
'$char'(C) :- atom(C), atom_chars(C, [_]).
% '$put_code'(N, C, PI): the code C to the checked stream N.
'$put_code'(_, C, PI) :- var(C), !, throw(error(instantiation_error, PI)).
'$put_code'(N, C, PI) :- '$out_unit'(code, C, K, PI), '$stream_put'(N, K).
% tab/1,2: the value of the expression, an integer, as that many spaces (none below 1).
tab(N) :- '$output'(O), '$tab'(O, N, tab/1).
tab(S, N) :- '$stream'(S, tab/2, text_out, O), '$tab'(O, N, tab/2).
'$tab'(O, E, PI) :-
    K is E,
    (   integer(K) -> true ; throw(error(type_error(integer, K), PI)) ),
    '$put_times'(O, 32, K, PI).
% '$put_times'(O, C, K, PI): K copies of the code C (none when K < 1) to the checked stream O.
'$put_times'(_, _, K, _) :- K =< 0, !.
'$put_times'(O, C, K, _) :- '$stream_put_times'(O, C, K), !.
'$put_times'(O, _, _, PI) :- throw(error(permission_error(output, stream, O), PI)).

% Reading. A code or byte is -1 at the end of the input; a character is then end_of_file.
% What happens when input is read past its end is the stream's eof_action.
get_char(C) :- '$input'(I), '$get_unit'(I, 0, char, C, get_char/1).
get_char(S, C) :- '$get_unit'(S, 0, char, C, get_char/2).
get_code(C) :- '$input'(I), '$get_unit'(I, 0, code, C, get_code/1).
get_code(S, C) :- '$get_unit'(S, 0, code, C, get_code/2).
get_byte(B) :- '$input'(I), '$get_unit'(I, 0, byte, B, get_byte/1).
get_byte(S, B) :- '$get_unit'(S, 0, byte, B, get_byte/2).
peek_char(C) :- '$input'(I), '$get_unit'(I, 1, char, C, peek_char/1).
peek_char(S, C) :- '$get_unit'(S, 1, char, C, peek_char/2).
peek_code(C) :- '$input'(I), '$get_unit'(I, 1, code, C, peek_code/1).
peek_code(S, C) :- '$get_unit'(S, 1, code, C, peek_code/2).
peek_byte(B) :- '$input'(I), '$get_unit'(I, 1, byte, B, peek_byte/1).
peek_byte(S, B) :- '$get_unit'(S, 1, byte, B, peek_byte/2).
% '$get_unit'(S, Op, Kind, X, PI): the next character, code or byte of S, consumed (Op 0) or
% not (Op 1), unified with X.
'$get_unit'(S, _, _, _, PI) :- var(S), !, throw(error(instantiation_error, PI)).
'$get_unit'(S, Op, Kind, X, PI) :-
    '$in_unit'(Kind, X, PI),
    ( Kind == byte -> Use = byte_in ; Use = text_in ),
    '$stream'(S, PI, Use, N),
    '$unit_of'(N, Op, K, PI),
    (   Kind == char -> '$code_char'(K, X0, PI) ; X0 = K ),
    X = X0.
% A wait for input that an interrupt cut short is made again once the interrupt has been served
% (at the next call); a read that failed raises the I/O error.
'$unit_of'(N, Op, K, PI) :-
    (   '$stream_unit'(N, Op, K0) -> K = K0
    ;   '$input_interrupted' -> '$unit_of'(N, Op, K, PI)
    ;   '$input_failed'(N, PI)
    ).
'$in_unit'(_, X, _) :- var(X), !.
'$in_unit'(char, X, _) :- ( X == end_of_file ; '$char'(X) ), !.
'$in_unit'(char, X, PI) :- throw(error(type_error(in_character, X), PI)).
'$in_unit'(code, X, PI) :- \+ integer(X), !, throw(error(type_error(integer, X), PI)).
'$in_unit'(code, X, PI) :- ( X < -1 ; X > 255 ), !,
    throw(error(representation_error(in_character_code), PI)).
'$in_unit'(code, _, _).
'$in_unit'(byte, X, _) :- integer(X), X >= -1, X =< 255, !.
'$in_unit'(byte, X, PI) :- throw(error(type_error(in_byte, X), PI)).
% The byte 0 is no character: an atom cannot hold it.
'$code_char'(-1, end_of_file, _) :- !.
'$code_char'(0, _, PI) :- !, throw(error(representation_error(character_code), PI)).
'$code_char'(K, C, _) :- name(X, [K]), '$as_char'(X, K, C).
'$as_char'(X, _, X) :- atom(X), !.
'$as_char'(_, K, C) :- D is K - 0'0, '$digit_char'(D, C).
'$digit_char'(0, '0'). '$digit_char'(1, '1'). '$digit_char'(2, '2'). '$digit_char'(3, '3').
'$digit_char'(4, '4'). '$digit_char'(5, '5'). '$digit_char'(6, '6'). '$digit_char'(7, '7').
'$digit_char'(8, '8'). '$digit_char'(9, '9').
% read/1,2 raise a syntax error where the reader fails (it has reported the error and skipped
% the bad term); the term is unified only once it has been read. The end of the file puts
% the stream past its end.
read(T) :- '$input'(I), '$stream'(I, read/1, text_in, _), '$read_or_error'(I, T, read/1).
read(S, T) :- '$input_stream'(S, read/2, N), '$read_or_error'(N, T, read/2).
% A read from the terminal that an interrupt cut short is made again once the interrupt has
% been served (at the next call).
'$read_or_error'(N, T, PI) :-
    (   '$read'(N, T0) -> ( T0 == end_of_file -> '$stream_note_end'(N) ; true ), T = T0
    ;   '$input_interrupted' -> '$read_or_error'(N, T, PI)
    ;   '$input_failed'(N, PI)
    ;   throw(error(syntax_error(read), PI))
    ).
'$input_interrupted' :- '$prolog_flag'(1, 6, F), F == yes.
% A read of stream N that the system could not make (a connection reset, a device error) is an
% I/O error naming the file, or the number of a socket stream.
'$input_failed'(N, PI) :-
    io_misc(9, N, File), throw(error(system_error(io_error(read, File)), PI)).
% ---------------------------------------------------------------------------------------------
% Attributed variables and coroutines. deal_with_wakeup(Woken, Goal): Woken alternates the
% attribute list of each attributed variable that was bound and the value it was bound to;
% each module's attribute is woken, then the interrupted goal runs.
deal_with_wakeup(Woken, Goal) :- '$wake'(Woken), call(Goal).
% A wake check in a clause hands its live registers 1..N over to '$wake_resume'/N as the goal
% to run after the woken ones: the call puts them back, and its return goes on after the check.
'$wake_resume'.
'$wake_resume'(_).
'$wake_resume'(_, _).
'$wake_resume'(_, _, _).
'$wake_resume'(_, _, _, _).
'$wake_resume'(_, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake_resume'(_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _).
'$wake'([]) :- !.
'$wake'([Attrs, Value|Rest]) :- '$wake_attrs'(Attrs, Value), '$wake'(Rest).
'$wake_attrs'([M, A|Attrs], Value) :- !, '$wake_module'(M, A, Value), '$wake_attrs'(Attrs, Value).
'$wake_attrs'(_, _).
% A frozen variable bound to a value runs its goals; bound to another variable, it hands them
% on to that variable.
'$wake_module'(freeze, G, V) :- !, ( var(V) -> '$freeze_add'(V, G) ; call(G) ).
% X \= Y in a clause, where unifying X and Y woke goals, is decided here with them.
'$wake_module'('$not_unify', Y, X) :- !, \+ X = Y.
'$wake_module'(_, _, _).
get_attr(V, M, A) :- '$get_attr'(V, M, R), A = R.
freeze(V, G) :- var(V), !, '$freeze_add'(V, G).
freeze(_, G) :- call(G).
'$freeze_add'(V, G) :-
    (   attvar(V), get_attr(V, freeze, G0) -> put_attr(V, freeze, (G0, G))
    ;   put_attr(V, freeze, G)
    ).
frozen(V, G) :- var(V), attvar(V), get_attr(V, freeze, G0), !, G = G0.
frozen(_, true).
% ---------------------------------------------------------------------------------------------
% format/1,2,3. The control text is parsed into pieces (text, terms, fill points and column
% stops) first, so a bad directive or a missing argument raises an error before anything is
% written. A column stop is a column of the line the output is on: a stream's output begins at
% the stream's column, text made by format/3 at column 0. A count the engine cannot hold (a
% column or a number of characters beyond the largest integer) is an error, not a smaller one.
format(F) :- format(F, []).
format(F, Args) :- '$text_output'(O, format/2), '$format'(O, F, Args).
format(S, F, Args) :- '$format_sink'(S, Kind, Result), !, '$format_to_text'(Kind, Result, F, Args).
format(S, F, Args) :- '$stream'(S, format/3, text_out, O), '$format'(O, F, Args).
'$format'(O, F, Args) :-
    '$format_codes'(F, Codes),
    (   '$proper_list'(Args) -> As = Args ; As = [Args] ),
    '$fmt_parse'(Codes, As, Pieces),
    (   '$fmt_has_stop'(Pieces) -> '$fmt_column'(O, Col), '$fmt_emit'(Pieces, O, Col, 0, [])
    ;   '$fmt_write_pieces'(Pieces, O, 0, 0, 0)  % no column stop: no width to measure
    ).
'$fmt_column'('$sink'(_), 0) :- !.
'$fmt_column'(O, Col) :- '$stream_get'(O, column, C), '$count_value'(C, format/2, Col).
'$fmt_has_stop'([P|Ps]) :- ( P = stop(_, _) -> true ; '$fmt_has_stop'(Ps) ).
'$format_codes'(F, _) :- var(F), !, throw(error(instantiation_error, format/2)).
'$format_codes'([], []) :- !.
'$format_codes'(F, Codes) :- atom(F), !, name(F, Codes).
'$format_codes'(F, F) :- '$proper_list'(F), !.
'$format_codes'(F, _) :- throw(error(type_error(text, F), format/2)).
'$fmt_error'(Message, Culprit) :- throw(error(format(Message, Culprit), format/2)).

% '$fmt_parse'(Codes, Args, Pieces): Pieces are t(Codes), w(Term, Quoted), fill(Code) and
% stop(Column, Kind) with Kind abs (~N|) or rel (~N+).
'$fmt_parse'([], [], []) :- !.
'$fmt_parse'([], Args, _) :- !, '$fmt_error'('too many arguments', Args).
'$fmt_parse'([0'~|Cs], Args, Pieces) :- !, '$fmt_directive'(Cs, Args, Pieces).
'$fmt_parse'([C|Cs], Args, [t([C])|Pieces]) :- '$fmt_parse'(Cs, Args, Pieces).
'$fmt_directive'(Cs0, Args0, Pieces) :-
    '$fmt_count'(Cs0, Args0, N, Cs1, Args1),
    (   Cs1 = [D|Cs] -> true ; '$fmt_error'('truncated directive', '~') ),
    '$fmt_do'(D, N, Args1, Args, Piece),
    '$fmt_add'(Piece, Pieces, Pieces1),
    '$fmt_parse'(Cs, Args, Pieces1).
'$fmt_add'(none, Ps, Ps) :- !.
'$fmt_add'(P, [P|Ps], Ps).
% The numeric argument: digits, or * for the next argument; none when absent.
'$fmt_count'([0'*|Cs], [N|Args], N, Cs, Args) :- !,
    (   integer(N), N >= 0 -> true ; '$fmt_error'('bad column or count argument', N) ).
'$fmt_count'([C|Cs], Args, N, Rest, Args) :- C >= 0'0, C =< 0'9, !,
    '$fmt_digits'([C|Cs], 0, N, Rest).
'$fmt_count'(Cs, Args, none, Cs, Args).
'$fmt_digits'([C|Cs], N0, N, Rest) :- C >= 0'0, C =< 0'9, !,
    D is C - 0'0,
    (   N0 > (134217727 - D) // 10 -> throw(error(representation_error(max_integer), format/2))
    ;   N1 is N0 * 10 + D
    ),
    '$fmt_digits'(Cs, N1, N, Rest).
'$fmt_digits'(Cs, N, N, Cs).
% '$fmt_arg'(Args, Directive, A, Rest): the next argument; none left is an error that names
% the directive.
'$fmt_arg'([A|As], _, A, As) :- !.
'$fmt_arg'([], D, _, _) :- atom_codes(X, [0'~, D]), '$fmt_error'('not enough arguments', X).
'$fmt_do'(0'w, _, As0, As, w(A, 0)) :- !, '$fmt_arg'(As0, 0'w, A, As).
'$fmt_do'(0'p, _, As0, As, w(A, 1)) :- !, '$fmt_arg'(As0, 0'p, A, As).
'$fmt_do'(0'q, _, As0, As, w(A, 1)) :- !, '$fmt_arg'(As0, 0'q, A, As).
'$fmt_do'(0'a, _, As0, As, w(A, 0)) :- !, '$fmt_arg'(As0, 0'a, A, As),
    (   atom(A) -> true ; '$fmt_error'('~a expects an atom', A) ).
'$fmt_do'(0'd, N, As0, As, t(Codes)) :- !, '$fmt_arg'(As0, 0'd, A, As),
    (   integer(A) -> true ; '$fmt_error'('~d expects an integer argument', A) ),
    '$fmt_decimal'(A, N, Codes).
'$fmt_do'(0's, _, As0, As, t(Codes)) :- !, '$fmt_arg'(As0, 0's, Codes, As),
    (   '$proper_list'(Codes) -> true ; '$fmt_error'('~s expects a list of codes', Codes) ).
'$fmt_do'(0'e, N, As0, As, t(Codes)) :- !, '$fmt_arg'(As0, 0'e, A, As), '$fmt_float'(0'e, N, A, Codes).
'$fmt_do'(0'f, N, As0, As, t(Codes)) :- !, '$fmt_arg'(As0, 0'f, A, As), '$fmt_float'(0'f, N, A, Codes).
'$fmt_do'(0'g, N, As0, As, t(Codes)) :- !, '$fmt_arg'(As0, 0'g, A, As), '$fmt_float'(0'g, N, A, Codes).
'$fmt_do'(0'n, N, As, As, t(Codes)) :- !, ( N == none -> K = 1 ; K = N ), '$fmt_repeat'(K, 10, Codes).
'$fmt_do'(0'c, N, As0, As, Piece) :- !, '$fmt_arg'(As0, 0'c, C, As),
    (   integer(C), C >= 0 -> true ; '$fmt_error'('~c expects a character code', C) ),
    ( N == none -> K = 1 ; K = N ), Piece = rep(K, C).
'$fmt_do'(0'i, _, As0, As, none) :- !, '$fmt_arg'(As0, 0'i, _, As).
'$fmt_do'(0'~, _, As, As, t([0'~])) :- !.
'$fmt_do'(0't, N, As, As, fill(C)) :- !, ( N == none -> C = 32 ; C = N ).
'$fmt_do'(0'|, N, As, As, stop(N, abs)) :- !.
'$fmt_do'(0'+, N, As, As, stop(K, rel)) :- !, ( N == none -> K = 8 ; K = N ).
'$fmt_do'(D, _, _, _, _) :- name(X, [D]), '$fmt_error'('unknown directive', X).
% ~Ne, ~Nf, ~Ng: the number as C's printf writes it with %.Ne, %.Nf, %.Ng (N is 6 when
% absent, at most 1000).
'$fmt_float'(D, N, A, Codes) :-
    (   number(A) -> true
    ;   atom_codes(M, [0'~, D|" expects a number"]), '$fmt_error'(M, A)
    ),
    (   N == none -> K = 6
    ;   N =< 1000 -> K = N
    ;   '$fmt_error'('bad column or count argument', N)
    ),
    Op is D - 0'e + 3,
    io_utils(Op, K-A, Text),
    atom_codes(Text, Codes).
'$fmt_repeat'(0, _, []) :- !.
'$fmt_repeat'(K, C, [C|Cs]) :- K1 is K - 1, '$fmt_repeat'(K1, C, Cs).
% ~Nd: the integer with a decimal point inserted N digits from the right.
'$fmt_decimal'(A, N, Codes) :-
    name(A, Digits0),
    (   N == none -> Codes = Digits0
    ;   N =:= 0 -> Codes = Digits0
    ;   ( A < 0 -> Digits0 = [_|Ds], Sign = [0'-] ; Ds = Digits0, Sign = [] ),
        '$fmt_pad_zeros'(Ds, N, Ds1),
        '$fmt_length'(Ds1, 0, L), K is L - N,
        '$fmt_split'(K, Ds1, Int, Frac),
        '$append'(Int, [0'.|Frac], Body),
        '$append'(Sign, Body, Codes)
    ).
'$fmt_pad_zeros'(Ds, N, Ds1) :-
    '$fmt_length'(Ds, 0, L), K is N + 1 - L,
    (   K > 0 -> '$fmt_repeat'(K, 0'0, Zs), '$append'(Zs, Ds, Ds1) ; Ds1 = Ds ).
'$fmt_length'([], L, L).
'$fmt_length'([_|Xs], L0, L) :- L1 is L0 + 1, '$fmt_length'(Xs, L1, L).
'$fmt_split'(0, L, [], L) :- !.
'$fmt_split'(K, [X|Xs], [X|Ys], R) :- K1 is K - 1, '$fmt_split'(K1, Xs, Ys, R).
% '$fmt_emit'(Pieces, Out, Column, SegmentStart, Segment): pieces up to a column stop are
% held back (in reverse) until the stop says how much filling they need.
'$fmt_emit'([], O, _, _, Seg) :- '$fmt_flush_segment'(Seg, O, 0).
'$fmt_emit'([stop(N, Kind)|Ps], O, Col, Start, Seg) :- !,
    (   Kind == abs -> ( N == none -> Target = Col ; Target = N ) ; '$fmt_plus'(Start, N, Target) ),
    Pad is max(0, Target - Col),
    '$fmt_flush_segment'(Seg, O, Pad),
    Col1 is max(Col, Target),
    '$fmt_emit'(Ps, O, Col1, Col1, []).
'$fmt_emit'([P|Ps], O, Col, Start, Seg) :-
    '$fmt_width'(P, Col, Col1),
    '$fmt_emit'(Ps, O, Col1, Start, [P|Seg]).
'$fmt_width'(t(Codes), Col, Col1) :- !, '$fmt_advance'(Codes, Col, Col1), '$fmt_no_wrap'(Col1).
'$fmt_width'(w(T, Q), Col, Col1) :- !,
    '$term_codes'(T, Q, Codes), '$fmt_advance'(Codes, Col, Col1), '$fmt_no_wrap'(Col1).
'$fmt_width'(rep(K, C), Col0, Col) :- !, ( K > 0, C =:= 10 -> Col = 0 ; '$fmt_plus'(Col0, K, Col) ).
'$fmt_width'(fill(_), Col, Col).
'$fmt_advance'([], Col, Col).
'$fmt_advance'([10|Cs], _, Col) :- !, '$fmt_advance'(Cs, 0, Col).
'$fmt_advance'([_|Cs], Col0, Col) :- Col1 is Col0 + 1, '$fmt_advance'(Cs, Col1, Col).
% A column that went past the largest integer has wrapped to a negative one (a piece of text is
% far shorter than the integers' range).
'$fmt_no_wrap'(Col) :- ( Col < 0 -> throw(error(representation_error(max_integer), format/2)) ; true ).
% The sum of two counts (at most the largest integer, 134217727), checked.
'$fmt_plus'(A, B, C) :-
    (   B > 134217727 - A -> throw(error(representation_error(max_integer), format/2)) ; C is A + B ).
% The padding goes to the segment's fill points, the last one taking what does not divide
% evenly; without fill points it follows the text.
'$fmt_flush_segment'(RevSeg, O, Pad) :-
    '$fmt_reverse'(RevSeg, [], Seg),
    '$fmt_fills'(Seg, 0, NFill),
    (   NFill =:= 0 -> '$fmt_write_pieces'(Seg, O, 0, 0, 0), '$fmt_pad'(Pad, 32, O)
    ;   Each is Pad // NFill, Extra is Pad - Each * NFill,
        '$fmt_write_pieces'(Seg, O, NFill, Each, Extra)
    ).
'$fmt_reverse'([], L, L).
'$fmt_reverse'([X|Xs], L, R) :- '$fmt_reverse'(Xs, [X|L], R).
'$fmt_fills'([], N, N).
'$fmt_fills'([fill(_)|Ps], N0, N) :- !, N1 is N0 + 1, '$fmt_fills'(Ps, N1, N).
'$fmt_fills'([_|Ps], N0, N) :- '$fmt_fills'(Ps, N0, N).
'$fmt_write_pieces'([], _, _, _, _).
'$fmt_write_pieces'([P|Ps], O, Left, Each, Extra) :-
    '$fmt_write_piece'(P, O, Left, Each, Extra, Left1),
    '$fmt_write_pieces'(Ps, O, Left1, Each, Extra).
'$fmt_write_piece'(t(Codes), O, L, _, _, L) :- '$fmt_put_codes'(Codes, O).
'$fmt_write_piece'(w(T, Q), O, L, _, _, L) :- '$write'(O, T, Q).
'$fmt_write_piece'(rep(K, C), O, L, _, _, L) :- '$fmt_pad'(K, C, O).
'$fmt_write_piece'(fill(C), O, L, Each, Extra, L1) :-
    L1 is L - 1,
    ( L1 =:= 0 -> K is Each + Extra ; K = Each ),
    '$fmt_pad'(K, C, O).
% A run of one code: in a single call to a stream; as a list of codes to a text sink, and
% code by code for a code no stream takes (which raises put_code's error).
'$fmt_pad'(K, _, _) :- K =< 0, !.
'$fmt_pad'(K, C, O) :- O \= '$sink'(_), C < 256, !, '$put_times'(O, C, K, format/2).
'$fmt_pad'(K, C, O) :- '$fmt_repeat'(K, C, Codes), '$fmt_put_codes'(Codes, O).
'$fmt_put_codes'(Cs, '$sink'(S)) :- !, arg(1, S, Old), setarg(1, S, [Cs|Old]).
'$fmt_put_codes'([], _).
'$fmt_put_codes'([C|Cs], O) :- '$put_code'(O, C, format/2), '$fmt_put_codes'(Cs, O).
% ---------------------------------------------------------------------------------------------
% Messages. Errors and warnings go to the standard error stream; other kinds are not shown.
print_message(Kind, Msg) :- '$message_prefix'(Kind, Prefix), !, '$print_message'(Prefix, Msg).
print_message(_, _).
'$message_prefix'(error, 'Error: ').
'$message_prefix'(warning, 'Warning: ').
'$print_message'(Prefix, '$source_at'(F, L, Msg)) :- !,
    '$flush_all',
    '$write'(1, Prefix, 0),
    (   F == '' -> true
    ;   '$write'(1, F, 0), '$write'(1, ':', 0), '$write'(1, L, 0), '$write'(1, ': ', 0)
    ),
    '$print_message_text'(Prefix, Msg).
'$print_message'(Prefix, Msg) :-
    '$flush_all',
    '$write'(1, Prefix, 0),
    '$print_message_text'(Prefix, Msg).
'$print_message_text'(Prefix, Msg) :-
    (   '$message_text'(Msg) -> true
    ;   Prefix == 'Error: ' -> '$write'(1, 'unhandled exception: ', 0), '$write'(1, Msg, 1)
    ;   '$write'(1, Msg, 1)
    ),
    '$write'(1, '\n', 0),
    ( '$flush'(1) -> true ; true ).
'$message_text'(error(toc_compile(Text, Culprit), _)) :- !,
    '$write'(1, Text, 0), '$write'(1, ': ', 0), '$write'(1, Culprit, 1).
'$message_text'(error(Formal, Context)) :-
    (   '$error_words'(Formal, Words) -> '$message_words'(Words) ; '$write'(1, Formal, 1) ),
    '$message_context'(Context).
'$message_text'('$aborted') :- '$write'(1, 'execution aborted', 0).
'$message_text'(format(Text, Args)) :- '$format'(1, Text, Args).
'$message_words'([]).
'$message_words'([q(T)|Ws]) :- !, '$write'(1, T, 1), '$message_words'(Ws).
'$message_words'([W|Ws]) :- '$write'(1, W, 0), '$message_words'(Ws).
% The standard error terms in words; a term is shown quoted.
'$error_words'(instantiation_error, ['arguments are not sufficiently instantiated']).
'$error_words'(uninstantiation_error(C), ['expected an unbound argument, found ', q(C)]).
'$error_words'(type_error(T, C), ['type error: expected ', T, ', found ', q(C)]).
'$error_words'(domain_error(D, C), ['domain error: expected ', D, ', found ', q(C)]).
'$error_words'(existence_error(K, C), ['existence error: no ', K, ' ', q(C)]).
'$error_words'(permission_error(A, T, C), ['permission error: cannot ', A, ' ', T, ' ', q(C)]).
'$error_words'(representation_error(R), ['representation error: cannot represent ', R]).
'$error_words'(evaluation_error(E), ['evaluation error: ', E]).
'$error_words'(resource_error(R), ['resource error: not enough ', R]).
'$error_words'(syntax_error(S), ['syntax error: ', q(S)]).
'$error_words'(system_error(S), ['system error: ', q(S)]).
'$message_context'(C) :- var(C), !.
'$message_context'(context(B, C)) :- !,
    (   var(B) -> true ; '$write'(1, ' in ', 0), '$write'(1, B, 1) ),
    (   var(C) -> true ; '$write'(1, ', called from ', 0), '$write'(1, C, 1) ).
'$message_context'(C) :- '$write'(1, ' in ', 0), '$write'(1, C, 1).

% ---------------------------------------------------------------------------------------------
% Loading source files. A name is the source it names (see '$source_named'/2), or else the .w
% beside it; a source is compiled to the .w file beside it unless that .w records the source and
% everything its compile depended on as it is now (see '$compile_source'/3), then loaded, and
% its directives run in order, each under catch/3 so that one failing does not stop the others.
% A file already being loaded (one that loads itself through others, under any name) is not
% loaded again. A file loaded is noted as such, so that ensure_loaded/1 does not load it again,
% whichever built-in loaded it.
consult(Files) :- '$finite_specs'(Files, items, consult/1), '$consult_list'(Files).
'$consult_list'(F) :- var(F), !, throw(error(instantiation_error, consult/1)).
'$consult_list'([]) :- !.
'$consult_list'([F|Fs]) :- !, consult(F, user), '$consult_list'(Fs).
'$consult_list'(F) :- consult(F, user).
% consult(user) reads the clauses from the standard input up to its end (Ctrl-D on a terminal).
'$consult_user'(user, _) :- !,
    '$forget_file_clauses'(user),
    '$note_consulted_source'(user),
    '$in_file'(user, '$consult_input').
'$consult_user'(File, _) :-
    '$source_file'(File, Path, Kind),
    (   '$being_loaded'(Path)
    ->  print_message(warning, format('~w is being loaded: it is not loaded again', [Path]))
    ;   ( Kind == pl -> '$note_consulted_source'(Path) ; true ),
        toc_note_loaded(Path),
        '$forget_file_clauses'(Path),
        '$in_file'(Path, '$consult_path'(Kind, Path, File)),
        nb_setval(Path, '$file_loaded', true)
    ).
% The directives of a source run while it is compiled; Ran says how many, so that the load
% after the compile does not run them again (none: a reused .w, whose directives all run, with
% the code of the clauses between them loaded in the order of the source).
% A reused .w that the loader refuses (a damaged file: it has loaded nothing) is compiled again
% from its source, so that the program runs as written.
'$consult_path'(Kind, Path, File) :-
    '$compiled_file'(Kind, Path, Code, Ran),
    (   Ran == none -> '$w_load_done'(Path) ; true ),
    '$pred_manage'('?-'(_), 1),
    catch('$load_compiled'(Code, File), E, true),
    (   var(E) -> '$run_user_directives'(Path, Ran), '$w_load_done'(Path)
    ;   Kind == pl, Ran == none, E = error(domain_error(code_file, _), _)
    ->  '$compile_source'(Path, Code2, Ran2),
        '$pred_manage'('?-'(_), 1),
        '$load_compiled'(Code2, File),
        '$run_user_directives'(Path, Ran2),
        '$w_load_done'(Path)
    ;   '$w_load_done'(Path),
        throw(E)
    ).
% '$w_load_done'(Path): what the loading steps of Path noted for its load alone is forgotten.
'$w_load_done'(P) :-
    retractall('$w_taken'(P, _)),
    retractall('$w_joined'(P, _, _)),
    nb_setval(P, '$w_source', none).
'$consult_input' :-
    seeing(Old),
    see(2),
    set_prompt('|: '),
    % The inner catch/3 takes an abort too (a variable catcher passes it on), so that the input
    % is restored before any ball goes on; the same below.
    (   catch(catch(toc_compile_user_input(Code), '$aborted', E = '$aborted'), E, true)
    ->  true
    ;   true
    ),
    see(Old),
    (   var(E) -> true ; throw(E) ),
    nb_getval('$toc_ran', Ran),
    '$pred_manage'('?-'(_), 1),
    '$load_compiled'(Code, user),
    '$run_user_directives'(user, Ran).
% '$load_compiled'(Code, File): a compiled file by name, the compiled file just made (kept in
% memory, see '$compile_source'/3), or the instruction terms of a source read with errors.
'$load_compiled'(terms(List), _) :- !, load_in_core(List).
'$load_compiled'(kept(W), File) :- !, '$load_user_file'(W, compiled, File).
'$load_compiled'(W, File) :- '$load_user_file'(W, user, File).
% '$load_user_file'(W, Kind, File): loads a compiled file (load_file/2 of that kind); while the
% loader would ask on standard input before replacing a protected predicate, it refuses instead
% (nothing of the file is loaded), which is reported as a permission error that names the
% predicate. The same holds under -Oe; under -O the predicate is replaced.
'$load_user_file'(W, Kind, File) :-
    '$prolog_flag'(1, 3, Mode),
    (   Mode == ask -> '$prolog_flag'(0, 3, exception) ; true ),
    (   catch(catch(load_file(W, Kind), '$aborted', E = '$aborted'), E, true) -> true ; E = failed ),
    '$prolog_flag'(0, 3, Mode),
    (   var(E) -> true
    ;   E == '$aborted' -> throw(E)
    ;   '$broken_code_file'(W)
    ;   Mode == overwrite -> throw(E)
    ;   io_utils(11, Name, Arity)
    ->  throw(error(permission_error(modify, static_procedure, Name/Arity), consult/1))
    ;   throw(error(permission_error(modify, static_procedure, File), consult/1))
    ).
% A compiled file that the loader refuses (it cannot be read to its end, or a count, range or
% reference in it is wrong) has loaded nothing: a domain error names it.
'$broken_code_file'(W) :-
    internal_statistic(8, R, _, _), R =:= 4,
    throw(error(domain_error(code_file, W), consult/1)).
'$source_file'(F, _, _) :- var(F), !, throw(error(instantiation_error, consult/1)).
'$source_file'(F, _, _) :- \+ atom(F), !, throw(error(type_error(atom, F), consult/1)).
'$source_file'(F, _, _) :-
    '$unset_variable'(F, V), !, throw(error(existence_error(environment_variable, V), consult/1)).
'$source_file'(F, Path, Kind) :-
    (   '$beside_loading_file'(F, Near) -> true ; Near = none ),
    (   Near \== none, '$source_candidate'(Near, Path0, Kind) -> '$note_tried'(Near, Path0)
    ;   absolute_file_name(F, Abs), '$source_candidate'(Abs, Path0, Kind)
    ->  (   Near == none -> true
        ;   '$note_tried'(Near, none), '$working_folder'(Dir), toc_note_folder(Dir)
        ),
        '$note_tried'(Abs, Path0)
    ;   throw(error(existence_error(source_sink, F), consult/1))
    ),
    '$known_spelling'(Path0, Path).
'$working_folder'(Dir) :-
    absolute_file_name('.', Dot), atom_codes(Dot, Cs),
    '$append'(DCs, "/.", Cs), !, atom_codes(Dir, DCs).
% '$note_tried'(Name, Path): while a source is compiled, the files that Name might have stood for
% and that were not there, before Path (all of them for none), are noted as looked for: its
% compiled file is reused only while the same file would be found.
'$note_tried'(_, _) :- \+ toc_compiling(_), !.
'$note_tried'(Name, Path) :-
    (   name(Name, Codes), '$append'(_, ".w", Codes) -> Cs = [Name]
    ;   '$source_candidates'(Name, Cs0), atom_concat_ggf(Name, '.w', W), '$append'(Cs0, [W], Cs)
    ),
    '$note_missing'(Cs, Path).
'$note_missing'([], _).
'$note_missing'([C|Cs], Path) :-
    (   C == Path -> true
    ;   '$file_not_folder'(C) -> '$note_missing'(Cs, Path)
    ;   toc_note_missing(C), '$note_missing'(Cs, Path)
    ).
% '$source_candidate'(Name, Path, Kind): a compiled file named as such is loaded as it is; any
% other name is the source it names, or else the compiled file beside it (a .w whose source is
% gone). A source is used through its .w only while that .w is current (needs_recompile/2).
% A compiled file that is not a regular file (a FIFO) is refused, never opened.
'$source_candidate'(Abs, Path, Kind) :-
    name(Abs, Codes),
    (   '$append'(_, ".w", Codes), '$file_not_folder'(Abs)
    ->  '$code_file_named'(Abs), Path = Abs, Kind = w
    ;   '$source_named'(Abs, Src) -> Path = Src, Kind = pl
    ;   atom_concat_ggf(Abs, '.w', P), '$file_not_folder'(P)
    ->  '$code_file_named'(P), Path = P, Kind = w
    ).
'$code_file_named'(W) :- io_utils(24, W, _), !.
'$code_file_named'(W) :- throw(error(domain_error(code_file, W), consult/1)).
% '$known_spelling'(Path0, Path): a file is known by what it is (its device and inode), whatever
% name reaches it: Path is the name that reached it first in this run while that name still
% names it ('../kb/a.pl' from lib/b.pl is kb/a.pl), else Path0, noted for it. So a file that
% loads itself under another name is seen as being loaded, and one loaded once is not loaded
% again, from its source and from its .w alike.
'$known_spelling'(P0, P) :-
    (   io_utils(23, P0, Id)
    ->  (   nb_getval(Id, '$file_spelling', P1), io_utils(23, P1, Id) -> P = P1
        ;   nb_setval(Id, '$file_spelling', P0), P = P0
        )
    ;   P = P0
    ).
% '$source_named'(Name, Path): the source file a name stands for: the name itself when it ends
% in .pl, else the name with .pl added, else the name itself (any file, k.txt or one without an
% extension); never a folder. include/1 finds its files so too.
'$source_named'(Abs, Path) :-
    '$source_candidates'(Abs, Cs),
    '$member'(Path, Cs), '$file_not_folder'(Path), !.
% '$source_candidates'(Name, Candidates): the files a name may stand for, in the order tried.
'$source_candidates'(Abs, Cs) :-
    name(Abs, Codes),
    atom_concat_ggf(Abs, '.pl', P),
    (   '$append'(_, ".pl", Codes) -> Cs = [Abs, P] ; Cs = [P, Abs] ).
'$file_not_folder'(F) :- io_utils(20, F, _).
% '$beside_loading_file'(F, Near): while a file is being loaded, a relative name F names Near
% in that file's folder (tried before the working directory, so that a file finds its
% siblings wherever plurn runs). Fails at the top level and for an absolute name.
'$beside_loading_file'(F, Near) :-
    nb_getval('$file_loading', Loading), Loading \== none, Loading \== user,
    make_absolute_file_name(F, Expanded),
    name(Expanded, Codes),
    Codes \= [0'/|_],
    name(Loading, LoadingCodes),
    '$append'(Folder, [0'/|Base], LoadingCodes), \+ '$member'(0'/, Base), !,
    '$append'(Folder, [0'/|Codes], NearCodes),
    atom_codes(Near, NearCodes).
'$compiled_file'(w, W, W, none).
'$compiled_file'(pl, Src, Code, Ran) :-
    '$compiled_name'(Src, W),
    '$reader_record'(State),
    (   io_utils(25, W, current(Src, State)) -> Code = kept(W), Ran = none  % the text checked
    ;   '$compile_source'(Src, Code, Ran)
    ).
% '$reader_record'(Text): the reader's state as a compiled file records it (see
% '$compile_source'/3): the operators that differ from the standard table, the double_quotes
% flag, while the reader converts characters its conversions, and the fingerprint of the
% built-in images, so that a .w written by another build (its compiler, its loading steps) is
% compiled again rather than reused.
'$reader_record'(Text) :-
    '$ops_changed'(Ops0),
    '$sort'(Ops0, Ops),
    '$prolog_flag'(1, 7, DQ),
    '$prolog_flag'(1, 8, CC),
    (   CC == on
    ->  findall(I-O, ( '$between'(1, 255, I), '$prolog_flag'(1, 9, I-O), O =\= I ), Conv)
    ;   Conv = []
    ),
    io_utils(26, _, Build),
    io_utils(7, reader(Ops, DQ, Conv, Build), Text).
'$compiled_name'(Src, W) :-
    name(Src, Codes),
    (   '$append'(Base, ".pl", Codes) -> true ; Base = Codes ),
    '$append'(Base, ".w", WCodes),
    name(W, WCodes).
% '$compile_source'(Src, Code, Ran): compiles Src to the .w beside it, which records what the
% compile depended on: the files it read and those its directives loaded (each with its
% modification time and size then), the files an include looked for and did not find, and the
% reader's state when it began ('$reader_record'/1), so that it is reused only while all of
% them are as they were; and ends with its seal, a checksum that the loader verifies so that a
% changed .w is refused. The .w is written whole through a file of its own, renamed onto it, so
% that no process ever reads half of one; the code is loaded from memory, also when the .w could
% not be written (then with a warning, and the source is compiled again at the next consult).
'$compile_source'(Src, Code, Ran) :-
    '$compiled_name'(Src, W),
    toc_compile_source(Src, W, Code0),
    nb_getval('$toc_ran', Ran),
    (   Code0 = compiled(W, Outcome)
    ->  Code = kept(W),
        (   Outcome == written -> true
        ;   print_message(warning,
                          format('compiled file ~w could not be written (~w): the code is loaded from memory',
                                 [W, Outcome]))
        )
    ;   Code = Code0
    ).
% '$consulted_source'(Path, Ops, Id): the source files consulted so far (user for the standard
% input), the one consulted last last, each with the operators in force when its consult began
% (those that differ from the standard table, see '$ops_changed'/1) and what identified the
% file then (see io_utils/3 operation 13; none for the standard input), for listing/0,1.
% '$source_note'(Path, Note): what its compile noted for listing, kept in its compiled code
% and given back by the directives '$source_listing'(Note) when that is loaded.
:- dynamic '$consulted_source'/3.
:- dynamic '$source_note'/2.
'$note_consulted_source'(Path) :-
    '$ops_changed'(Ops),
    (   Path \== user, io_utils(13, Path, Id0) -> Id = Id0 ; Id = none ),
    retractall('$consulted_source'(Path, _, _)),
    retractall('$source_note'(Path, _)),
    assertz('$consulted_source'(Path, Ops, Id)).
% '$source_listing'(Note): one note for listing of the file being loaded; the first, start(S),
% replaces those of an earlier load.
'$source_listing'(Note0) :-
    nb_getval('$file_loading', P),
    '$kept_note'(Note0, Note),
    (   Note = start(_) -> retractall('$source_note'(P, _)) ; true ),
    assertz('$source_note'(P, Note)).
'$kept_note'(state(F0, Pos, S), state(F, Pos, S)) :- !, '$kept_file'(F0, F).
'$kept_note'(refused(F0, Pos), refused(F, Pos)) :- !, '$kept_file'(F0, F).
'$kept_note'(included(F0, Id), included(F, Id)) :- !, '$kept_file'(F0, F).
'$kept_note'(N, N).
% The clauses of a user's file for a dynamic or multifile predicate are added when it is loaded
% and noted as the file's, so that loading the file again first takes away what it added
% before (other files' clauses and those asserted by the program stay).
:- dynamic '$file_clause_of'/2.
'$file_clause'(C) :-
    assertz(C),
    (   nb_getval('$file_loading', P), P \== none -> assertz('$file_clause_of'(P, C)) ; true ).
'$forget_file_clauses'(P) :-
    (   retract('$file_clause_of'(P, C)), '$dyn_forget'(C), fail ; true ),
    (   retract('$file_made_dynamic'(P, S)), nb_getval(S, '$dyn', _), \+ clause(S, _), functor(S, N, A),
        catch(abolish(N/A), _, true), fail
    ;   true
    ),
    '$drop_own_preds'(P).
% A predicate is a file's own while every clause it has came from that file's last load (its
% clauses, or asserted by its directives) and none from elsewhere: its key '$owner' holds
% o(Path, Seq, Kind), Kind static when the file's code defines it, fresh when its load made it
% out of nothing, kept when it was dynamic with no clause before; Seq orders the definitions
% (see '$file_defines'/1). '$file_owns'(Path, Skel) lists them by file. Loading the file again
% first takes them away as the file found them (a reload reads the file as a fresh load does);
% a clause added from elsewhere (born outside the file's last load, see '$in_file'/2) makes the
% predicate nobody's (mixed, until a file's code defines it), and a reload then takes away the
% file's clauses alone.
:- dynamic '$file_owns'/2.
% '$clause_owner'(Head, Store, New): a clause joins Head's store (New when the clause made it),
% whose Owner field says the predicate has no owner yet (n). The field says what the key
% '$owner' holds (n nothing, m mixed, o(Path) the file Path's), so that a clause of a predicate
% that has an owner costs no look-up. A predicate that had clauses from elsewhere when a file
% added to it is marked mixed at once.
'$clause_owner'(H, P, New) :-
    (   nb_getval('$file_loading', F), F \== none
    ->  functor(H, N, A), functor(S, N, A),
        (   '$builtin_pred'(H) -> usetarg(7, P, m)  % the system's own: never a file's
        ;   New == new -> '$set_owner'(S, F, fresh)
        ;   clause(S, _) -> '$note_owner'(S, mixed)
        ;   '$set_owner'(S, F, kept)
        )
    ;   true
    ).
'$owner_mark'(S, Own) :-
    (   nb_getval(S, '$owner', O) -> ( O = o(Q, _, _) -> Own = o(Q) ; Own = m ) ; Own = n ).
% '$note_owner'(Skel, Owner): the key '$owner' of Skel, and its store's mark, become Owner.
'$note_owner'(S, O) :-
    nb_setval(S, '$owner', O),
    '$owner_marked'(S).
'$owner_marked'(S) :-
    (   nb_getval(S, '$dyn', P) -> '$owner_mark'(S, Own), usetarg(7, P, Own) ; true ).
'$set_owner'(S, P, Kind) :-
    (   nb_getval(S, '$owner', o(Q, _, _)) -> retractall('$file_owns'(Q, S)) ; true ),
    (   nb_getval('$define_seq', Seq0) -> true ; Seq0 = 0 ),
    Seq is Seq0 + 1,
    nb_setval('$define_seq', Seq),
    '$note_owner'(S, o(P, Seq, Kind)),
    assertz('$file_owns'(P, S)).
'$drop_own_preds'(P) :-
    (   nb_getval(P, '$load_window', Window) -> true ; Window = 0-0 ),
    (   nb_getval(P, '$load_holes', Holes) -> true ; Holes = [] ),
    (   retract('$file_owns'(P, S)), nb_getval(S, '$owner', o(_, _, Kind)),
        (   '$clauses_born_in'(S, Window, Holes)
        ->  erase(S, '$owner'), '$owner_marked'(S),
            '$drop_own_pred'(Kind, S)
        ;   '$note_owner'(S, mixed)
        ),
        fail
    ;   true
    ).
% '$clauses_born_in'(Skel, G0-G1, Holes): every live clause of Skel's store was added after the
% generation G0, up to G1, and in none of the windows Holes (those of the files loaded meanwhile).
'$clauses_born_in'(S, Window, Holes) :-
    (   nb_getval(S, '$dyn', P) -> arg(1, P, First), '$cells_born_in'(First, Window, Holes) ; true ).
'$cells_born_in'('$end', _, _) :- !.
'$cells_born_in'(C, Window, Holes) :-
    arg(3, C, Born), arg(4, C, Died),
    (   Died =\= 0 -> true
    ;   '$born_in'(Born, Window), \+ ( '$member'(Hole, Holes), '$born_in'(Born, Hole) )
    ),
    arg(2, C, Next),
    '$cells_born_in'(Next, Window, Holes).
'$born_in'(Born, G0-G1) :- Born > G0, Born =< G1.
'$drop_own_pred'(kept, S) :- nb_getval(S, '$dyn', _), !, retractall(S).
'$drop_own_pred'(_, S) :-
    (   nb_getval(S, '$dyn', _) -> functor(S, N, A), catch(abolish(N/A), _, true)
    ;   '$has_static_code'(S), \+ '$builtin_pred'(S) -> '$pred_manage'(S, 1)
    ;   true
    ).
% '$file_defines'(Skels): the static predicates whose code the file being loaded gives are its
% own, but those that a file its directives loaded defined since (see '$w_taken'/2).
'$file_defines'(Ss) :-
    nb_getval('$file_loading', P), P \== none, !,
    '$own_static'(Ss, P).
'$file_defines'(_).
'$own_static'([], _).
'$own_static'([S|Ss], P) :-
    (   '$w_taken'(P, S) -> true
    ;   '$w_joined'(P, S, _) -> true
    ;   '$set_owner'(S, P, static)
    ),
    '$own_static'(Ss, P).
% '$defined_since'(Skel, Seq, Path): the code of another file than Path defines Skel, loaded
% after Seq.
'$defined_since'(S, Seq0, P) :-
    nb_getval(S, '$owner', o(Q, Seq, static)), Q \== P, Seq > Seq0.
'$define_seq'(Seq) :- ( nb_getval('$define_seq', Seq0) -> Seq = Seq0 ; Seq = 0 ).
% '$w_taken'(Path, Skel): while the code of the source Path just compiled loads, the predicates
% of it that a file loaded by its directives defined after the compile loaded them, and that
% none of its clauses further down defined again: the later definition stays, as it does when
% the compiled file is loaded again and its directives run.
:- dynamic '$w_taken'/2.
% '$file_dynamic'(Skel): a file's dynamic declaration. A predicate it makes dynamic is noted as
% made by the file, so that loading the file again first takes it away when no clause is left in
% it: the file then reads its clauses as it did the first time. It is nobody's own until a clause
% comes: the file whose load adds the first one (its clause, or its directive's assert) owns it,
% whoever declared it, as when the program before had declared it.
:- dynamic '$file_made_dynamic'/2.
'$file_dynamic'(S) :-
    (   nb_getval(S, '$dyn', _) -> true
    ;   '$has_static_code'(S) -> '$dyn_pred'(S, (dynamic)/1, _)
    ;   '$dyn_pred'(S, (dynamic)/1, _),
        (   nb_getval('$file_loading', P), P \== none -> assertz('$file_made_dynamic'(P, S)) ; true )
    ).
% '$in_file'(Path, Goal): Goal runs as the loading of Path (a nested consult has its own);
% '$files_loading' holds the files whose loading has begun and not ended, innermost first.
% The generations of the clauses added meanwhile are noted as the file's load window, those of
% the files loaded meanwhile as its holes (see '$drop_own_preds'/1).
'$in_file'(P, G) :-
    (   nb_getval('$file_loading', Old) -> true ; Old = none ),
    (   nb_getval('$files_loading', Loading) -> true ; Loading = [] ),
    nb_setval('$file_loading', P),
    nb_setval('$files_loading', [P|Loading]),
    nb_setval(P, '$load_holes', []),
    '$dyn_now'(G0),
    (   catch(catch(G, '$aborted', E = '$aborted'), E, true) -> true ; true ),
    '$dyn_now'(G1),
    nb_setval(P, '$load_window', G0-G1),
    (   Old \== none, nb_getval(Old, '$load_holes', Holes)
    ->  nb_setval(Old, '$load_holes', [G0-G1|Holes])
    ;   true
    ),
    nb_setval('$file_loading', Old),
    nb_setval('$files_loading', Loading),
    (   var(E) -> true ; throw(E) ).
'$being_loaded'(P) :- nb_getval('$files_loading', Loading), '$member'(P, Loading), !.
% A directive of a source carries its line; its messages name the file and the line. After a
% compile that ran the first Ran directive goals (and showed the messages about the source),
% those are skipped; the library set-up of the file runs again.
'$run_user_directives'(Path, Ran) :-
    findall(D, ( '$defined'('?-'(_)), '?-'(D) ), Ds),
    '$run_directive_list'(Ds, Path, Ran, 0).
'$run_directive_list'([], _, _, _).
'$run_directive_list'(['$w_code'(Split)|Ds], Path, Ran, I) :- !,
    '$w_chunks'(Ds, Terms, Rest),
    '$w_code'(Split, Terms),
    '$run_directive_list'(Rest, Path, Ran, I).
'$run_directive_list'([D|Ds], Path, Ran, I) :-
    '$directive_skip'(D, Ran, I, I1, Skip),
    (   Skip == yes -> true ; '$run_user_directive'(Path, D) ),
    '$run_directive_list'(Ds, Path, Ran, I1).
'$directive_skip'(_, none, I, I, no) :- !.
'$directive_skip'('$source_messages'(_), _, I, I, yes) :- !.
'$directive_skip'('$source_listing'(_), _, I, I, no) :- !.
'$directive_skip'('$file_defines'(_), _, I, I, no) :- !.
'$directive_skip'('$w_firsts'(_), _, I, I, no) :- !.
'$directive_skip'('$w_move'(_, _), _, I, I, no) :- !.
'$directive_skip'('$w_partial'(_, _, _), _, I, I, yes) :- !.
'$directive_skip'(library_defined(_), _, I, I, no) :- !.
'$directive_skip'(library_aliases(_), _, I, I, no) :- !.
'$directive_skip'(_, Ran, I, I1, Skip) :-
    I1 is I + 1,
    (   I1 =< Ran -> Skip = yes ; Skip = no ).
'$run_user_directive'(_, '$w_partial'(S, M, Cs)) :- !, '$w_partial'(S, M, Cs).
'$run_user_directive'(_, '$file_clause'(C)) :- !,  % one a clause: the loader's own step
    catch('$file_clause'(C), E, '$directive_message'(none, error, E)).
'$run_user_directive'(_, '$w_join_clause'(C)) :- !,
    catch('$w_join_clause'(C), E, '$directive_message'(none, error, E)).
'$run_user_directive'(Path, D) :-
    '$directive_place'(D, Path, G0, Where),
    (   nonvar(G0), G0 = '$quiet'(G) -> true ; G = G0 ),  % '$quiet'/1: a .w of an earlier build
    catch('$user_directive'(G, Where), E, '$directive_message'(Where, error, E)).
'$directive_place'('$source_at'(L, G), Path, G, Path:L) :- !.
'$directive_place'(G, _, G, none).
% The loading steps of a compiled file whose directives come between its clauses (the load
% right after the compile skips the partial ones, whose effect it has had):
% '$w_code'(Split) and the '$w_chunk'(Terms) after it load the code of the predicates whose
% clauses end above the directive that follows, first taking away what the partial steps gave
% those of Split; '$w_partial'(Skel, Mark, Clauses) gives a predicate whose clauses are split by
% directives the clauses above each of them, static as the compile had them: a stub stands for
% the clauses so far and compiles them when a directive first calls the predicate (Mark first
% replaces what the predicate was, more adds clauses), so that the directives see the same
% program from the source and from the compiled file.
% '$w_untaken'(Terms0, Path, Keep, Terms): the instruction terms but those of the predicates
% taken from Path (each predicate is its header h(Head, _) and the terms up to the next header).
'$w_untaken'([], _, _, []).
'$w_untaken'([T|Ts], P, Keep0, Out) :-
    (   T = h(H, _) -> ( '$w_left_out'(P, H) -> Keep = drop ; Keep = keep ) ; Keep = Keep0 ),
    (   Keep == keep -> Out = [T|Out1] ; Out = Out1 ),
    '$w_untaken'(Ts, P, Keep, Out1).
% '$w_left_out'(Path, Skel): the code of Skel in the file's loading steps is not loaded: a file
% loaded by its directives defined it since, or the file's clauses join it as a dynamic one.
'$w_left_out'(P, S) :- '$w_taken'(P, S), !.
'$w_left_out'(P, S) :- '$w_joined'(P, S, _).
'$w_chunks'(['$w_chunk'(L)|Ds], Terms, Rest) :- !,
    '$append'(L, Terms1, Terms),
    '$w_chunks'(Ds, Terms1, Rest).
'$w_chunks'(Ds, [], Ds).
'$w_code'(Split0, Terms0) :-
    nb_getval('$file_loading', P),
    (   ( '$w_taken'(P, _) ; '$w_joined'(P, _, _) )
    ->  findall(S, ( '$member'(S, Split0), \+ '$w_left_out'(P, S) ), Split),
        '$w_drop_partials'(Split),
        '$w_untaken'(Terms0, P, keep, Terms),
        '$w_load_terms'(Terms, P),
        '$w_join_pending'(Terms0, P)
    ;   '$w_drop_partials'(Split0),
        '$w_load_terms'(Terms0, P)
    ).
% '$w_move'(Split, Moves): the code of the predicates whose clauses end above the directive that
% follows, loaded with the file under names of their own, Hidden-Skel in Moves: each becomes
% Skel's code, first taking away what the partial steps gave those of Split (a predicate left
% out, see '$w_left_out'/2, loses that code).
'$w_move'(Split0, Moves) :-
    nb_getval('$file_loading', P),
    findall(S, ( '$member'(S, Split0), \+ '$w_left_out'(P, S) ), Split),
    '$w_drop_partials'(Split),
    '$w_moves'(Moves, P).
'$w_moves'([], _).
'$w_moves'([H-S|Ms], P) :-
    (   '$w_left_out'(P, S)
    ->  '$pred_manage'(H, 1),
        '$w_join_pending'([h(S, 0)], P)
    ;   '$pred_manage'(H-S, 4) -> true
    ;   true
    ),
    '$w_moves'(Ms, P).
'$w_load_terms'(Terms, P) :-
    (   load_in_core(Terms) -> true
    ;   throw(error(domain_error(code_file, P), consult/1))
    ).
% '$w_static'(Skel): the first clause of a static predicate of the file being loaded comes
% where the predicate is dynamic with clauses (asserted by a directive above, or before the
% load): the file defines it, so its clauses as a dynamic predicate go, with the dynamic code
% when the file's code has not replaced it yet (the file's loading steps load it before or
% after this).
'$w_static'(S) :-
    (   nb_getval(S, '$dyn', P)
    ->  '$dyn_erase_keys'(P), erase(S, '$dyn'),
        (   '$pred_manage'(S, 3) -> '$pred_manage'(S, 1) ; true )
    ;   true
    ).
% '$w_first'(Skel): the first clause of a static predicate of the file being loaded comes here
% (see dynamic_before/5 of the compiler); '$w_firsts'(Skels) for those whose first clause comes
% above every directive, at the start of the load. When the predicate is dynamic now with
% clauses, the file defines it anew (they go); with none, the file's clauses join it as those of
% a dynamic predicate do, in place of the file's code ('$w_join'/2); else its code loads.
'$w_firsts'([]).
'$w_firsts'([S|Ss]) :- '$w_first'(S), '$w_firsts'(Ss).
'$w_first'(S) :-
    nb_getval('$file_loading', P),
    (   '$w_joined'(P, S, _) -> true
    ;   nb_getval(S, '$dyn', D)
    ->  arg(1, D, First),
        (   '$live_cell'(First) -> '$w_static'(S) ; '$w_join'(P, S) )
    ;   true
    ).
'$live_cell'(C) :- C \== '$end', ( arg(4, C, 0) -> true ; arg(2, C, Next), '$live_cell'(Next) ).
% '$w_joined'(Path, Skel, How): while Path loads, the clauses of its static predicate Skel join
% the dynamic predicate: its code in the loading steps is left out; How is pending(Clauses),
% the clauses still to come where that code would load, done when all came, core when the
% compile of Path added them as it read the file ('$w_join_clause'/1).
:- dynamic '$w_joined'/3.
% '$w_join'(Path, Skel): the clauses come from the source, read again as listing reads it (the
% compiled file holds their code alone); when the file's code of Skel has been loaded over the
% dynamic predicate already, its dynamic code comes back and the clauses come at once. A
% compiled file consulted by its own name, without its source, defines the predicate anew.
'$w_join'(P, S) :-
    (   '$w_source_clauses'(P, S, Cs)
    ->  '$set_owner'(S, P, kept),  % dynamic with no clause before, as a compile finds it
        (   '$pred_manage'(S, 3) -> assertz('$w_joined'(P, S, pending(Cs)))
        ;   add_dynamic_predicate(S),
            assertz('$w_joined'(P, S, done)),
            '$w_file_clauses'(Cs)
        )
    ;   '$w_static'(S)
    ).
'$w_source_clauses'(P, S, Cs) :-
    '$consulted_source'(P, Start0, _), !,
    (   nb_getval(P, '$w_source', All), All \== none -> true
    ;   '$source_notes_of'(P, Ns),  % the source read as listing reads it (touched or not since)
        (   '$member'(start(Start), Ns) -> true ; Start = Start0 ),
        '$file_clauses'(P, Start, Ns, All),
        nb_setval(P, '$w_source', All)
    ),
    functor(S, N, A),
    findall(C, ( '$member'((H :- B), All), functor(H, N, A), ( B == true -> C = H ; C = (H :- B) ) ), Cs).
% '$w_join_pending'(Terms, Path): the clauses still to come of the joined predicates whose code
% the loading step Terms held.
'$w_join_pending'([], _).
'$w_join_pending'([T|Ts], P) :-
    (   T = h(S, _), retract('$w_joined'(P, S, pending(Cs)))
    ->  assertz('$w_joined'(P, S, done)),
        '$w_file_clauses'(Cs)
    ;   true
    ),
    '$w_join_pending'(Ts, P).
% '$w_join_clause'(Clause): a compile that reads the file now adds a clause of a predicate whose
% clauses join a dynamic one.
'$w_join_clause'(C) :-
    nb_getval('$file_loading', P),
    (   C = (H :- _) -> true ; H = C ),
    functor(H, N, A), functor(S, N, A),
    (   '$w_joined'(P, S, _) -> true
    ;   assertz('$w_joined'(P, S, core)), '$set_owner'(S, P, kept)
    ),
    '$file_clause'(C).
% '$w_pending'(Skel, Clauses): clauses of a partial predicate, in order; '$w_stubbed'(Skel): its
% stub stands in for them.
:- dynamic '$w_pending'/2.
:- dynamic '$w_stubbed'/1.
'$w_drop_partials'([]).
'$w_drop_partials'([S|Ss]) :-
    retractall('$w_pending'(S, _)),
    retractall('$w_stubbed'(S)),
    functor(S, N, A),
    (   nb_getval(S, '$dyn', _) -> catch(abolish(N/A), _, true)
    ;   '$has_static_code'(S) -> '$pred_manage'(S, 1)
    ;   true
    ),
    '$w_drop_partials'(Ss).
'$w_partial'(S, _, Cs) :-
    nb_getval('$file_loading', P), '$w_joined'(P, S, How), !,
    (   How = pending(All)
    ->  length(Cs, K), length(Done, K),
        (   '$append'(Done, Rest, All) -> true ; Rest = [] ),
        retract('$w_joined'(P, S, How)),
        assertz('$w_joined'(P, S, pending(Rest))),
        '$w_file_clauses'(Done)
    ;   true
    ).
'$w_partial'(S, first, Cs) :- !,
    '$w_drop_partials'([S]),
    '$w_partial'(S, more, Cs).
'$w_partial'(S, _, Cs) :-
    assertz('$w_pending'(S, Cs)),
    (   '$w_stubbed'(S) -> true
    ;   toc_load_clauses([(S :- '$w_force'(S), S)]),
        assertz('$w_stubbed'(S))
    ).
% '$w_to_dynamic'(Skel, Clauses): a dynamic declaration that comes after clauses of its
% predicate which a directive above it saw as static code: the predicate becomes dynamic with
% those clauses (noted as the file's), in place of its static code.
'$w_to_dynamic'(S, Cs) :-
    retractall('$w_pending'(S, _)),
    retractall('$w_stubbed'(S)),
    (   nb_getval(S, '$dyn', _) -> add_dynamic_predicate(S)  % its code again, over any static code
    ;   '$has_static_code'(S) -> '$pred_manage'(S, 1)
    ;   true
    ),
    '$boot_dynamic'(S),
    '$w_file_clauses'(Cs).
'$w_file_clauses'([]).
'$w_file_clauses'([C|Cs]) :- '$file_clause'(C), '$w_file_clauses'(Cs).
% '$w_force'(Goal): called by the stub of a partial predicate: its clauses so far are compiled
% and loaded in its place (a predicate that fails when it has none: the compiler refused them).
'$w_force'(G) :-
    functor(G, N, A), functor(S, N, A),
    (   retract('$w_stubbed'(S))
    ->  findall(C, ( '$w_pending'(S, Cs), '$member'(C, Cs) ), All),
        (   All == [] -> toc_load_clauses([(S :- fail)]) ; toc_load_clauses(All) )
    ;   true
    ).
% '$init_main'(G): the main goal of a script (initialization(G, main)): the run ends after it,
% with status 0 when it succeeds, 1 when it fails or raises an error.
'$init_main'(G) :-
    (   catch(catch(G, '$aborted', E = '$aborted'), E, true)
    ->  (   var(E) -> halt(0)
        ;   print_message(error, E), halt(1)
        )
    ;   ( G = call(G0) -> true ; G0 = G ),
        print_message(warning, format('initialization goal failed: ~q', [G0])), halt(1)
    ).
% '$source_messages'(Ms): the messages the compile of a user's file gave about its terms,
% kept with its code and shown each time it is loaded.
'$source_messages'([]).
'$source_messages'([m(K, F0, L, M)|Ms]) :-
    '$kept_file'(F0, F),
    print_message(K, '$source_at'(F, L, M)),
    '$source_messages'(Ms).
% '$kept_file'(Kept, File): a file named beside(Name) lies in the folder of the file being
% loaded (which may have moved since the compile).
'$kept_file'(beside(N), F) :-
    nb_getval('$file_loading', P), atom(P), name(P, PCs),
    '$append'(Folder, [0'/|Base], PCs), \+ '$member'(0'/, Base), !,
    atom_codes(N, NCs),
    '$append'(Folder, [0'/|NCs], FCs),
    atom_codes(F, FCs).
'$kept_file'(beside(N), N) :- !.
'$kept_file'(F, F).
% A directive of a user's file run some other way runs as it is.
'$source_at'(_, G) :- call(G).
'$quiet'(G) :- call(G).
'$user_directive'(G, _) :- call(G), !.
'$user_directive'(G, Where) :-
    '$directive_message'(Where, warning, format('directive failed: ~q', [G])).
'$directive_message'(_, error, '$aborted') :- !.  % the abort goes on to the top level, which says so
'$directive_message'(none, Kind, Msg) :- !, print_message(Kind, Msg).
'$directive_message'(F:L, Kind, Msg) :- print_message(Kind, '$source_at'(F, L, Msg)).
% ---------------------------------------------------------------------------------------------
% Arithmetic and comparison as predicates, for goals run through call/1; the compiler turns
% each body into the instruction. The engine's evaluator knows every evaluable functor and the
% constants pi, e, max_tagged_integer and min_tagged_integer, so an expression has one value
% whether it is compiled or comes bound at run time.
X is E :- X is E.
X < Y :- X < Y.
X > Y :- X > Y.
X =< Y :- X =< Y.
X >= Y :- X >= Y.
X =:= Y :- X =:= Y.
X =\= Y :- X =\= Y.


% '$fits_int'(Op, X): Op of the float X (floor, truncate, ceiling, round half up) is one of
% the engine's (28-bit) integers. '$to_int_formal'(X, F): the error when it is not: the
% integer part is too large, or X is not a number (NaN).
'$fits_int'(floor, X) :- X >= -134217728.0, X < 134217728.0.
'$fits_int'(truncate, X) :- X > -134217729.0, X < 134217728.0.
'$fits_int'(ceiling, X) :- X > -134217729.0, X =< 134217727.0.
'$fits_int'(round, X) :- X >= -134217728.5, X < 134217727.5.
'$to_int_formal'(X, F) :-
    (   X =:= X -> F = evaluation_error(int_overflow) ; F = evaluation_error(undefined) ).

X = X.
X \= Y :- \+ X = Y.
X == Y :- X == Y.
X \== Y :- X \== Y.
X @< Y :- X @< Y.
X @> Y :- X @> Y.
X @=< Y :- X @=< Y.
X @>= Y :- X @>= Y.
% ---------------------------------------------------------------------------------------------
% Errors found by built-in instructions: the instruction's arguments, its error number (its
% opcode - 225) and the predicate it was called from. The handlers throw
% error(Formal, context(Builtin, Caller)) and use nothing that could report an error itself.

error_builtin(A, E, N, Ar) :- '$builtin_error'([A], E, N/Ar).
error_builtin(A, B, E, N, Ar) :- '$builtin_error'([A, B], E, N/Ar).
error_builtin(A, B, C, E, N, Ar) :- '$builtin_error'([A, B, C], E, N/Ar).
error_builtin(A, B, C, D, E, N, Ar) :- '$builtin_error'([A, B, C, D], E, N/Ar).
error_builtin(A, B, C, D, F, E, N, Ar) :- '$builtin_error'([A, B, C, D, F], E, N/Ar).
error_builtin(A, B, C, D, F, G, E, N, Ar) :- '$builtin_error'([A, B, C, D, F, G], E, N/Ar).

'$builtin_error'(Args, E, Caller0) :-
    '$builtin_of_error'(E, Builtin),
    '$builtin_formal'(E, Args, Formal),
    '$pack_caller'(Caller0, Caller),
    throw(error(Formal, context(Builtin, Caller))).

'$builtin_of_error'(E, N/A) :-
    integer(E), Op is E + 225, inline_builtin(N0, A, Op), !,
    ( '$builtin_shown'(N0, N1) -> N = N1 ; N = N0 ).
'$builtin_of_error'(E, builtin(E)).
% The instructions behind the standard's term inspection are shown by the predicates' names.
'$builtin_shown'('$functor', functor).
'$builtin_shown'('$arg', arg).
'$builtin_shown'('$univ', (=..)).

% '$builtin_formal'(E, Args, Formal): what was wrong, for the built-ins whose argument errors
% are known; others report their arguments as a system error, or an instantiation error when
% their first argument is unbound.
'$builtin_formal'(22, [X], F) :- !, '$type_formal'(callable, X, F).
'$builtin_formal'(28, [T, N, A], F) :- !, '$functor_formal'(T, N, A, F).
'$builtin_formal'(30, [N|_], F) :- !, '$type_formal'(integer, N, F).
'$builtin_formal'(33, [T, L], F) :- !, '$univ_formal'(T, L, F).
'$builtin_formal'(39, [G|_], F) :- !, '$type_formal'(callable, G, F).
'$builtin_formal'(43, [A, I], F) :- !,
    (   var(A) -> F = instantiation_error
    ;   atom(A) -> F = uninstantiation_error(I)
    ;   F = type_error(atom, A)
    ).
'$builtin_formal'(141, [O|_], F) :- !,
    (   atom(O) -> F = domain_error(order, O) ; F = type_error(atom, O) ).
'$builtin_formal'(142, [T, N, A], F) :- !, '$iso_functor_formal'(T, N, A, F).
'$builtin_formal'(143, [N, T|_], F) :- !,
    (   \+ integer(N) -> '$type_formal'(integer, N, F)
    ;   \+ compound(T) -> '$type_formal'(compound, T, F)
    ;   F = domain_error(not_less_than_zero, N)
    ).
'$builtin_formal'(144, [T, L], F) :- !, '$univ_formal'(T, L, F).
'$builtin_formal'(3, [L], F) :- '$cf_load_formal'(L, F), !.
'$builtin_formal'(40, [X, L], F) :- !, '$name_formal'(X, L, F).
'$builtin_formal'(E, [_], resource_error(R)) :-   % see/1, tell/1: a full stream table or
    ( E =:= 46 ; E =:= 49 ), '$open_shortage'(R), !. % no descriptor left, as open/4 raises it
'$builtin_formal'(86, [_, K|_], instantiation_error) :- var(K), !.  % nb_getval/3's second key
'$builtin_formal'(87, [_, K|_], instantiation_error) :- var(K), !.  % nb_setval/3's second key
'$builtin_formal'(_, [X|_], instantiation_error) :- var(X), !.
'$builtin_formal'(E, Args, system_error(builtin(B, Args))) :- '$builtin_of_error'(E, B).

% name/2 raises the errors of atom_codes/2: a list that is none (a cyclic one included), then
% a bound element that is no character code, then an unbound tail or element; a compound term
% has no name.
'$name_formal'(X, _, type_error(atomic, X)) :- nonvar(X), !.
'$name_formal'(_, L, type_error(list, L)) :- '$list_shape'(L, other), !.
'$name_formal'(_, L, representation_error(character_code)) :- '$no_code_in'(L), !.
'$name_formal'(_, _, instantiation_error).
'$no_code_in'(L) :-
    nonvar(L), L = [C|Cs],
    (   nonvar(C), \+ ( integer(C), C > 0, C < 256 ) -> true ; '$no_code_in'(Cs) ).

'$type_formal'(_, X, instantiation_error) :- var(X), !.
'$type_formal'(T, X, type_error(T, X)).

'$functor_formal'(T, N, A, F) :-
    (   nonvar(T) -> '$type_formal'(integer, A, F)
    ;   \+ integer(A) -> '$type_formal'(integer, A, F)
    ;   '$type_formal'(atomic, N, F)
    ).
% functor/3 building a term: the arity must be an integer, the name atomic, the arity neither
% negative nor above 255, and only an atom takes arguments (another atomic name is no atom).
'$iso_functor_formal'(T, _, A, F) :- nonvar(T), !, '$type_formal'(integer, A, F).
'$iso_functor_formal'(_, _, A, F) :- \+ integer(A), !, '$type_formal'(integer, A, F).
'$iso_functor_formal'(_, N, _, F) :- \+ atomic(N), !, '$type_formal'(atomic, N, F).
'$iso_functor_formal'(_, _, A, domain_error(not_less_than_zero, A)) :- A < 0, !.
'$iso_functor_formal'(_, _, A, representation_error(max_arity)) :- A > 255, !.
'$iso_functor_formal'(_, N, _, type_error(atom, N)).

'$univ_formal'(T, L, type_error(list, L)) :- nonvar(T), !.
'$univ_formal'(_, L, F) :-
    (   '$partial_list'(L) -> F = instantiation_error
    ;   L == [] -> F = domain_error(non_empty_list, [])
    ;   L = [H|Args], '$proper_list'(Args) -> '$univ_head_formal'(H, Args, F)
    ;   F = type_error(list, L)
    ).
'$univ_head_formal'(H, _, instantiation_error) :- var(H), !.
'$univ_head_formal'(H, [], type_error(atomic, H)) :- !.
'$univ_head_formal'(H, _, F) :-
    (   atom(H) -> F = representation_error(max_arity) ; F = type_error(atom, H) ).

'$partial_list'(L) :- '$skip_list'(L, _, T), var(T).

% Arithmetic errors: the operands as the instruction had them, the operator, the caller.
% Where a whole expression was handed to the evaluator, the operator is - with 0 on the right,
% so the expression is searched for the part that cannot be evaluated: an unbound variable,
% something not evaluable, a float where an integer is needed, a zero divisor. The values of
% the sound parts are computed to find a zero divisor; a part that fails although it looks
% sound (so that the search would start again), such as a result too large for the engine's
% integers, is reported as undefined in that part's operation. The culprit named is the
% operation that failed: the one with an unbound or atomic operand, the functor that is not
% evaluable, the operation refused its values.
error_builtin_arith5(L, R, Op, N, A) :-
    '$arith_error'(Op, [L, R], N/A).
error_builtin_arith4(X, Op, N, A) :-
    '$arith_error'(Op, [X], N/A).

'$arith_error'(Op, Xs, Caller0) :-
    '$pack_caller'(Caller0, Caller),
    ( Xs = [_] -> K = 1 ; K = 2 ),
    (   nb_getval('$arith_search', on) -> F = evaluation_error(undefined), C = Op/K
    ;   nb_setval('$arith_search', on),
        (   catch('$arith_formal'(Op/K, Xs, F0, C0), error(F0, _), C0 = Op/K) -> true
        ;   F0 = evaluation_error(undefined), C0 = Op/K
        ),
        nb_setval('$arith_search', off),
        F = F0, C = C0
    ),
    throw(error(F, context(C, Caller))).

'$arith_formal'(Op/K, Xs, F, C) :-
    '$eval_parts'(Xs, Op/K, Vs, F0, C0),
    (   F0 \== none -> F = F0, C = C0
    ;   '$op_formal'(Op, Vs, F1), F1 \== none -> F = F1, C = Op/K
    ;   F = evaluation_error(undefined), C = Op/K
    ).

% '$eval_parts'(Exprs, Parent, Values, Formal, Culprit): the values of the operands Exprs of
% the operation Parent, or the first error among them and the operation it names. The operands
% are taken in the order of compiled code: first those that are expressions, from left to
% right (each is computed into a register before the operation runs), then the others (an
% unbound variable or an atom fails only in the operation itself). So an expression raises the
% same error compiled, called, or bound to the variable of a compiled X is T.
'$eval_parts'(Xs, P, Vs, F, C) :-
    '$eval_parts'(Xs, compound, P, Vs, F0, C0),
    (   F0 == none -> '$eval_parts'(Xs, simple, P, Vs, F, C) ; F = F0, C = C0 ).

'$eval_parts'([], _, _, [], none, none).
'$eval_parts'([X|Xs], Kind, P, [V|Vs], F, C) :-
    (   '$part_kind'(X, Kind) -> '$eval_part'(X, P, V, F0, C0) ; F0 = none ),
    (   F0 == none -> '$eval_parts'(Xs, Kind, P, Vs, F, C) ; F = F0, C = C0 ).

'$part_kind'(X, compound) :- compound(X).
'$part_kind'(X, simple) :- \+ compound(X).

'$eval_part'(X, P, _, instantiation_error, P) :- var(X), !.
'$eval_part'(X, _, X, none, none) :- number(X), !.
'$eval_part'(X, _, V, none, none) :- atom(X), '$arith_constant'(X, V), !.
'$eval_part'(X, P, _, type_error(evaluable, X/0), P) :- atom(X), !.
'$eval_part'(X, _, V, F, C) :-
    '$structure'(X), functor(X, N, A), '$evaluable'(N, A), !,
    X =.. [Op|Args],
    '$eval_parts'(Args, N/A, Vs, F0, C0),
    (   F0 \== none -> F = F0, C = C0
    ;   '$op_formal'(Op, Vs, F1), F1 \== none -> F = F1, C = N/A
    ;   X1 =.. [Op|Vs], catch(V is X1, error(_, _), fail) -> F = none, C = none
    ;   F = evaluation_error(undefined), C = N/A
    ).
'$eval_part'(X, _, _, type_error(evaluable, N/A), N/A) :- functor(X, N, A).

% '$op_formal'(Op, Values, Formal): the error of Op on these numbers, or none.
'$op_formal'(Op, Vs, type_error(integer, X)) :- '$integer_op'(Op), '$member'(X, Vs), float(X), !.
'$op_formal'(Op, [_, R], evaluation_error(zero_divisor)) :- '$division'(Op), R > -1, R < 1, !.
'$op_formal'(Op, [_, 0], evaluation_error(zero_divisor)) :- ( Op == rem ; Op == div ), !.
'$op_formal'(Op, [0, R], evaluation_error(zero_divisor)) :-
    ( Op == (**) ; Op == (^) ), integer(R), R < 0, !.
% An integer to a negative power other than 1 and -1 would be a float.
'$op_formal'(^, [X, R], type_error(float, X)) :-
    integer(X), X =\= 1, X =\= -1, integer(R), R < 0, !.
'$op_formal'(log, [X], evaluation_error(undefined)) :- X < 0, !.
'$op_formal'(Op, [X], F) :-
    ( Op == round ; Op == ceiling ; Op == floor ; Op == truncate ), float(X),
    \+ '$fits_int'(Op, X), !,
    '$to_int_formal'(X, F).
'$op_formal'(Op, _, none) :- '$evaluable_op'(Op), !.
'$op_formal'(_, _, evaluation_error(undefined)).

% // and mod truncate a float divisor first.
'$division'(//).
'$division'(mod).

'$integer_op'(<<).
'$integer_op'(>>).
'$integer_op'(/\).
'$integer_op'(\/).
'$integer_op'(\).
'$integer_op'(rem).
'$integer_op'(div).
'$integer_op'(xor).

'$evaluable_op'(Op) :- '$evaluable'(Op, _), !.

'$member'(X, [Y|Ys]) :- '$member_'(Ys, X, Y).

'$evaluable'(+, 2). '$evaluable'(-, 2). '$evaluable'(*, 2). '$evaluable'(/, 2).
'$evaluable'(//, 2). '$evaluable'(mod, 2). '$evaluable'(<<, 2). '$evaluable'(>>, 2).
'$evaluable'(max, 2). '$evaluable'(min, 2). '$evaluable'(/\, 2). '$evaluable'(\/, 2).
'$evaluable'(**, 2). '$evaluable'(-, 1). '$evaluable'(+, 1). '$evaluable'(\, 1).
'$evaluable'(abs, 1). '$evaluable'(sqrt, 1). '$evaluable'(exp, 1). '$evaluable'(log, 1).
'$evaluable'(round, 1). '$evaluable'(ceiling, 1). '$evaluable'(sin, 1). '$evaluable'(cos, 1).
'$evaluable'(tan, 1). '$evaluable'(float, 1). '$evaluable'(floor, 1).
'$evaluable'(truncate, 1). '$evaluable'(sign, 1). '$evaluable'(float_integer_part, 1).
'$evaluable'(float_fractional_part, 1). '$evaluable'(atan, 1). '$evaluable'(asin, 1).
'$evaluable'(acos, 1). '$evaluable'(rem, 2). '$evaluable'(div, 2). '$evaluable'(xor, 2).
'$evaluable'(^, 2). '$evaluable'(atan2, 2).

'$arith_constant'(pi, 3.141592653589793).
'$arith_constant'(e, 2.718281828459045).
'$arith_constant'(max_tagged_integer, 134217727).
'$arith_constant'(min_tagged_integer, -134217728).

% ---------------------------------------------------------------------------------------------
% Events. deal_with_sigint(G): an interrupt, acted on at a heap test; G is the goal that was
% about to run. On a terminal one key answers at once; otherwise the answer is the first
% character of the menu's own line of the standard input, the next whole line after what was
% already typed (which the interrupted run reads on). h and any key that names no action list
% the actions and ask again; at the end of the input the run is aborted.

deal_with_sigint(G) :-
    '$interrupt_prompt'('\n'),
    '$interrupt_answer'(C),
    (   '$interrupt_action'(C) -> '$interrupt_act'(C, G)
    ;   '$interrupt_help', deal_with_sigint(G)
    ).

% Output the interrupted run left for the standard output is written before the menu.
'$interrupt_prompt'(Lead) :-
    ( '$flush'(0) -> true ; true ),
    '$write'(1, Lead, 0),
    '$write'(1, 'Interrupted: c continue, a abort, e exit, t trace, h help? ', 0),
    ( '$flush'(1) -> true ; true ).

% A further interrupt while the menu waits for its key brings a menu of its own (served at the
% next call, the prompt's); once that one goes on, this menu asks again, its prompt shown anew.
% A key typed before the interrupt does not answer it: such keys stay for the interrupted run.
'$interrupt_answer'(C) :-
    (   '$fresh_key'(K0)
    ->  (   K0 =:= -2 -> '$interrupt_prompt'(''), '$interrupt_answer'(C)
        ;   C = K0, '$interrupt_echo'(C)
        )
    ;   '$line_answer'(C)
    ).
% '$key'(K): one key typed on the terminal; fails when none can be read so (no terminal, or the
% line editor off). A wait that an interrupt ended (-2) is taken up again once the interrupt has
% been served (at the next call), so that "c" returns to the same wait.
'$key'(K) :-
    '$single_key'(K0),
    (   K0 =:= -2 -> '$key'(K) ; K = K0 ).
'$interrupt_echo'(C) :-
    (   C >= 32, C < 127 -> name(K, [C]), '$write'(1, K, 0) ; true ),
    '$write'(1, '\n', 0).

'$interrupt_action'(0'c). '$interrupt_action'(0'a). '$interrupt_action'(0'e).
'$interrupt_action'(0't). '$interrupt_action'(-1).

'$interrupt_act'(0'c, G) :- !, call(G).
'$interrupt_act'(0'e, _) :- !, halt.
'$interrupt_act'(0't, G) :- !, ( trace -> true ; true ), call(G).
'$interrupt_act'(_, _) :- '$dbg_aborted', throw('$aborted').

'$interrupt_help' :-
    '$write'(1, 'Actions:\n', 0),
    '$write'(1, '  c  continue the run\n', 0),
    '$write'(1, '  a  abort: back to the top level\n', 0),
    '$write'(1, '  e  exit Plurn\n', 0),
    '$write'(1, '  t  trace the run from here\n', 0),
    '$write'(1, '  h  this list\n', 0).

% Nothing sets the alarm flag; the hook has nothing to do.
deal_with_alarm.

% error_message(N): the message of an error_message instruction (the compiler emits none).
error_message(N) :-
    '$write'(1, 'Error message ', 0), '$write'(1, N, 0), '$write'(1, '\n', 0),
    fail.

% ---------------------------------------------------------------------------------------------
% Lists and terms the other images rely on.

append([], L, L).
append([H|T], L, [H|R]) :- append(T, L, R).

% member/2 walks the list one element behind, so that first-argument indexing on the rest
% leaves no choicepoint at the last element: member(X, [a]) answers once and is done.
member(X, [Y|Ys]) :- '$member_'(Ys, X, Y).
'$member_'(_, X, X).
'$member_'([Y|Ys], X, _) :- '$member_'(Ys, X, Y).

% memberchk/2 walks the list in the engine ('$memberchk'/4), which stops at a cycle; the
% answers it leaves to this clause: 2, an open tail to extend; 3, an element whose
% unification wakes goals, tried from there by member/2 (the rest of the list ends); 4, a
% cyclic list.
memberchk(X, L) :-
    '$memberchk'(X, L, Status, At),
    (   Status =:= 1 -> true
    ;   Status =:= 2 -> At = [X|_]
    ;   Status =:= 3 -> member(X, At), !
    ;   throw(error(type_error(list, L), memberchk/2))
    ).

% reverse(L, R): R, a list of L's length, follows L's pairs as they are made, so that a partial
% L ends against a proper R, or R that no list can be.
reverse(L, R) :-
    '$not_cyclic_list'(L, reverse/2), '$not_cyclic_list'(R, reverse/2),
    '$reverse'(L, R, [], R).
'$reverse'([], [], R, R).
'$reverse'([H|T], [_|Bound], A, R) :- '$reverse'(T, Bound, [H|A], R).


% ---------------------------------------------------------------------------------------------
% Native modules. '$dlopen'(Path, Handle) loads the shared library at Path,
% '$dlopen_lib'(Name, Handle) the library Name of the lib directory under the engine's home;
% '$dlsym'(Name/Arity, Symbol, Handle) makes the function Symbol of a loaded library the
% foreign predicate Name/Arity.

'$dlopen'(Path, Handle) :- '$c_interface'(0, Path, Handle, _).
'$dlopen_lib'(Name, Handle) :- '$c_interface'(2, Name, Handle, _).
'$dlsym'(NameArity, Symbol, Handle) :- '$c_interface'(1, NameArity, Symbol, Handle).

% use_plugin(Name) loads the plug-in Name from the lib directory once: the bridge first, then
% the plug-in's library; its entry gapic_plugin_<Name>(Predicates, StartUp) gives the table of
% its predicates (each Name/Arity the function of that name), which are all bound, and then
% its start-up runs. A second call does nothing.
use_plugin(Name) :- var(Name), !, throw(error(instantiation_error, use_plugin/1)).
use_plugin(Name) :- \+ atom(Name), !, throw(error(type_error(atom, Name), use_plugin/1)).
use_plugin(Name) :- '$plugin_loaded'(Name), !.
use_plugin(Name) :-
    (   '$plugin_library'(Name, File) -> true
    ;   throw(error(existence_error(plugin, Name), use_plugin/1))
    ),
    (   Name == bridge -> true ; use_plugin(bridge) ),
    (   '$dlopen_lib'(File, Library),
        atom_concat(gapic_plugin_, Name, Entry),
        '$dlsym'(Entry/2, Entry, Library)
    ->  true
    ;   throw(error(existence_error(plugin, Name), use_plugin/1))
    ),
    Table =.. [Entry, Predicates, StartUp],
    call(Table),
    '$bind_plugin'(Predicates, Library),
    call(StartUp),
    '$plugin_key'(Name, Key),
    nb_setval(Key, loaded).

'$plugin_loaded'(Name) :- '$plugin_key'(Name, Key), nb_getval(Key, loaded).
'$plugin_key'(Name, Key) :- atom_concat('$plugin_loaded_', Name, Key).

'$bind_plugin'([], _).
'$bind_plugin'([Name/Arity|Predicates], Library) :-
    '$dlsym'(Name/Arity, Name, Library),
    '$bind_plugin'(Predicates, Library).

'$plugin_library'(bridge, 'libbridgelib.so').
'$plugin_library'(nodemetrics, 'libnodemetrics.so').
'$plugin_library'(lsqsolve, 'liblsqsolve.so').
'$plugin_library'(tablestore, 'libtablestore.so').
'$plugin_library'(qbundle, 'libqbundle.so').
'$plugin_library'(qrewrite, 'libqrewrite.so').
'$plugin_library'(simlearn, 'libsimlearn.so').
'$plugin_library'(flowmatch, 'libflowmatch.so').

% halt/0 and halt/1 are in the boot code, so that they exist from the start.

% ---------------------------------------------------------------------------------------------
% The one-clause predicate of each built-in instruction, for calls through call/1 and for the
% built-ins that compiled code reaches as predicates (assign_areg/2 and drop_areg/2 only end
% the run, so they have none).

load_file(X1, X2) :- load_file(X1, X2).
load_in_core(X1) :- load_in_core(X1).
'$prolog_flag'(X1, X2, X3) :- '$prolog_flag'(X1, X2, X3).
cf_load(X1) :- cf_load(X1).
cf_load_incr(X1) :- cf_load_incr(X1).
cf_size(X1, X2) :- cf_size(X1, X2).
make_absolute_file_name(X1, X2) :- make_absolute_file_name(X1, X2).
absolute_file_name(X1, X2) :- absolute_file_name(X1, X2).
needs_recompile(X1, X2) :- needs_recompile(X1, X2).
correct_version(X1) :- correct_version(X1).
variant(X1, X2) :- variant(X1, X2).
'$numbervars'(X1, X2, X3) :- '$numbervars'(X1, X2, X3).
unnumbervars(X1, X2, X3) :- unnumbervars(X1, X2, X3).
var(X1) :- var(X1).
attvar(X1) :- attvar(X1).
nonvar(X1) :- nonvar(X1).
atom(X1) :- atom(X1).
integer(X1) :- integer(X1).
float(X1) :- float(X1).
number(X1) :- number(X1).
atomic(X1) :- atomic(X1).
'$structure'(X1) :- '$structure'(X1).
'$defined'(X1) :- '$defined'(X1).
'$current_predicate_module'(X1, X2, X3, X4) :- '$current_predicate_module'(X1, X2, X3, X4).
'$c_interface'(X1, X2, X3, X4) :- '$c_interface'(X1, X2, X3, X4).
ground(X1) :- ground(X1).
'$pred_manage'(X1, X2) :- '$pred_manage'(X1, X2).
'$list_pair'(X1) :- '$list_pair'(X1).
'$functor'(X1, X2, X3) :- '$functor'(X1, X2, X3).
large_functor(X1, X2, X3) :- large_functor(X1, X2, X3).
'$arg'(X1, X2, X3) :- '$arg'(X1, X2, X3).
setarg(X1, X2, X3) :- setarg(X1, X2, X3).
usetarg(X1, X2, X3) :- usetarg(X1, X2, X3).
'$univ'(X1, X2) :- '$univ'(X1, X2).
univ(T, L) :- T =.. L.
add_module(X1, X2, X3) :- add_module(X1, X2, X3).
module(X1, X2) :- module(X1, X2).
put(X1) :- put(X1).
'$compression'(X1, X2) :- '$compression'(X1, X2).
internal_statistic(X1, X2, X3, X4) :- internal_statistic(X1, X2, X3, X4).
metacall(X1, X2) :- metacall(X1, X2).
name(X1, X2) :- name(X1, X2).
atom_concat_ggf(X1, X2, X3) :- atom_concat_ggf(X1, X2, X3).
atom_index(X1, X2) :- atom_index(X1, X2).
gennum(X1) :- gennum(X1).
setnum(X1) :- setnum(X1).
see(X1) :- see(X1).
seen :- seen.
seeing(X1) :- seeing(X1).
tell(X1) :- tell(X1).
telling(X1) :- telling(X1).
told :- told.
'$close'(X1) :- '$close'(X1).
'$open'(X1, X2, X3) :- '$open'(X1, X2, X3).
flush :- flush.
'$flush'(X1) :- '$flush'(X1).
io_misc(X1, X2, X3) :- io_misc(X1, X2, X3).
io_utils(X1, X2, X3) :- io_utils(X1, X2, X3).
file_to_stream(X1, X2, X3) :- file_to_stream(X1, X2, X3).
debug(X1, X2) :- debug(X1, X2).
statistics(X1, X2, X3, X4, X5, X6, X7, X8, X9, X10, X11, X12, X13, X14, X15, X16, X17, X18, X19, X20, X21, X22, X23, X24, X25, X26) :- statistics(X1, X2, X3, X4, X5, X6, X7, X8, X9, X10, X11, X12, X13, X14, X15, X16, X17, X18, X19, X20, X21, X22, X23, X24, X25, X26).
set_prompt(X1) :- set_prompt(X1).
'$read'(X1) :- '$read'(X1).
vread(X1, X2) :- vread(X1, X2).
svread(X1, X2, X3) :- svread(X1, X2, X3).
'$write_current'(X1) :- '$write_current'(X1).
'$write'(X1, X2, X3) :- '$write'(X1, X2, X3).
'$read'(X1, X2) :- '$read'(X1, X2).
'$peek_code'(X1, X2) :- '$peek_code'(X1, X2).
'$peek_code'(X1) :- '$peek_code'(X1).
sread(X1, X2) :- sread(X1, X2).
swrite(X1, X2) :- swrite(X1, X2).
older_than_on_load(X1) :- older_than_on_load(X1).
timelastmodified(X1, X2) :- timelastmodified(X1, X2).
file_exists(X1) :- file_exists(X1).
d_brecord(X1, X2, X3) :- d_brecord(X1, X2, X3).
d_brecord(X1, X2) :- d_brecord(X1, X2).
d_brerecord_add_to_list(X1, X2, X3) :- d_brerecord_add_to_list(X1, X2, X3).
current_key_i(X1, X2, X3) :- current_key_i(X1, X2, X3).
erase(X1, X2) :- erase(X1, X2).
'$copy'(X1, X2) :- '$copy'(X1, X2).
findall_opti(X1, X2) :- findall_opti(X1, X2).
nb_getval(X1, X2) :- nb_getval(X1, X2).
nb_getval(X1, X2, X3) :- nb_getval(X1, X2, X3).
nb_unify(X1, X2) :- nb_unify(X1, X2).
add_dynamic_predicate(X1) :- add_dynamic_predicate(X1).
getenv(X1, X2) :- getenv(X1, X2).
'$argv'(X1) :- '$argv'(X1).
filev(X1) :- filev(X1).
c_random(X1, X2, X3) :- c_random(X1, X2, X3).
random(X1, X2, X3) :- random(X1, X2, X3).
srandom(X1) :- srandom(X1).
shell(X1, X2) :- shell(X1, X2).
getpid(X1) :- getpid(X1).
gcheap(X1, X2) :- gcheap(X1, X2).
gccode :- gccode.
bitarray_make(X1, X2) :- bitarray_make(X1, X2).
bitarray_set(X1, X2) :- bitarray_set(X1, X2).
bitarray_get(X1, X2, X3) :- bitarray_get(X1, X2, X3).
bitarray_clear :- bitarray_clear.
'$varlist'(X1, X2) :- '$varlist'(X1, X2).
'$sort'(X1, X2) :- '$sort'(X1, X2).
'$sortd'(X1, X2) :- '$sortd'(X1, X2).
'$keysort'(X1, X2) :- '$keysort'(X1, X2).
print_code(X1) :- print_code(X1).
'$$set_scope_marker' :- '$$set_scope_marker'.
'$$unwind_stack' :- '$$unwind_stack'.
smash_cp(X1, X2, X3) :- smash_cp(X1, X2, X3).
disable_cp(X1) :- disable_cp(X1).
profile(X1, X2) :- profile(X1, X2).
info_cp(X1) :- info_cp(X1).
pred_protection(X1) :- pred_protection(X1).
protected_pred(X1) :- protected_pred(X1).
'$$findall_init'(X1) :- '$$findall_init'(X1).
'$$findall_add'(X1, X2) :- '$$findall_add'(X1, X2).
'$$findall_get_solutions'(X1, X2, X3) :- '$$findall_get_solutions'(X1, X2, X3).
exclude(X1) :- exclude(X1).
unexclude :- unexclude.
put_attr(X1, X2, X3) :- put_attr(X1, X2, X3).
'$get_attr'(X1, X2, X3) :- '$get_attr'(X1, X2, X3).
info_pack(X1) :- info_pack(X1).
alarm(X1) :- alarm(X1).
'$system_datime'(X1, X2, X3, X4, X5, X6) :- '$system_datime'(X1, X2, X3, X4, X5, X6).
atomlen(X1, X2) :- atomlen(X1, X2).
load_ew_file(X1, X2, X3, X4, X5) :- load_ew_file(X1, X2, X3, X4, X5).
'$$use_example'(X1, X2, X3) :- '$$use_example'(X1, X2, X3).
example_sets(X1, X2, X3) :- example_sets(X1, X2, X3).
'$sockets'(X1, X2, X3, X4, X5) :- '$sockets'(X1, X2, X3, X4, X5).
arg_spec(X1, X2, X3) :- arg_spec(X1, X2, X3).
