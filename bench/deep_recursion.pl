% Deep recursion through asserted clauses: da(N) calls itself N levels deep, and each level
% keeps its environment (nop/0 runs after the call returns), so the local stack grows with N
% while each level allocates a few heap cells. deep(N) writes the processor time of da(N), the
% heap collections it took and their time.
nop.

deep(N) :-
    assertz(da(0)),
    assertz((da(K) :- K > 0, K1 is K - 1, da(K1), nop)),
    statistics(cputime, T0),
    collections(C0, M0),
    da(N),
    statistics(cputime, T1),
    collections(C1, M1),
    T is T1 - T0, C is C1 - C0, M is M1 - M0,
    write(deep(N, T, C, M)), nl.

% Heap collections and their milliseconds; 0 and 0 where the system does not say.
collections(C, M) :-
    catch(statistics(garbage_collection, [C, _, M|_]), _, (C = 0, M = 0)), !.
collections(0, 0).
