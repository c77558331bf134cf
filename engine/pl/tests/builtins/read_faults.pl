% Texts the reader must refuse with a syntax error, through term_to_atom/2 and through read/1
% from a file, where the term after the faulty one must still be read; operators removed with
% priority 0, then reading; the table of character escapes (a character is one byte: every
% escape above 255 is refused alike).

bad_text('a :- ,').
bad_text('a --> ,').
bad_text('a :- |').
bad_text('a --> |').
bad_text('(a :- ,)').
bad_text('f(a :- ,)').
bad_text('0\'\'1').
bad_text('0\'\\z').
bad_text('g(\'a\\zb\')').
bad_text('g(\'\\x4G\\\')').
bad_text('g("\\q")').
% A refused escape costs its own term only: the item is passed over to its closing quote,
% with the escaped quotes inside it.
bad_text('g("\\e\\"")').
bad_text('g(\'x\\q \\\' y\')').
bad_text('g(\'\\400\\ \\\' y\')').
bad_text('g("\\x100\\ \\" y")').
% The cause met and where: the text quoted starts at the term's first token.
bad_text('X = foo(a,,b)').
bad_text('X = f(').
bad_text('X = (a :- b :- c)').
bad_text('a = b = c').
bad_text('X = [a,b').
bad_text('X = {a').
bad_text('% a comment\n/* and a block */\na(1)\nb(2)').

% Through term_to_atom/2: the syntax error, no message.
atom_read(Text, R) :- catch(term_to_atom(R0, Text), error(E, _), R0 = error(E)), R = R0.

% Through read/1: the faulty term, then the term after it, from a file.
file_read(Text, R, Next) :-
    open('text.pl', write, S), write(S, Text), write(S, '.\nnext(ok).\n'), close(S),
    open('text.pl', read, In),
    catch(read(In, R0), error(E, _), R0 = error(E)),
    read(In, Next),
    close(In),
    R = R0.

:- forall(bad_text(T),
          (   atom_read(T, R1), file_read(T, R2, Next),
              write(T), write(': '), print(R1), write(' / '), print(R2), write(' then '),
              print(Next), nl
          )).

% Operators removed with priority 0: the reader sees what current_op/3 lists.
show(Text) :- atom_read(Text, R), write(Text), write(' -> '), write_canonical(R), nl.

:- op(300, fy, qq), op(0, fy, qq),
   ( current_op(_, _, qq) -> write(qq_listed) ; write(qq_not_listed) ), nl,
   show('qq - 1'), show('qq(1)').
:- op(0, fy, -),
   show('- a'), show('-1'), show('a - 1'), show('a - -1'), show('-(1)'),
   op(200, fy, -).
:- op(0, yfx, -),
   show('a - b'), show('- a'), show('- 1'),
   op(500, yfx, -).
:- op(700, xf, ===), op(0, xf, ===), show('a ===').
:- show('a - b'), show('- a').

% Escapes: the code read, or the error.
escape('0\'\\x41\\').
escape('0\'\\xFF\\').
escape('0\'\\377\\').
escape('0\'\\x141\\').
escape('0\'\\400\\').
escape('\'\\x41\\\'').
escape('\'\\377\\\'').
escape('\'\\400\\\'').
escape('\'\\777\\\'').
escape('\'\\x100\\\'').
escape('\'\\x1000000041\\\'').
escape('"\\x41\\\\xff\\"').
escape('"\\x1FF\\"').
escape('"\\1000\\"').

code_of(T, C) :- atom(T), !, atom_codes(T, C).
code_of(T, T).

:- forall(escape(T),
          ( atom_read(T, R), code_of(R, C), write(T), write(' -> '), print(C), nl )).
