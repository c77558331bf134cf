% Terms: copy_term/2, term_variables/2, compare/3, =../2 for meta-calls, and sorting
% (sort/2, msort/2, keysort/2, predsort/3), with the standard errors.

% ---------------------------------------------------------------------------------------------
% functor/3, arg/3, =../2 and callable/1 are instructions with the standard's errors (the images'
% own code uses '$functor', '$arg' and '$univ', which fail instead). callable/1 asks for an atom
% or a compound term, not for a defined predicate.

functor(T, N, A) :- functor(T, N, A).
arg(N, T, X) :- arg(N, T, X).
T =.. L :- T =.. L.
callable(X) :- callable(X).

% ---------------------------------------------------------------------------------------------
% Type tests the standard's way: a list pair is a compound term, is_list/1 asks for a proper
% list.

compound(X) :- nonvar(X), ( X = [_|_] -> true ; '$structure'(X) ).
is_list(X) :- '$proper_list'(X).

% ---------------------------------------------------------------------------------------------
% copy_term/2: one walk of the engine copies the term with its cycles and sharing; a variable's
% frozen goal goes with its copy (its other attributes do not), and the variables of the goal,
% frozen ones among them, are copied with the rest.

copy_term(T, C) :- '$copy_frozen'(T, C0), C = C0.

% ---------------------------------------------------------------------------------------------
% term_variables(T, Vs): the variables of T in the order of their first appearance, depth
% first and left to right; those of a term with cycles in the order of their places.

term_variables(T, Vs) :-
    \+ acyclic_term(T), !,
    '$varlist'(T, Vs0),
    Vs = Vs0.
% The walk lists every occurrence in order; a stable sort by variable then brings the
% occurrences of one variable together, first one first, and a sort of those first occurrences
% by their position gives the order of appearance: no list is searched, so a term with many
% variables costs about n log n.
term_variables(T, Vs) :-
    '$tv_occurrences'(T, 0, _, Occ, []),
    '$keysort'(Occ, ByVar),
    '$tv_firsts'(ByVar, Firsts),
    '$keysort'(Firsts, InOrder),
    '$tv_values'(InOrder, Vs0),
    Vs = Vs0.
% '$tv_occurrences'(T, I0, I, Occ, Rest): Occ lists V-K for every occurrence of a variable in
% T, K counting the occurrences from I0 on.
'$tv_occurrences'(T, I0, I, Occ, Rest) :- var(T), !, I is I0 + 1, Occ = [T-I0|Rest].
'$tv_occurrences'([H|T], I0, I, Occ, Rest) :- !,
    '$tv_occurrences'(H, I0, I1, Occ, Occ1),
    '$tv_occurrences'(T, I1, I, Occ1, Rest).
'$tv_occurrences'(T, I0, I, Occ, Rest) :- '$structure'(T), !,
    '$functor'(T, _, A),
    '$tv_args'(1, A, T, I0, I, Occ, Rest).
'$tv_occurrences'(_, I, I, Occ, Occ).
'$tv_args'(K, A, T, I0, I, Occ, Rest) :-
    (   K > A -> I = I0, Occ = Rest
    ;   '$arg'(K, T, X),
        '$tv_occurrences'(X, I0, I1, Occ, Occ1),
        K1 is K + 1,
        '$tv_args'(K1, A, T, I1, I, Occ1, Rest)
    ).
% '$tv_firsts'(ByVar, Firsts): K-V for the first occurrence K of each variable V.
'$tv_firsts'([], []).
'$tv_firsts'([V-K|Ps], [K-V|Fs]) :- '$tv_skip'(Ps, V, Rest), '$tv_firsts'(Rest, Fs).
'$tv_skip'([W-_|Ps], V, Rest) :- W == V, !, '$tv_skip'(Ps, V, Rest).
'$tv_skip'(Ps, _, Ps).
'$tv_values'([], []).
'$tv_values'([_-V|Ps], [V|Vs]) :- '$tv_values'(Ps, Vs).

% ---------------------------------------------------------------------------------------------
% compare/3 in the standard order of terms is an instruction, which checks the order argument.

compare(O, A, B) :- compare(O, A, B).

% ---------------------------------------------------------------------------------------------
% Sorting. The sorting instructions end the process on a list that is not proper, so the
% arguments are checked first.

sort(L, S) :- '$sort_args'(L, S, sort/2), '$sort'(L, S0), S = S0.
msort(L, S) :- '$sort_args'(L, S, msort/2), '$sortd'(L, S0), S = S0.
keysort(L, S) :-
    '$sort_args'(L, S, keysort/2),
    '$check_pairs'(L, keysort/2),
    '$check_pairs_result'(S, keysort/2),
    '$keysort'(L, S0),
    S = S0.

'$sort_args'(L, S, PI) :-
    '$list_shape'(L, Shape),
    (   Shape == other -> throw(error(type_error(list, L), PI))
    ;   Shape == partial -> throw(error(instantiation_error, PI))
    ;   true
    ),
    '$list_shape'(S, SShape),
    (   SShape == other -> throw(error(type_error(list, S), PI)) ; true ).


'$check_pairs'([], _).
'$check_pairs'([P|Ps], PI) :-
    (   var(P) -> throw(error(instantiation_error, PI))
    ;   P = _-_ -> true
    ;   throw(error(type_error(pair, P), PI))
    ),
    '$check_pairs'(Ps, PI).
% Elements of the result that are bound must be pairs too.
'$check_pairs_result'(S, _) :- var(S), !.
'$check_pairs_result'([P|Ps], PI) :- !,
    (   var(P) -> true
    ;   P = _-_ -> true
    ;   throw(error(type_error(pair, P), PI))
    ),
    '$check_pairs_result'(Ps, PI).
'$check_pairs_result'(_, _).

% sort(Key, Order, List, Sorted): List sorted on the Key-th argument of its elements (the
% whole element for 0) in the Order @< or @> (equal keys kept once: the first) or @=< or @>=
% (all kept, equal keys in their order in List).
sort(K, O, L, S) :-
    '$sort4_args'(K, O, L, S),
    '$sort4_keyed'(L, K, Keyed),
    '$keysort'(Keyed, Sorted),
    '$sort4_runs'(Sorted, Runs),
    '$sort4_order'(O, Runs, Runs1),
    '$sort4_values'(Runs1, S0),
    S = S0.
'$sort4_args'(K, O, L, S) :-
    (   var(K) -> throw(error(instantiation_error, sort/4))
    ;   \+ integer(K) -> throw(error(type_error(integer, K), sort/4))
    ;   K < 0 -> throw(error(domain_error(not_less_than_zero, K), sort/4))
    ;   var(O) -> throw(error(instantiation_error, sort/4))
    ;   \+ '$memberchk_opt'(O, [@<, @>, @=<, @>=]) -> throw(error(domain_error(order, O), sort/4))
    ;   '$sort_args'(L, S, sort/4)
    ).
'$sort4_keyed'([], _, []).
'$sort4_keyed'([X|Xs], K, [Y-X|Ps]) :-
    (   K =:= 0 -> Y = X
    ;   var(X) -> throw(error(instantiation_error, sort/4))
    ;   compound(X), functor(X, _, A), A >= K -> arg(K, X, Y)
    ;   throw(error(type_error(compound, X), sort/4))
    ),
    '$sort4_keyed'(Xs, K, Ps).
% The sorted pairs in runs of identical keys, each run in the order of List.
'$sort4_runs'([], []).
'$sort4_runs'([K-X|Ps], [[X|Xs]|Runs]) :-
    '$sort4_same'(Ps, K, Xs, Rest),
    '$sort4_runs'(Rest, Runs).
'$sort4_same'([K1-X|Ps], K, [X|Xs], Rest) :- K1 == K, !, '$sort4_same'(Ps, K, Xs, Rest).
'$sort4_same'(Rest, _, [], Rest).
'$sort4_order'(@=<, Runs, Runs).
'$sort4_order'(@<, Runs, Firsts) :- '$sort4_firsts'(Runs, Firsts).
'$sort4_order'(@>=, Runs, Down) :- '$sort4_reverse'(Runs, [], Down).
'$sort4_order'(@>, Runs, Down) :- '$sort4_firsts'(Runs, Firsts), '$sort4_reverse'(Firsts, [], Down).
'$sort4_firsts'([], []).
'$sort4_firsts'([[X|_]|Runs], [[X]|Firsts]) :- '$sort4_firsts'(Runs, Firsts).
'$sort4_reverse'([], L, L).
'$sort4_reverse'([X|Xs], L, R) :- '$sort4_reverse'(Xs, [X|L], R).
'$sort4_values'([], []).
'$sort4_values'([Run|Runs], L) :- '$append'(Run, L1, L), '$sort4_values'(Runs, L1).

% predsort(P, L, Sorted): merge sort with call(P, Order, A, B) as the comparison; elements
% for which it answers = are kept once.
predsort(P, L, Sorted) :-
    '$sort_args'(L, Sorted, predsort/3),
    '$skip_list'(L, N, _),
    '$predsort'(N, P, L, _, S0),
    Sorted = S0.
'$predsort'(2, P, [X1, X2|L], L, R) :- !,
    call(P, Delta, X1, X2),
    '$predsort2'(Delta, X1, X2, R).
'$predsort'(1, _, [X|L], L, [X]) :- !.
'$predsort'(0, _, L, L, []) :- !.
'$predsort'(N, P, L1, L3, R) :-
    N1 is N // 2, N2 is N - N1,
    '$predsort'(N1, P, L1, L2, R1),
    '$predsort'(N2, P, L2, L3, R2),
    '$predmerge'(R1, R2, P, R).
'$predsort2'(<, X1, X2, [X1, X2]).
'$predsort2'(=, X1, _, [X1]).
'$predsort2'(>, X1, X2, [X2, X1]).
'$predmerge'([], R, _, R) :- !.
'$predmerge'(R, [], _, R) :- !.
'$predmerge'([H1|T1], [H2|T2], P, Result) :-
    call(P, Delta, H1, H2), !,
    '$predmerge_'(Delta, P, H1, H2, T1, T2, Result).
'$predmerge_'(<, P, H1, H2, T1, T2, [H1|R]) :- '$predmerge'(T1, [H2|T2], P, R).
'$predmerge_'(=, P, H1, _, T1, T2, [H1|R]) :- '$predmerge'(T1, T2, P, R).
'$predmerge_'(>, P, H1, H2, T1, T2, [H2|R]) :- '$predmerge'([H1|T1], T2, P, R).

% ---------------------------------------------------------------------------------------------
% unify_with_occurs_check/2, subsumes_term/2, numbervars/3.

unify_with_occurs_check(X, Y) :- var(X), var(Y), !, X = Y.
unify_with_occurs_check(X, Y) :- var(X), !, '$not_occurring'(X, Y), X = Y.
unify_with_occurs_check(X, Y) :- var(Y), !, '$not_occurring'(Y, X), Y = X.
unify_with_occurs_check(X, Y) :- atomic(X), !, X = Y.
unify_with_occurs_check(X, Y) :-
    compound(Y), functor(X, N, A), functor(Y, N, A),
    '$unify_args_oc'(1, A, X, Y).
'$unify_args_oc'(I, A, _, _) :- I > A, !.
'$unify_args_oc'(I, A, X, Y) :-
    arg(I, X, XI), arg(I, Y, YI),
    unify_with_occurs_check(XI, YI),
    I1 is I + 1, '$unify_args_oc'(I1, A, X, Y).
% '$not_occurring'(V, T): the variable V does not occur in T.
'$not_occurring'(V, T) :- var(T), !, V \== T.
'$not_occurring'(_, T) :- atomic(T), !.
'$not_occurring'(V, T) :- functor(T, _, A), '$not_occurring_args'(A, V, T).
'$not_occurring_args'(0, _, _) :- !.
'$not_occurring_args'(I, V, T) :-
    arg(I, T, X), '$not_occurring'(V, X), I1 is I - 1, '$not_occurring_args'(I1, V, T).

% subsumes_term(General, Specific): Specific is an instance of General; nothing is bound.
subsumes_term(G, S) :-
    \+ \+ ( term_variables(S, V1), G = S, term_variables(V1, V2), V1 == V2 ).

% numbervars(T, Start, End): the variables of T become '$VAR'(Start), '$VAR'(Start+1), ...
numbervars(T, S, E) :-
    (   var(S) -> throw(error(instantiation_error, numbervars/3))
    ;   integer(S) -> '$numbervars'(T, S, E0), E = E0
    ;   throw(error(type_error(integer, S), numbervars/3))
    ).
