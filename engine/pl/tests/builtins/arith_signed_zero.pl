% Signed zeros and arithmetic errors have one outcome whichever way an expression is run: compiled
% into a clause (written to a file and consulted), through call/1, as X is T with T bound at run
% time, in an asserted clause, and one operation at a time. A float result is shown as written,
% so -0.0 and 0.0 differ. The fixed tables also give the outcome expected; the random
% expressions are checked for agreement only.

% zero_case(E, A, VA, Expected): E over the variable A, which is VA when it runs.
zero_case(float_integer_part(-0.5), _, _, '-0.0').
zero_case(1 / float_integer_part(-0.5), _, _, '-1.0Inf').
zero_case(1 / float_integer_part(A), A, -0.5, '-1.0Inf').
zero_case(A, A, -0.0, '-0.0').
zero_case(1 / A, A, -0.0, '-1.0Inf').
zero_case(-(0.0), _, _, '-0.0').
zero_case(-(A), A, 0.0, '-0.0').
zero_case(-(-0.0), _, _, '0.0').
zero_case(-(A), A, -0.0, '0.0').
zero_case(abs(-0.0), _, _, '0.0').
zero_case(abs(A), A, -0.0, '0.0').
zero_case(1 / abs(A), A, -0.0, '1.0Inf').
zero_case(A - 0, A, -0.0, '-0.0').
zero_case(A + 0, A, -0.0, '0.0').
zero_case(A - 0.0, A, -0.0, '-0.0').
zero_case(A + -0.0, A, -0.0, '-0.0').
zero_case(A + 0.0, A, -0.0, '0.0').
zero_case(0 - A, A, 0.0, '0.0').
zero_case(0.0 - A, A, 0.0, '0.0').
zero_case(-0.0 - A, A, 0.0, '-0.0').
zero_case(A - A, A, -0.0, '0.0').
zero_case(A * 0, A, -1.0, '-0.0').
zero_case(0 * A, A, -1.0, '-0.0').
zero_case(A * A, A, -0.0, '0.0').
zero_case(-0.0 / 3, _, _, '-0.0').
zero_case(A / -1, A, 0.0, '-0.0').
% Of two zeros -0.0 is the smaller, whichever side it stands on.
zero_case(min(A, 0.0), A, -0.0, '-0.0').
zero_case(min(0.0, A), A, -0.0, '-0.0').
zero_case(max(A, 0.0), A, -0.0, '0.0').
zero_case(max(0.0, A), A, -0.0, '0.0').
zero_case(max(-0.0, 0.0), _, _, '0.0').
zero_case(min(0.0, -0.0), _, _, '-0.0').
zero_case(max(A, 0), A, -0.0, 0).
zero_case(max(0, A), A, -0.0, 0).
zero_case(min(A, 0), A, -0.0, '-0.0').
zero_case(min(0, A), A, -0.0, '-0.0').
zero_case(min(A, -0.0), A, -0.0, '-0.0').
zero_case(max(A, -1), A, -0.0, '-0.0').
zero_case(float(A), A, -0.0, '-0.0').
zero_case(+(A), A, -0.0, '-0.0').
zero_case(sign(A), A, -0.0, '0.0').
% NaN has no sign, and max and min keep it whichever side it stands on.
zero_case(sign(sqrt(A)), A, -1.0, '1.5NaN').
zero_case(max(-24, sign(sqrt(A)) + sign(-134217728.5)), A, -1.0, '1.5NaN').
zero_case(max(sqrt(A), 1), A, -1.0, '1.5NaN').
zero_case(min(1, sqrt(A)), A, -1.0, '1.5NaN').
zero_case(min(sqrt(A), 1.0), A, -1.0, '1.5NaN').
zero_case(truncate(A), A, -0.5, 0).
zero_case(round(A), A, -0.4, 0).
zero_case(ceiling(A), A, -0.5, 0).
zero_case(float_fractional_part(A), A, -0.0, '0.0').
zero_case(float_fractional_part(A), A, -1.5, '-0.5').
zero_case(sqrt(A), A, -0.0, '-0.0').
zero_case(sin(A), A, -0.0, '-0.0').
zero_case(atan(A), A, -0.0, '-0.0').
zero_case(atan2(A, 1), A, -0.0, '-0.0').
zero_case(A ** 3, A, -0.0, '-0.0').
zero_case(A ^ 1, A, -0.0, '-0.0').
zero_case(1 + float_integer_part(A) * 0, A, -0.5, '1.0').
zero_case(1 / (float_integer_part(A) + 0), A, -0.5, '1.0Inf').
zero_case(1 / (float_integer_part(A) - 0), A, -0.5, '-1.0Inf').
zero_case(1 / -(float_integer_part(A)), A, -0.5, '1.0Inf').
zero_case(1 / max(float_integer_part(A), -1), A, -0.5, '-1.0Inf').

% error_case(E, A, VA, Expected): the error E raises, as Formal-Culprit.
error_case(xor(558, exp(1 ^ -7)), _, _, type_error(integer, 2.718281828459045)-(xor)/2).
error_case(xor(558, exp(A ^ -7)), A, 1, type_error(integer, 2.718281828459045)-(xor)/2).
error_case(xor(558, exp((-1) ^ -3)), _, _, type_error(integer, 0.36787944117144233)-(xor)/2).
error_case(xor(558, exp(A ^ -4)), A, -1, type_error(integer, 2.718281828459045)-(xor)/2).
error_case(1 ^ -7 + a, _, _, type_error(evaluable, a/0)-(+)/2).
error_case(A ^ -7 << 0.5, A, -1, type_error(integer, 0.5)-(<<)/2).
error_case(2 ^ -1, _, _, type_error(float, 2)-(^)/2).
error_case(A ^ -1, A, -2, type_error(float, -2)-(^)/2).
error_case(0 ^ -1, _, _, evaluation_error(zero_divisor)-(^)/2).
error_case(1 ^ -2 // 0, _, _, evaluation_error(zero_divisor)-(//)/2).
error_case(A, A, foo, type_error(evaluable, foo/0)-(-)/2).
error_case(A - 0.5, A, foo, type_error(evaluable, foo/0)-(-)/2).
error_case(A - 0.5, A, _, instantiation_error-(-)/2).
error_case(\ A, A, 0.5, type_error(integer, 0.5)-(\)/1).
% An operand that is an expression is computed before the other operands are looked at, as
% compiled code computes it into a register first.
error_case(max(A, 2.5 mod 0.5), A, foo, evaluation_error(zero_divisor)-(mod)/2).
error_case(A / log(A), A, foo, type_error(evaluable, foo/0)-log/1).
error_case(xor(A, 1 // 0), A, foo, evaluation_error(zero_divisor)-(//)/2).

% The random expressions: a small linear congruential sequence, the same on every run.
next(S0, S, K, N) :- S is (S0 * 75 + 74) mod 65537, K is S mod N.

nth_of(List, S0, S, X) :- length(List, N), next(S0, S, K, N), nth0(K, List, X).

leaves([-0.0, 0.0, -0.5, 0.5, -1.0, 1.0, 0, 1, -1, 2, 1.0e308, -1.0e-320]).
binary_ops([+, -, *, /, min, max, atan2, **, -, *]).
unary_ops([-, abs, float_integer_part, float_fractional_part, float, sign, +, sqrt, sin,
           truncate]).

leaf(S0, S, A, L) :-
    next(S0, S1, K, 6),
    (   K < 4 -> leaves(Ls), nth_of(Ls, S1, S, L)
    ;   S = S1, L = A
    ).

expr(0, S0, S, A, E) :- !, leaf(S0, S, A, E).
expr(D, S0, S, A, E) :-
    next(S0, S1, K, 10),
    D1 is D - 1,
    (   K < 2 -> leaf(S1, S, A, E)
    ;   K < 5 -> unary_ops(Us), nth_of(Us, S1, S2, Op), expr(D1, S2, S, A, X), E =.. [Op, X]
    ;   binary_ops(Bs), nth_of(Bs, S1, S2, Op), expr(D1, S2, S3, A, X), expr(D1, S3, S, A, Y),
        E =.. [Op, X, Y]
    ).

random_cases(N, N, _, []) :- !.
random_cases(I, N, S0, [c(E, A, VA)|Cs]) :-
    leaves(Ls), nth_of(Ls, S0, S1, VA),
    next(S1, S2, D0, 4), D is D0 + 1,
    expr(D, S2, S3, A, E),
    I1 is I + 1,
    random_cases(I1, N, S3, Cs).

% The clauses of value/3, over the case's variable named _A, which no singleton warning names.
write_clauses(Cases, Out) :-
    forall(nth1(I, Cases, c(E, '_A', _)),
           ( write(Out, (value(I, '_A', X) :- X is E)), write(Out, ' .'), nl(Out) )).

% shown(X, R): a number as written, an error as its formal and culprit.
shown(X, R) :- float(X), !, format(atom(R), '~w', [X]).
shown(X, R) :- R = X.

outcome(G, X, R) :-
    catch(( G -> shown(X, R) ; R = failed ), error(F, context(C, _)), R = F-C).

run_time_is(X, T) :- X is T.

step(E, E) :- number(E), !.
step(E, V) :- E =.. [Op|Args], steps(Args, Vs), E1 =.. [Op|Vs], V is E1.
steps([], []).
steps([X|Xs], [V|Vs]) :- step(X, V), steps(Xs, Vs).

% ways(I, c(E, A, VA), Outcomes): compiled, called, at run time, asserted, and (for a value
% only) one operation at a time.
ways(I, c(E, A, VA), [R1, R2, R3, R4|Step]) :-
    copy_term(A-E, VA-E1),
    outcome(value(I, VA, X1), X1, R1),
    outcome(call(X2 is E1), X2, R2),
    outcome(run_time_is(X3, E1), X3, R3),
    copy_term(A-E, B-E2),
    assertz((asserted(I, B, X4) :- X4 is E2)),
    outcome(asserted(I, VA, X4), X4, R4),
    (   R1 = _-_ -> Step = [] ; outcome(step(E1, X5), X5, R5), Step = [R5] ).

check(_, [], Bad, Bad).
check(I, [C-Expected|Cs], Bad0, Bad) :-
    ways(I, C, Rs),
    (   forall(member(R, Rs), R == Expected) -> Bad1 = Bad0
    ;   C = c(E, A, VA), copy_term(A-E, VA-E1),
        writeq(E1), write(' gives '), writeq(Rs), write(', expected '), writeq(Expected), nl,
        Bad1 is Bad0 + 1
    ),
    I1 is I + 1,
    check(I1, Cs, Bad1, Bad).

% A random case expects what its compiled clause gives.
expected_random(I, C, C-R) :- C = c(_, _, VA), outcome(value(I, VA, X), X, R).

report(What, 0) :- !, write(What), write(': one outcome each, every way'), nl.
report(What, _) :- write(What), write(': some differ'), nl.

run :-
    findall(c(E, A, VA)-R, ( zero_case(E, A, VA, R) ; error_case(E, A, VA, R) ), Table),
    length(Table, NT),
    random_cases(0, 2000, 4243, Random),
    findall(C, member(C-_, Table), Fixed),
    append(Fixed, Random, All),
    open('signed_zero_cases.pl', write, Out), write_clauses(All, Out), close(Out),
    consult(signed_zero_cases),
    check(1, Table, 0, Bad1),
    report('signed zeros and errors', Bad1),
    I0 is NT + 1,
    findall(CR, ( nth1(K, Random, C), I is NT + K, expected_random(I, C, CR) ), RandomCases),
    check(I0, RandomCases, 0, Bad2),
    report('random expressions with signed zeros', Bad2).

:- run.
