% Ordered sets: lists in the standard order of terms without duplicates (as sort/2 makes them).
% The predicates take ordered sets and walk them in step, comparing with compare/3.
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
list_to_ord_set(L, S) :- sort(L, S).

% ord_empty(?Set): Set is the empty ordered set.
ord_empty([]).

% ord_union(+Set1, +Set2, -Union).
ord_union([], B, B) :- !.
ord_union(A, [], A) :- !.
ord_union([X|Xs], [Y|Ys], U) :-
    compare(O, X, Y),
    ord_union(O, X, Xs, Y, Ys, U).
ord_union(<, X, Xs, Y, Ys, [X|U]) :- ord_union(Xs, [Y|Ys], U).
ord_union(=, X, Xs, _, Ys, [X|U]) :- ord_union(Xs, Ys, U).
ord_union(>, X, Xs, Y, Ys, [Y|U]) :- ord_union([X|Xs], Ys, U).

% ord_union(+Sets, -Union): the union of a list of ordered sets.
ord_union(Sets, U) :- ord_union_all(Sets, [], U).
ord_union_all([], U, U).
ord_union_all([S|Ss], U0, U) :- ord_union(U0, S, U1), ord_union_all(Ss, U1, U).

% ord_subtract(+Set, +Delete, -Rest): the elements of Set that are not in Delete.
ord_subtract([], _, []) :- !.
ord_subtract(A, [], A) :- !.
ord_subtract([X|Xs], [Y|Ys], D) :-
    compare(O, X, Y),
    ord_subtract(O, X, Xs, Y, Ys, D).
ord_subtract(<, X, Xs, Y, Ys, [X|D]) :- ord_subtract(Xs, [Y|Ys], D).
ord_subtract(=, _, Xs, _, Ys, D) :- ord_subtract(Xs, Ys, D).
ord_subtract(>, X, Xs, _, Ys, D) :- ord_subtract([X|Xs], Ys, D).

% ord_intersection(+Set1, +Set2, -Common).
ord_intersection([], _, []) :- !.
ord_intersection(_, [], []) :- !.
ord_intersection([X|Xs], [Y|Ys], I) :-
    compare(O, X, Y),
    ord_intersection(O, X, Xs, Y, Ys, I).
ord_intersection(<, _, Xs, Y, Ys, I) :- ord_intersection(Xs, [Y|Ys], I).
ord_intersection(=, X, Xs, _, Ys, [X|I]) :- ord_intersection(Xs, Ys, I).
ord_intersection(>, X, Xs, _, Ys, I) :- ord_intersection([X|Xs], Ys, I).

% ord_intersection(+Sets, -Common): the intersection of a non-empty list of ordered sets.
ord_intersection([S|Ss], I) :- ord_intersection_all(Ss, S, I).
ord_intersection_all([], I, I).
ord_intersection_all([S|Ss], I0, I) :- ord_intersection(I0, S, I1), ord_intersection_all(Ss, I1, I).

% ord_symdiff(+Set1, +Set2, -Difference): the elements in exactly one of the sets.
ord_symdiff(A, B, D) :- ord_subtract(A, B, D1), ord_subtract(B, A, D2), ord_union(D1, D2, D).

% ord_memberchk(+X, +Set): X is an element of Set (compared with ==).
ord_memberchk(X, [Y|Ys]) :-
    compare(O, X, Y),
    (   O = (=) -> true
    ;   O = (>) -> ord_memberchk(X, Ys)
    ).

% ord_subset(+Sub, +Set): every element of Sub is in Set.
ord_subset([], _).
ord_subset([X|Xs], [Y|Ys]) :-
    compare(O, X, Y),
    (   O = (=) -> ord_subset(Xs, Ys)
    ;   O = (>) -> ord_subset([X|Xs], Ys)
    ).

% ord_disjoint(+Set1, +Set2): no element in common; ord_intersect/2: some element in common.
ord_disjoint(A, B) :- \+ ord_intersect(A, B).
ord_intersect([X|Xs], [Y|Ys]) :-
    compare(O, X, Y),
    (   O = (=) -> true
    ;   O = (<) -> ord_intersect(Xs, [Y|Ys])
    ;   ord_intersect([X|Xs], Ys)
    ).

% ord_add_element(+Set, +X, -Set1) (also ord_insert/3), ord_del_element(+Set, +X, -Set1).
ord_add_element(S, X, S1) :- ord_union(S, [X], S1).
ord_insert(S, X, S1) :- ord_union(S, [X], S1).
ord_del_element(S, X, S1) :- ord_subtract(S, [X], S1).

% ord_selectchk(+X, +Set, -Rest): X is in Set and Rest is Set without it.
ord_selectchk(X, [Y|Ys], R) :-
    compare(O, X, Y),
    (   O = (=) -> R = Ys
    ;   O = (>) -> R = [Y|R1], ord_selectchk(X, Ys, R1)
    ).
