% Runs the formatter clauses of arx_builtin.pl on the stage-0 host, writing through small
% stand-ins for the engine's term writer, and compares the text with what it should be.
%   swipl --traditional format_host.pl
:- initialization(main, main).

wanted(N) :- atom(N), sub_atom(N, 0, _, _, '$fmt').
wanted('$format'). wanted('$format_codes'). wanted('$append').

:- prolog_load_context(directory, Dir),
   atom_concat(Dir, '/../../../engine/pl/arx_builtin.pl', Src),
   open(Src, read, S),
   repeat, read_term(S, T, []),
   (   T == end_of_file -> !, close(S)
   ;   ( T = (H :- _) -> true ; H = T ), functor(H, N, _), wanted(N), assertz(T), fail
   ).

'$write'(_, T, 0) :- write(T).
'$write'(_, T, 1) :- writeq(T).
'$put_code'(_, C, _) :- put_char(C).
'$put_times'(_, C, K, _) :- forall(between(1, K, _), put_char(C)).
swrite(A, T) :- format(atom(A), '~w', [T]).
'$term_codes'(T, 0, Cs) :- format(codes(Cs), '~w', [T]).
'$term_codes'(T, 1, Cs) :- format(codes(Cs), '~q', [T]).
% C's printf of a float (~Ne, ~Nf, ~Ng of the host are that).
io_utils(Op, K-A, T) :- nth0(Op, [_, _, _, e, f, g], C), format(atom(F), '~~~d~a', [K, C]), X is float(A), format(atom(T), F, [X]).
'$proper_list'(L) :- is_list(L).
% Output that starts at the start of a line.
'$stream_get'(_, column, 0).
'$count_value'(C, _, C).

text_of(F, Args, Text) :- with_output_to(atom(Text), '$format'(0, F, Args)).
error_of(F, Args, E) :- catch((text_of(F, Args, _), E = none), error(E0, _), E = E0).

case('plain ~w and ~q~n', [f('A'), 'A'], 'plain f(A) and \'A\'\n').
case('~a|~d|~2d|~3d', [abc, 42, 1234, -5], 'abc|42|12.34|-0.005').
case('~s~~~c~3c', [[0'h, 0'i], 0'x, 0'y], 'hi~xyyy').
case('~2f ~0f ~3f ~f', [3.14159, 2.5, -0.0004, 2], '3.14 2 -0.000 2.000000').
case('~e ~2e ~g ~3g', [1.5, -123.456, 0.1, 1234567.0], '1.500000e+00 -1.23e+02 0.1 1.23e+06').
case('~w~t~10|~w', [ab, cd], 'ab        cd').
case('~t~w~10|~w', [ab, cd], '        abcd').
case('~t~w~t~8|.', [ab], '   ab   .').
case('~w~t~5+~w~t~5+|', [a, b], 'a    b    |').
case('~*c~i~w', [3, 0'., skipped, x], '...x').
case('~p', [[1, 'B']], '[1,\'B\']').
case('~q~t~6|x~p~t~13|y', ['A', 'b c'], '\'A\'   x\'b c\' y').
case("codes ~w", [x], 'codes x').

bad('~w ~w', [a], format('not enough arguments', '~w')).
bad('~e', [a], format('~e expects a number', a)).
bad('~a', [1], format('~a expects an atom', 1)).
bad('~w', [a, b], format('too many arguments', [b])).
bad('~d', [1.5], format('~d expects an integer argument', 1.5)).
bad('~z', [], format('unknown directive', z)).
bad('abc~', [], format('truncated directive', '~')).
% A count beyond the largest integer (134217727) is refused, not wrapped to a smaller one.
bad('~t~w~268435460|<', [a], representation_error(max_integer)).
bad('~4294967297|', [], representation_error(max_integer)).
bad('~134217728c', [0'a], representation_error(max_integer)).

main :-
    findall(F-Got-Want, ( case(F, A, Want), text_of(F, A, Got), Got \== Want ), Wrong),
    findall(F-Got-Want, ( bad(F, A, Want), error_of(F, A, Got), Got \== Want ), WrongErrors),
    (   Wrong == [], WrongErrors == []
    ->  format("all format tests passed~n")
    ;   forall(member(X, Wrong), format("FAILED ~q~n", [X])),
        forall(member(X, WrongErrors), format("FAILED ~q~n", [X])),
        halt(1)
    ).
