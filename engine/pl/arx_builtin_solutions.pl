% Collecting solutions: findall/4, bagof/3, setof/3 with their free-variable grouping,
% aggregate_all/3. All are built on findall/3. V^G is a goal only as the goal of bagof/3 and
% setof/3: ^/2 is no predicate, so calling it anywhere else is a call of an undefined one.

% findall(T, G, L, Tail): the solutions as a difference list.
findall(T, G, L, Tail) :-
    '$must_be_list_or_partial'(L, findall/4),
    findall(T, G, L0),
    '$append'(L0, Tail, L).

% bagof(T, G, L): the solutions of G for each binding of its free variables (those neither in
% T nor quantified with ^). The groups come in the standard order of the free variables'
% bindings; within a group the solutions keep their order. No solution at all fails.
bagof(T, G, L) :-
    '$bag_args'(T, G, L, bagof/3, Goal, Witness),
    '$bag_collect'(Witness, T, Goal, L).

% setof(T, G, L): as bagof/3, each group sorted without duplicates.
setof(T, G, L) :-
    '$bag_args'(T, G, L, setof/3, Goal, Witness),
    '$bag_collect'(Witness, T, Goal, L0),
    '$sort'(L0, L1),
    L = L1.

'$bag_args'(T, G, L, PI, Goal, Witness) :-
    '$must_be_list_or_partial'(L, PI),
    '$bag_strip'(G, Goal, Bound),
    '$must_be_callable'(Goal, PI),
    '$varlist'(Goal, GoalVars),
    '$varlist'(T-Bound, Fixed),
    '$vars_not_in'(GoalVars, Fixed, Witness).

% '$bag_strip'(G, Goal, Bound): Goal without its V^ prefixes, Bound the quantified terms.
'$bag_strip'(G, G, []) :- var(G), !.
'$bag_strip'(V^G, Goal, [V|Bound]) :- !, '$bag_strip'(G, Goal, Bound).
'$bag_strip'(G, G, []).

'$vars_not_in'([], _, []).
'$vars_not_in'([V|Vs], Fixed, Free) :-
    (   '$var_member'(V, Fixed) -> Free = Free1 ; Free = [V|Free1] ),
    '$vars_not_in'(Vs, Fixed, Free1).

'$var_member'(V, [W|Ws]) :- ( V == W -> true ; '$var_member'(V, Ws) ).

'$bag_collect'([], T, Goal, L) :- !,
    findall(T, Goal, L0),
    L0 \== [],
    L = L0.
'$bag_collect'(Witness, T, Goal, L) :-
    findall(Witness-T, Goal, Pairs),
    Pairs \== [],
    '$bag_number'(Pairs, 1, Numbered),
    '$keysort'(Numbered, Sorted),
    '$bag_group'(Sorted, Witness, L).

% '$bag_number'(Pairs, I, Numbered): each W-T becomes W-(I-T), I counting the solutions, so
% that a group lists its solutions in the order they were found (variant witnesses sort by
% the places of their variables, which a heap collection may change).
'$bag_number'([], _, []).
'$bag_number'([W-T|Ps], I, [W-(I-T)|Ns]) :- I1 is I + 1, '$bag_number'(Ps, I1, Ns).

% '$bag_group'(Pairs, Witness, L): one group after the other. A group is the first pair's
% witness with every later witness that is a variant of it (unified with it, as these only
% differ in their variables); a witness without variables has its variants right behind it.
% (ground/1 takes an attributed variable for ground, so '$varlist'/2 tells.)
'$bag_group'([W-T|Pairs], Witness, L) :-
    (   '$varlist'(W, []) -> '$bag_same_run'(Pairs, W, Ts, Rest)
    ;   '$bag_variants'(Pairs, W, Ts, Rest)
    ),
    (   Rest == [] -> Witness = W, '$bag_in_order'([T|Ts], L)
    ;   ( Witness = W, '$bag_in_order'([T|Ts], L) ; '$bag_group'(Rest, Witness, L) )
    ).

'$bag_in_order'(Numbered, L) :- '$keysort'(Numbered, Sorted), '$bag_values'(Sorted, L).
'$bag_values'([], []).
'$bag_values'([_-T|NTs], [T|Ts]) :- '$bag_values'(NTs, Ts).

'$bag_same_run'([W1-T|Pairs], W, [T|Ts], Rest) :- W1 == W, !,
    '$bag_same_run'(Pairs, W, Ts, Rest).
'$bag_same_run'(Rest, _, [], Rest).

'$bag_variants'([], _, [], []).
'$bag_variants'([W1-T|Pairs], W, Ts, Rest) :-
    (   variant(W1, W) -> W1 = W, Ts = [T|Ts1], Rest = Rest1
    ;   Ts = Ts1, Rest = [W1-T|Rest1]
    ),
    '$bag_variants'(Pairs, W, Ts1, Rest1).

% aggregate_all(Spec, G, Result) for count, sum(E), max(E), min(E), bag(E) and set(E).
% count and sum of no solutions are 0; max and min of no solutions fail.
aggregate_all(Spec, _, _) :- var(Spec), !,
    throw(error(instantiation_error, aggregate_all/3)).
aggregate_all(count, G, N) :- !,
    findall(x, G, L),
    '$length_of'(L, 0, N).
aggregate_all(sum(E), G, S) :- !,
    findall(E, G, L),
    sum_list(L, S).
aggregate_all(max(E), G, M) :- !,
    findall(E, G, L),
    max_list(L, M).
aggregate_all(min(E), G, M) :- !,
    findall(E, G, L),
    min_list(L, M).
aggregate_all(bag(E), G, L) :- !,
    findall(E, G, L).
aggregate_all(set(E), G, S) :- !,
    findall(E, G, L),
    '$sort'(L, S0),
    S = S0.
aggregate_all(Spec, _, _) :-
    throw(error(domain_error(aggregate_spec, Spec), aggregate_all/3)).

'$length_of'([], N, N).
'$length_of'([_|T], N0, N) :- N1 is N0 + 1, '$length_of'(T, N1, N).

% Argument checks shared by the solution and list predicates.
'$must_be_list_or_partial'(L, PI) :-
    (   '$list_or_partial'(L) -> true ; throw(error(type_error(list, L), PI)) ).
'$list_or_partial'(L) :- var(L), !.
'$list_or_partial'(L) :- '$skip_list'(L, _, T), ( var(T) -> true ; T == [] ).

'$must_be_callable'(G, PI) :- var(G), !, throw(error(instantiation_error, PI)).
'$must_be_callable'(G, _) :- '$callable_term'(G), !.
'$must_be_callable'(G, PI) :- throw(error(type_error(callable, G), PI)).

% ---------------------------------------------------------------------------------------------
% phrase/2,3: a grammar body run on a list, translated as the compiler translates grammar
% rules.
phrase(G, L) :- phrase(G, L, []).
phrase(G, L, R) :-
    (   var(G) -> throw(error(instantiation_error, phrase/3))
    ;   \+ callable(G) -> throw(error(type_error(callable, G), phrase/3))
    ;   \+ '$list_or_partial'(L) -> throw(error(type_error(list, L), phrase/3))
    ;   \+ '$list_or_partial'(R) -> throw(error(type_error(list, R), phrase/3))
    ;   dcg_body(G, S0, S, Goal), S0 = L, S = R, call(Goal)
    ).

% setup_call_cleanup(Setup, Goal, Cleanup): Setup once, then Goal with all its solutions; Cleanup
% runs once, as soon as Goal has succeeded leaving no choicepoint, has failed (after its last
% solution), has raised an error (which is raised again), or has had its remaining choices cut
% away. Errors of Cleanup are ignored. The cleanup waits under a number; the choicepoint below
% Goal is watched by the engine, which reports a cut or an exception that removes it
% ('$deal_with_cut'/1 then runs the cleanup with its bindings of Goal's last solution).
:- dynamic '$scc_pending'/2.
setup_call_cleanup(S, G, C) :-
    once(S),
    '$scc_new'(C, Id),
    '$scc_run'(G, Id, C, Det),
    (   Det == true -> ! ; true ).
% The cleanup waits in the clause store, which keeps no cyclic term: one is refused at once.
'$scc_new'(C, Id) :-
    (   acyclic_term(C) -> true ; throw(error(type_error(acyclic_term, C), setup_call_cleanup/3)) ),
    (   nb_getval('$scc_count', N) -> true ; N = 0 ),
    Id is (N + 1) mod 100000000,
    nb_setval('$scc_count', Id),
    assertz('$scc_pending'(Id, C)).
% The clause's own choicepoint is the one below Goal: when the current choicepoint is still
% it after Goal, Goal left none.
'$scc_run'(G, Id, C, Det) :-
    '$current_cp'(B0),
    '$watch_cp'(B0, Id),
    catch(catch(G, '$aborted', E = '$aborted'), E, true),
    '$current_cp'(B1),
    (   nonvar(E) -> '$unwatch_cp'(Id), '$scc_cleanup'(Id, C), throw(E)
    ;   B0 == B1 -> Det = true, '$unwatch_cp'(Id), '$scc_cleanup'(Id, C)
    ;   Det = false, '$scc_keep'(Id, C)
    ).
'$scc_run'(_, Id, C, _) :- '$unwatch_cp'(Id), '$scc_cleanup'(Id, C), fail.
% The cleanup runs at most once: whoever takes its entry runs it.
'$scc_cleanup'(Id, C) :-
    (   retract('$scc_pending'(Id, _)) -> ignore(catch(C, _, true)) ; true ).
% After a solution that left choices, the waiting cleanup takes that solution's bindings
% (unless they made it cyclic: it then keeps those it had).
'$scc_keep'(Id, C) :-
    (   acyclic_term(C), retract('$scc_pending'(Id, _)) -> assertz('$scc_pending'(Id, C)) ; true ).
% '$deal_with_cut'(G): entered by the engine at a call G once a cut or an exception has removed
% watched choicepoints: their cleanups run, then G. A ball on its way to a catch/3 is kept.
'$deal_with_cut'(G) :-
    (   nb_getval('$ball', Ball) -> true ; Ball = none ),
    '$scc_cut_cleanups',
    nb_setval('$ball', Ball),
    call(G).
'$scc_cut_cleanups' :-
    (   '$next_cut_cleanup'(Id)
    ->  (   retract('$scc_pending'(Id, C)) -> ignore(catch(C, _, true)) ; true ),
        '$scc_cut_cleanups'
    ;   true
    ).
