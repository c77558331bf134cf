% Runaway recursions raise resource_error naming the stack that ran out; catch/3 sees it, the
% stack shrinks back, and the next directive and the top level go on.
loop(N) :- N1 is N + 1, loop(N1), write(x).
choices(N) :- N1 is N + 1, choices(N1).
choices(_).

caught(G) :-
    catch(G, error(resource_error(Area), _), true),
    write(caught(Area)), nl.

% The stack is back to its start size once the catch has unwound.
shrunk(Key) :-
    statistics(Key, [Size|_]),
    (   Size =< 65536 -> write(shrunk(Key)) ; write(still(Key, Size)) ), nl.

:- caught(loop(0)).
:- shrunk(ls).
:- X is 6 * 7, write(X), nl.
:- caught(choices(0)).
:- shrunk(cp).
% The error is raised again, and caught again, after the first one.
:- caught(loop(0)).
% Bindings made before the catch are kept, those of the runaway goal undone.
:- X = kept, catch((Y = undone, loop(0)), error(resource_error(_), _), true),
   ( var(Y) -> write(X) ; write(Y) ), nl.
