% trace/0 and spy/1 before any code was consulted for debugging say how to load it; the goal
% still runs and the spy point is set. Once load_debug_on/0 is in force neither says it.
gp(a, b).
:- trace, X = 1, notrace, write(X), nl.
:- spy(gp/2), ( spying(gp/2) -> write(spied) ; write(not_spied) ), nl.
:- load_debug_on, spy(gp/2), nospyall, nodebug, load_debug_off.
