% A program with the things whose text may differ between hosts: floats, odd names, modules,
% large integers, code lists, grammar rules and control constructs.
:- module(mixed, [float_fact/1, name_fact/1]).
:- op(1050, xfy, *->).
float_fact(1.0). float_fact(0.1). float_fact(-2.5). float_fact(1.0e10). float_fact(1.5e-7).
float_fact(123456789012345.0). float_fact(3.141592653589793). float_fact(1.0e300).
float_fact(2.0e-300). float_fact(100.0).
name_fact('two words'). name_fact(' lead and trail\n'). name_fact('it''s'). name_fact([]).
name_fact('__M_x'). name_fact(other__M_place).
big(134217727). big(-134217728). big(0).
codes("abc").
greeting --> [hello], name.
name --> [world].
name --> [there].
area(X, Y) :- Y is X * X + 2.5 * X - 1.0e-3.
pick(X, L) :- ( member(X, L), X > 1 *-> true ; X = none ).
classify(X, K) :- ( X < 0 -> K = neg ; X =:= 0 -> K = zero ; K = pos ).
local_call(R) :- findall(X, float_fact(X), R).
:- dynamic counter/1.
counter(0).
:- initialization(true).
