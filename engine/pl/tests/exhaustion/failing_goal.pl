% A stack that runs out in the last step of a goal that then fails, with no call in between (a
% choicepoint pushed into the reserve, then heads that do not match), still raises the error
% inside the catch/3 the goal runs under. The depth at which the choicepoint stack runs out is
% found by halving: the smallest depth that raises anything is the one whose last choicepoint
% runs out.
lvl(N, _) :- N > 0, N1 is N - 1, lvl(N1, _).
lvl(_, z) :- fail.

inner(G, R) :- catch((G, R = none), error(E, _), R = inner(E)).
outer(G, R) :- catch(inner(G, R), error(E, _), R = outer(E)).

probe(N, R) :- ( outer(lvl(N, _), R0) -> R = R0 ; R = failed ).

first_raising(Lo, Hi, Hi) :- Hi =:= Lo + 1, !.
first_raising(Lo, Hi, X) :-
    M is (Lo + Hi) // 2, probe(M, R),
    (   R == failed -> first_raising(M, Hi, X) ; first_raising(Lo, M, X) ).

:- probe(1000, R), write(R), nl.
:- first_raising(1000, 33554432, N), probe(N, R), write(R), nl,
   N1 is N + 1, probe(N1, R1), write(R1), nl.
:- write(went_on), nl.
