% Atoms of hundreds of thousands of characters through every built-in that makes one from
% text: the text is built once, and taking the atom apart gives it back.
letters(N, N, []) :- !.
letters(I, N, [C|Cs]) :- C is 0'a + I mod 26, J is I + 1, letters(J, N, Cs).

check(Name, Goal) :- ( catch(Goal, E, ( write(Name-E), nl, fail )) -> write(Name) ; write(failed(Name)) ), nl.

:- letters(0, 300000, Cs), nb_setval(codes, Cs).

:- check(codes_round_trip, (
       nb_getval(codes, Cs), atom_codes(A, Cs), atom_length(A, 300000),
       atom_codes(A, Back), Back == Cs,
       atom_codes(A2, Cs), A2 == A )).
:- check(chars_round_trip, (
       nb_getval(codes, Cs), atom_codes(A, Cs), atom_chars(A, Chs), length(Chs, 300000),
       Chs = [a, b|_], atom_chars(B, Chs), B == A )).
:- check(case_maps, (
       nb_getval(codes, Cs), atom_codes(A, Cs), upcase_atom(A, U), atom_length(U, 300000),
       sub_atom(U, 0, 3, _, 'ABC'), sub_atom(U, _, 3, 0, 'JKL'),
       downcase_atom(U, D), D == A )).
:- check(format_atom, (
       nb_getval(codes, Cs), atom_codes(A, Cs), format(atom(F), '~a-~a', [A, A]),
       atom_length(F, 600001), sub_atom(F, 300000, 4, _, '-abc') )).
:- check(long_sub_atom, (
       nb_getval(codes, Cs), atom_codes(A, Cs), sub_atom(A, 1, _, 1, S),
       atom_length(S, 299998), sub_atom(S, 0, 2, _, bc), sub_atom(S, _, 2, 0, jk) )).
:- check(concat_splits, (
       nb_getval(codes, Cs), atom_codes(A, Cs),
       atom_concat(abc, R, A), atom_length(R, 299997), sub_atom(R, 0, 1, _, d),
       atom_concat(P, l, A), atom_length(P, 299999),
       atom_concat(P, l, A2), A2 == A )).
% Bytes above 127 keep their codes in a long atom.
:- check(high_bytes, (
       length(Hs, 100000), maplist(=(200), Hs), atom_codes(A, Hs), atom_length(A, 100000),
       atom_codes(A, Back), Back == Hs, upcase_atom(A, U), atom_codes(U, [C|_]), C == 200 )).
