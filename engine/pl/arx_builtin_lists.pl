% Integer ranges and list predicates: between/3, succ/2, plus/3, length/2, nth0/3, nth1/3,
% last/2, sum_list/2, max_list/2, min_list/2, numlist/3, and the predicates that apply a goal
% to list elements: maplist/2..5, include/3, exclude/3, foldl/4..6.

% The largest small integer; `inf` and `infinite` as the upper bound of between/3 stand for
% it, so that counting up never wraps around.
'$max_small_int'(134217727).

'$must_be_integer'(X, PI) :- var(X), !, throw(error(instantiation_error, PI)).
'$must_be_integer'(X, _) :- integer(X), !.
'$must_be_integer'(X, PI) :- throw(error(type_error(integer, X), PI)).

'$must_be_nonneg'(X, PI) :-
    '$must_be_integer'(X, PI),
    (   X < 0 -> throw(error(domain_error(not_less_than_zero, X), PI)) ; true ).

% between(L, H, X): L =< X =< H; H may be inf or infinite. Enumerates X upwards and leaves no
% choicepoint behind the last value.
between(L, H, X) :-
    '$must_be_integer'(L, between/3),
    '$between_high'(H, High),
    (   var(X) -> L =< High, '$between'(L, High, X)
    ;   integer(X) -> X >= L, X =< High
    ;   throw(error(type_error(integer, X), between/3))
    ).
'$between_high'(H, _) :- var(H), !, throw(error(instantiation_error, between/3)).
'$between_high'(H, H) :- integer(H), !.
'$between_high'(inf, M) :- !, '$max_small_int'(M).
'$between_high'(infinite, M) :- !, '$max_small_int'(M).
'$between_high'(H, _) :- throw(error(type_error(integer, H), between/3)).
'$between'(L, H, X) :- L =:= H, !, X = L.
'$between'(L, _, L).
'$between'(L, H, X) :- L1 is L + 1, '$between'(L1, H, X).

% succ(X, Y): Y is X + 1, both natural numbers.
succ(X, Y) :- integer(X), !,
    '$must_be_nonneg'(X, succ/2),
    (   var(Y) -> true ; '$must_be_nonneg'(Y, succ/2) ),
    Y is X + 1.
succ(X, Y) :- var(X), !,
    '$must_be_nonneg'(Y, succ/2),
    Y > 0,
    X is Y - 1.
succ(X, _) :- throw(error(type_error(integer, X), succ/2)).

% plus(X, Y, Z): Z is X + Y, with any two of them known.
plus(X, Y, Z) :-
    '$plus_arg'(X), '$plus_arg'(Y), '$plus_arg'(Z),
    (   integer(X), integer(Y) -> Z is X + Y
    ;   integer(X), integer(Z) -> Y is Z - X
    ;   integer(Y), integer(Z) -> X is Z - Y
    ;   throw(error(instantiation_error, plus/3))
    ).
'$plus_arg'(X) :- var(X), !.
'$plus_arg'(X) :- integer(X), !.
'$plus_arg'(X) :- throw(error(type_error(integer, X), plus/3)).

% length(?List, ?N): the length of a list; a partial list is extended to length N, or to
% every length in turn when N is unbound.
length(L, N) :-
    (   var(N) -> true ; '$must_be_nonneg'(N, length/2) ),
    '$skip_list'(L, Len, Tail),
    '$length'(Tail, Len, N, L).
'$length'(Tail, Len, N, _) :- Tail == [], !, N = Len.
'$length'(Tail, Len, N, _) :- var(Tail), !,
    (   integer(N) -> K is N - Len, K >= 0, '$length_make'(K, Tail)
    ;   N \== Tail, '$length_enum'(Tail, Len, N)
    ).
% A tail that is neither [] nor a variable ends a list that is not one, or is a pair of a
% cyclic list.
'$length'(_, _, _, L) :- throw(error(type_error(list, L), length/2)).
'$length_make'(0, L) :- !, L = [].
'$length_make'(N, [_|T]) :- N1 is N - 1, '$length_make'(N1, T).
'$length_enum'([], N, N).
'$length_enum'([_|T], N0, N) :- N1 is N0 + 1, '$length_enum'(T, N1, N).

% nth0(I, L, X) and nth1(I, L, X): X is the element at index I (from 0 or from 1); with I
% unbound, every element in turn with its index.
nth0(I, L, X) :- '$nth'(I, L, X, 0, nth0/3).
nth1(I, L, X) :- '$nth'(I, L, X, 1, nth1/3).
'$nth'(I, L, X, Base, _) :- var(I), !, '$nth_enum'(L, X, Base, I).
'$nth'(I, L, X, Base, _) :- integer(I), !, K is I - Base, K >= 0, '$nth_at'(K, L, X).
'$nth'(I, _, _, _, PI) :- throw(error(type_error(integer, I), PI)).
'$nth_at'(0, L, X) :- !, L = [X|_].
'$nth_at'(K, [_|T], X) :- K1 is K - 1, '$nth_at'(K1, T, X).
'$nth_enum'([X|_], X, I, I).
'$nth_enum'([_|T], X, I0, I) :- I1 is I0 + 1, '$nth_enum'(T, X, I1, I).

% last(L, X): X is the last element of L.
last(L, Last) :- '$not_cyclic_list'(L, last/2), L = [X|Xs], '$last'(Xs, X, Last).
'$last'([], Last, Last).
'$last'([X|Xs], _, Last) :- '$last'(Xs, X, Last).

% sum_list/2, max_list/2, min_list/2: over the values of arithmetic expressions; max and min
% of the empty list fail.
sum_list(L, S) :- '$not_cyclic_list'(L, sum_list/2), '$sum_list'(L, 0, S).
'$sum_list'([], S, S).
'$sum_list'([X|Xs], S0, S) :- S1 is S0 + X, '$sum_list'(Xs, S1, S).
max_list(L, M) :- '$not_cyclic_list'(L, max_list/2), L = [X|Xs], M0 is X, '$max_list'(Xs, M0, M).
'$max_list'([], M, M).
'$max_list'([X|Xs], M0, M) :- M1 is max(M0, X), '$max_list'(Xs, M1, M).
min_list(L, M) :- '$not_cyclic_list'(L, min_list/2), L = [X|Xs], M0 is X, '$min_list'(Xs, M0, M).
'$min_list'([], M, M).
'$min_list'([X|Xs], M0, M) :- M1 is min(M0, X), '$min_list'(Xs, M1, M).

% numlist(L, H, R): R is [L, L+1, ..., H]; fails when H < L.
numlist(L, H, R) :-
    '$must_be_integer'(L, numlist/3),
    '$must_be_integer'(H, numlist/3),
    L =< H,
    '$numlist'(L, H, R).
'$numlist'(H, H, R) :- !, R = [H].
'$numlist'(L, H, [L|R]) :- L1 is L + 1, '$numlist'(L1, H, R).

% '$not_cyclic_lists'(Ls, PI): none of the lists Ls is cyclic. The predicates that walk
% several lists in step (maplist/N, foldl/N) would walk a cyclic one without end, whichever
% of them it is.
'$not_cyclic_lists'([], _).
'$not_cyclic_lists'([L|Ls], PI) :- '$not_cyclic_list'(L, PI), '$not_cyclic_lists'(Ls, PI).

% maplist(G, L1, ...): G holds for the elements at the same place of every list; lists of
% different lengths fail.
maplist(G, L) :- '$not_cyclic_list'(L, maplist/2), '$maplist'(L, G).
'$maplist'([], _).
'$maplist'([X|Xs], G) :- call(G, X), '$maplist'(Xs, G).
maplist(G, L1, L2) :-
    '$not_cyclic_list'(L1, maplist/3), '$not_cyclic_list'(L2, maplist/3),
    '$maplist'(L1, L2, G).
'$maplist'([], [], _).
'$maplist'([X|Xs], [Y|Ys], G) :- call(G, X, Y), '$maplist'(Xs, Ys, G).
maplist(G, L1, L2, L3) :- '$not_cyclic_lists'([L1, L2, L3], maplist/4), '$maplist'(L1, L2, L3, G).
'$maplist'([], [], [], _).
'$maplist'([X|Xs], [Y|Ys], [Z|Zs], G) :- call(G, X, Y, Z), '$maplist'(Xs, Ys, Zs, G).
maplist(G, L1, L2, L3, L4) :-
    '$not_cyclic_lists'([L1, L2, L3, L4], maplist/5),
    '$maplist'(L1, L2, L3, L4, G).
'$maplist'([], [], [], [], _).
'$maplist'([X|Xs], [Y|Ys], [Z|Zs], [V|Vs], G) :-
    call(G, X, Y, Z, V), '$maplist'(Xs, Ys, Zs, Vs, G).

% include(P, L, R) keeps the elements for which P holds; exclude(P, L, R) the others. L is
% walked, not made: a partial list is an instantiation error (no list of unknown elements
% could be chosen), and a cyclic one or one of another tail fails.
include(P, L, R) :- '$walked_list'(L, include/3), '$include'(L, P, R).
'$include'([], _, []).
'$include'([X|Xs], P, R) :-
    (   call(P, X) -> R = [X|R1] ; R = R1 ),
    '$include'(Xs, P, R1).
exclude(P, L, R) :- '$walked_list'(L, exclude/3), '$exclude'(L, P, R).

% '$walked_list'(L, PI): L is a proper list to walk; an instantiation error when it is partial,
% and failure for a cyclic list or another tail.
'$walked_list'(L, PI) :-
    '$list_shape'(L, Shape),
    (   Shape == proper -> true
    ;   Shape == partial -> throw(error(instantiation_error, PI))
    ).
'$exclude'([], _, []).
'$exclude'([X|Xs], P, R) :-
    (   call(P, X) -> R = R1 ; R = [X|R1] ),
    '$exclude'(Xs, P, R1).

% foldl(G, L1, ..., V0, V): G called on the elements and the accumulator, left to right.
foldl(G, L, V0, V) :- '$not_cyclic_list'(L, foldl/4), '$foldl'(L, G, V0, V).
'$foldl'([], _, V, V).
'$foldl'([X|Xs], G, V0, V) :- call(G, X, V0, V1), '$foldl'(Xs, G, V1, V).
foldl(G, L1, L2, V0, V) :-
    '$not_cyclic_list'(L1, foldl/5), '$not_cyclic_list'(L2, foldl/5),
    '$foldl'(L1, L2, G, V0, V).
'$foldl'([], [], _, V, V).
'$foldl'([X|Xs], [Y|Ys], G, V0, V) :- call(G, X, Y, V0, V1), '$foldl'(Xs, Ys, G, V1, V).
foldl(G, L1, L2, L3, V0, V) :-
    '$not_cyclic_lists'([L1, L2, L3], foldl/6),
    '$foldl'(L1, L2, L3, G, V0, V).
'$foldl'([], [], [], _, V, V).
'$foldl'([X|Xs], [Y|Ys], [Z|Zs], G, V0, V) :-
    call(G, X, Y, Z, V0, V1), '$foldl'(Xs, Ys, Zs, G, V1, V).
