% Calls of dynamic predicates: a clause whose head cannot match the call (an atomic argument or
% a compound's name against another) is passed over, so the last clause that can match leaves no
% choicepoint; facts of atomic arguments are unified in place, other clauses are copied.
:- dynamic p/2, r/1, s/1, t/1, v/2, w/1.
show(T) :- write(T), nl.

% det(G): the answers of G, then whether its last answer left a choicepoint.
det(G) :-
    findall(G, G, L),
    (   setup_call_cleanup(true, G, nb_setval(det, yes)), nb_getval(det, yes) -> D = det
    ;   D = nondet
    ),
    nb_setval(det, no),
    show(L-D).

facts :-
    assertz(p(1, a)), assertz(p(1, b)), assertz(p(2, c)),
    assertz(r(f(1))), assertz(r(g(1))), assertz(r([a])), assertz(r([])), assertz(r(1.0)),
    assertz((v(1, X) :- X = one)), assertz((v(2, X) :- X = two)),
    assertz((w(X) :- X = 1, !)), assertz(w(2)).

cases :-
    nb_setval(det, no),
    forall(member(G, [p(1, a), p(1, b), p(1, _), p(_, c), p(2, a), r(g(_)), r([]), r([_]),
                      r(_), r(1), v(2, _), v(_, one), w(_)]),
           det(G)).

% A frozen variable bound by an in-place unification wakes its goal.
frozen :- findall(X, (freeze(X, show(woke(X))), p(1, X)), L), show(L).

% An answer's compound arguments are copies: changing one leaves the stored clause alone.
copies :-
    assertz(t(f(a, _))),
    t(T), setarg(1, T, z), arg(1, T, A1), show(A1),
    t(T2), arg(1, T2, A2), show(A2).

% clause/2 and retract/1 find the clause whose head matches.
database :-
    findall(B, clause(p(1, b), B), Bs), show(Bs),
    retract(p(1, b)), findall(X, p(1, X), L), show(L).

:- initialization((facts, cases, frozen, copies, database, halt)).
