% The compiler's helpers are callable; on a bad argument they fail or raise, and never run on
% for ever. host_skip_line/1 on a name that is no stream number (io_misc/3 says so once), on a
% closed stream and on an output stream; vars_of/3 with an open accumulator or a cyclic term;
% and the skip still does its work on a source.
:- initialization(main).

outcome(G) :- ( catch(G, E, true) -> ( var(E) -> R = true ; R = E ) ; R = fail ), writeq(R), nl.

main :-
    open('helpers.txt', write, W), write(W, '% a comment\nnext(term).\n'), close(W),
    outcome(host_skip_line(user_error)),
    outcome(host_skip_line(200)),
    outcome(host_skip_line(0)),
    outcome(( vars_of(f(X, Y, X), _, Vs), Vs = [A, B|_], A == Y, B == X )),
    outcome(( T = f(T, Z), vars_of(T, [], Ws), Ws == [Z] )),
    outcome(var_member(_, _)),
    open('helpers.txt', read, R),
    outcome(( host_skip_line(R), read(R, Term), Term == next(term) )),
    close(R).
