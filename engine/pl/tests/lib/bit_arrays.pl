% library(bit_array) and library(bit_matrix): the arrays are rows of the machine's one bit
% matrix; arguments are checked before the engine sees them.
:- use_module(library(bit_array)).
:- use_module(library(bit_matrix)).

% t(Goal): Goal as it succeeded, failed(Goal) or caught(Error), variables shown as letters.
t(G) :-
    catch(( call(G) -> R = G ; R = failed(G) ), E, R = caught(E)),
    '$numbervars'(R, 0, _), writeq(R), nl.

case(bit_arrays_size(_, _)).
case(bit_array_set(1, 1)).
case(bit_arrays_create(20, 3)).
case(bit_arrays_size(_, _)).
case(bit_array_set_list(1, [3, 5, 20])).
case(bit_array_set(2, 5)).
case(bit_array_members(1, _)).
case(bit_array_count(1, _)).
case(findall(I, bit_array_member(I, 1), _)).
case(bit_array_member(4, 1)).
case(bit_array_test(1, 5)).
case(bit_array_test(1, 4)).
case(bit_array_get(1, 20, _)).
case(bit_array_subset(2, 1)).
case(bit_array_subset(1, 2)).
case(bit_array_common_count(1, 2, _)).
case(bit_array_disjoint(1, 3)).
case(bit_array_disjoint(1, 2)).
case(bit_array_empty(3)).
case((bit_array_union_into(1, 3), bit_array_members(3, _))).
case((bit_arrays_clear, bit_array_members(1, _))).
case(bit_array_set(4, 1)).
case(bit_array_set(1, 21)).
case(bit_array_set(1, 0)).
case(bit_array_set(1, x)).
case(bit_array_set(_, 1)).
case(bit_array_set_list(1, [2|_])).
case(bit_arrays_create(0, 1)).
% A matrix too large to allocate is refused, not attempted.
case(bit_arrays_create(67108864, 100)).
% Rows of 9 bits take two bytes each: bit 9 of row 2 is in the last byte.
case((bit_matrix_create(9, 2), bit_matrix_set(9, 2), bit_matrix_get(9, 2, _), bit_matrix_get(8, 2, _))).
case(bit_matrix_size(_, _)).
case(bit_array_test(2, 9)).
case((bit_matrix_clear, bit_matrix_get(9, 2, _))).
case(bit_matrix_set(10, 1)).
case(bit_matrix_get(1, 3, _)).
case(bit_matrix_create(2, foo)).

:- forall(case(G), t(G)).
