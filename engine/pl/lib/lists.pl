% List utilities beyond the core list predicates: selecting, set operations on lists,
% permutations, flattening, sums and extreme members. Elements are compared by unification,
% except list_to_set/2 (identity, ==) and max_member/2, min_member/2 (standard order).
:- module(lists, [select/3, selectchk/3, subtract/3, intersection/3, union/3, delete/3,
                  list_to_set/2, permutation/2, flatten/2, sumlist/2, max_member/2,
                  min_member/2]).

% select(?X, ?List, ?Rest): Rest is List without one element X; enumerates the choices.
select(X, [X|T], T).
select(X, [H|T], [H|R]) :- select(X, T, R).

% selectchk(?X, ?List, ?Rest): the first choice of select/3 only.
selectchk(X, L, R) :- select(X, L, R), !.

% subtract(+Set, +Delete, -Rest): the elements of Set that are not members of Delete.
subtract([], _, []).
subtract([X|Xs], D, R) :-
    (   memberchk(X, D) -> R = R1 ; R = [X|R1] ),
    subtract(Xs, D, R1).

% intersection(+Set1, +Set2, -Common): the elements of Set1 that are members of Set2.
intersection([], _, []).
intersection([X|Xs], S, R) :-
    (   memberchk(X, S) -> R = [X|R1] ; R = R1 ),
    intersection(Xs, S, R1).

% union(+Set1, +Set2, -Union): the elements of Set1 not in Set2, followed by Set2.
union([], S, S).
union([X|Xs], S, R) :-
    (   memberchk(X, S) -> R = R1 ; R = [X|R1] ),
    union(Xs, S, R1).

% delete(+List, @X, -Rest): List without every element that unifies with X; X is not bound.
delete([], _, []).
delete([Y|Ys], X, R) :-
    (   \+ Y \= X -> R = R1 ; R = [Y|R1] ),
    delete(Ys, X, R1).

% list_to_set(+List, -Set): the first occurrence of each element (by identity), in order.
list_to_set(L, S) :- '$not_cyclic_list'(L, list_to_set/2), lts_walk(L, [], S).

lts_walk([], _, []).
lts_walk([X|Xs], Seen, S) :-
    (   lts_seen(X, Seen) -> S = S1 ; S = [X|S1] ),
    lts_walk(Xs, [X|Seen], S1).

lts_seen(X, [Y|Ys]) :- ( X == Y -> true ; lts_seen(X, Ys) ).

% permutation(?List, ?Perm): Perm is a permutation of List; either may be the proper list.
permutation(L, P) :-
    (   '$proper_list'(L) -> same_length(L, P) ; same_length(P, L) ),
    perm(L, P).

same_length([], []).
same_length([_|Xs], [_|Ys]) :- same_length(Xs, Ys).

perm([], []).
perm(L, [X|P]) :- select(X, L, R), perm(R, P).

% flatten(+Nested, -Flat): the non-list leaves of a nested list, in order; a term that is no
% list gives the one-element list of itself.
flatten(L, F) :- flat(L, F, []).

flat(V, [V|T], T) :- var(V), !.
flat([], T, T) :- !.
flat([X|Xs], F, T) :- !, flat(X, F, F1), flat(Xs, F1, T).
flat(X, [X|T], T).

% sumlist(+Numbers, -Sum): the sum of a list of numbers (0 for the empty list).
sumlist(L, S) :- '$not_cyclic_list'(L, sumlist/2), sum_acc(L, 0, S).

sum_acc([], S, S).
sum_acc([X|Xs], S0, S) :- S1 is S0 + X, sum_acc(Xs, S1, S).

% max_member(-Max, +List), min_member(-Min, +List): the greatest (least) element in the
% standard order of terms; fail on the empty list.
max_member(M, L) :- '$not_cyclic_list'(L, max_member/2), L = [X|Xs], max_acc(Xs, X, M).

max_acc([], M, M).
max_acc([X|Xs], M0, M) :- ( X @> M0 -> max_acc(Xs, X, M) ; max_acc(Xs, M0, M) ).

min_member(M, L) :- '$not_cyclic_list'(L, min_member/2), L = [X|Xs], min_acc(Xs, X, M).

min_acc([], M, M).
min_acc([X|Xs], M0, M) :- ( X @< M0 -> min_acc(Xs, X, M) ; min_acc(Xs, M0, M) ).
