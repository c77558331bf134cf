% Arrays: terms array(E1, ..., En) of up to 500,000 elements, read and changed by index in
% constant time. array_set/3 changes the array in place and is undone on backtracking.
:- module(array, [new_array/2, array_get/3, array_set/3, array_size/2, list_to_array/2,
                  array_to_list/2]).

% new_array(+Size, -Array): an array of Size fresh variables (Size >= 1).
new_array(N, A) :-
    check_size(N, new_array/2),
    large_functor(A, array, N).

% array_get(+Array, +Index, ?Element): the element at Index, counted from 1.
array_get(A, I, X) :- check_index(A, I, array_get/3), arg(I, A, X).

% array_set(+Array, +Index, +Element): Element is put at Index (undone on backtracking).
array_set(A, I, X) :- check_index(A, I, array_set/3), setarg(I, A, X).

% array_size(+Array, -Size)
array_size(A, N) :- check_array(A, array_size/2, N0), N = N0.

% list_to_array(+List, -Array), array_to_list(+Array, -List)
list_to_array(L, A) :-
    check_list(L),
    length(L, N),
    check_size(N, list_to_array/2),
    large_functor(A, array, N),
    fill(L, 1, A).

array_to_list(A, L) :- check_array(A, array_to_list/2, N), elements(N, A, [], L).

check_list(L) :- '$proper_list'(L), !.
check_list(L) :- partial_list(L), !, throw(error(instantiation_error, list_to_array/2)).
check_list(L) :- throw(error(type_error(list, L), list_to_array/2)).

partial_list(L) :- '$skip_list'(L, _, T), var(T).

fill([], _, _).
fill([X|Xs], I, A) :- arg(I, A, X), I1 is I + 1, fill(Xs, I1, A).

elements(0, _, L, L) :- !.
elements(I, A, L0, L) :- arg(I, A, X), I1 is I - 1, elements(I1, A, [X|L0], L).

check_size(N, PI) :- var(N), !, throw(error(instantiation_error, PI)).
check_size(N, PI) :- \+ integer(N), !, throw(error(type_error(integer, N), PI)).
check_size(N, PI) :- N < 1, !, throw(error(domain_error(array_size, N), PI)).
check_size(N, PI) :- N > 500000, !, throw(error(representation_error(max_array_size), PI)).
check_size(_, _).

check_array(A, PI, _) :- var(A), !, throw(error(instantiation_error, PI)).
check_array(A, _, N) :- '$structure'(A), functor(A, array, N), !.
check_array(A, PI, _) :- throw(error(type_error(array, A), PI)).

check_index(A, I, PI) :-
    check_array(A, PI, N),
    (   var(I) -> throw(error(instantiation_error, PI))
    ;   \+ integer(I) -> throw(error(type_error(integer, I), PI))
    ;   I >= 1, I =< N -> true
    ;   throw(error(domain_error(array_index, I), PI))
    ).
