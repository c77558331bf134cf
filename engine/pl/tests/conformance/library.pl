% The common predicates beyond the standard: the shipped libraries' predicates, found on their
% first call without use_module/1, the recorded database, character types, case conversion,
% term text, portray_clause/1,2 and sort/4.

% member/2 and append/3 leave no choicepoint once the list's end is reached: the cleanup of
% setup_call_cleanup/3 runs at once after a deterministic exit only.
library_case(library_det(member(X, [a])), [X = a]).
library_case(library_det(member(b, [a, b])), true).
library_case(library_det(append([a], [b], L)), [L = [a, b]]).
library_case(library_det(append([], [b], L)), [L = [b]]).
library_case(library_nondet(member(X, [a, b])), [X = a]).
library_case(findall(X, member(X, [a, b, c]), L), [L = [a, b, c]]).
library_case(findall(L-R, append(L, R, [1, 2]), S), [S = [[]-[1, 2], [1]-[2], [1, 2]-[]]]).
library_case((member(X, L), L = [Y|_], X == Y), true).

% library(lists), loaded on the first call of one of its predicates.
library_case(subtract([1, 2, 3, 2], [2], L), [L = [1, 3]]).
library_case(findall(X-R, select(X, [a, b], R), L), [L = [a-[b], b-[a]]]).
library_case(append([[1], [2, 3], []], L), [L = [1, 2, 3]]).
library_case(append([[1]|_], _), error(instantiation_error)).
library_case(partition(integer, [a, 1, b, 2], I, E), [I = [1, 2], E = [a, b]]).
library_case(partition(library_order, [1, 5, 3, 7], L, E, G), [L = [1], E = [3], G = [5, 7]]).
library_case(select(b, [a, b, c], x, L), [L = [a, x, c]]).
library_case(findall(X-Y, nextto(X, Y, [1, 2, 3]), L), [L = [1-2, 2-3]]).
library_case(nth0(1, [a, b, c], E, R), [E = b, R = [a, c]]).
library_case(nth1(N, [a, b, c], c, R), [N = 3, R = [a, b]]).
library_case(is_set([a, b, a]), fail).
library_case(sumlist([1, 2], 10, S), [S = 13]).
library_case(findall(S, subseq([1, 2], S, _), L), [L = [[1, 2], [1], [2], []]]).
library_case((last([1, 2, 3], X), sum_list([1, 2, 3], S)), [X = 3, S = 6]).
library_case((list_to_set([a, b, a], S), delete([a, b, a], a, D)), [S = [a, b], D = [b]]).
% Every predicate the table of first-call loading names is defined by its library.
library_case(findall(N/A, ('$autoload'(N, A, Lib), use_module(library(Lib)), \+ current_predicate(N/A)), L), [L = []]).
% A definition in the program wins over the library's.
library_case(union([a], [b], U), [U = mine([a], [b])]).
% library(ordsets).
library_case(list_to_ord_set([c, a, b, a], S), [S = [a, b, c]]).
library_case(ord_union([a, c], [b, c, d], U), [U = [a, b, c, d]]).
library_case(ord_union([[c], [a], [b, c]], U), [U = [a, b, c]]).
library_case(ord_subtract([a, b, c], [b, d], D), [D = [a, c]]).
library_case(ord_intersection([a, b, c], [b, c, d], I), [I = [b, c]]).
library_case(ord_memberchk(b, [a, b, c]), true).
library_case(ord_memberchk(d, [a, b, c]), fail).
library_case(ord_subset([a, c], [a, b, c]), true).
library_case(ord_subset([a, d], [a, b, c]), fail).
library_case(ord_add_element([a, c], b, S), [S = [a, b, c]]).
library_case(ord_del_element([a, b, c], b, S), [S = [a, c]]).
library_case(is_ordset([a, b, b]), fail).
% Another shipped library.
library_case((list_to_assoc([a-1, b-2], A), get_assoc(b, A, V)), [V = 2]).
% A library that does not exist is an existence error naming it.
library_case(use_module(library(no_such_library)), error(existence_error(source_sink, library(no_such_library)))).
% sort/4: on a key argument (0: the whole term); @< and @> keep the first of equal keys,
% @=< and @>= keep all, equal keys in their order.
library_case(sort(0, @>=, [1, 3, 2, 3], L), [L = [3, 3, 2, 1]]).
library_case(sort(0, @>, [b, a, c, a], L), [L = [c, b, a]]).
library_case(sort(1, @<, [f(2, a), f(1, b), f(2, c)], L), [L = [f(1, b), f(2, a)]]).
library_case(sort(1, @=<, [f(2, a), f(1, b), f(2, c)], L), [L = [f(1, b), f(2, a), f(2, c)]]).
library_case(sort(1, @>=, [f(2, a), f(1, b), f(2, c)], L), [L = [f(2, a), f(2, c), f(1, b)]]).
library_case(sort(2, @<, [f(1)], _), error(type_error(compound, f(1)))).
library_case(sort(0, foo, [], _), error(domain_error(order, foo))).
library_case(sort(_, @<, [], _), error(instantiation_error)).
library_case(sort(-1, @<, [], _), error(domain_error(not_less_than_zero, -1))).
% The recorded database.
library_case((recordz(lib_k, b), recorda(lib_k, a), recordz(lib_k, c, R), findall(X, recorded(lib_k, X), L1),
              erase(R), findall(X, recorded(lib_k, X), L2)), [L1 = [a, b, c], L2 = [a, b]]).
library_case((recordz(lib_f(1), x), recorded(lib_f(2), X)), [X = x]).
% Every list is one key, as every compound of one name and arity is.
library_case((recordz([lib_l], lx), recorded([lib_l], X), recorded([_, _], Y), recorded(K, lx)), [X = lx, Y = lx, K = [_|_]]).
library_case((recorda(lib_e, x, R), erase(R), erase(R)), fail).
library_case(recorda(_, x), error(instantiation_error)).
library_case(recorda(1.5, x), error(type_error(key, 1.5))).
% A term the store cannot keep is refused with the caller's name and term.
library_case((L = [a|L], recorda(lib_c, L)), ball(error(type_error(acyclic_term, [a|_]), recorda/2))).
library_case((X = f(X), recordz(lib_c, g(X), _)), ball(error(type_error(acyclic_term, g(_)), recordz/3))).
library_case((X = f(X, V), freeze(V, true), recordz(lib_c, X)), ball(error(type_error(acyclic_term, f(_, _)), recordz/2))).
library_case((L = [a, V|L], freeze(V, true), recorda(lib_c, L)), ball(error(type_error(acyclic_term, [a|_]), recorda/2))).
library_case(recorda(lib_c, x, foo), ball(error(uninstantiation_error(foo), recorda/3))).
library_case((L = [a|L], catch(recorda(lib_d, L), _, true), recorded(lib_d, _)), fail).
library_case(erase(foo), error(type_error(db_reference, foo))).
library_case(erase(_), error(instantiation_error)).
% Erasing in the middle keeps the order of the rest; an enumeration that started before the
% erasures sees every record it started with, also once enough have died that their cells are
% taken out of the chains.
library_case((forall(member(X, [a, b, c, d]), recordz(lib_m, X)),
              forall(( recorded(lib_m, X, R), memberchk(X, [b, c]) ), erase(R)),
              recorda(lib_m, e), findall(X, recorded(lib_m, X), L)), [L = [e, a, d]]).
library_case((forall(between(1, 100, I), recordz(lib_v, I)),
              findall(X, ( recorded(lib_v, X),
                           ( X =:= 1 -> forall(( recorded(lib_v, Y, R), Y > 1 ), erase(R)) ; true ) ), L),
              length(L, N), findall(Y, recorded(lib_v, Y), Left)), [N = 100, Left = [1]]).
% char_type/2 and code_type/2.
library_case(findall(T, ( member(T, [alpha, alnum, csym, csymf, digit(_), space, white, upper(_), lower(_), punct, graph, end_of_line]), char_type('_', T) ), L), [L = [csym, csymf, punct, graph]]).
library_case(findall(C, char_type(C, digit(5)), L), [L = ['5']]).
library_case(findall(W, char_type('7', digit(W)), L), [L = [7]]).
library_case((char_type(X, upper(a)), char_type(b, lower(U))), [X = 'A', U = 'B']).
library_case((char_type('A', to_lower(L)), char_type(x, to_upper(U)), char_type('1', to_upper(D))), [L = a, U = 'X', D = '1']).
library_case(findall(C, code_type(C, end_of_line), L), [L = [10, 11, 12, 13]]).
library_case(findall(C, code_type(C, white), L), [L = [9, 32]]).
library_case((code_type(0'a, alpha), code_type(a, alnum), \+ code_type(0'1, alpha), \+ code_type(0' , graph)), true).
library_case(code_type(233, lower(U)), [U = 201]).
% An unbound type enumerates every type that holds; an unbound character every character an
% atom can hold (not the code 0), an unbound code every code from 0.
library_case(findall(T, char_type(a, T), L),
             [L = [alnum, alpha, csym, csymf, ascii, graph, print, lower, lower('A'), to_lower(a), to_upper('A')]]).
library_case(findall(T, char_type('7', T), L),
             [L = [alnum, csym, ascii, digit(7), graph, print, to_lower('7'), to_upper('7')]]).
library_case(findall(T, code_type(0'A, T), L),
             [L = [alnum, alpha, csym, csymf, ascii, graph, print, upper, upper(0'a), to_lower(0'a), to_upper(0'A)]]).
library_case((findall(C, char_type(C, ascii), L), length(L, N), L = [F|_], char_code(F, K)), [N = 127, K = 1]).
library_case((findall(C, code_type(C, ascii), L), length(L, N), L = [F|_]), [N = 128, F = 0]).
library_case((findall(C-T, char_type(C, T), L), length(L, N)), [N = 1841]).
library_case((char_type(C, _), \+ atom(C)), fail).
library_case(char_type(ab, alpha), error(type_error(character, ab))).
library_case(char_type(a, bogus), error(domain_error(char_type, bogus))).
library_case(code_type(-1, alpha), error(representation_error(character_code))).
% Case conversion and term text.
library_case((upcase_atom('hello World 1', U), downcase_atom('ABC', D)), [U = 'HELLO WORLD 1', D = abc]).
library_case(upcase_atom(_, _), error(instantiation_error)).
library_case(upcase_atom(f(x), _), error(type_error(atom, f(x)))).
library_case(term_to_atom(f('A', [b], 1.5), A), [A = 'f(\'A\',[b],1.5)']).
library_case(term_to_atom(T, 'foo(X, bar, Y, X)'), [T = foo(A, bar, _, A)]).
library_case(term_to_atom(_, _), error(instantiation_error)).
% Text is read on its own: bad text raises without a message, an unclosed quote does not read
% on into the current input, and text after the first term is dropped, not left to be read.
library_case(term_to_atom(T, 'f(X). g'), [T = f(_)]).
library_case(term_to_atom(T, 'g(1) % note'), [T = g(1)]).
library_case(term_to_atom(T, ' '), [T = end_of_file]).
library_case(term_to_atom(_, 'foo('), error(syntax_error(_))).
library_case(term_to_atom(_, 'a b'), error(syntax_error(_))).
library_case(term_to_atom(_, '\'abc'), error(syntax_error(_))).
library_case(term_to_atom(_, 1), error(type_error(atom, 1))).
library_case(written(portray_clause((a(X) :- b(X, Y), c(Y))), T), [T = 'a(A) :-\n    b(A,B),\n    c(B).\n']).
library_case(written(portray_clause(f('A', _, "s")), T), [T = 'f(\'A\',A,[115]).\n']).

union(A, B, mine(A, B)).
library_order(X, O) :- compare(O, X, 3).

% library_det(G): G succeeds leaving no choicepoint; library_nondet(G): G succeeds leaving one.
library_det(G) :- library_exit(G, closed).
library_nondet(G) :- library_exit(G, open).
library_exit(G, State) :-
    nb_setval(library_exit, open),
    setup_call_cleanup(true, G, nb_setval(library_exit, closed)),
    nb_getval(library_exit, State), !.
