% List utilities beyond the core list predicates: selecting, set operations on lists,
% permutations, flattening, sums and extreme members. Elements are compared by unification,
% except list_to_set/2 (identity, ==) and max_member/2, min_member/2 (standard order).
:- module(lists, [select/3, selectchk/3, subtract/3, intersection/3, union/3, delete/3,
                  list_to_set/2, permutation/2, flatten/2, sumlist/2, max_member/2,
                  min_member/2, append/2, select/4, selectchk/4, nextto/3, partition/4,
                  partition/5, subseq/3, is_set/1, proper_length/2, sumlist/3, nth0/4,
                  nth1/4]).

% select(?X, ?List, ?Rest): Rest is List without one element X; enumerates the choices.
select(X, [X|T], T).
select(X, [H|T], [H|R]) :- select(X, T, R).

% selectchk(?X, ?List, ?Rest): the first choice of select/3 only.
selectchk(X, L, R) :- '$not_cyclic_list'(L, selectchk/3), select(X, L, R), !.

% The predicates below walk their lists to the end: a cyclic one is refused first, with the
% predicate's own name.

% subtract(+Set, +Delete, -Rest): the elements of Set that are not members of Delete.
subtract(S, D, R) :- '$not_cyclic_lists'([S, D], subtract/3), subtract_(S, D, R).
subtract_([], _, []).
subtract_([X|Xs], D, R) :-
    (   memberchk(X, D) -> R = R1 ; R = [X|R1] ),
    subtract_(Xs, D, R1).

% intersection(+Set1, +Set2, -Common): the elements of Set1 that are members of Set2.
intersection(S1, S2, R) :- '$not_cyclic_lists'([S1, S2], intersection/3), intersection_(S1, S2, R).
intersection_([], _, []).
intersection_([X|Xs], S, R) :-
    (   memberchk(X, S) -> R = [X|R1] ; R = R1 ),
    intersection_(Xs, S, R1).

% union(+Set1, +Set2, -Union): the elements of Set1 not in Set2, followed by Set2.
union(S1, S2, R) :- '$not_cyclic_lists'([S1, S2], union/3), union_(S1, S2, R).
union_([], S, S).
union_([X|Xs], S, R) :-
    (   memberchk(X, S) -> R = R1 ; R = [X|R1] ),
    union_(Xs, S, R1).

% delete(+List, @X, -Rest): List without every element that unifies with X; X is not bound.
delete(L, X, R) :- '$not_cyclic_list'(L, delete/3), delete_(L, X, R).
delete_([], _, []).
delete_([Y|Ys], X, R) :-
    (   \+ Y \= X -> R = R1 ; R = [Y|R1] ),
    delete_(Ys, X, R1).

% list_to_set(+List, -Set): the first occurrence of each element (by identity), in order.
list_to_set(L, S) :- '$not_cyclic_list'(L, list_to_set/2), lts_walk(L, [], S).

lts_walk([], _, []).
lts_walk([X|Xs], Seen, S) :-
    (   lts_seen(X, Seen) -> S = S1 ; S = [X|S1] ),
    lts_walk(Xs, [X|Seen], S1).

lts_seen(X, [Y|Ys]) :- ( X == Y -> true ; lts_seen(X, Ys) ).

% permutation(?List, ?Perm): Perm is a permutation of List; either may be the proper list.
permutation(L, P) :-
    '$not_cyclic_lists'([L, P], permutation/2),
    (   '$proper_list'(L) -> same_length(L, P) ; same_length(P, L) ),
    perm(L, P).

same_length([], []).
same_length([_|Xs], [_|Ys]) :- same_length(Xs, Ys).

perm([], []).
perm(L, [X|P]) :- select(X, L, R), perm(R, P).

% flatten(+Nested, -Flat): the non-list leaves of a nested list, in order; a term that is no
% list gives the one-element list of itself. A list that holds itself, as its tail or at any
% depth of its elements, would be flattened without end: it is refused. Only a cyclic term is
% searched for one, among the lists being flattened at each step.
flatten(L, F) :-
    (   acyclic_term(L) -> flat(L, F, [])
    ;   flat_cyclic(L, [], L, F, [])
    ).

flat(V, [V|T], T) :- var(V), !.
flat([], T, T) :- !.
flat([X|Xs], F, T) :- !, flat(X, F, F1), flat(Xs, F1, T).
flat(X, [X|T], T).

% flat_cyclic(L, Outer, Top, F, T): Outer holds the lists L lies in. A list equal to one of
% them (as a rational tree, so also the same list) holds itself.
flat_cyclic(V, _, _, [V|T], T) :- var(V), !.
flat_cyclic([], _, _, T, T) :- !.
flat_cyclic(L, Outer, Top, F, T) :-
    L = [_|_], !,
    '$not_cyclic_list'(L, flatten/2),
    (   lts_seen(L, Outer) -> throw(error(type_error(list, Top), flatten/2)) ; true ),
    flat_elements(L, [L|Outer], Top, F, T).
flat_cyclic(X, _, _, [X|T], T).
% The tail of the list, as flat/3 takes it: the elements while it is a pair, then itself.
flat_elements(L, Outer, Top, F, T) :-
    (   nonvar(L), L = [X|Xs]
    ->  flat_cyclic(X, Outer, Top, F, F1),
        flat_elements(Xs, Outer, Top, F1, T)
    ;   flat_cyclic(L, Outer, Top, F, T)
    ).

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

% append(+ListOfLists, -List): the lists of ListOfLists one after the other.
append(Ls, L) :-
    '$skip_list'(Ls, _, End),
    (   End == [] -> '$not_cyclic_lists'(Ls, append/2), append_lists(Ls, L)
    ;   var(End) -> throw(error(instantiation_error, append/2))
    ;   throw(error(type_error(list, Ls), append/2))
    ).
append_lists([], []).
append_lists([L|Ls], As) :- append(L, Ws, As), append_lists(Ls, Ws).

% select(?X, ?List, ?Y, ?List1): List1 is List with one element X replaced by Y.
select(X, [X|T], Y, [Y|T]).
select(X, [H|T], Y, [H|T1]) :- select(X, T, Y, T1).

% selectchk(?X, ?List, ?Y, ?List1): the first choice of select/4 only.
selectchk(X, L, Y, L1) :- '$not_cyclic_lists'([L, L1], selectchk/4), select(X, L, Y, L1), !.

% nextto(?X, ?Y, ?List): Y follows X in List.
nextto(X, Y, [X, Y|_]).
nextto(X, Y, [_|T]) :- nextto(X, Y, T).

% partition(:Pred, +List, -Included, -Excluded): the elements for which call(Pred, X)
% succeeds, and the others, each in order. List is walked as include/3 walks it.
partition(P, L, I, E) :- '$walked_list'(L, partition/4), partition_(L, P, I, E).
partition_([], _, [], []).
partition_([X|Xs], P, I, E) :-
    (   call(P, X) -> I = [X|I1], E = E1 ; I = I1, E = [X|E1] ),
    partition_(Xs, P, I1, E1).

% partition(:Pred, +List, -Less, -Equal, -Greater): call(Pred, X, Order) says where X goes.
partition(P, L, Ls, Es, Gs) :- '$walked_list'(L, partition/5), partition_(L, P, Ls, Es, Gs).
partition_([], _, [], [], []).
partition_([X|Xs], P, Ls, Es, Gs) :-
    call(P, X, O),
    partition_(O, X, Ls, Es, Gs, Ls1, Es1, Gs1),
    partition_(Xs, P, Ls1, Es1, Gs1).
partition_(<, X, [X|Ls], Es, Gs, Ls, Es, Gs) :- !.
partition_(=, X, Ls, [X|Es], Gs, Ls, Es, Gs) :- !.
partition_(>, X, Ls, Es, [X|Gs], Ls, Es, Gs) :- !.
partition_(O, _, _, _, _, _, _, _) :-
    throw(error(domain_error(order, O), partition/5)).

% subseq(?List, ?Sub, ?Rest): Sub and Rest split List, each keeping its order.
subseq([], [], []).
subseq([X|Xs], [X|Ys], Zs) :- subseq(Xs, Ys, Zs).
subseq([X|Xs], Ys, [X|Zs]) :- subseq(Xs, Ys, Zs).

% is_set(@Set): Set is a proper list without duplicates (compared with ==).
is_set(S) :- '$proper_list'(S), no_repeats(S).
no_repeats([]).
no_repeats([X|Xs]) :- \+ lts_seen(X, Xs), no_repeats(Xs).

% proper_length(@List, -Length): List is a proper list of Length elements.
proper_length(L, N) :- '$proper_list'(L), length(L, N).

% sumlist(+Numbers, +Start, -Sum): Start plus the numbers.
sumlist(L, S0, S) :- '$not_cyclic_list'(L, sumlist/3), sum_acc(L, S0, S).

% nth0(?N, ?List, ?Elem, ?Rest), nth1/4: Elem at index N (from 0, from 1), Rest the others.
nth0(N, L, E, R) :- integer(N), !, N >= 0, nth_del(N, L, E, R).
nth0(N, L, E, R) :- var(N), !, nth_gen(L, E, R, 0, N).
nth0(N, _, _, _) :- throw(error(type_error(integer, N), nth0/4)).
nth1(N, L, E, R) :- integer(N), !, N >= 1, N0 is N - 1, nth_del(N0, L, E, R).
nth1(N, L, E, R) :- var(N), !, nth_gen(L, E, R, 1, N).
nth1(N, _, _, _) :- throw(error(type_error(integer, N), nth1/4)).
nth_del(0, [E|R], E, R) :- !.
nth_del(N, [X|Xs], E, [X|R]) :- N1 is N - 1, nth_del(N1, Xs, E, R).
nth_gen([E|R], E, R, B, B).
nth_gen([X|Xs], E, [X|R], B0, N) :- B1 is B0 + 1, nth_gen(Xs, E, R, B1, N).
