% The built-ins that check or walk a list to its end, given a cyclic list: each raises its
% error instead of walking for ever. lasso(L) is a cyclic list after a prefix of its own; the
% last cases keep the answers on lists that end.

:- use_module(library(lists)).

lasso(L) :- C = [a, b, c|C], L = [x, y|C].
pairs_lasso(L) :- C = [k-1, j-2|C], L = [z-0|C].

cyclic_case((lasso(L), length(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), length(L, 7)), error(type_error(list, _))).
cyclic_case((L = [a|L], length(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), length([a], L)), error(type_error(integer, _))).
cyclic_case((lasso(L), msort(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), sort(L, _)), error(type_error(list, _))).
cyclic_case((pairs_lasso(L), keysort(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), predsort(compare, L, _)), error(type_error(list, _))).
cyclic_case((lasso(S), msort([b, a], S)), error(type_error(list, _))).
cyclic_case((lasso(S), sort([b, a], S)), error(type_error(list, _))).
cyclic_case((pairs_lasso(S), keysort([b-1], S)), error(type_error(list, _))).
cyclic_case((lasso(L), is_list(L)), fail).
cyclic_case((C = [0'a|C], atom_codes(_, C)), error(type_error(list, _))).
cyclic_case((C = [a|C], atom_chars(_, C)), error(type_error(list, _))).
cyclic_case((C = [0'1|C], number_codes(_, C)), error(type_error(list, _))).
cyclic_case((C = ['1'|C], number_chars(_, C)), error(type_error(list, _))).
cyclic_case((lasso(L), atomic_list_concat(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), atomic_list_concat(L, -, _)), error(type_error(list, _))).
cyclic_case((C = [1, 2|C], sum_list(C, _)), error(type_error(list, _))).
cyclic_case((C = [1, 2|C], max_list(C, _)), error(type_error(list, _))).
cyclic_case((C = [1, 2|C], min_list(C, _)), error(type_error(list, _))).
cyclic_case((lasso(L), last(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), list_to_set(L, _)), error(type_error(list, _))).
cyclic_case((C = [1, 2|C], sumlist(C, _)), error(type_error(list, _))).
cyclic_case((lasso(L), max_member(_, L)), error(type_error(list, _))).
cyclic_case((lasso(L), min_member(_, L)), error(type_error(list, _))).
cyclic_case((lasso(L), f(x) =.. L), error(type_error(list, _))).
% Lists that end: proper, partial, and not lists at all.
cyclic_case(length([a, b|T], 4), [T = [_, _]]).
cyclic_case(length([a|b], _), error(type_error(list, [a|b]))).
cyclic_case((length(L, N), N >= 2, !), [L = [_, _], N = 2]).
cyclic_case(predsort(compare, [c, a, b], S), [S = [a, b, c]]).
cyclic_case(msort([b|_], _), error(instantiation_error)).
cyclic_case(atom_codes(_, [0'a|_]), error(instantiation_error)).
cyclic_case(atom_codes(_, [0'a, _]), error(instantiation_error)).
cyclic_case(atom_codes(_, [0'a|b]), error(type_error(list, [0'a|b]))).
cyclic_case(atomic_list_concat([a, 1, b], A), [A = a1b]).
cyclic_case(is_list([a|_]), fail).
