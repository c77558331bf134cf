% Atoms, characters and numbers as text: atom_codes/2, atom_chars/2, char_code/2,
% atom_length/2, atom_concat/3, sub_atom/5, number_codes/2, number_chars/2 and
% atom_number/2, with the standard errors.
%
% The instructions underneath have limits that these predicates hide: name/2 gives the bytes
% 128 to 255 as negative codes (turned back into 128 to 255 here), and it reads digits as an
% atom, never a number. name/2 makes an atom of any length at once, so the text of a long
% atom is built once and interned once. Numbers are read from text by a parser of their
% own, so that bad text is a syntax error and nothing is left in an input stream.

% ---------------------------------------------------------------------------------------------
% Codes of an atom, and atoms of codes.

% '$atom_to_codes'(Atom, Codes): the character codes (1 to 255) of an atom.
% Most atoms hold no byte above 127, and their codes are taken as name/2 gives them.
'$atom_to_codes'(A, Cs) :-
    name(A, Cs0),
    (   '$plain_codes'(Cs0) -> Cs = Cs0 ; '$unsigned_codes'(Cs0, Cs) ).
'$plain_codes'([]).
'$plain_codes'([C|Cs]) :- C >= 0, '$plain_codes'(Cs).
'$unsigned_codes'([], []).
'$unsigned_codes'([C|Cs], [U|Us]) :-
    ( C < 0 -> U is C + 256 ; U = C ),
    '$unsigned_codes'(Cs, Us).

% '$codes_to_atom'(Codes, Atom): the atom of a list of checked codes, of any length.
'$codes_to_atom'(Cs, A) :- name(A0, Cs), A = A0.

% '$chars_to_codes'(Chars, Codes) and back, for checked one-character atoms.
'$chars_to_codes'([], []).
'$chars_to_codes'([Ch|Chs], [C|Cs]) :- '$atom_to_codes'(Ch, [C]), '$chars_to_codes'(Chs, Cs).
'$codes_to_chars'([], []).
'$codes_to_chars'([C|Cs], [Ch|Chs]) :- '$code_to_char'(C, Ch), '$codes_to_chars'(Cs, Chs).
'$code_to_char'(C, Ch) :- name(Ch, [C]).

% ---------------------------------------------------------------------------------------------
% Checks shared by the predicates below. Each throws the standard error with PI as context.

'$must_be_atom'(A, PI) :- var(A), !, throw(error(instantiation_error, PI)).
'$must_be_atom'(A, _) :- atom(A), !.
'$must_be_atom'(A, PI) :- throw(error(type_error(atom, A), PI)).

'$var_or_atom'(A, _) :- var(A), !.
'$var_or_atom'(A, _) :- atom(A), !.
'$var_or_atom'(A, PI) :- throw(error(type_error(atom, A), PI)).

'$var_or_integer'(X, _) :- var(X), !.
'$var_or_integer'(X, _) :- integer(X), !.
'$var_or_integer'(X, PI) :- throw(error(type_error(integer, X), PI)).

% '$var_or_length'(X, PI): unbound, or an integer that is not negative.
'$var_or_length'(X, PI) :-
    '$var_or_integer'(X, PI),
    (   integer(X), X < 0 -> throw(error(domain_error(not_less_than_zero, X), PI)) ; true ).

% '$text_list'(Kind, List, PI, Codes): List is a proper list of codes (Kind codes) or of
% characters (Kind chars), given as Codes; fails when it is a partial list or holds an unbound
% element, so that the caller can go the other way; other lists raise the error of the
% first bad element.
'$text_list'(Kind, L, PI, Codes) :-
    '$list_state'(L, State),
    (   State == proper -> '$text_elements'(L, Kind, PI, Codes)
    ;   State == partial -> '$text_elements_partial'(L, Kind, PI), fail
    ;   throw(error(type_error(list, L), PI))
    ).
'$text_elements'([], _, _, []).
'$text_elements'([E|Es], Kind, PI, [C|Cs]) :-
    '$text_element'(Kind, E, PI, C),
    '$text_elements'(Es, Kind, PI, Cs).
% Elements of a partial list are checked as far as they are bound.
'$text_elements_partial'(L, _, _) :- var(L), !.
'$text_elements_partial'([E|Es], Kind, PI) :-
    ( var(E) -> true ; '$text_element'(Kind, E, PI, _) ),
    '$text_elements_partial'(Es, Kind, PI).
% Called on bound elements only (a list with an unbound element is partial).
'$text_element'(codes, E, PI, E) :- '$check_code'(E, PI).
'$text_element'(chars, E, PI, C) :- '$check_char'(E, PI), '$atom_to_codes'(E, [C]).

'$check_code'(E, _) :- integer(E), E > 0, E < 256, !.
'$check_code'(_, PI) :- throw(error(representation_error(character_code), PI)).
'$check_char'(E, _) :- atom(E), atomlen(E, 1), !.
'$check_char'(E, PI) :- throw(error(type_error(character, E), PI)).

% '$list_state'(L, State): proper (ends in []), partial (ends in an unbound tail, or holds an
% unbound element) or other (a cyclic list included).
'$list_state'(L, State) :-
    '$list_shape'(L, Shape),
    (   Shape == proper, '$unbound_element'(L) -> State = partial ; State = Shape ).
'$unbound_element'([E|Es]) :- ( var(E) -> true ; '$unbound_element'(Es) ).

% ---------------------------------------------------------------------------------------------
% atom_codes/2, atom_chars/2, char_code/2, atom_length/2.

atom_codes(A, L) :- '$atom_text'(A, L, codes, atom_codes/2).
atom_chars(A, L) :- '$atom_text'(A, L, chars, atom_chars/2).

'$atom_text'(A, L, Kind, _) :- atom(A), !,
    '$atom_to_codes'(A, Cs),
    '$text_of_kind'(Kind, Cs, T),
    L = T.
% A proper list of plain codes needs no checks beyond its own walks.
'$atom_text'(A, L, codes, _) :- var(A), '$proper_list'(L), '$plain_code_list'(L), !, name(A, L).
'$atom_text'(A, L, Kind, PI) :- var(A), !,
    (   '$text_list'(Kind, L, PI, Cs) -> '$codes_to_atom'(Cs, A)
    ;   throw(error(instantiation_error, PI))
    ).
'$atom_text'(A, _, _, PI) :- throw(error(type_error(atom, A), PI)).
'$text_of_kind'(codes, Cs, Cs).
% '$plain_code_list'(L): the proper list L holds codes from 1 to 255 only.
'$plain_code_list'([]).
'$plain_code_list'([C|Cs]) :- integer(C), C > 0, C < 256, '$plain_code_list'(Cs).
'$text_of_kind'(chars, Cs, Chs) :- '$codes_to_chars'(Cs, Chs).

char_code(Ch, C) :- atom(Ch), !,
    '$check_char'(Ch, char_code/2),
    '$var_or_integer'(C, char_code/2),
    '$atom_to_codes'(Ch, [C0]),
    C = C0.
char_code(Ch, C) :- var(Ch), !,
    (   var(C) -> throw(error(instantiation_error, char_code/2))
    ;   integer(C) -> '$check_code'(C, char_code/2), '$code_to_char'(C, Ch)
    ;   throw(error(type_error(integer, C), char_code/2))
    ).
char_code(Ch, _) :- throw(error(type_error(character, Ch), char_code/2)).

atom_length(A, L) :-
    '$must_be_atom'(A, atom_length/2),
    '$var_or_length'(L, atom_length/2),
    atomlen(A, L).

% ---------------------------------------------------------------------------------------------
% atom_concat/3: joins two atoms, or enumerates the ways to split the third.

atom_concat(A, B, C) :-
    '$var_or_atom'(A, atom_concat/3),
    '$var_or_atom'(B, atom_concat/3),
    '$var_or_atom'(C, atom_concat/3),
    '$atom_concat'(A, B, C).
'$atom_concat'(A, B, C) :- atom(A), atom(B), !, atom_concat_ggf(A, B, C0), C = C0.
'$atom_concat'(_, _, C) :- var(C), !, throw(error(instantiation_error, atom_concat/3)).
'$atom_concat'(A, B, C) :- atom(A), !,
    '$atom_to_codes'(A, As), '$atom_to_codes'(C, Cs),
    '$append'(As, Bs, Cs), !,
    '$codes_to_atom'(Bs, B).
'$atom_concat'(A, B, C) :- atom(B), !,
    '$atom_to_codes'(B, Bs), '$atom_to_codes'(C, Cs),
    '$append'(As, Bs, Cs), !,
    '$codes_to_atom'(As, A).
'$atom_concat'(A, B, C) :-
    '$atom_to_codes'(C, Cs),
    '$append'(As, Bs, Cs),
    '$codes_to_atom'(As, A),
    '$codes_to_atom'(Bs, B).

% ---------------------------------------------------------------------------------------------
% sub_atom(+Atom, ?Before, ?Length, ?After, ?Sub): Sub is the part of Atom that starts after
% Before characters, is Length long and leaves After characters. Solutions come in order of
% Before, then of Length. The pieces are cut from the atom's text (io_utils/3, operation 8)
% and a given Sub is looked for in it (operation 9), so that a solution costs the piece it
% makes, not the text before it.

sub_atom(Atom, B, L, A, Sub) :-
    '$must_be_atom'(Atom, sub_atom/5),
    '$var_or_atom'(Sub, sub_atom/5),
    '$var_or_length'(B, sub_atom/5),
    '$var_or_length'(L, sub_atom/5),
    '$var_or_length'(A, sub_atom/5),
    atomlen(Atom, N),
    (   atom(Sub) -> '$sub_atom_known'(Atom, N, B, L, A, Sub)
    ;   '$sub_atom_enum'(Atom, N, B, L, A, Sub)
    ).

% A given Sub: at the Before given, at the one that After leaves, or at each place it starts.
'$sub_atom_known'(Atom, N, B, L, A, Sub) :-
    atomlen(Sub, L),
    Max is N - L,
    (   integer(B) -> B >= 0, B =< Max, A is N - B - L, io_utils(8, sub(Atom, B, L), Sub)
    ;   integer(A) -> B is N - L - A, B >= 0, B =< Max, io_utils(8, sub(Atom, B, L), Sub)
    ;   '$sub_atom_find'(Atom, Sub, 0, Max, B), A is N - B - L
    ).

% '$sub_atom_find'(Atom, Sub, From, Max, B): each place B from From on where Sub starts.
'$sub_atom_find'(Atom, Sub, From, Max, B) :-
    From =< Max,
    io_utils(9, find(Atom, Sub, From), B1),
    (   B = B1
    ;   B2 is B1 + 1, '$sub_atom_find'(Atom, Sub, B2, Max, B)
    ).

% An unknown Sub: the Before given, the one that Length and After leave, or each in turn.
'$sub_atom_enum'(Atom, N, B, L, A, Sub) :-
    (   integer(B) -> B >= 0, B =< N
    ;   integer(L), integer(A) -> B is N - L - A, B >= 0
    ;   '$between0'(0, N, B)
    ),
    R is N - B,
    '$sub_atom_length'(L, A, R),
    io_utils(8, sub(Atom, B, L), Sub).
'$sub_atom_length'(L, A, Rest) :- integer(L), !, L >= 0, L =< Rest, A is Rest - L.
'$sub_atom_length'(L, A, Rest) :- integer(A), !, A >= 0, A =< Rest, L is Rest - A.
'$sub_atom_length'(L, A, Rest) :- '$between0'(0, Rest, L), A is Rest - L.


% '$between0'(Low, High, X): X from Low up to High.
'$between0'(L, H, L) :- L =< H.
'$between0'(L, H, X) :- L < H, L1 is L + 1, '$between0'(L1, H, X).

% ---------------------------------------------------------------------------------------------
% Numbers and their text.

number_codes(N, L) :- '$number_text'(N, L, codes, number_codes/2).
number_chars(N, L) :- '$number_text'(N, L, chars, number_chars/2).

'$number_text'(N, L, Kind, _) :- var(L), number(N), !,
    '$number_to_codes'(N, Cs), '$text_of_kind'(Kind, Cs, T), L = T.
'$number_text'(N, L, Kind, PI) :-
    (   var(N) -> true
    ;   number(N) -> true
    ;   throw(error(type_error(number, N), PI))
    ),
    (   '$text_list'(Kind, L, PI, Cs)
    ->  (   '$parse_number'(Cs, X) -> N = X
        ;   throw(error(syntax_error(illegal_number), PI))
        )
    ;   var(N) -> throw(error(instantiation_error, PI))
    ;   '$number_to_codes'(N, Cs), '$text_of_kind'(Kind, Cs, T), L = T
    ).

% atom_number(?Atom, ?Number): fails when Atom is not the text of a number.
atom_number(A, N) :- atom(A), !, '$atom_to_codes'(A, Cs), '$parse_number'(Cs, X), N = X.
atom_number(A, N) :- var(A), !,
    (   var(N) -> throw(error(instantiation_error, atom_number/2))
    ;   number(N) -> '$number_to_codes'(N, Cs), '$codes_to_atom'(Cs, A)
    ;   throw(error(type_error(number, N), atom_number/2))
    ).
atom_number(A, _) :- throw(error(type_error(atom, A), atom_number/2)).

% The writer's text of a number: floats keep a decimal point.
'$number_to_codes'(N, Cs) :- integer(N), !, name(N, Cs).
'$number_to_codes'(N, Cs) :- swrite(A, N), '$atom_to_codes'(A, Cs).

% '$parse_number'(Codes, N): Codes are the text of one number, after optional layout, with
% an optional minus sign; fails otherwise. Integers outside the engine's 28 bits are a
% representation error (the reader would silently wrap them).
'$parse_number'(Cs0, N) :-
    '$skip_layout'(Cs0, Cs1),
    (   Cs1 = [0'-|Cs2] -> Sign = -1 ; Cs2 = Cs1, Sign = 1 ),
    '$number_token'(Cs2, Kind, Value),
    '$signed_number'(Kind, Sign, Value, Cs2, N).

'$skip_layout'([C|Cs], Rest) :- '$layout_code'(C), !, '$skip_layout'(Cs, Rest).
'$skip_layout'(Cs, Cs).
'$layout_code'(C) :- C =< 32.

% Integers are gathered as negative values, which reach one further than positive ones.
'$signed_number'(int, Sign, V, _, N) :- !,
    (   V == big, Sign =:= 1 -> throw(error(representation_error(max_integer), number_codes/2))
    ;   V == big -> throw(error(representation_error(min_integer), number_codes/2))
    ;   Sign =:= -1 -> N = V
    ;   V =:= -134217727 - 1 -> throw(error(representation_error(max_integer), number_codes/2))
    ;   N is -V
    ).
% A float: the checked text is read back by the reader, which converts it exactly (and
% refuses a float beyond the range of a double).
'$signed_number'(float, Sign, _, Cs, N) :-
    ( Sign =:= -1 -> Text = [0'-|Cs] ; Text = Cs ),
    name(A, Text),
    catch('$text_term'(A, N0, number_codes/2), error(syntax_error(_), _), fail),
    float(N0),
    N = N0.

% '$number_token'(Codes, Kind, Value): all of Codes is one unsigned number token.
'$number_token'([0'0, 39|Cs], int, V) :- !, '$quoted_code'(Cs, C), V is -C.
'$number_token'([0'0, 0'x, D|Cs], int, V) :- '$digit'(16, D, _), !, '$radix_digits'([D|Cs], 16, 0, V).
'$number_token'([0'0, 0'o, D|Cs], int, V) :- '$digit'(8, D, _), !, '$radix_digits'([D|Cs], 8, 0, V).
'$number_token'([0'0, 0'b, D|Cs], int, V) :- '$digit'(2, D, _), !, '$radix_digits'([D|Cs], 2, 0, V).
'$number_token'([D|Cs], Kind, V) :-
    '$digit'(10, D, _),
    '$decimal_digits'([D|Cs], 0, V0, Rest),
    '$number_tail'(Rest, V0, Kind, V).

% After the integer digits: nothing, a fraction, an exponent, or both; or a fraction and Inf
% or NaN, as the writers spell the infinities and NaN (the reader gives their values).
'$number_tail'([], V, int, V) :- !.
'$number_tail'([0'., D|Cs], _, float, 0) :- '$digit'(10, D, _), !,
    '$decimal_digits'([D|Cs], 0, _, Rest),
    (   '$exponent'(Rest) -> true
    ;   '$special_float'(Rest)
    ).
'$number_tail'(Cs, _, float, 0) :- '$exponent'(Cs), Cs \== [].

'$special_float'([0'I, 0'n, 0'f]).
'$special_float'([0'N, 0'a, 0'N]).

'$exponent'([]).
'$exponent'([E|Cs]) :- ( E =:= 0'e ; E =:= 0'E ), !,
    (   Cs = [S|Ds], ( S =:= 0'+ ; S =:= 0'- ) -> true ; Ds = Cs ),
    Ds = [D|_], '$digit'(10, D, _),
    '$decimal_digits'(Ds, 0, _, []).

% Digits of a radix, gathered as a negative value; big once out of range.
'$decimal_digits'([D|Cs], V0, V, Rest) :- '$digit'(10, D, K), !,
    '$grow'(V0, 10, K, V1),
    '$decimal_digits'(Cs, V1, V, Rest).
'$decimal_digits'(Cs, V, V, Cs).
'$radix_digits'([], _, V, V).
'$radix_digits'([D|Cs], R, V0, V) :- '$digit'(R, D, K), '$grow'(V0, R, K, V1), '$radix_digits'(Cs, R, V1, V).
'$grow'(big, _, _, big) :- !.
'$grow'(V0, 10, K, V) :- V0 > -13421772, !, V is V0 * 10 - K.
'$grow'(V0, R, K, V) :- Lim is (K - 134217727 - 1) // R, ( V0 >= Lim -> V is V0 * R - K ; V = big ).

'$digit'(R, C, K) :- C >= 0'0, C =< 0'9, !, K is C - 0'0, K < R.
'$digit'(16, C, K) :- C >= 0'a, C =< 0'f, !, K is C - 0'a + 10.
'$digit'(16, C, K) :- C >= 0'A, C =< 0'F, K is C - 0'A + 10.

% 0'c: one character, a doubled quote, or an escape sequence.
'$quoted_code'([39, 39], 39) :- !.
'$quoted_code'([0'\\|Cs], V) :- !, '$escape'(Cs, V, []).
'$quoted_code'([C], C) :- C =\= 39.

'$escape'([C|Cs], V, Cs) :- '$escape_letter'(C, V), !.
'$escape'([0'x|Cs], V, Rest) :- !, '$escape_digits'(Cs, 16, V, Rest).
'$escape'(Cs, V, Rest) :- '$escape_digits'(Cs, 8, V, Rest).
'$escape_digits'(Cs, R, V, Rest) :-
    '$append'(Ds, [0'\\|Rest], Cs), Ds \== [],
    '$radix_digits'(Ds, R, 0, V0), V0 \== big, V is -V0, V > 0, V < 256.
'$escape_letter'(0'a, 7). '$escape_letter'(0'b, 8). '$escape_letter'(0'f, 12).
'$escape_letter'(0'n, 10). '$escape_letter'(0'r, 13). '$escape_letter'(0't, 9).
'$escape_letter'(0'v, 11). '$escape_letter'(0'\\, 0'\\). '$escape_letter'(39, 39).
'$escape_letter'(34, 34). '$escape_letter'(96, 96).
