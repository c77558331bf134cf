% library(tokenize): lines read with their ends dropped, cut into tokens or into fields.
:- use_module(library(tokenize)).

% t(Goal): Goal as it succeeded, failed(Goal) or caught(Error), variables shown as letters.
t(G) :-
    catch(( call(G) -> R = G ; R = failed(G) ), E, R = caught(E)),
    '$numbervars'(R, 0, _), writeq(R), nl.

case(tokenize_atom('hello World_2 _x 42 3.25 1.5e3 2E-2 7. x+y', _)).
case(tokenize_codes("f(a, 'b c', \"d\").", _)).
case(tokenize_codes("'unterminated text", _)).
case(tokenize_codes("  ", _)).
% An integer too large for the engine's 28 bits is kept as a float.
case(tokenize_atom('134217727 134217728', _)).
case(tokenize_atom(12, _)).
case(tokenize_atom(_, _)).
case(tokenize_codes(foo, _)).
case(split_fields(" 1, -2.5 ,abc,, x y ,+7,1e2", 0',, _)).
case(split_fields("a\tb", '\t', _)).
case(split_fields("", 0',, _)).
case(split_fields("a", ab, _)).

:- forall(case(G), t(G)).

% The lines of a file: a carriage return before a newline is dropped, a lone one is kept, an
% empty line gives no tokens, the last line may lack its newline.
:- open('tokenize_lines.txt', read, S),
   tokenize_line(S, L1), read_line(S, L2), tokenize_line(S, L3), tokenize_line(S, L4),
   read_line(S, L5), tokenize_line(S, L6), close(S),
   atom_codes(A2, L2), atom_codes(A5, L5),
   writeq([L1, A2, L3, L4, A5, L6]), nl.

% From the current input (this test's standard input).
:- read_line(L), atom_codes(A, L), writeq(A), nl, tokenize_line(T), writeq(T), nl.
