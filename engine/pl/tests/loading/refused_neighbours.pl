% A clause compiles, or is refused alone, whatever its neighbours: the first clause of p/248
% needs one register more than there are once the cut of the second takes the register after the
% arguments, and loads beside it (its terms built in place); the cutting clause, the rest of the
% file and its initialization load. A predicate split by a directive that calls it, with a
% clause past the limit of a call's arguments, gives the directive the same clauses from the
% source (the first consult) and from the compiled file (the second), also when the only clause
% above the directive is refused (the predicate is there, and fails); so does one declared
% dynamic after the directive (its clauses, the refused one too, are then dynamic clauses).
:- initialization(main).

main :-
    open('neighbours.pl', write, S),
    forall(member(Line, [voids('p(f(g(X))', ') :- q(X).'), voids('p(x', ') :- !.'), 'r(1).',
                         's(a, b).', wide('s(c, d)'),
                         ':- findall(X-Y, s(X, Y), L), write(directive(L)), nl.', 's(e, f).',
                         wide('v(a)'), ':- ( v(_) -> write(v_runs) ; write(v_fails) ), nl.', 'v(b).',
                         'u(a).', wide('u(b)'), 'u(z).',
                         ':- findall(X, u(X), L), write(directive(L)), nl.', 'u(c).',
                         ':- dynamic(u/1).', ':- initialization((r(X), write(init(X)), nl)).']),
           source_line(S, Line)),
    close(S),
    consult(neighbours), show,
    consult(neighbours), show.

% A line as it is, a head after which 247 void arguments follow, or a clause that calls t/250.
source_line(S, voids(Before, After)) :- !, write(S, Before), voids(S, 247), write(S, After), nl(S).
source_line(S, wide(Head)) :- !, write(S, Head), write(S, ' :- t(_'), voids(S, 249), write(S, ').'), nl(S).
source_line(S, Line) :- write(S, Line), nl(S).

voids(S, N) :- forall(between(1, N, _), write(S, ', _')).

show :-
    findall(X-Y, s(X, Y), L), write(s(L)), nl,
    findall(X, clause(u(X), _), Us), write(u(Us)), nl,
    functor(G, p, 248), arg(1, G, x),
    ( G -> write(p_cut_clause_runs) ; write(p_cut_clause_fails) ), nl.
