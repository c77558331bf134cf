% add_module/3 inline with two operands in the scratch registers at the top (a structure and an
% atom) under a tiny heap (see scratch_registers.args): when it collects the heap, it keeps every
% register up to its highest operand, most of them never written in this run. Each collection
% must find only terms there: the run prints its answer and nothing else (no "scream").

plain(N, P) :- add_module(f(N, N, N, N, N, N, N, N, N, N, N, N), user, P).

calls(0, Bad, Bad) :- !.
calls(N, Bad0, Bad) :-
    L is N mod 7,
    length(Held, L),
    (   plain(N, P), functor(P, _, 12), arg(12, P, N) -> Bad1 = Bad0 ; Bad1 is Bad0 + 1 ),
    length(Held, L),
    N1 is N - 1,
    calls(N1, Bad1, Bad).

:- calls(20000, 0, Bad), write(failed_calls(Bad)), nl.
:- halt.
