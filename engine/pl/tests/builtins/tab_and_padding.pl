% tab/1,2 and format's padding (column stops, fill points, ~Nc) on a stream: the text written
% is read back from the file and compared. tab/1 takes an integer expression only.

% written(O, Goal, Text): Text is what Goal writes on the stream O.
written(O, Goal, Text) :-
    open('padding.txt', write, O),
    call(Goal),
    close(O),
    open('padding.txt', read, I),
    read_codes(I, Cs),
    close(I),
    atom_codes(Text, Cs).

read_codes(I, Cs) :- get_code(I, C), ( C =:= -1 -> Cs = [] ; Cs = [C|Cs1], read_codes(I, Cs1) ).

% case(O, Goal, Expected)
case(O, (write(O, a), tab(O, 3), write(O, b)), 'a   b').
case(O, (write(O, a), tab(O, 1 + 2 * 2), write(O, b)), 'a     b').
case(O, (write(O, a), tab(O, 0), tab(O, -4), write(O, b)), 'ab').
case(O, format(O, "~a~t~8|~a", [ab, c]), 'ab      c').
case(O, format(O, "~t~a~8|~a", [ab, c]), '      abc').
case(O, format(O, "~a~t~a~9|~a", [ab, cd, e]), 'ab     cde').
case(O, format(O, "~a~42t~6|~a", [ab, c]), 'ab****c').
case(O, format(O, "~a~t~a~t~8|.", [l, r]), 'l   r   .').
case(O, format(O, "~a~3+~a~3+|", [abcd, x]), 'abcdx  |').
case(O, format(O, "~a~n~a~t~4|.", [ab, c]), 'ab\nc   .').
case(O, format(O, "~*c~a", [4, 0'x, y]), 'xxxxy').
case(O, format(O, "~3c|~0c|~c", [0'a, 0'b, 0'c]), 'aaa||c').
case(O, format(O, "~2c~t~6|.", [0'z]), 'zz    .').
case(O, format(O, "~*c~a~t~5|.", [2, 10, ab]), '\n\nab   .').
case(O, format(O, "~a~t~3000|~a", [a, b]), Text) :-
    length(Spaces, 2999), maplist(=(0' ), Spaces),
    append([0'a|Spaces], [0'b], Cs), atom_codes(Text, Cs).

% err(Goal, Formal)
err(tab(2.7), type_error(integer, 2.7)).
err(tab(1.0e10), type_error(integer, 1.0e10)).
err(tab(1 / 0), type_error(integer, _)).
err(tab(user_output, 1.5), type_error(integer, 1.5)).
err(tab(_), instantiation_error).
err(tab(a), type_error(evaluable, a/0)).
err(format("~*c", [3, 300]), representation_error(character_code)).

run :-
    forall(case(O, Goal, Expected),
           (   written(O, Goal, Text), Text == Expected -> true
           ;   writeq(differs(Goal, Expected)), nl
           )),
    forall(err(Goal, Formal),
           (   catch((Goal, writeq(no_error(Goal)), nl), error(F, _),
                     ( F = Formal -> true ; writeq(wrong_error(Goal, F)), nl ))
           ->  true
           ;   writeq(failed(Goal)), nl
           )),
    % A text sink takes the padding as a stream does.
    format(atom(A), "~a~t~6|~*c", [ab, 2, 0'q]),
    (   A == 'ab    qq' -> true ; writeq(sink(A)), nl ),
    write(done), nl.

:- run.
