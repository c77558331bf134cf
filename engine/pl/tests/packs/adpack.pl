% Adpacks written as instruction lists: members tried in turn, deactivation and activation,
% queries switched off through $adpack_disable, and the one success of the whole pack.

log(X) :- write(X), nl.
first_visit :- nb_getval(visited, no), nb_setval(visited, yes), write(deactivate(1)), nl.

node(L, N, Rest, [i(362, L), i(86, 1, N), i(72, log(_)), i(193, 1, 0, 0)|Rest]).

% Group 1 under node 0 holds the queries 1, 2 and 3; node 1 sets itself aside under entry 0 on
% its first visit, node 2 activates entry 0 again.
make_flat :-
    node(2, 2, [i(190, 0), i(189)], N2),
    node(3, 3, [i(189)], N3),
    append([h(flat, 0), i(183, 1, 3, 1, 4, 1, 0), i(184, 1, 0),
            i(186, 1, 1, 1, 1), i(186, 1, 2, 2, 1), i(186, 1, 3, 3, 1), i(185, 0, 1, 1),
            i(187, 1), i(193, 1, 0, 0),
            i(362, 1), i(101, 0, 5), i(72, first_visit), i(193, 1, 0, 0), i(192, 0), i(157),
            i(362, 5), i(116, 0), i(86, 1, 1), i(72, log(_)), i(193, 1, 0, 0), i(189)|N2], N3, C0),
    append(C0, [i(361)], Code),
    load_in_core(Code).

% Group 1 under node 0: query node 1 and node 2, whose group 2 holds query nodes 3 and 4.
make_deep :-
    node(1, 1, [i(189)], N1),
    node(2, 2, [i(187, 2), i(193, 1, 0, 0)], N2),
    node(3, 3, [i(189)], N3),
    node(4, 4, [i(189)], N4),
    append(N1, N2, C1), append(C1, N3, C2), append(C2, N4, C3),
    append([h(deep, 0), i(183, 2, 4, 0, 2, 0, 0), i(184, 1, 0),
            i(186, 1, 1, 1, 1), i(186, 1, 2, 2, 0), i(184, 2, 2),
            i(186, 2, 3, 3, 1), i(186, 2, 4, 4, 1),
            i(187, 1), i(193, 1, 0, 0)|C3], [i(361)], Code),
    load_in_core(Code).

run(P, Disable) :-
    nb_setval('$adpack_disable', Disable), nb_setval(visited, no),
    write(run(P, Disable)), nl,
    ( call(P), write(succeeded), nl, fail ; write(end), nl ).

:- make_flat, make_deep.
:- run(flat, []).
:- run(flat, [1]).
:- run(flat, [0, 1, 2]).
:- run(flat, none).
:- run(deep, []).
:- run(deep, [1, 2]).
:- run(deep, [0]).
:- run(deep, [0, 1, 2]).
:- run(deep, [2, x, 0]).
