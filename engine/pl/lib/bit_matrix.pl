% The machine's bit matrix: Bits bits in each of Rows rows, all 0 when made, set one by one
% and cleared all at once. Bit (I, J) is bit I of row J, both counted from 1. There is one
% matrix: making a new one replaces it (the bit arrays of library(bit_array) are its rows).
% The arguments are checked here, so that a bad one raises an error instead of the engine's
% message and failure.

% bit_matrix_create(+Bits, +Rows): a new matrix of zeros. Its size is bounded (64 MiB).
bit_matrix_create(N, M) :-
    '$bit_matrix_arg'(N, bit_matrix_create/2, bit_count, 67108864),
    '$bit_matrix_arg'(M, bit_matrix_create/2, row_count, 134217727),
    '$bit_matrix_row_bytes'(N, 1, Bytes),
    (   M =< 67108864 // Bytes -> true
    ;   throw(error(resource_error(memory), bit_matrix_create/2))
    ),
    bitarray_make(N, M),
    nb_setval('$bit_matrix', size(N, M)).

% bit_matrix_size(-Bits, -Rows): the size of the matrix; fails when none was made.
bit_matrix_size(N, M) :- nb_getval('$bit_matrix', size(N, M)).

% bit_matrix_set(+I, +J): bit I of row J becomes 1.
bit_matrix_set(I, J) :-
    '$bit_matrix_index'(I, J, bit_matrix_set/2),
    bitarray_set(I, J).

% bit_matrix_get(+I, +J, ?Bit): Bit is 0 or 1.
bit_matrix_get(I, J, B) :-
    '$bit_matrix_index'(I, J, bit_matrix_get/3),
    bitarray_get(I, J, B0),
    B = B0.

% bit_matrix_clear: every bit becomes 0.
bit_matrix_clear :- bitarray_clear.

'$bit_matrix_index'(I, J, PI) :-
    (   nb_getval('$bit_matrix', size(N, M)) -> true
    ;   throw(error(existence_error(bit_matrix, J), PI))
    ),
    '$bit_matrix_arg'(I, PI, bit_index, N),
    '$bit_matrix_arg'(J, PI, row_index, M).

% '$bit_matrix_arg'(X, PI, Domain, Max): X is an integer from 1 to Max.
'$bit_matrix_arg'(X, PI, _, _) :- var(X), !, throw(error(instantiation_error, PI)).
'$bit_matrix_arg'(X, PI, _, _) :- \+ integer(X), !, throw(error(type_error(integer, X), PI)).
'$bit_matrix_arg'(X, _, _, Max) :- X >= 1, X =< Max, !.
'$bit_matrix_arg'(X, PI, D, _) :- throw(error(domain_error(D, X), PI)).

% The bytes of a row: the least power of two that holds N bits, at least one byte.
'$bit_matrix_row_bytes'(N, B, B) :- B * 8 >= N, !.
'$bit_matrix_row_bytes'(N, B0, B) :- B1 is B0 * 2, '$bit_matrix_row_bytes'(N, B1, B).
