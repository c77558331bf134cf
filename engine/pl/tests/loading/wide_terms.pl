% Terms and heads beyond the largest arities, consulted between other clauses (the sources are
% written here, as their lines are long). A compound has at most 255 arguments and a predicate
% at most 248. A compound of more, in a fact, a clause body or a head, is a syntax error of its
% own clause; a head of 249 to 255 arguments, also a qualified one, is refused with its file and
% line. A compound of 255 arguments and a head of 248 whose clause cuts load, and so does the
% rest of each file: from its source, from the compiled file written for it, and from that
% compiled file consulted by its own name.
:- initialization(main).

main :-
    write_source('wide_read.pl',
                 [ 'before(1).',
                   fact(p, [f-256]),
                   clause(r, 'X = ', [f-300], ', write(X)'),
                   head(h, 300),
                   fact(widest, [f-255]),
                   'after(2).' ]),
    write_source('wide_heads.pl',
                 [ 'before(3).',
                   head(h, 249),
                   head(h, 255),
                   qualified(big, 250),
                   cut_head(cut248, 248),
                   'after(4).' ]),
    consult(wide_read),
    show_loaded([before(_), after(_), widest(_)], [p/1, r/0, h/300]),
    consult(wide_heads),
    show_heads,
    consult('wide_heads.w'),
    show_heads.

show_heads :-
    show_loaded([before(_), after(_)], [h/249, h/255, big/250]),
    functor(G, cut248, 248),
    ( call(G) -> write(cut248_runs) ; write(cut248_fails) ), nl.

show_loaded(Goals, Absent) :-
    forall(member(G, Goals), ( call(G) -> show(G) ; functor(G, N, A), write(missing(N/A)), nl )),
    forall(member(N/A, Absent),
           ( ( current_predicate(N/A) -> write(defined(N/A)) ; write(absent(N/A)) ), nl )).

show(G) :- G =.. [N, X], compound(X), !, functor(X, F, A), write(N-F/A), nl.
show(G) :- write(G), nl.

write_source(File, Items) :-
    open(File, write, S),
    forall(member(I, Items), ( item(S, I), nl(S) )),
    close(S).

item(S, I) :- atom(I), !, write(S, I).
item(S, fact(N, Args)) :- write(S, N), args(S, Args), write(S, '.').
item(S, clause(N, Before, Args, After)) :-
    format(S, '~w :- ~w', [N, Before]), compound_text(S, Args), format(S, '~w.', [After]).
item(S, head(N, A)) :- write(S, N), vars(S, A), write(S, '.').
item(S, qualified(N, A)) :- write(S, user:N), vars(S, A), write(S, '.').
item(S, cut_head(N, A)) :- write(S, N), vars(S, A), write(S, ' :- !.').

args(S, [F-A]) :- write(S, '('), compound_text(S, [F-A]), write(S, ')').
compound_text(S, [F-A]) :-
    write(S, F), write(S, '(a'), forall(between(2, A, _), write(S, ',a')), write(S, ')').
vars(S, A) :- write(S, '(_A1'), forall(between(2, A, I), format(S, ',_A~d', [I])), write(S, ')').
