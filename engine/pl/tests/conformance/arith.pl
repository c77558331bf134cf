% Arithmetic: is/2, comparison and their errors.

arith_case(X is 1 + 2, [X = 3]).
arith_case(X is 7 - 10, [X = -3]).
arith_case(X is 6 * 7, [X = 42]).
arith_case(X is 7 / 2, [X = 3.5]).
arith_case(X is 4 / 2, [X = 2.0]).
arith_case(X is 7 // 2, [X = 3]).
arith_case(X is -7 // 2, [X = -3]).
arith_case(X is 7 mod 2, [X = 1]).
arith_case(X is -7 mod 2, [X = -1]).
arith_case(X is 1.5 + 2, [X = 3.5]).
arith_case(X is - 3, [X = -3]).
arith_case(X is -(3), [X = -3]).
arith_case(X is abs(-3), [X = 3]).
arith_case(X is abs(-2.5), [X = 2.5]).
arith_case(X is max(2, 3.0), [X = 3.0]).
arith_case(X is min(2, 3), [X = 2]).
arith_case(X is 5 /\ 3, [X = 1]).
arith_case(X is 5 \/ 3, [X = 7]).
arith_case(X is \ 5, [X = -6]).
arith_case(X is 1 << 4, [X = 16]).
arith_case(X is 32 >> 2, [X = 8]).
arith_case(X is 2 ** 3, [X = 8]).
arith_case(X is 2.0 ** 3, [X = 8.0]).
arith_case(X is sqrt(16), [X = 4.0]).
arith_case(X is round(2.5), [X = 3]).
arith_case(X is round(-2.5), [X = -2]).
arith_case(X is ceiling(2.1), [X = 3]).
arith_case(X is exp(0), [X = 1.0]).
arith_case(X is log(1), [X = 0.0]).
arith_case(X is sin(0), [X = 0.0]).
arith_case(X is 3 + 4 * 2 - 1, [X = 10]).
arith_case((Y = 2 + 3, X is Y * 2), [X = 10]).
arith_case(X is pi, [X = 3.141592653589793]).
arith_case((X is 2 * e, X > 5.436, X < 5.437), true).
arith_case(pi > 3, true).
% Integers are 28 bits wide and wrap around (no big integers).
arith_case(X is 134217727 + 1, [X = -134217728]).
arith_case(X is -134217728 - 1, [X = 134217727]).
% The engine's // and mod truncate float operands instead of raising a type error.
arith_case(X is 7 // 2.0, [X = 3]).
% Float division by zero gives an infinity, as the engine's / always divides as floats.
arith_case((X is 1 / 0, X > 1.0e300), true).
arith_case(1 < 2, true).
arith_case(2 < 1, fail).
arith_case(1.0 =:= 1, true).
arith_case(1 =\= 1.0, fail).
arith_case(2 >= 2, true).
arith_case(1 + 2 =< 3.0, true).
arith_case(3 > 1 + 1, true).

arith_case(_ is _, error(instantiation_error)).
arith_case(_ is 1 + _, error(instantiation_error)).
arith_case(_ is foo + 1, error(type_error(evaluable, foo/0))).
arith_case(_ is foo(1), error(type_error(evaluable, foo/1))).
arith_case(_ is 1 + a, error(type_error(evaluable, a/0))).
arith_case(_ is 1 // 0, error(evaluation_error(zero_divisor))).
arith_case(_ is 1 mod 0, error(evaluation_error(zero_divisor))).
arith_case((Z = 0, _ is 7 // Z), error(evaluation_error(zero_divisor))).
arith_case(_ is 1 + 2 // (3 - 3), error(evaluation_error(zero_divisor))).
arith_case((E = 1 + 2 // 0, _ is E), error(evaluation_error(zero_divisor))).
arith_case((E = abs(1 mod 0), _ is E), error(evaluation_error(zero_divisor))).
arith_case(_ is 1.0 << 2, error(type_error(integer, 1.0))).
arith_case(_ is 1 /\ 2.0, error(type_error(integer, 2.0))).
arith_case(_ is \ 1.5, error(type_error(integer, 1.5))).
arith_case(_ is log(-1), error(evaluation_error(undefined))).
arith_case((E = 2 * (1 + (1.0 << 1)), _ is E), error(type_error(integer, 1.0))).
% The error names the operation that failed, wherever it sits in the expression.
arith_case(_ is 7 mod 0, ball(error(evaluation_error(zero_divisor), context((mod)/2, _)))).
arith_case(_ is 2 : 3, ball(error(type_error(evaluable, (:)/2), context((:)/2, _)))).
arith_case(_ is 1 + 2 // 0, ball(error(evaluation_error(zero_divisor), context((//)/2, _)))).
arith_case(_ is 1 + 2 : 3, ball(error(type_error(evaluable, (:)/2), context((:)/2, _)))).
arith_case(_ is foo * 2, ball(error(type_error(evaluable, foo/0), context((*)/2, _)))).
arith_case(_ is 1 + 2 * _, ball(error(instantiation_error, context((*)/2, _)))).
arith_case((E = abs(1 mod 0), _ is E), ball(error(evaluation_error(zero_divisor), context((mod)/2, _)))).
arith_case(_ is 1.0 << 2, ball(error(type_error(integer, 1.0), context((<<)/2, _)))).
arith_case(compiled_culprit(1, _), ball(error(evaluation_error(zero_divisor), context((mod)/2, _)))).
arith_case(compiled_culprit(2, _), ball(error(type_error(evaluable, foo/0), context((-)/1, _)))).
arith_case(compiled_culprit(3, _), ball(error(type_error(evaluable, foo/0), context((*)/2, _)))).
arith_case(compiled_culprit(4, _), ball(error(type_error(evaluable, (:)/2), context((:)/2, _)))).
% Shifts and integer powers past 28 bits wrap as the integers do, for every count and
% exponent, compiled (the shift instructions' own path) and called: 2 ** 27 is the first
% power that wraps, 2 ** 28 and beyond leave 0. A negative count shifts the other way.
arith_case(X is 1 << 40, [X = 0]).
arith_case(X is 1 << 32, [X = 0]).
arith_case(X is 256 >> 40, [X = 0]).
arith_case(X is -256 >> 40, [X = -1]).
arith_case(X is 1 << 27, [X = -134217728]).
arith_case(X is 3 << 27, [X = -134217728]).
arith_case(X is 1 << 28, [X = 0]).
arith_case(X is 5 << -1, [X = 2]).
arith_case(X is 5 >> -2, [X = 20]).
arith_case(call(is, X, 1 << 40), [X = 0]).
arith_case(call(is, X, 256 >> 40), [X = 0]).
arith_case(shift_in_clause(1, 40, X), [X = 0-0]).
arith_case(shift_in_clause(1, 32, X), [X = 0-0]).
arith_case(shift_in_clause(256, 40, X), [X = 0-0]).
arith_case(shift_in_clause(-1, 100, X), [X = 0-(-1)]).
arith_case(shift_in_clause(1, 31, X), [X = 0-0]).
arith_case(X is 2 ** 27, [X = -134217728]).
arith_case(X is 2 ** 28, [X = 0]).
arith_case(X is 2 ** 31, [X = 0]).
arith_case(X is 2 ** 32, [X = 0]).
arith_case(X is 2 ** 100, [X = 0]).
arith_case(X is 3 ** 20, [X = -2876527]).
arith_case(X is -3 ** 3, [X = -27]).
arith_case(X is 2 ^ 40, [X = 0]).
arith_case(X is 1 + (3 - 2 ** 100), [X = 4]).
arith_case(call(is, X, 2 ** 100), [X = 0]).
arith_case(compiled_culprit(5, X), [X = 1]).
arith_case(power_in_clause(2, 40, X), [X = 0]).
arith_case(power_in_clause(10, 9, X), [X = -73741824]).
% An error in a compiled X - N (an instruction of its own) names (-)/2, as the call path does;
% X + N still names (+)/2.
arith_case(minus_in_clause(foo, _), ball(error(type_error(evaluable, foo/0), context((-)/2, _)))).
arith_case(minus_in_clause(_, _), ball(error(instantiation_error, context((-)/2, _)))).
arith_case(minus_in_clause(2.5, X), [X = 1.5]).
arith_case(minus_in_clause(-134217728, X), [X = 134217727]).
arith_case(call(is, _, foo - 1), ball(error(type_error(evaluable, foo/0), context((-)/2, _)))).
arith_case(plus_in_clause(foo, _), ball(error(type_error(evaluable, foo/0), context((+)/2, _)))).
% The float-to-integer functions of a float whose integer part the engine's integers cannot
% hold: an integer overflow naming the function called, compiled and called; NaN has none.
arith_case(_ is truncate(2.0 ** 30), ball(error(evaluation_error(int_overflow), context(truncate/1, _)))).
arith_case(_ is truncate(2.0 ** 31), ball(error(evaluation_error(int_overflow), context(truncate/1, _)))).
arith_case(_ is truncate(1.0e12), ball(error(evaluation_error(int_overflow), context(truncate/1, _)))).
arith_case(_ is truncate(-1.0e12), ball(error(evaluation_error(int_overflow), context(truncate/1, _)))).
arith_case(_ is floor(1.0e12), ball(error(evaluation_error(int_overflow), context(floor/1, _)))).
arith_case(_ is round(1.0e12), ball(error(evaluation_error(int_overflow), context(round/1, _)))).
arith_case(_ is ceiling(1.0e12), ball(error(evaluation_error(int_overflow), context(ceiling/1, _)))).
arith_case(_ is ceiling(-1.0e300 * 1.0e300), ball(error(evaluation_error(int_overflow), context(ceiling/1, _)))).
arith_case(_ is 1 + round(2.0 ** 40), ball(error(evaluation_error(int_overflow), context(round/1, _)))).
arith_case(call(is, _, truncate(1.0e12)), ball(error(evaluation_error(int_overflow), context(truncate/1, _)))).
arith_case(call(is, _, floor(1.0e12)), ball(error(evaluation_error(int_overflow), context(floor/1, _)))).
arith_case(call(is, _, round(1.0e12)), ball(error(evaluation_error(int_overflow), context(round/1, _)))).
arith_case(call(is, _, ceiling(1.0e12)), ball(error(evaluation_error(int_overflow), context(ceiling/1, _)))).
arith_case(to_int_in_clause(1.0e12, _), ball(error(evaluation_error(int_overflow), context(truncate/1, _)))).
arith_case(to_int_in_clause(-134217728.5, _), ball(error(evaluation_error(int_overflow), context(floor/1, _)))).
arith_case(to_int_in_clause(134217727.5, _), ball(error(evaluation_error(int_overflow), context(round/1, _)))).
arith_case(to_int_in_clause(134217727.25, _), ball(error(evaluation_error(int_overflow), context(ceiling/1, _)))).
arith_case(_ is truncate(sqrt(-1)), ball(error(evaluation_error(undefined), context(truncate/1, _)))).
arith_case(_ is round(sqrt(-1)), ball(error(evaluation_error(undefined), context(round/1, _)))).
arith_case(1.0e12 > truncate(1.0e12), ball(error(evaluation_error(int_overflow), context(truncate/1, _)))).
% The largest and smallest floats each function takes.
arith_case(to_int_in_clause(134217726.6, X), [X = [134217726, 134217726, 134217727, 134217727]]).
arith_case(X is truncate(134217727.9), [X = 134217727]).
arith_case(to_int_in_clause(-134217728.0, X), [X = [-134217728, -134217728, -134217728, -134217728]]).
arith_case(to_int_in_clause(-134217727.5, X), [X = [-134217727, -134217728, -134217727, -134217727]]).
arith_case(X is round(-134217728.5), [X = -134217728]).
arith_case(X is truncate(-134217728.9), [X = -134217728]).
arith_case(X is ceiling(134217727.0), [X = 134217727]).
% An integer to a negative power: a float, but 1 and -1 stay integers and 0 has no power.
% Every intermediate integer wraps as a stored one does, so an expression has one value
% however it is computed: called, compiled, or one operation at a time.
arith_case(X is (134217727 + 1) // 2, [X = -67108864]).
arith_case(134217727 + 1 > 0, fail).
arith_case(X is min(-1, 12345 * -99999), [X = -1]).
arith_case(X is (134217727 * -20212656) >> 11, [X = 9869]).
arith_case(X is abs(134217727 + 1), [X = -134217728]).
arith_case(wrapped_in_clause(X), [X = [-67108864, -1, 9869, -134217728]]).
arith_case(wrapped_test_in_clause, fail).
arith_case(X is max_tagged_integer, [X = 134217727]).
arith_case((T = min_tagged_integer, X is T - 1), [X = 134217727]).
% A float divided by an integer constant is truncated first, as by //.
arith_case(float_idiv_in_clause(799.9, X), [X = 7]).
arith_case(float_idiv_in_clause(1.0e10, _), error(evaluation_error(undefined))).
arith_case(_ is 1.0e10 // 100, error(evaluation_error(undefined))).
arith_case(X is 2 ** -1, [X = 0.5]).
arith_case(call(is, X, -2 ** -3), [X = -0.125]).
arith_case(power_in_clause(2, -2, X), [X = 0.25]).
arith_case(power_in_clause(1, -3, X), [X = 1]).
arith_case(X is -1 ** -3, [X = -1]).
arith_case(power_in_clause(-1, -4, X), [X = 1]).
arith_case(X is 2 ** -1.0, [X = 0.5]).
arith_case(_ is 0 ** -1, ball(error(evaluation_error(zero_divisor), context((**)/2, _)))).
arith_case(power_in_clause(0, -2, _), ball(error(evaluation_error(zero_divisor), context((**)/2, _)))).
arith_case(1 < _, error(instantiation_error)).
arith_case(a < 1, error(type_error(evaluable, a/0))).
arith_case(1 =:= foo(2), error(type_error(evaluable, foo/1))).
arith_case((X = 1, X > f(a)), error(type_error(evaluable, f/1))).
arith_case(call(>, 1, _), error(instantiation_error)).

% Evaluable functors beyond the standard core, and constants.
arith_case(X is float(3), [X = 3.0]).
arith_case(X is float(2.5), [X = 2.5]).
arith_case(X is floor(-2.5), [X = -3]).
arith_case(X is floor(7), [X = 7]).
arith_case(X is truncate(-2.5), [X = -2]).
arith_case(X is truncate(2.5), [X = 2]).
arith_case(X is sign(-3), [X = -1]).
arith_case(X is sign(0), [X = 0]).
arith_case(X is sign(2.5), [X = 1.0]).
arith_case(X is 7 rem -2, [X = 1]).
arith_case(X is -7 rem 2, [X = -1]).
arith_case(X is -7 div 2, [X = -4]).
arith_case(X is 7 div -2, [X = -4]).
arith_case(X is 7 div 2, [X = 3]).
arith_case(X is 5 xor 3, [X = 6]).
arith_case(X is 2 ^ 3, [X = 8]).
arith_case(X is 1 ^ -3, [X = 1]).
arith_case(X is -1 ^ -3, [X = -1]).
arith_case(X is 2.0 ^ -1, [X = 0.5]).
arith_case(_ is 2 ^ -1, error(type_error(float, 2))).
arith_case(_ is 0 ^ -1, error(evaluation_error(zero_divisor))).
arith_case(X is float_integer_part(-2.5), [X = -2.0]).
arith_case(X is float_fractional_part(2.75), [X = 0.75]).
arith_case(X is float_integer_part(1.0e20), [X = 1.0e20]).
% The arc functions.
arith_case(abs(atan2(1, 1) * 4 - pi) < 1.0e-14, true).
arith_case(abs(atan2(-1, -1) + 3 * pi / 4) < 1.0e-14, true).
arith_case(abs(asin(1) * 2 - pi) < 1.0e-14, true).
arith_case(abs(acos(-1) - pi) < 1.0e-14, true).
arith_case(abs(asin(0.5) - pi / 6) < 1.0e-14, true).
arith_case(abs(atan(1.0e10) - pi / 2 + 1.0e-10) < 1.0e-14, true).
arith_case(X is asin(0.0), [X = 0.0]).
arith_case(_ is asin(2), error(evaluation_error(undefined))).
arith_case(_ is acos(-1.5), error(evaluation_error(undefined))).
arith_case(_ is atan2(0, 0), error(evaluation_error(undefined))).
arith_case(_ is 7 rem 0, error(evaluation_error(zero_divisor))).
arith_case(_ is 7 div 0, error(evaluation_error(zero_divisor))).
arith_case(_ is 7.0 rem 2, error(type_error(integer, 7.0))).
arith_case(_ is 1 xor 2.0, error(type_error(integer, 2.0))).
arith_case(_ is floor(_), error(instantiation_error)).
arith_case(floor(2.5) =:= 2, true).
arith_case(3 > sign(-1) + truncate(1.5), true).
% An expression that reaches a compiled X is T, or a compiled comparison, bound at run time is
% evaluated as the same expression compiled or called.
arith_case(value_in_clause(7 rem -2, X), [X = 1]).
arith_case(value_in_clause(-7 div 2 + sign(-3), X), [X = -5]).
arith_case(value_in_clause(pi, X), [X = 3.141592653589793]).
arith_case(value_in_clause(max_tagged_integer + 1, X), [X = -134217728]).
arith_case(value_in_clause(2 ^ 3 xor 1, X), [X = 9]).
arith_case(above_one_in_clause(pi), true).
arith_case(above_one_in_clause(floor(1.5)), fail).
arith_case(value_in_clause(7 rem 0, _), ball(error(evaluation_error(zero_divisor), context((rem)/2, _)))).
arith_case(value_in_clause(2 ^ -1, _), ball(error(type_error(float, 2), context((^)/2, _)))).
arith_case(value_in_clause(1 + floor(1.0e12), _), ball(error(evaluation_error(int_overflow), context(floor/1, _)))).
arith_case(value_in_clause(atan2(0, 0.0), _), ball(error(evaluation_error(undefined), context(atan2/2, _)))).
arith_case(value_in_clause(foo + 1, _), ball(error(type_error(evaluable, foo/0), context((+)/2, _)))).

% Clauses whose expressions are compiled into arithmetic instructions.
compiled_culprit(1, X) :- Z = 0, X is 1 + 7 mod Z.
compiled_culprit(2, X) :- X is -(foo).
compiled_culprit(3, X) :- X is foo * 2.
compiled_culprit(4, X) :- X is 1 + 2 : 3.
compiled_culprit(5, X) :- X is 1 + 2 ** 100.
power_in_clause(B, E, X) :- X is B ** E.
shift_in_clause(X, N, L-R) :- L is X << N, R is X >> N.
minus_in_clause(X, Y) :- Y is X - 1.
value_in_clause(E, X) :- X is E.
above_one_in_clause(E) :- E > 1.
wrapped_in_clause([A, B, C, D]) :-
    A is (134217727 + 1) // 2, B is min(-1, 12345 * -99999),
    C is (134217727 * -20212656) >> 11, D is abs(134217727 + 1).
wrapped_test_in_clause :- 134217727 + 1 > 0.
float_idiv_in_clause(F, X) :- X is F // 100.
plus_in_clause(X, Y) :- Y is X + 1.
to_int_in_clause(F, [T, Fl, R, C]) :-
    T is truncate(F), Fl is floor(F), R is round(F), C is ceiling(F).
