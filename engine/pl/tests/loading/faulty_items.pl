% One faulty item between good clauses costs that item only: each sits in a file of its own,
% after the clause Case(1) and before Case(2) and an initialization goal. The consult reports
% the item with the file and its line, loads both clauses and runs the goal. Items: texts the
% reader cannot take (an operator without its operand, a lone quote after 0', escapes that
% stand for no character, a NUL byte), op/3 directives in error, and terms that are no
% clauses (a number, a variable).

item(comma_body,    "a :- ,.").
item(comma_dcg,     "a --> ,.").
item(bar_body,      "a :- |.").
item(bar_dcg,       "a --> |.").
item(comma_paren,   "(a :- ,).").
item(op_priority,   ":- op(1201, xfx, foo).").
item(op_not_integer, ":- op(a, xfx, foo).").
item(op_unbound,    ":- op(_, xfx, foo).").
item(op_type,       ":- op(700, yfy, foo).").
item(op_name,       ":- op(700, xfx, 1).").
item(op_comma,      ":- op(700, xfx, ',').").
item(op_bar,        ":- op(700, xfx, '|').").
item(op_partial,    ":- op(700, xfx, [foo|_]).").
item(int_clause,    "1.").
item(float_clause,  "1.5.").
item(neg_clause,    "-1.").
item(int_head,      "(1 :- true).").
item(var_clause,    "X.").
item(var_head,      "(X :- true).").
item(lone_quote,    "0''1.").
item(escape_z,      "g('a\\zb').").
item(escape_e,      "g('\\e').").
item(escape_hex,    "g('\\x4G\\').").
item(escape_string, "g(\"\\q\").").
item(escape_big,    "g('\\777\\').").
item(nul_byte,      [0'g, 0'u, 0'a, 0'r, 0'd, 0'(, 0'1, 0'), 0' , 0, 0' |
                     " :- write(directive_ran), nl."]).
item(bad_char,      [0'g, 0'(, 0'a, 0' , 247, 0' , 0'b, 0'), 0'.]).

% The file is written byte by byte (a text stream takes no NUL character).
make_file(Case, Text) :-
    format(atom(Before), "~w(1).~n", [Case]),
    format(atom(After), "~n~w(2).~n:- initialization(assertz(ran(~w))).~n", [Case, Case]),
    atom_codes(Before, B), atom_codes(After, A),
    append([B, Text, A], Codes),
    atom_concat(Case, '.pl', File),
    open(File, write, S, [type(binary)]),
    put_bytes(Codes, S),
    close(S).
put_bytes([], _).
put_bytes([C|Cs], S) :- put_byte(S, C), put_bytes(Cs, S).

:- dynamic ran/1.

check(Case) :-
    functor(G, Case, 1), arg(1, G, X),
    findall(X, catch(G, _, fail), Xs),
    ( ran(Case) -> Init = ran ; Init = not_ran ),
    write(Case: Xs / Init), nl.

:- forall(item(Case, Text), make_file(Case, Text)).
:- forall(item(Case, _), ( consult(Case), check(Case) )).
