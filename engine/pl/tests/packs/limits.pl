% Packs in the code zone keep the variables that segments of a path share in one frame: 24
% live at once fit one active-variables word, 25 are refused; sibling branches reuse slots.
% Segments that need more registers than there are refuse the pack (below).

% A prefix binds N variables that both leaves use; the second leaf has one more of its own.
tree(N, (G, (t(Vs) ; t([X|Vs]), u(X)))) :-
    length(Vs, N),
    G =.. [bind|Vs].

try(N, Kind) :-
    tree(N, T),
    catch(( compile_pack((p :- T), Kind), write(loaded(N, Kind)), nl ),
          error(E, _), ( write(refused(N, Kind, E)), nl )).

:- try(23, flock), try(24, flock), try(25, flock), try(24, adpack), try(25, adpack).

% Registers. A segment of 300 unifications of variables met nowhere else needs none: every kind
% loads and runs it. A segment whose 300 variables live at once needs more than there are: it
% keeps them in its frame, and every kind loads and runs it too, here while a file is consulted
% as at the top level.
:- dynamic count/1.
count(0).
inc :- retract(count(N)), N1 is N + 1, assertz(count(N1)).
w(_) :- inc.

voids(0, G, G) :- !.
voids(I, G0, G) :- I1 is I - 1, voids(I1, (G0, _ = I), G).

lives(0, G, Vs, G, Vs) :- !.
lives(I, G0, Vs0, G, Vs) :- I1 is I - 1, lives(I1, (G0, X = I), [X|Vs0], G, Vs).

run_q(Kind) :-
    retractall(count(_)), assertz(count(0)),
    ( q -> true ; true ),
    count(N), write(ran(Kind, N)), nl.

try_registers(Kind) :-
    voids(300, inc, G),
    compile_pack((q :- G, inc), Kind),
    run_q(Kind),
    lives(300, inc, [], G2, Vs),
    catch(( compile_pack((q :- G2, w(Vs)), Kind), write(loaded(Kind)), nl ),
          error(E, C), ( write(refused(Kind, E, C)), nl )),
    run_q(Kind).

:- forall(member(K, [cf, lazy, flock, adpack]), try_registers(K)).
