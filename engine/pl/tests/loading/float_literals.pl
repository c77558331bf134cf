% A source holding floats of every kind the reader takes (infinite, NaN, -0.0, subnormal, the
% largest) compiles into a compiled file that loads: the clauses give the same floats as the
% reader gives for their text, from the source (the first consult) and from the compiled file
% (the second). A clause's float constant matches the same float (NaN matches nothing).
:- initialization(main).

texts(['1.0Inf', '-1.0Inf', '1.5NaN', '-0.0', '0.0', '4.9406564584124654e-324',
       '2.2250738585072009e-308', '2.2250738585072014e-308', '1.7976931348623157e308',
       '-1.7976931348623157e308', '0.1', '1.0e22', '123456789012345680.0', '-2.5e-320', '2.5']).

% same(+F, +G): the same float, the sign of a zero included.
same(F, G) :- float(F), float(G), format(atom(A), '~q', [F]), format(atom(B), '~q', [G]), A == B.

read_value(I, F) :- texts(Ts), nth1(I, Ts, T), term_to_atom(F, T).

report(Run) :-
    findall(I, ( lit(I, F), \+ ( read_value(I, R), same(F, R) ) ), Lits),
    findall(I, ( body(I, F), \+ ( read_value(I, R), same(F, R) ) ), Bodies),
    findall(I, ( key(F, I), \+ ( read_value(I, R), same(F, R) ) ), Keys),
    findall(I, ( key(_, I), I =\= 3, read_value(I, R), \+ key(R, I) ), Unmatched),
    writeq(Run - differ(Lits, Bodies, Keys) - unmatched(Unmatched)), nl.

main :-
    consult(float_code),
    findall(F, lit(_, F), Fs), writeq(Fs), nl,
    report(source),
    ( file_exists('float_code.w') -> write(compiled) ; write(not_compiled) ), nl,
    consult(float_code),
    report(compiled_file).
