% The built-ins that check or walk a list to its end, given a cyclic list: each raises its
% error instead of walking for ever. lasso(L) is a cyclic list after a prefix of its own; the
% last cases keep the answers on lists that end.

:- use_module(library(lists)).
:- use_module(library(ordsets)).
:- use_module(library(assoc)).
:- use_module(library(array)).
:- use_module(library(meta)).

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
% The result lists of the solution collectors, the option lists, memberchk/2 (also when
% called by the set predicates), the predicates that walk several lists in step, and the
% library's list, set, pair and assoc predicates.
cyclic_case((lasso(L), findall(X, member(X, [a, b]), L)), error(type_error(list, _))).
cyclic_case((lasso(L), findall(_, fail, L)), error(type_error(list, _))).
cyclic_case((lasso(L), findall(X, member(X, [a]), L, [])), error(type_error(list, _))).
cyclic_case((lasso(L), bagof(X, member(X, [a]), L)), error(type_error(list, _))).
cyclic_case((lasso(L), setof(X, member(X, [a]), L)), error(type_error(list, _))).
cyclic_case((lasso(L), aggregate_all(bag(X), member(X, [a]), L)), error(type_error(list, _))).
cyclic_case((lasso(L), phrase([a], L)), error(type_error(list, _))).
cyclic_case((lasso(L), write_term(a, [quoted(true)|L])), error(type_error(list, _))).
cyclic_case((lasso(L), read_term(user_input, _, [variables(_)|L])), error(type_error(list, _))).
cyclic_case((lasso(L), open('cyclic.txt', write, _, [type(text)|L])), error(type_error(list, _))).
cyclic_case((lasso(L), memberchk(z, L)), error(type_error(list, _))).
cyclic_case((lasso(L), memberchk(b, L)), true).
cyclic_case((C = [f(1)|C], memberchk(f(2), C)), error(type_error(list, _))).
cyclic_case((lasso(L), subtract([a], L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), subtract(L, [a], _)), error(type_error(list, _))).
cyclic_case((lasso(L), intersection([z], L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), lists:union(L, [z], _)), error(type_error(list, _))).  % union/3 is the user's here
cyclic_case((lasso(L), delete(L, a, _)), error(type_error(list, _))).
cyclic_case((lasso(L), selectchk(z, L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), selectchk(z, L, y, _)), error(type_error(list, _))).
cyclic_case((lasso(L), permutation(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), permutation(_, L)), error(type_error(list, _))).
cyclic_case((lasso(L), flatten(L, _)), error(type_error(list, _))).
cyclic_case((L = [a, [b, L]], flatten(L, _)), error(type_error(list, _))).
cyclic_case((X = f(X), flatten([a, [X]], F)), [F = [a, X]]).
cyclic_case((lasso(L), append([[a], L], _)), error(type_error(list, _))).
cyclic_case((lasso(L), reverse(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), maplist(atom, L)), error(type_error(list, _))).
cyclic_case((lasso(L), maplist(=, L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), maplist(=, _, L)), error(type_error(list, _))).
cyclic_case((lasso(L), maplist(=, [a], [a], L)), error(type_error(list, _))).
cyclic_case((lasso(L), maplist(=, _, _, _, L)), error(type_error(list, _))).
cyclic_case((lasso(L), foldl(=, L, _, _)), error(type_error(list, _))).
cyclic_case((lasso(L), foldl(=, [a], L, _, _)), error(type_error(list, _))).
cyclic_case((lasso(L), foldl(=, [a], [a], L, _, _)), error(type_error(list, _))).
cyclic_case((lasso(L), list_to_ord_set(L, _)), ball(error(type_error(list, _), list_to_ord_set/2))).
cyclic_case((lasso(L), ord_union(L, [z], _)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_union([[z], L], _)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_subtract([z], L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_intersection(L, [z], _)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_intersection([[z], L], _)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_memberchk(z, L)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_subset([z], L)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_disjoint(L, [z])), error(type_error(list, _))).
cyclic_case((lasso(L), ord_intersect(L, [z])), error(type_error(list, _))).
cyclic_case((lasso(L), ord_add_element(L, z, _)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_del_element(L, z, _)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_selectchk(z, L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), ord_symdiff(L, [z], _)), error(type_error(list, _))).
cyclic_case((pairs_lasso(L), list_to_assoc(L, _)), error(type_error(list, _))).
cyclic_case((pairs_lasso(L), ord_list_to_assoc(L, _)), error(type_error(list, _))).
cyclic_case((pairs_lasso(L), transpose_pairs(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), pairs_keys_values(_, L, _)), error(type_error(list, _))).
cyclic_case((pairs_lasso(L), pairs_keys(L, _)), error(type_error(list, _))).
cyclic_case((lasso(L), pairs_values(_, L)), error(type_error(list, _))).
cyclic_case((lasso(L), list_to_array(L, _)), error(type_error(list, _))).
cyclic_case((C = [true|C], list_call(C)), error(type_error(list, _))).
cyclic_case((lasso(L), listing(L)), error(type_error(list, _))).
cyclic_case((C = [0'a|C], name(_, C)), error(type_error(list, _))).
cyclic_case((lasso(L), variant(L, L)), true).
cyclic_case((lasso(L), lasso(M), variant(L, M)), true).
cyclic_case((X = f(X, a), Y = f(Y, b), variant(X, Y)), fail).
% The loading, declaring and debugging built-ins, whose specifications nest lists (and, for
% dynamic/1, conjunctions): one without end raises its error before anything is loaded or
% declared.
cyclic_case((L = ['no_such_file.pl'|L], ensure_loaded(L)), error(type_error(list, _))).
cyclic_case((L = [no_such_file|L], consult(L)), error(type_error(list, _))).
cyclic_case((L = [no_such_file|L], call(L)), error(type_error(list, _))).
cyclic_case((L = [no_such_file|L], use_module(L)), error(type_error(list, _))).
cyclic_case((L = [no_such_file|L], use_module(L, [])), error(type_error(list, _))).
cyclic_case((L = [no_such_file, L], ensure_loaded(L)), error(type_error(list, _))).
cyclic_case((L = [cyc_p/1|L], dynamic(L)), error(type_error(list, _))).
cyclic_case((L = [cyc_p/1, [cyc_q/1|L]], dynamic(L)), error(type_error(list, _))).
cyclic_case((L = [cyc_p/1|L], dynamic((cyc_q/1, L))), error(type_error(list, _))).
cyclic_case((C = (cyc_p/1, C), dynamic([cyc_q/1, C])), error(type_error(predicate_indicator, _))).
cyclic_case((C = (cyc_p/1, [C]), dynamic(C)), error(type_error(predicate_indicator, _))).
cyclic_case((L = [cyc_r/1|L], catch(dynamic([cyc_s/1, L]), _, true), predicate_property(cyc_s(_), dynamic)), fail).
cyclic_case((L = [cyc_p/1|L], spy(L)), error(type_error(list, _))).
cyclic_case((L = [cyc_p/1, L], nospy(L)), error(type_error(list, _))).
cyclic_case((X = f(X), dynamic([cyc_t/1, X/1])), error(type_error(atom, _))).
% Lists that end: proper, partial, and not lists at all.
cyclic_case(memberchk(c, [a, b|T]), [T = [c|_]]).
cyclic_case((freeze(X, X \== a), memberchk(X, [a, b])), [X = b]).
cyclic_case(memberchk(f(X), [g(1), f(2), f(3)]), [X = 2]).
cyclic_case(memberchk(z, [a|b]), fail).
cyclic_case((X = f(A), ( memberchk(A, [1, 2]), fail ; true )), [X = f(A)]).
cyclic_case(flatten([a, [b, [c|T]], d], F), [F = [a, b, c, T, d]]).
cyclic_case(maplist(=(a), L), [L = []]).
cyclic_case(ord_union([a, c], [b], U), [U = [a, b, c]]).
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
