% Bit arrays: a set of equal bit arrays kept in the machine's bit matrix, one array a row.
% Array J (1 to Count) holds the bits 1 to Size. Bits are set one by one and only cleared all
% together (bit_arrays_clear/0), as the engine's matrix allows: the arrays suit marks that
% only grow, such as the items a search has covered. The matrix is shared with
% library(bit_matrix); making either replaces the other.
:- module(bit_array, [bit_arrays_create/2, bit_arrays_size/2, bit_arrays_clear/0,
                      bit_array_set/2, bit_array_set_list/2, bit_array_get/3,
                      bit_array_test/2, bit_array_member/2, bit_array_members/2,
                      bit_array_count/2, bit_array_empty/1, bit_array_union_into/2,
                      bit_array_subset/2, bit_array_disjoint/2, bit_array_common_count/3]).

% bit_arrays_create(+Size, +Count): Count arrays of Size bits, all 0 (at most 64 MiB).
bit_arrays_create(N, M) :-
    check_int(N, bit_arrays_create/2, bit_count, 67108864),
    check_int(M, bit_arrays_create/2, array_count, 134217727),
    row_bytes(N, 1, Bytes),
    (   M =< 67108864 // Bytes -> true
    ;   throw(error(resource_error(memory), bit_arrays_create/2))
    ),
    bitarray_make(N, M),
    nb_setval('$bit_matrix', size(N, M)).

% bit_arrays_size(-Size, -Count): fails when no arrays were made.
bit_arrays_size(N, M) :- nb_getval('$bit_matrix', size(N, M)).

% bit_arrays_clear: every bit of every array becomes 0.
bit_arrays_clear :- bitarray_clear.

% bit_array_set(+Array, +Index), bit_array_set_list(+Array, +Indexes): bits become 1.
bit_array_set(J, I) :- check_bit(J, I, bit_array_set/2), bitarray_set(I, J).

bit_array_set_list(J, Is) :-
    size(J, bit_array_set_list/2, N),
    check_list(Is, bit_array_set_list/2),
    set_all(Is, J, N).

set_all([], _, _).
set_all([I|Is], J, N) :-
    check_int(I, bit_array_set_list/2, bit_index, N),
    bitarray_set(I, J),
    set_all(Is, J, N).

% bit_array_get(+Array, +Index, ?Bit): Bit is 0 or 1.
bit_array_get(J, I, B) :- check_bit(J, I, bit_array_get/3), bitarray_get(I, J, B0), B = B0.

% bit_array_test(+Array, +Index): the bit is 1.
bit_array_test(J, I) :- check_bit(J, I, bit_array_test/2), bitarray_get(I, J, 1).

% bit_array_member(?Index, +Array): the indexes of the 1 bits, ascending on backtracking.
bit_array_member(I, J) :-
    size(J, bit_array_member/2, N),
    (   var(I) -> between_bits(1, N, J, I)
    ;   check_int(I, bit_array_member/2, bit_index, N), bitarray_get(I, J, 1)
    ).

between_bits(I0, N, J, I) :-
    I0 =< N,
    (   bitarray_get(I0, J, 1), I = I0
    ;   I1 is I0 + 1, between_bits(I1, N, J, I)
    ).

% bit_array_members(+Array, -Indexes): the indexes of the 1 bits, ascending.
bit_array_members(J, Is) :- size(J, bit_array_members/2, N), ones(N, J, [], Is).

ones(0, _, Is, Is) :- !.
ones(I, J, Acc, Is) :-
    (   bitarray_get(I, J, 1) -> Acc1 = [I|Acc] ; Acc1 = Acc ),
    I1 is I - 1,
    ones(I1, J, Acc1, Is).

% bit_array_count(+Array, -Count): the number of 1 bits.
bit_array_count(J, C) :- size(J, bit_array_count/2, N), count(N, J, 0, C).

count(0, _, C, C) :- !.
count(I, J, C0, C) :-
    (   bitarray_get(I, J, 1) -> C1 is C0 + 1 ; C1 = C0 ),
    I1 is I - 1,
    count(I1, J, C1, C).

% bit_array_empty(+Array): no bit is 1.
bit_array_empty(J) :- size(J, bit_array_empty/1, N), \+ any_one(N, J).

any_one(I, J) :- I >= 1, ( bitarray_get(I, J, 1) -> true ; I1 is I - 1, any_one(I1, J) ).

% bit_array_union_into(+From, +Into): every 1 bit of From becomes 1 in Into.
bit_array_union_into(J1, J2) :-
    size(J1, bit_array_union_into/2, N),
    size(J2, bit_array_union_into/2, _),
    union_into(N, J1, J2).

union_into(0, _, _) :- !.
union_into(I, J1, J2) :-
    (   bitarray_get(I, J1, 1) -> bitarray_set(I, J2) ; true ),
    I1 is I - 1,
    union_into(I1, J1, J2).

% bit_array_subset(+Array1, +Array2): every 1 bit of Array1 is 1 in Array2.
bit_array_subset(J1, J2) :-
    size(J1, bit_array_subset/2, N),
    size(J2, bit_array_subset/2, _),
    \+ one_not_other(N, J1, J2).

one_not_other(I, J1, J2) :-
    I >= 1,
    (   bitarray_get(I, J1, 1), bitarray_get(I, J2, 0) -> true
    ;   I1 is I - 1, one_not_other(I1, J1, J2)
    ).

% bit_array_disjoint(+Array1, +Array2): no bit is 1 in both.
bit_array_disjoint(J1, J2) :- bit_array_common_count(J1, J2, 0).

% bit_array_common_count(+Array1, +Array2, -Count): the number of bits that are 1 in both.
bit_array_common_count(J1, J2, C) :-
    size(J1, bit_array_common_count/3, N),
    size(J2, bit_array_common_count/3, _),
    common(N, J1, J2, 0, C0),
    C = C0.

common(0, _, _, C, C) :- !.
common(I, J1, J2, C0, C) :-
    (   bitarray_get(I, J1, 1), bitarray_get(I, J2, 1) -> C1 is C0 + 1 ; C1 = C0 ),
    I1 is I - 1,
    common(I1, J1, J2, C1, C).

% size(Array, PI, Size): Array names an existing array; Size is the bits of each array.
size(J, PI, N) :-
    (   nb_getval('$bit_matrix', size(N, M)) -> true
    ;   throw(error(existence_error(bit_array, J), PI))
    ),
    (   var(J) -> throw(error(instantiation_error, PI))
    ;   \+ integer(J) -> throw(error(type_error(integer, J), PI))
    ;   J >= 1, J =< M -> true
    ;   throw(error(existence_error(bit_array, J), PI))
    ).

check_bit(J, I, PI) :- size(J, PI, N), check_int(I, PI, bit_index, N).

check_list(L, _) :- '$proper_list'(L), !.
check_list(L, PI) :- partial_list(L), !, throw(error(instantiation_error, PI)).
check_list(L, PI) :- throw(error(type_error(list, L), PI)).

partial_list(L) :- var(L), !.
partial_list([_|L]) :- partial_list(L).

% check_int(X, PI, Domain, Max): X is an integer from 1 to Max.
check_int(X, PI, _, _) :- var(X), !, throw(error(instantiation_error, PI)).
check_int(X, PI, _, _) :- \+ integer(X), !, throw(error(type_error(integer, X), PI)).
check_int(X, _, _, Max) :- X >= 1, X =< Max, !.
check_int(X, PI, D, _) :- throw(error(domain_error(D, X), PI)).

row_bytes(N, B, B) :- B * 8 >= N, !.
row_bytes(N, B0, B) :- B1 is B0 * 2, row_bytes(N, B1, B).
