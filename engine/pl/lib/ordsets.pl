% Ordered sets: lists in the standard order of terms without duplicates (as sort/2 makes them).
% The predicates take ordered sets and walk them in step, comparing with compare/3. A cyclic
% list is refused first (type_error(list, L)), as it would be walked without end.
:- module(ordsets, [is_ordset/1, list_to_ord_set/2, ord_union/3, ord_union/2, ord_subtract/3,
                    ord_intersection/3, ord_intersection/2, ord_memberchk/2, ord_subset/2,
                    ord_add_element/3, ord_del_element/3, ord_insert/3, ord_disjoint/2,
                    ord_intersect/2, ord_selectchk/3, ord_symdiff/3, ord_empty/1]).

% is_ordset(@Term): Term is a proper list in strictly increasing standard order.
is_ordset(L) :- '$proper_list'(L), ordset_rising(L).
ordset_rising([]).
ordset_rising([X|Xs]) :- ordset_rising(Xs, X).
ordset_rising([], _).
ordset_rising([Y|Ys], X) :- X @< Y, ordset_rising(Ys, Y).

% list_to_ord_set(+List, -Set): the elements of List, sorted, without duplicates.
list_to_ord_set(L, S) :- '$sort_args'(L, S, list_to_ord_set/2), sort(L, S).

% ord_empty(?Set): Set is the empty ordered set.
ord_empty([]).

% A list of sets: the list and each set in it.
each_not_cyclic(Sets, PI) :-
    '$not_cyclic_list'(Sets, PI),
    (   '$proper_list'(Sets) -> '$not_cyclic_lists'(Sets, PI) ; true ).

% ord_union(+Set1, +Set2, -Union).
ord_union(A, B, U) :- '$not_cyclic_lists'([A, B], ord_union/3), merge_union(A, B, U).
merge_union([], B, B) :- !.
merge_union(A, [], A) :- !.
merge_union([X|Xs], [Y|Ys], U) :-
    compare(O, X, Y),
    merge_union(O, X, Xs, Y, Ys, U).
merge_union(<, X, Xs, Y, Ys, [X|U]) :- merge_union(Xs, [Y|Ys], U).
merge_union(=, X, Xs, _, Ys, [X|U]) :- merge_union(Xs, Ys, U).
merge_union(>, X, Xs, Y, Ys, [Y|U]) :- merge_union([X|Xs], Ys, U).

% ord_union(+Sets, -Union): the union of a list of ordered sets.
ord_union(Sets, U) :- each_not_cyclic(Sets, ord_union/2), union_all(Sets, [], U).
union_all([], U, U).
union_all([S|Ss], U0, U) :- merge_union(U0, S, U1), union_all(Ss, U1, U).

% ord_subtract(+Set, +Delete, -Rest): the elements of Set that are not in Delete.
ord_subtract(A, B, D) :- '$not_cyclic_lists'([A, B], ord_subtract/3), merge_subtract(A, B, D).
merge_subtract([], _, []) :- !.
merge_subtract(A, [], A) :- !.
merge_subtract([X|Xs], [Y|Ys], D) :-
    compare(O, X, Y),
    merge_subtract(O, X, Xs, Y, Ys, D).
merge_subtract(<, X, Xs, Y, Ys, [X|D]) :- merge_subtract(Xs, [Y|Ys], D).
merge_subtract(=, _, Xs, _, Ys, D) :- merge_subtract(Xs, Ys, D).
merge_subtract(>, X, Xs, _, Ys, D) :- merge_subtract([X|Xs], Ys, D).

% ord_intersection(+Set1, +Set2, -Common).
ord_intersection(A, B, I) :-
    '$not_cyclic_lists'([A, B], ord_intersection/3),
    merge_intersection(A, B, I).
merge_intersection([], _, []) :- !.
merge_intersection(_, [], []) :- !.
merge_intersection([X|Xs], [Y|Ys], I) :-
    compare(O, X, Y),
    merge_intersection(O, X, Xs, Y, Ys, I).
merge_intersection(<, _, Xs, Y, Ys, I) :- merge_intersection(Xs, [Y|Ys], I).
merge_intersection(=, X, Xs, _, Ys, [X|I]) :- merge_intersection(Xs, Ys, I).
merge_intersection(>, X, Xs, _, Ys, I) :- merge_intersection([X|Xs], Ys, I).

% ord_intersection(+Sets, -Common): the intersection of a non-empty list of ordered sets.
ord_intersection(Sets, I) :-
    each_not_cyclic(Sets, ord_intersection/2),
    Sets = [S|Ss],
    intersection_all(Ss, S, I).
intersection_all([], I, I).
intersection_all([S|Ss], I0, I) :- merge_intersection(I0, S, I1), intersection_all(Ss, I1, I).

% ord_symdiff(+Set1, +Set2, -Difference): the elements in exactly one of the sets.
ord_symdiff(A, B, D) :-
    '$not_cyclic_lists'([A, B], ord_symdiff/3),
    merge_subtract(A, B, D1), merge_subtract(B, A, D2), merge_union(D1, D2, D).

% ord_memberchk(+X, +Set): X is an element of Set (compared with ==).
ord_memberchk(X, S) :- '$not_cyclic_list'(S, ord_memberchk/2), memberchk_(S, X).
memberchk_([Y|Ys], X) :-
    compare(O, X, Y),
    (   O = (=) -> true
    ;   O = (>) -> memberchk_(Ys, X)
    ).

% ord_subset(+Sub, +Set): every element of Sub is in Set.
ord_subset(A, B) :- '$not_cyclic_lists'([A, B], ord_subset/2), merge_subset(A, B).
merge_subset([], _).
merge_subset([X|Xs], [Y|Ys]) :-
    compare(O, X, Y),
    (   O = (=) -> merge_subset(Xs, Ys)
    ;   O = (>) -> merge_subset([X|Xs], Ys)
    ).

% ord_disjoint(+Set1, +Set2): no element in common; ord_intersect/2: some element in common.
ord_disjoint(A, B) :- '$not_cyclic_lists'([A, B], ord_disjoint/2), \+ merge_intersect(A, B).
ord_intersect(A, B) :- '$not_cyclic_lists'([A, B], ord_intersect/2), merge_intersect(A, B).
merge_intersect([X|Xs], [Y|Ys]) :-
    compare(O, X, Y),
    (   O = (=) -> true
    ;   O = (<) -> merge_intersect(Xs, [Y|Ys])
    ;   merge_intersect([X|Xs], Ys)
    ).

% ord_add_element(+Set, +X, -Set1) (also ord_insert/3), ord_del_element(+Set, +X, -Set1).
ord_add_element(S, X, S1) :- '$not_cyclic_list'(S, ord_add_element/3), merge_union(S, [X], S1).
ord_insert(S, X, S1) :- '$not_cyclic_list'(S, ord_insert/3), merge_union(S, [X], S1).
ord_del_element(S, X, S1) :-
    '$not_cyclic_list'(S, ord_del_element/3),
    merge_subtract(S, [X], S1).

% ord_selectchk(+X, +Set, -Rest): X is in Set and Rest is Set without it.
ord_selectchk(X, S, R) :- '$not_cyclic_list'(S, ord_selectchk/3), selectchk_(S, X, R).
selectchk_([Y|Ys], X, R) :-
    compare(O, X, Y),
    (   O = (=) -> R = Ys
    ;   O = (>) -> R = [Y|R1], selectchk_(Ys, X, R1)
    ).
