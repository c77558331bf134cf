% trace/0 before any code was consulted for debugging says how to load it; the goal still runs.
:- trace, X = 1, notrace, write(X), nl.
