% Atoms, characters and numbers as text.

atoms_case(atom_length(hello, L), [L = 5]).
atoms_case(atom_length('', L), [L = 0]).
atoms_case(atom_length(abc, 4), fail).
atoms_case(atom_length(_, _), error(instantiation_error)).
atoms_case(atom_length(123, _), error(type_error(atom, 123))).
atoms_case(atom_length(abc, foo), error(type_error(integer, foo))).
atoms_case(atom_length(abc, -1), error(domain_error(not_less_than_zero, -1))).

atoms_case(atom_chars(abc, L), [L = [a, b, c]]).
atoms_case(atom_chars('', L), [L = []]).
atoms_case(atom_chars(X, [a, b]), [X = ab]).
atoms_case(atom_chars(X, ['1', '2']), [X = '12']).
atoms_case(atom_chars(X, []), [X = '']).
atoms_case(atom_chars(abc, [a|T]), [T = [b, c]]).
atoms_case(atom_chars(abc, [x|_]), fail).
atoms_case(atom_chars(_, _), error(instantiation_error)).
atoms_case(atom_chars(_, [a|_]), error(instantiation_error)).
atoms_case(atom_chars(_, [a, _]), error(instantiation_error)).
atoms_case(atom_chars(_, [a|b]), error(type_error(list, [a|b]))).
atoms_case(atom_chars(_, [a, bc]), error(type_error(character, bc))).
atoms_case(atom_chars(f(a), _), error(type_error(atom, f(a)))).
atoms_case(atom_chars(12, _), error(type_error(atom, 12))).
% Longer than the 255 characters one conversion of the engine can take.
atoms_case((length(L, 300), fill(L, x), atom_chars(A, L), atom_length(A, N)), [N = 300]).
atoms_case(atom_codes(abc, L), [L = [0'a, 0'b, 0'c]]).
atoms_case(atom_codes(X, "xyz"), [X = xyz]).
atoms_case(atom_codes(X, "12"), [X = '12']).
atoms_case(atom_codes(_, [0'a|_]), error(instantiation_error)).
atoms_case(atom_codes(_, [0'a, -1]), error(representation_error(character_code))).
atoms_case(atom_codes(_, [0'a, x]), error(representation_error(character_code))).
atoms_case(atom_codes(X, [0'\xe9\]), [X = '\xe9\']).
atoms_case(atom_codes('\xe9\', L), [L = [233]]).
% name/2 raises the errors of atom_codes/2 where it makes an atom; a compound has no name.
atoms_case(name(_, _), error(instantiation_error)).
atoms_case(name(_, [0'a, 0'b|_]), error(instantiation_error)).
atoms_case(name(_, [0'a, _]), error(instantiation_error)).
atoms_case(name(_, [0'a, 0'b|foo]), error(type_error(list, [0'a, 0'b|foo]))).
atoms_case(name(_, foo), error(type_error(list, foo))).
atoms_case(name(_, [x, _]), error(representation_error(character_code))).
atoms_case(name(_, [0'a, 1.0]), error(representation_error(character_code))).
atoms_case(name(_, [0'a, 256]), error(representation_error(character_code))).
atoms_case(name(f(x), _), error(type_error(atomic, f(x)))).
atoms_case(name(X, "12"), [X = '12']).
atoms_case(name(X, []), [X = '']).
atoms_case(name(12, L), [L = "12"]).
atoms_case(name(ab, foo), fail).
atoms_case(char_code(a, C), [C = 0'a]).
atoms_case(char_code(C, 0'b), [C = b]).
atoms_case(char_code(C, 0'0), [C = '0']).
atoms_case(char_code(_, _), error(instantiation_error)).
atoms_case(char_code(ab, _), error(type_error(character, ab))).
atoms_case(char_code(_, a), error(type_error(integer, a))).
atoms_case(char_code(_, 0), error(representation_error(character_code))).
atoms_case(char_code(_, 256), error(representation_error(character_code))).

atoms_case(atom_concat(ab, cd, X), [X = abcd]).
atoms_case(atom_concat(X, cd, abcd), [X = ab]).
atoms_case(atom_concat(ab, X, abcd), [X = cd]).
atoms_case(atom_concat(ab, _X, xbcd), fail).
atoms_case(atom_concat(X, Y, abc), all(X + Y, ['' + abc, a + bc, ab + c, abc + ''])).
atoms_case(atom_concat(_, b, _), error(instantiation_error)).
atoms_case(atom_concat(a, _, _), error(instantiation_error)).
atoms_case(atom_concat(f(a), b, _), error(type_error(atom, f(a)))).
atoms_case(atom_concat(a, 1, _), error(type_error(atom, 1))).
atoms_case(atom_concat(_, _, 1), error(type_error(atom, 1))).

atoms_case(sub_atom(abc, B, L, A, S),
           all(s(B, L, A, S), [s(0, 0, 3, ''), s(0, 1, 2, a), s(0, 2, 1, ab), s(0, 3, 0, abc),
                               s(1, 0, 2, ''), s(1, 1, 1, b), s(1, 2, 0, bc), s(2, 0, 1, ''),
                               s(2, 1, 0, c), s(3, 0, 0, '')])).
atoms_case(sub_atom(abracadabra, B, _, A, abra), all(B - A, [0 - 7, 7 - 0])).
atoms_case(sub_atom(abracadabra, B, 2, A, ab), all(B - A, [0 - 9, 7 - 2])).
atoms_case(sub_atom(abcde, 1, 3, A, S), [A = 1, S = bcd]).
atoms_case(sub_atom(abcde, B, 2, 0, S), [B = 3, S = de]).
atoms_case(sub_atom(abcde, _, L, 1, cd), [L = 2]).
atoms_case(sub_atom(ab, B, L, A, _), [B = 0, L = 0, A = 2]).
atoms_case(sub_atom(abc, 4, _, _, _), fail).
atoms_case(sub_atom(abc, _, _, _, x), fail).
atoms_case(sub_atom(_, _, _, _, _), error(instantiation_error)).
atoms_case(sub_atom(f(a), _, _, _, _), error(type_error(atom, f(a)))).
atoms_case(sub_atom(abc, a, _, _, _), error(type_error(integer, a))).
atoms_case(sub_atom(abc, _, _, _, 1), error(type_error(atom, 1))).
atoms_case(sub_atom(abc, _, -1, _, _), error(domain_error(not_less_than_zero, -1))).

atoms_case(number_codes(N, "42"), [N = 42]).
atoms_case(number_codes(N, " 42"), [N = 42]).
atoms_case(number_codes(N, "-42"), [N = -42]).
atoms_case(number_codes(N, "3.25"), [N = 3.25]).
atoms_case(number_codes(N, "-1.5e2"), [N = -150.0]).
atoms_case(number_codes(N, "0x1F"), [N = 31]).
atoms_case(number_codes(N, "0o17"), [N = 15]).
atoms_case(number_codes(N, "0b101"), [N = 5]).
atoms_case(number_codes(N, "0'a"), [N = 97]).
atoms_case(number_codes(N, "0'\\n"), [N = 10]).
atoms_case(number_codes(N, "0'''"), [N = 39]).
atoms_case(number_codes(12, L), [L = "12"]).
atoms_case(number_codes(-3, L), [L = "-3"]).
atoms_case(number_codes(2.5, L), [L = "2.5"]).
atoms_case(number_codes(3.0, L), [L = "3.0"]).
atoms_case(number_codes(12, "012"), true).
atoms_case(number_codes(_, "12a"), error(syntax_error(_))).
atoms_case(number_codes(_, "1.5e"), error(syntax_error(_))).
atoms_case(number_codes(_, "3 "), error(syntax_error(_))).
atoms_case(number_codes(_, "+3"), error(syntax_error(_))).
atoms_case(number_codes(_, "a"), error(syntax_error(_))).
atoms_case(number_codes(_, []), error(syntax_error(_))).
atoms_case(number_codes(_, _), error(instantiation_error)).
atoms_case(number_codes(_, [0'1|_]), error(instantiation_error)).
atoms_case(number_codes(a, _), error(type_error(number, a))).
atoms_case(number_codes(_, [0'1, a]), error(representation_error(character_code))).
% Integers are 28 bits wide: text beyond that range is an error, not a wrapped value.
atoms_case(number_codes(N, "134217727"), [N = 134217727]).
atoms_case(number_codes(N, "-134217728"), [N = -134217728]).
atoms_case(number_codes(_, "134217728"), error(representation_error(_))).
atoms_case(number_codes(_, "0x8000000"), error(representation_error(_))).
atoms_case(number_chars(N, ['1', '0']), [N = 10]).
atoms_case(number_chars(1.5, L), [L = ['1', '.', '5']]).
atoms_case(number_chars(_, [a|_]), error(instantiation_error)).
atoms_case(number_chars(_, ['1', ab]), error(type_error(character, ab))).
atoms_case(atom_number('12', N), [N = 12]).
atoms_case(atom_number('0x10', N), [N = 16]).
atoms_case(atom_number('2.5', N), [N = 2.5]).
atoms_case(atom_number(foo, _), fail).
atoms_case(atom_number('', _), fail).
atoms_case(atom_number(A, 7), [A = '7']).
atoms_case(atom_number(_, _), error(instantiation_error)).
atoms_case(atom_number(_, a), error(type_error(number, a))).
atoms_case(atom_number(1, _), error(type_error(atom, 1))).

fill([], _).
fill([X|Xs], X) :- fill(Xs, X).
