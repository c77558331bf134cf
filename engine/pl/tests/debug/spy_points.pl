% Spy points set and removed by name (every arity that has code), by Name/Arity (also for a
% predicate not defined yet) and by lists; spying/1 and debugging/0 report them; bad
% specifications raise errors and set nothing.

two(a).
two(a, b).

:- initialization(main).

main :-
    spy(two),
    spy([later/3]),
    report,
    nospy(two/2),
    report,
    spy(nothing_named_so),
    nospyall,
    report,
    forall(bad(S), try(spy(S))),
    try(nospy(_)),
    nodebug,
    debugging.

report :-
    forall(member(P, [two/1, two/2, later/3]), show_spying(P)),
    debugging.

show_spying(P) :- spying(P), !, write(spied(P)), nl.
show_spying(P) :- write(not_spied(P)), nl.

bad(two/x).
bad(_/1).
bad(7).
bad(two/(-1)).
bad([two/1, f(x)]).

try(G) :- catch(G, error(E, C), ( writeq(error(E, C)), nl )).
