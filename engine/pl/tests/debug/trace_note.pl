% trace/0 and spy/1 before any code was consulted for debugging say how to load it; the goal
% still runs and the spy point is set. Once code with debugger entries is loaded, spy/1 is
% quiet for such code and names each spied predicate whose own code has none.
gp(a, b).
:- trace, X = 1, notrace, write(X), nl.
:- spy(gp/2), ( spying(gp/2) -> write(spied) ; write(not_spied) ), nl.
:- nospyall, nodebug.
:- load_debug_on, consult(traced), load_debug_off.
:- spy(nrev/2), nospyall, nodebug.
:- spy([gp/2, app/3, append/3]), nospyall, nodebug.
:- assertz(asserted(1)), spy(asserted/1), nospyall, nodebug.
