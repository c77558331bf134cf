% Random integer expressions near the edges of the 28-bit range have one value whichever way
% they are computed: compiled into a clause (X is Expr, and a comparison), evaluated at run time
% (X is T with T bound, through call/1 and in a clause), and one operation at a time, each
% operation its own is/2 on numbers, which stores (and so wraps) every intermediate result. The
% expressions come from a fixed pseudo-random sequence and are compiled by consulting a file
% written here; a disagreement is printed with its expression.

% The generator: a small linear congruential sequence, the same on every run.
next(S0, S, K, N) :- S is (S0 * 75 + 74) mod 65537, K is S mod N.

nth_of(List, S0, S, X) :- length(List, N), next(S0, S, K, N), nth0(K, List, X).

edges([134217727, -134217728, 134217726, -134217727, 67108864, -67108864, 67108863,
       -67108865, 33554432, 1, -1, 0, 2, -2, 3, 7, 12345, -99999, 20212656, -20212656, 65536,
       16384, 11585, -11586]).
counts([0, 1, 2, 3, 4, 11, 26, 27, 28, 29, 31, 32, 33, -1, -3, -27, -28]).
floats([0.5, -2.5, 3.0, 1.0e8, -1.5e9]).
binary_ops([+, -, *, //, mod, <<, >>, min, max, /\, \/, +, -, *, rem, div, **]).
unary_ops([-, abs, \, sign]).
comparisons([<, >, =<, >=, =:=, =\=]).

% leaf(S0, S, A, B, L): a number near an edge, a small or large random one, a shift count, a
% float now and then, or one of the clause's variables A and B.
leaf(S0, S, A, B, L) :-
    next(S0, S1, K, 20),
    (   K < 6 -> edges(Es), nth_of(Es, S1, S, L)
    ;   K < 9 -> next(S1, S, _, 1), L is S - 32768
    ;   K < 13 -> next(S1, S2, _, 1), next(S2, S, R, 4096), L is (S2 - 32768) * 4096 + R
    ;   K < 15 -> counts(Cs), nth_of(Cs, S1, S, L)
    ;   K < 16 -> floats(Fs), nth_of(Fs, S1, S, L)
    ;   K < 18 -> S = S1, L = A
    ;   S = S1, L = B
    ).

% expr(Depth, S0, S, A, B, E): a random expression no deeper than Depth. A shift or a power
% mostly takes a small count, so that its result is not always 0 or -1.
expr(0, S0, S, A, B, E) :- !, leaf(S0, S, A, B, E).
expr(D, S0, S, A, B, E) :-
    next(S0, S1, K, 10),
    D1 is D - 1,
    (   K < 2 -> leaf(S1, S, A, B, E)
    ;   K < 3 -> unary_ops(Us), nth_of(Us, S1, S2, Op), expr(D1, S2, S, A, B, X), E =.. [Op, X]
    ;   binary_ops(Bs), nth_of(Bs, S1, S2, Op), expr(D1, S2, S3, A, B, X),
        (   memberchk(Op, [<<, >>, **]) -> counts(Cs), nth_of(Cs, S3, S, Y)
        ;   expr(D1, S3, S, A, B, Y)
        ),
        E =.. [Op, X, Y]
    ).

% cases(I, N, S0, Cases): cases I to N - 1, each case(I, A, B, VA, VB, E, Cmp): expression I
% over the variables A and B, which take the values VA and VB, and a comparison of it with
% another expression.
cases(N, N, _, []) :- !.
cases(I, N, S0, [case(I, A, B, VA, VB, E, Cmp)|Cs]) :-
    edges(Es),
    nth_of(Es, S0, S1, VA), next(S1, S2, _, 1), VB is S2 - 32768,
    next(S2, S3, D0, 4), D is D0 + 1,
    expr(D, S3, S4, A, B, E),
    comparisons(Ops), nth_of(Ops, S4, S5, Op), expr(1, S5, S6, A, B, F),
    Cmp =.. [Op, E, F],
    I1 is I + 1,
    cases(I1, N, S6, Cs).

% The clauses of value/4, then those of holds/3, written with their variables A and B named _A
% and _B, which no singleton warning names.
write_clauses(Cs, Out) :-
    forall(member(case(I, '_A', '_B', _, _, E, _), Cs),
           write_clause(Out, (value(I, '_A', '_B', X) :- X is E))),
    forall(member(case(I, '_A', '_B', _, _, _, Cmp), Cs),
           write_clause(Out, (holds(I, '_A', '_B') :- Cmp))).
write_clause(Out, C) :- write(Out, C), write(Out, ' .'), nl(Out).

outcome(G, R, Ok) :- catch(( G -> R = Ok ; R = false ), error(F, _), R = error(F)).

% step(E, V): V is E, one operation at a time.
step(E, E) :- number(E), !.
step(E, V) :- E =.. [Op|Args], steps(Args, Vs), E1 =.. [Op|Vs], V is E1.
steps([], []).
steps([X|Xs], [V|Vs]) :- step(X, V), steps(Xs, Vs).

run_time_is(X, T) :- X is T.

% The outcomes of one case: the expression's value and the comparison, each way.
ways(case(I, A, B, VA, VB, E, Cmp), Values, Tests) :-
    copy_term(t(A, B, E, Cmp), t(VA, VB, E1, Cmp1)),
    outcome(value(I, VA, VB, X1), R1, X1),
    outcome(call(X2 is E1), R2, X2),
    outcome(run_time_is(X3, E1), R3, X3),
    outcome(step(E1, X4), R4, X4),
    Values = [R1, R2, R3, R4],
    Cmp1 =.. [Op, L, R],
    outcome(holds(I, VA, VB), T1, true),
    outcome(call(Cmp1), T2, true),
    outcome(( step(L, VL), step(R, VR), C =.. [Op, VL, VR], call(C) ), T3, true),
    Tests = [T1, T2, T3].

% The outcomes agree: the same value, or errors. The compiled and the run-time errors of an
% expression are the same; which error a step names may differ when an expression holds two
% (the steps go from left to right), and so may that of a comparison whose two sides each hold
% one (the engine tests X > Y as Y < X).
agree(Outcomes, Errors) :-
    Outcomes = [Compiled|Others],
    forall(member(R, Others), ( R == Compiled ; R = error(_), Compiled = error(_) )),
    (   Errors == same
    ->  Outcomes = [_, RunTime, InClause|_], RunTime == Compiled, InClause == Compiled
    ;   true
    ).

check([], Bad, Bad).
check([C|Cs], Bad0, Bad) :-
    ways(C, Values, Tests),
    (   agree(Values, same), agree(Tests, either) -> Bad1 = Bad0
    ;   C = case(I, A, B, VA, VB, E, Cmp),
        copy_term(t(A, B, E, Cmp), t(VA, VB, E1, Cmp1)),
        write(I), write(': '), writeq(E1), write(' gives '), writeq(Values), nl,
        write(I), write(': '), writeq(Cmp1), write(' gives '), writeq(Tests), nl,
        Bad1 is Bad0 + 1
    ),
    check(Cs, Bad1, Bad).

run :-
    cases(0, 3000, 4242, Cs),
    open('arith_cases.pl', write, Out), write_clauses(Cs, Out), close(Out),
    consult(arith_cases),
    check(Cs, 0, Bad),
    (   Bad =:= 0 -> write('random expressions: one value each, however computed')
    ;   write('random expressions: some differ')
    ),
    nl.

:- run.
