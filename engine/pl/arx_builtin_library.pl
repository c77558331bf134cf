% Loading libraries and loading files once: use_module/1,2, my_use_module/1,2 (the form the
% class preprocessor writes) and ensure_loaded/1.
%
% library(Name) (or library(Name, Imports)) names the compiled library lib/Name.w: a built-in
% image first, then the file under the home directory. A library is loaded the first time it
% is asked for and never again; so is a source file named by these predicates (keyed by the
% path of the source it names, so that a name with or without its extension is one file).
% Every exported predicate of a library is defined in user, so an import list is checked but
% selects nothing. A library is loaded as consult/2 loads one, so that the directives of a
% library under the home directory run too.

ensure_loaded(Spec) :- '$load_specs'(Spec, ensure_loaded/1).

use_module(Spec) :- '$load_specs'(Spec, use_module/1).
use_module(Spec, Imports) :-
    '$import_list'(Imports, use_module/2),
    '$load_specs'(Spec, use_module/2).

my_use_module(Spec) :- '$load_specs'(Spec, my_use_module/1).
my_use_module(Spec, Imports) :-
    '$import_list'(Imports, my_use_module/2),
    '$load_specs'(Spec, my_use_module/2).

'$import_list'(L, PI) :- var(L), !, throw(error(instantiation_error, PI)).
'$import_list'(L, _) :- '$proper_list'(L), !.
'$import_list'(L, PI) :- throw(error(type_error(list, L), PI)).

'$load_specs'(Spec, PI) :- '$finite_specs'(Spec, items, PI), '$load_once'(Spec, PI).
'$load_once'(S, PI) :- var(S), !, throw(error(instantiation_error, PI)).
'$load_once'([], _) :- !.
'$load_once'([S|Ss], PI) :- !, '$load_once'(S, PI), '$load_once'(Ss, PI).
'$load_once'(library(Name), PI) :- !, '$load_library_once'(Name, PI).
'$load_once'(library(Name, Imports), PI) :- !,
    '$import_list'(Imports, PI),
    '$load_library_once'(Name, PI).
'$load_once'(File, _) :- atom(File), !, '$load_file_once'(File).
'$load_once'(S, PI) :- throw(error(type_error(source_sink, S), PI)).

'$load_library_once'(Name, PI) :- var(Name), !, throw(error(instantiation_error, PI)).
'$load_library_once'(Name, PI) :- \+ atom(Name), !, throw(error(type_error(atom, Name), PI)).
'$load_library_once'(Name, _) :- nb_getval(Name, '$lib_loaded', _), !.
'$load_library_once'(Name, PI) :-
    atom_concat_ggf('lib/', Name, Path0),
    atom_concat_ggf(Path0, '.w', Path),
    (   catch(load_file(Path, lib_exists), _, fail),
        catch(consult(Path, lib), error(_, _), fail)
    ->  true
    ;   throw(error(existence_error(source_sink, library(Name)), PI))
    ),
    nb_setval(Name, '$lib_loaded', true).

% A file loaded before (by any loading built-in, see consult/1) is not loaded again, nor one
% whose loading has begun (it loads, through others, a file that loads it).
'$load_file_once'(File) :-
    '$source_file'(File, Path, _),
    (   nb_getval(Path, '$file_loaded', _) -> true
    ;   '$being_loaded'(Path) -> true
    ;   consult(File)
    ).

% '$undefined_procedure'(Goal, Module): entered by the engine in place of a call to a predicate
% that has no definition (Module is the predicate's). A predicate that a shipped library
% exports is loaded with its library the first time it is called, and the call goes on; a
% library already loaded is not loaded again. Otherwise the unknown flag says what happens:
% warning reports the call and fails, error raises an existence error, fail fails.
'$undefined_procedure'(G, M) :-
    functor(G, N, A),
    (   '$autoload'(N, A, Lib), \+ nb_getval(Lib, '$lib_loaded', _)
    ->  '$load_library_once'(Lib, N/A),
        call(G)
    ;   '$library_module_goal'(G, M, G1)
    ->  call(G1)
    ;   '$prolog_flag'(1, 0, Mode),
        '$unknown_procedure'(Mode, N, A, M)
    ).

% '$library_module_goal'(Goal, Module, Goal1): Goal is called in the module of a shipped
% library (lists:append(X, Y, Z)), whose predicates are defined with the system's: Goal1 is
% the system's predicate of that name (the library's, never a user's own definition).
'$library_module_goal'(G, M, G1) :-
    M \== user, '$autoload'(_, _, M), !,
    G =.. [F|Args], add_module(F, _, P), G1 =.. [P|Args],
    functor(G1, N, A),
    (   '$defined'(G1) -> true ; '$autoload'(N, A, M) ).

'$unknown_procedure'(error, N, A, _) :- !,
    throw(error(existence_error(procedure, N/A), N/A)).
'$unknown_procedure'(warn, N, A, M) :- !,
    format(user_error, 'Undefined predicate ~w/~w from module ~w~n', [N, A, M]),
    fail.

% '$autoload'(Name, Arity, Library): the predicates of the shipped libraries, each found on
% its first call.
'$autoload'(new_array, 2, array).
'$autoload'(array_get, 3, array).
'$autoload'(array_set, 3, array).
'$autoload'(array_size, 2, array).
'$autoload'(list_to_array, 2, array).
'$autoload'(array_to_list, 2, array).
'$autoload'(empty_assoc, 1, assoc).
'$autoload'(put_assoc, 4, assoc).
'$autoload'(get_assoc, 3, assoc).
'$autoload'(get_assoc, 5, assoc).
'$autoload'(list_to_assoc, 2, assoc).
'$autoload'(ord_list_to_assoc, 2, assoc).
'$autoload'(assoc_to_list, 2, assoc).
'$autoload'(assoc_to_keys, 2, assoc).
'$autoload'(assoc_to_values, 2, assoc).
'$autoload'(del_assoc, 4, assoc).
'$autoload'(del_min_assoc, 4, assoc).
'$autoload'(del_max_assoc, 4, assoc).
'$autoload'(min_assoc, 3, assoc).
'$autoload'(max_assoc, 3, assoc).
'$autoload'(gen_assoc, 3, assoc).
'$autoload'(map_assoc, 2, assoc).
'$autoload'(map_assoc, 3, assoc).
'$autoload'(is_assoc, 1, assoc).
'$autoload'(transpose_pairs, 2, assoc).
'$autoload'(pairs_keys_values, 3, assoc).
'$autoload'(pairs_keys, 2, assoc).
'$autoload'(pairs_values, 2, assoc).
'$autoload'(bit_arrays_create, 2, bit_array).
'$autoload'(bit_arrays_size, 2, bit_array).
'$autoload'(bit_arrays_clear, 0, bit_array).
'$autoload'(bit_array_set, 2, bit_array).
'$autoload'(bit_array_set_list, 2, bit_array).
'$autoload'(bit_array_get, 3, bit_array).
'$autoload'(bit_array_test, 2, bit_array).
'$autoload'(bit_array_member, 2, bit_array).
'$autoload'(bit_array_members, 2, bit_array).
'$autoload'(bit_array_count, 2, bit_array).
'$autoload'(bit_array_empty, 1, bit_array).
'$autoload'(bit_array_union_into, 2, bit_array).
'$autoload'(bit_array_subset, 2, bit_array).
'$autoload'(bit_array_disjoint, 2, bit_array).
'$autoload'(bit_array_common_count, 3, bit_array).
'$autoload'(bit_matrix_create, 2, bit_matrix).
'$autoload'(bit_matrix_size, 2, bit_matrix).
'$autoload'(bit_matrix_set, 2, bit_matrix).
'$autoload'(bit_matrix_get, 3, bit_matrix).
'$autoload'(bit_matrix_clear, 0, bit_matrix).
'$autoload'(findall_unique, 3, findall_unique).
'$autoload'(select, 3, lists).
'$autoload'(selectchk, 3, lists).
'$autoload'(subtract, 3, lists).
'$autoload'(intersection, 3, lists).
'$autoload'(union, 3, lists).
'$autoload'(delete, 3, lists).
'$autoload'(list_to_set, 2, lists).
'$autoload'(permutation, 2, lists).
'$autoload'(flatten, 2, lists).
'$autoload'(sumlist, 2, lists).
'$autoload'(max_member, 2, lists).
'$autoload'(min_member, 2, lists).
'$autoload'(append, 2, lists).
'$autoload'(select, 4, lists).
'$autoload'(selectchk, 4, lists).
'$autoload'(nextto, 3, lists).
'$autoload'(partition, 4, lists).
'$autoload'(partition, 5, lists).
'$autoload'(subseq, 3, lists).
'$autoload'(is_set, 1, lists).
'$autoload'(proper_length, 2, lists).
'$autoload'(sumlist, 3, lists).
'$autoload'(nth0, 4, lists).
'$autoload'(nth1, 4, lists).
'$autoload'(list_call, 1, meta).
'$autoload'(is_ordset, 1, ordsets).
'$autoload'(list_to_ord_set, 2, ordsets).
'$autoload'(ord_union, 3, ordsets).
'$autoload'(ord_union, 2, ordsets).
'$autoload'(ord_subtract, 3, ordsets).
'$autoload'(ord_intersection, 3, ordsets).
'$autoload'(ord_intersection, 2, ordsets).
'$autoload'(ord_memberchk, 2, ordsets).
'$autoload'(ord_subset, 2, ordsets).
'$autoload'(ord_add_element, 3, ordsets).
'$autoload'(ord_del_element, 3, ordsets).
'$autoload'(ord_insert, 3, ordsets).
'$autoload'(ord_disjoint, 2, ordsets).
'$autoload'(ord_intersect, 2, ordsets).
'$autoload'(ord_selectchk, 3, ordsets).
'$autoload'(ord_symdiff, 3, ordsets).
'$autoload'(ord_empty, 1, ordsets).
'$autoload'(write_fact, 2, meta).
'$autoload'(write_facts, 2, meta).
'$autoload'(write_shared, 1, sharing_io).
'$autoload'(write_shared, 2, sharing_io).
'$autoload'(read_shared, 1, sharing_io).
'$autoload'(read_shared, 2, sharing_io).
'$autoload'(datime, 1, system).
'$autoload'(read_line, 1, tokenize).
'$autoload'(read_line, 2, tokenize).
'$autoload'(tokenize_line, 1, tokenize).
'$autoload'(tokenize_line, 2, tokenize).
'$autoload'(tokenize_codes, 2, tokenize).
'$autoload'(tokenize_atom, 2, tokenize).
'$autoload'(split_fields, 3, tokenize).
