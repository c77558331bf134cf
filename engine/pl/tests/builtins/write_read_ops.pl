% Terms under user operators, written by every writer, read back as variants of themselves:
% operator names that need quotes (after a number, 0'x y' would read as a character code),
% a name that is a prefix and an infix operator standing after a prefix operator, and
% operators removed with priority 0. Writers: writeq/2, print/2, write_canonical/2 and ~q of
% format/3 to a file read back with read/2; ~q of format/3 into an atom and term_to_atom/2
% read back with term_to_atom/2. A term that does not come back is printed with its text.

:- op(700, xfx, 'x y').
:- op(700, xfx, '').
:- op(199, fx, foo), op(700, xfx, foo).
:- op(200, xf, \).
:- op(300, fy, qq), op(0, fy, qq).
:- op(650, xfx, ~>), op(0, xfx, ~>).

term('x y'(0, 1)).
term('x y'(a, b)).
term('x y'(-1, 'x y')).
term(f('x y'(1.5, 0'a))).
term(''(0, 1)).
term(''(a, '')).
term(a = \foo(b)).
term(a = \ \foo(b)).
term(foo(foo(a))).
term(foo(a, foo(b))).
term(- foo(a)).
term(\foo(b) foo c).
term(a = \(b)).
term(\(\(b))).
term(qq(-(1))).
term(qq - 1).
term(~>(a, b)).
term(f(~>, qq)).
term([0'a, 'x y', '']).
term(- (1)).
term(1 - -1).

writer(writeq).
writer(print).
writer(write_canonical).
writer(format_q).
writer(format_atom).
writer(term_to_atom).

write_with(writeq, S, T) :- writeq(S, T).
write_with(print, S, T) :- print(S, T).
write_with(write_canonical, S, T) :- write_canonical(S, T).
write_with(format_q, S, T) :- format(S, "~q", [T]).

text_of(format_atom, T, A) :- format(atom(A), "~q", [T]).
text_of(term_to_atom, T, A) :- term_to_atom(T, A).

read_back(W, T, Text, R) :-
    memberchk(W, [writeq, print, write_canonical, format_q]), !,
    open('term.txt', write, S), write_with(W, S, T), write(S, ' .'), nl(S), close(S),
    open('term.txt', read, In), catch(read(In, R), E, R = error(E)), close(In),
    open('term.txt', read, In2), codes(In2, Cs), close(In2), atom_codes(Text, Cs).
read_back(W, T, Text, R) :-
    text_of(W, T, Text),
    catch(term_to_atom(R, Text), E, R = error(E)).

codes(In, Cs) :- get_code(In, C), ( C =:= -1 -> Cs = [] ; Cs = [C|Cs1], codes(In, Cs1) ).

check(W, T) :-
    read_back(W, T, Text, R),
    (   variant(R, T) -> true
    ;   write(W), write(': '), write(Text), write('  read back as '), write_canonical(R), nl,
        fail
    ).

:- dynamic bad/1.
bad(0).
run :-
    term(T), writer(W),
    (   check(W, T) -> true
    ;   retract(bad(B)), B1 is B + 1, assertz(bad(B1))
    ),
    fail.
run :-
    bad(B), findall(x, ( term(_), writer(_) ), L), length(L, N),
    (   B =:= 0 -> format("~w texts: all read back~n", [N]) ; format("~w of ~w differ~n", [B, N]) ).
:- run.
