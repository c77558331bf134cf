% A line tokenizer: reads text line by line and cuts it into words, numbers, quoted texts and
% punctuation, or into the fields of a separated record.
%
% Tokens: a word (a letter or _ followed by letters, digits and _) is an atom; a number
% (digits, an optional fraction .digits and an optional exponent e[+-]digits) is an integer,
% or a float when it has a fraction or an exponent or does not fit the engine's integers;
% text between ' or " quotes (a doubled quote stands for itself) is an atom of that text;
% every other character except blanks is an atom of its own. Letters include the Latin-1
% letters (codes 192 to 255 except 215 and 247).
:- module(tokenize, [read_line/1, read_line/2, tokenize_line/1, tokenize_line/2,
                     tokenize_codes/2, tokenize_atom/2, split_fields/3]).

% read_line(-Codes), read_line(+Stream, -Codes): the codes of the next line without its end
% (a newline, or a carriage return and a newline); end_of_file when the input is at its end.
read_line(Cs) :- current_input(S), read_line(S, Cs).
read_line(S, Cs) :-
    get_code(S, C),
    (   C =:= -1 -> Cs = end_of_file
    ;   line_rest(C, S, Cs)
    ).

line_rest(-1, _, []) :- !.
line_rest(10, _, []) :- !.
line_rest(13, S, Cs) :- !,
    get_code(S, C1),
    (   C1 =:= 10 -> Cs = [] ; Cs = [13|Cs1], line_rest(C1, S, Cs1) ).
line_rest(C, S, [C|Cs]) :- get_code(S, C1), line_rest(C1, S, Cs).

% tokenize_line(-Tokens), tokenize_line(+Stream, -Tokens): the tokens of the next line;
% end_of_file at the end of the input.
tokenize_line(Ts) :- current_input(S), tokenize_line(S, Ts).
tokenize_line(S, Ts) :-
    read_line(S, Cs),
    (   Cs == end_of_file -> Ts = end_of_file ; tokens(Cs, Ts) ).

% tokenize_codes(+Codes, -Tokens), tokenize_atom(+Text, -Tokens)
tokenize_codes(Cs, Ts) :- check_codes(Cs, tokenize_codes/2), tokens(Cs, Ts).

tokenize_atom(A, _) :- var(A), !, throw(error(instantiation_error, tokenize_atom/2)).
tokenize_atom(A, Ts) :- atomic(A), !, name(A, Cs), tokens(Cs, Ts).
tokenize_atom(A, _) :- throw(error(type_error(atomic, A), tokenize_atom/2)).

check_codes(Cs, _) :- '$proper_list'(Cs), codes(Cs), !.
check_codes(Cs, PI) :- var(Cs), !, throw(error(instantiation_error, PI)).
check_codes(Cs, PI) :- throw(error(type_error(codes, Cs), PI)).

codes([]).
codes([C|Cs]) :- integer(C), C >= 0, C =< 255, codes(Cs).

tokens([], []).
tokens([C|Cs], Ts) :-
    (   blank(C) -> tokens(Cs, Ts)
    ;   token(C, Cs, T, Rest), Ts = [T|Ts1], tokens(Rest, Ts1)
    ).

token(C, Cs, T, Rest) :- word_start(C), !, word_codes(Cs, W, Rest), name(T, [C|W]).
token(C, Cs, T, Rest) :- digit(C), !, number([C|Cs], T, Rest).
token(Q, Cs, T, Rest) :- quote(Q), !, quoted(Cs, Q, Text, Rest), name(T, Text).
token(C, Cs, T, Cs) :- name(T, [C]).

word_codes([C|Cs], [C|W], Rest) :- word_char(C), !, word_codes(Cs, W, Rest).
word_codes(Cs, [], Cs).

quoted([], _, [], []).
quoted([Q, Q|Cs], Q, [Q|Text], Rest) :- !, quoted(Cs, Q, Text, Rest).
quoted([Q|Cs], Q, [], Cs) :- !.
quoted([C|Cs], Q, [C|Text], Rest) :- quoted(Cs, Q, Text, Rest).

% ---------------------------------------------------------------------------------------------
% Numbers. Digits are gathered first, then valued: an integer of at most 8 digits always fits
% the engine's 28-bit integers; a longer one is valued as a float first.

number(Cs, N, Rest) :-
    digits(Cs, Int, R1),
    fraction(R1, Frac, R2),
    exponent(R2, Exp, Rest),
    value(Int, Frac, Exp, N).

digits([C|Cs], [C|Ds], Rest) :- digit(C), !, digits_more(Cs, Ds, Rest).

digits_more([C|Cs], [C|Ds], Rest) :- digit(C), !, digits_more(Cs, Ds, Rest).
digits_more(Cs, [], Cs).

fraction([0'., C|Cs], Frac, Rest) :- digit(C), !, digits([C|Cs], Frac, Rest).
fraction(Cs, none, Cs).

exponent([E|Cs], Exp, Rest) :- ( E =:= 0'e ; E =:= 0'E ), signed_digits(Cs, Exp, Rest), !.
exponent(Cs, none, Cs).

signed_digits([0'-|Cs], N, Rest) :- !, digits(Cs, Ds, Rest), int_value(Ds, 0, M), N is -M.
signed_digits([0'+|Cs], N, Rest) :- !, digits(Cs, Ds, Rest), int_value(Ds, 0, N).
signed_digits(Cs, N, Rest) :- digits(Cs, Ds, Rest), int_value(Ds, 0, N).

value(Int, none, none, N) :- length(Int, L), L =< 8, !, int_value(Int, 0, N).
value(Int, none, none, N) :-
    float_value(Int, 0.0, F),
    F =< 134217727.0, !,
    int_value(Int, 0, N).
value(Int, Frac, Exp, N) :-
    (   Frac == none -> Ds = Int, FL = 0 ; '$append'(Int, Frac, Ds), length(Frac, FL) ),
    (   Exp == none -> E0 = 0 ; E0 = Exp ),
    float_value(Ds, 0.0, M),
    E is E0 - FL,
    (   E >= 0 -> N is M * 10.0 ** E ; N is M / 10.0 ** (-E) ).

int_value([], N, N).
int_value([D|Ds], N0, N) :- N1 is N0 * 10 + D - 0'0, int_value(Ds, N1, N).

float_value([], F, F).
float_value([D|Ds], F0, F) :- F1 is F0 * 10.0 + (D - 0'0), float_value(Ds, F1, F).

% ---------------------------------------------------------------------------------------------
% split_fields(+Codes, +Separator, -Fields): the fields of a record between separators (a
% character code or a one-character atom), blanks around each field dropped; a field that is
% a number, with an optional sign, becomes that number, any other one an atom ('' when empty).
split_fields(Cs, Sep, Fs) :-
    check_codes(Cs, split_fields/3),
    separator(Sep, S),
    fields(Cs, S, Fs).

separator(S, _) :- var(S), !, throw(error(instantiation_error, split_fields/3)).
separator(S, S) :- integer(S), S >= 0, S =< 255, !.
separator(S, C) :- atom(S), name(S, [C]), !.
separator(S, _) :- throw(error(type_error(character, S), split_fields/3)).

fields(Cs, S, [F|Fs]) :-
    field(Cs, S, Field, Rest),
    field_value(Field, F),
    (   Rest == none -> Fs = [] ; fields(Rest, S, Fs) ).

field([], _, [], none).
field([S|Cs], S, [], Cs) :- !.
field([C|Cs], S, [C|F], Rest) :- field(Cs, S, F, Rest).

field_value(Cs, V) :-
    trim(Cs, T),
    (   signed_number(T, N) -> V = N
    ;   T == [] -> V = ''
    ;   name(V, T)
    ).

signed_number([0'-|Cs], N) :- !, number(Cs, M, []), N is -M.
signed_number([0'+|Cs], N) :- !, number(Cs, N, []).
signed_number(Cs, N) :- number(Cs, N, []).

trim(Cs, T) :- skip_blanks(Cs, C1), reverse(C1, R), skip_blanks(R, R1), reverse(R1, T).

skip_blanks([C|Cs], T) :- blank(C), !, skip_blanks(Cs, T).
skip_blanks(Cs, Cs).

% ---------------------------------------------------------------------------------------------
% Character classes.

blank(C) :- C =< 32.
digit(C) :- C >= 0'0, C =< 0'9.
quote(39).   % '
quote(34).   % "
word_start(C) :- letter(C).
word_start(0'_).
word_char(C) :- letter(C), !.
word_char(C) :- digit(C), !.
word_char(0'_).
letter(C) :- C >= 0'a, C =< 0'z, !.
letter(C) :- C >= 0'A, C =< 0'Z, !.
letter(C) :- C >= 192, C =< 255, C =\= 215, C =\= 247.
