% The standard streams count lines too: user_output the newlines written to it (its column
% places format's column stops), user_input those read from it by the top level's reads and
% the program's alike (the queries in stream_lines.in). Opening streams until the table is full
% raises resource_error(streams) and writes nothing else, in tell/1 and see/1 too; closing
% them makes room again.

:- line_count(user_output, A), write(first), nl, line_count(user_output, B),
   format("~w~n~w~n", [x, y]), line_count(user_output, C), write([A, B, C]), nl.
:- write(abc), format("~w~t~10|~w~n", [x, y]).

opened(Ss, E) :-
    catch(open('stream_lines.pl', read, S), E0, true),
    (   var(E0) -> Ss = [S|Ss1], opened(Ss1, E) ; Ss = [], E = E0 ).
raised(G) :- catch(( G, E = none ), E, true), write(E), nl.
:- opened(Ss, E), length(Ss, N), write(E), nl,
   ( N > 240 -> write(more_than_240) ; write(N) ), nl,
   raised(tell('table_full.out')), raised(see('stream_lines.in')),
   forall(member(S, Ss), close(S)),
   open('stream_lines.pl', read, S), close(S), write(opened_again), nl,
   tell('table_full.out'), told, see('stream_lines.in'), seen, write(tell_see_again), nl.
