% The top level: reads a query from the standard input, runs it, shows the bindings of its
% named variables and offers more solutions. It never fails and leaves only through halt,
% at the end of the input.
:- module(toplevel, [toplevel/0]).

toplevel :-
    repeat,
    catch('$tl_cycle', E, '$tl_report'(E)),
    fail.

% One query. The prompt is shown by the input stream when it reads from a terminal (and
% prompting is on), so piped input gives only the answers. A syntax error has been reported by
% the reader, which then fails.
'$tl_cycle' :-
    see(2),
    set_prompt('?- '),
    ( '$flush'(0) -> true ; true ),
    (   vread(Query, Names)
    ->  '$tl_query'(Query, Names)
    ;   '$tl_end_after_error'
    ).

% After a read that failed the reader has skipped the rest of the bad term; at the end of the
% input the top level halts.
'$tl_end_after_error' :-
    peek_code(C),
    (   C =:= -1 -> '$tl_query'(end_of_file, []) ; true ).

'$tl_query'(Query, _) :- Query == end_of_file, !, halt.
'$tl_query'(Query, Names) :-
    catch('$tl_solve'(Query, Names), E, '$tl_report'(E)),
    !.
'$tl_query'(_, _).

'$tl_solve'(Query, Names) :-
    (   call(Query), '$tl_answer'(Names) -> true
    ;   '$tl_say'(no)
    ).

'$tl_report'(E) :- print_message(error, E).

% '$tl_answer'(Names): succeeds when the user wants no more solutions. Variables whose names
% start with an underscore, and those left unbound, are not shown.
'$tl_answer'(Names) :-
    '$tl_visible'(Names, Shown),
    (   Shown == [] -> '$tl_say'(yes)
    ;   '$tl_bindings'(Shown), '$tl_stop'
    ).
'$tl_visible'([], []).
'$tl_visible'([N = V|Ns], Shown) :-
    name(N, [C|_]),
    (   C =:= 95 -> Shown = Shown1
    ;   var(V) -> Shown = Shown1
    ;   Shown = [N = V|Shown1]
    ),
    '$tl_visible'(Ns, Shown1).
'$tl_bindings'([N = V]) :- !, '$tl_binding'(N, V).
'$tl_bindings'([N = V|Ns]) :- '$tl_binding'(N, V), '$write'(0, ',\n', 0), '$tl_bindings'(Ns).
'$tl_binding'(N, V) :- '$write'(0, N, 0), '$write'(0, ' = ', 0), '$write'(0, V, 1).

% After the bindings: a line starting with ";" asks for the next solution; an empty line or
% the end of the input accepts this one; any other text is left for the next query. The line
% editor echoes the end of the user's line; without it the top level ends the line itself.
'$tl_stop' :-
    '$write'(0, ' ', 0),
    ( '$flush'(0) -> true ; true ),
    peek_code(C),
    (   C =:= 59 -> '$tl_skip_line', '$tl_end_line', fail
    ;   C =:= 10 -> '$tl_skip_line', '$tl_end_line', '$tl_say'(yes)
    ;   '$write'(0, '\n', 0), '$tl_say'(yes)
    ).
'$tl_end_line' :-
    '$prolog_flag'(1, 2, Editor),
    (   Editor == yes -> true ; '$write'(0, '\n', 0) ).
'$tl_skip_line' :- io_misc(3, 2, C), ( C =:= 10 ; C =:= -1 ), !.
'$tl_skip_line' :- '$tl_skip_line'.

'$tl_say'(Word) :- '$write'(0, Word, 0), '$write'(0, '\n', 0).
