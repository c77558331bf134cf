% The top level: reads a query from the standard input, runs it, shows the bindings of its
% named variables and offers more solutions. It never fails and leaves only through halt,
% at the end of the input.
:- module(toplevel, [toplevel/0]).

toplevel :-
    repeat,
    catch(catch('$tl_cycle', '$aborted', '$tl_report'('$aborted')), E, '$tl_report'(E)),
    fail.

% One query. The prompt is shown by the input stream when it reads from a terminal (and
% prompting is on), so piped input gives only the answers. A syntax error has been reported by
% the reader, which has skipped the rest of the bad term; the next cycle prompts again (and
% meets the end of the input, if that came).
'$tl_cycle' :-
    see(2),
    set_prompt('?- '),
    ( '$flush'(0) -> true ; true ),
    (   vread(Query, Names)
    ->  '$tl_query'(Query, Names)
    ;   '$tl_take_end'
    ).

% A query cut short by the end of the input (Ctrl-D inside a quoted atom, which leaves that
% end unread) has been reported; the end is taken here, so that the next read asks the input
% again: a terminal for the next query, a pipe meeting its end.
'$tl_take_end' :-
    (   stream_property(2, end_of_stream(at)) -> get_code(2, _) ; true ).

'$tl_query'(Query, _) :- Query == end_of_file, !, halt.
'$tl_query'(Query, Names) :-
    catch(catch('$tl_run'(Query, Names), '$aborted', '$tl_report'('$aborted')), E,
          '$tl_report'(E)),
    !.
'$tl_query'(_, _).

% The query's calls of library predicates go to the user's own definitions, where a user's
% file has made one (the compiler knows them; without it the query runs as it is).
'$tl_run'(Query, Names) :-
    (   '$defined'(toc_user_goal(_, _)) -> toc_user_goal(Query, Goal) ; Goal = Query ),
    '$tl_solve'(Goal, Names).

% An answer that left no choicepoint behind ends at once; otherwise the user is asked for more.
'$tl_solve'(Query, Names) :-
    (   '$current_cp'(B0), call(Query), '$current_cp'(B1), '$tl_answer'(Names, B0, B1) -> true
    ;   '$tl_say'(no)
    ).

% After an abort, what was typed for the abandoned query is dropped.
'$tl_report'(E) :-
    (   E == '$aborted' -> '$drop_typed_input' ; true ),
    print_message(error, E).

% '$tl_answer'(Names): succeeds when the user wants no more solutions. A variable whose name
% starts with an underscore is not shown; nor is one left unbound, unless an earlier variable
% of the query is bound to the same unbound variable: that shows as "X = Y". In the values, an
% unbound query variable is written by its name and any other unbound variable as "_A", "_B"...
% (the same variable by the same name throughout one answer).
'$tl_answer'(Names, B0, B1) :-
    '$tl_shared'(Names, Shared),
    '$tl_shown'(Names, Shared, [], Shown),
    (   Shown == [] -> '$tl_say'(yes)
    ;   \+ \+ '$tl_show'(Names, Shown),
        (   B0 == B1 -> '$write'(0, ' \n', 0), '$tl_say'(yes)
        ;   '$tl_stop'(Names, Shown)
        )
    ).

% '$tl_shown'(Names, Shared, Earlier, Shown): Shown lists value(N, V) for a bound variable and
% same(N0, N) for a variable that shares its unbound value with the earlier N0. Only the
% values in Shared (those of more than one shown name) are looked for among the earlier
% names, so that a query with many variables is answered in time proportional to them.
'$tl_shown'([], _, _, []).
'$tl_shown'([N = V|Ns], Shared, Earlier, Shown) :-
    (   '$tl_hidden'(N) -> Shown = Shown1, Earlier1 = Earlier
    ;   nonvar(V) -> Shown = [value(N, V)|Shown1], Earlier1 = Earlier
    ;   \+ '$tl_var_in'(Shared, V) -> Shown = Shown1, Earlier1 = Earlier
    ;   '$tl_same_var'(Earlier, V, N0) -> Shown = [same(N0, N)|Shown1], Earlier1 = [N = V|Earlier]
    ;   Shown = Shown1, Earlier1 = [N = V|Earlier]
    ),
    '$tl_shown'(Ns, Shared, Earlier1, Shown1).
'$tl_hidden'(N) :- name(N, [C|_]), C =:= 0'_.
'$tl_same_var'([N = W|Es], V, N0) :- ( W == V -> N0 = N ; '$tl_same_var'(Es, V, N0) ).
'$tl_var_in'([W|Ws], V) :- ( W == V -> true ; '$tl_var_in'(Ws, V) ).
% '$tl_shared'(Names, Shared): the unbound values of more than one name that is not hidden.
'$tl_shared'(Names, Shared) :-
    '$tl_unbound_values'(Names, Vs),
    msort(Vs, Sorted),
    '$tl_repeated'(Sorted, Shared).
'$tl_unbound_values'([], []).
'$tl_unbound_values'([N = V|Ns], Vs) :-
    (   var(V), \+ '$tl_hidden'(N) -> Vs = [V|Vs1] ; Vs = Vs1 ),
    '$tl_unbound_values'(Ns, Vs1).
'$tl_repeated'([V, W|Vs], Shared) :- V == W, !, Shared = [V|Shared1], '$tl_skip_same'(Vs, V, Shared1).
'$tl_repeated'([_|Vs], Shared) :- !, '$tl_repeated'(Vs, Shared).
'$tl_repeated'([], []).
'$tl_skip_same'([W|Vs], V, Shared) :- W == V, !, '$tl_skip_same'(Vs, V, Shared).
'$tl_skip_same'(Vs, _, Shared) :- '$tl_repeated'(Vs, Shared).

% The unbound variables are bound to '$VAR'(Name) terms (undone after writing), which the
% writer writes as Name; attributed variables are left as they are (binding one would wake
% its goals), and are written with their attributes.
'$tl_show'(Names, Shown) :-
    '$tl_name_query_vars'(Names),
    '$tl_values'(Shown, Values),
    term_variables(Values, Vs),
    '$tl_name_others'(Vs, Names, 0),
    '$tl_cycle_note'(Values),
    '$tl_bindings'(Shown).
% A value with a cycle is written to a limited depth; a line before the bindings says so.
'$tl_cycle_note'(Values) :-
    (   acyclic_term(Values) -> true
    ;   '$write'(0, '% the answer holds a cyclic term, written to a limited depth\n', 0)
    ).
'$tl_name_query_vars'([]).
'$tl_name_query_vars'([N = V|Ns]) :-
    (   var(V), \+ attvar(V), \+ '$tl_hidden'(N) -> V = '$VAR'(N) ; true ),
    '$tl_name_query_vars'(Ns).
'$tl_values'([], []).
'$tl_values'([value(_, V)|Ss], [V|Vs]) :- !, '$tl_values'(Ss, Vs).
'$tl_values'([_|Ss], Vs) :- '$tl_values'(Ss, Vs).
'$tl_name_others'([], _, _).
'$tl_name_others'([V|Vs], Names, K) :-
    (   attvar(V) -> K1 = K
    ;   '$tl_fresh_name'(Names, K, K1, Name), V = '$VAR'(Name)
    ),
    '$tl_name_others'(Vs, Names, K1).
% The K-th name of _A, ..., _Z, _A1, ..., _Z1, _A2 ..., skipping the names the query uses.
'$tl_fresh_name'(Names, K, K1, Name) :-
    L is 0'A + K mod 26, R is K // 26,
    (   R =:= 0 -> Cs = [0'_, L] ; name(R, Ds), Cs = [0'_, L|Ds] ),
    name(Name0, Cs),
    K2 is K + 1,
    (   '$tl_name_used'(Names, Name0) -> '$tl_fresh_name'(Names, K2, K1, Name)
    ;   Name = Name0, K1 = K2
    ).
'$tl_name_used'([N = _|Ns], Name) :- ( N == Name -> true ; '$tl_name_used'(Ns, Name) ).

'$tl_bindings'([S]) :- !, '$tl_binding'(S).
'$tl_bindings'([S|Ss]) :- '$tl_binding'(S), '$write'(0, ',\n', 0), '$tl_bindings'(Ss).
'$tl_binding'(value(N, V)) :- '$write'(0, N, 0), '$write'(0, ' = ', 0), '$tl_value'(V).
'$tl_binding'(same(N0, N)) :- '$write'(0, N0, 0), '$write'(0, ' = ', 0), '$write'(0, N, 0).

% A value written as an operator of priority 700 or more, or such an operator alone, stands in
% parentheses, so that the answer reads back as the binding it shows: X = (a :- b).
'$tl_value'(V) :-
    (   '$tl_operator_term'(V)
    ->  '$write'(0, '(', 0), '$write'(0, V, 1), '$write'(0, ')', 0)
    ;   '$write'(0, V, 1)
    ).
'$tl_operator_term'(V) :- atom(V), !, current_op(P, _, V), P >= 700, !.
'$tl_operator_term'(V) :-
    '$structure'(V), V \= [_|_], V \= '$VAR'(_), functor(V, N, A),
    current_op(P, T, N), P >= 700, '$tl_op_arity'(T, A), !.
'$tl_op_arity'(T, 2) :- ( T == xfx ; T == xfy ; T == yfx ), !.
'$tl_op_arity'(T, 1) :- ( T == fx ; T == fy ; T == xf ; T == yf ), !.

% After the bindings, on a terminal with the line editor, one key answers: ";", "n", space
% or tab asks for the next solution; Enter, "." or "c" accepts this one; "w" writes the answer
% again without the writer's depth limit; any other key lists the keys and asks again. At the
% end of the input the answer is accepted. Otherwise a line starting with ";" asks for the next
% solution; an empty line or the end of the input accepts this one; any other text is left for
% the next query. A terminal echoes the user's line; from a pipe the top level writes what the
% user would have seen, so that the answers read as on a terminal.
'$tl_stop'(Names, Shown) :-
    '$write'(0, ' ', 0),
    ( '$flush'(0) -> true ; true ),
    (   '$key'(K) -> '$tl_key'(K, Names, Shown)
    ;   '$tl_stop_line'
    ).
'$tl_key'(K, Names, Shown) :-
    (   '$tl_more_key'(K) -> '$write'(0, ';\n', 0), fail
    ;   '$tl_done_key'(K) -> '$write'(0, '\n', 0), '$tl_say'(yes)
    ;   K =:= 0'w
    ->  '$write'(0, 'w\n', 0),
        '$prolog_flag'(1, 5, Depth),
        '$prolog_flag'(0, 5, -1),
        \+ \+ '$tl_show'(Names, Shown),
        '$prolog_flag'(0, 5, Depth),
        '$tl_stop'(Names, Shown)
    ;   '$write'(0, '\n', 0),
        '$tl_key_help',
        \+ \+ '$tl_show'(Names, Shown),
        '$tl_stop'(Names, Shown)
    ).
'$tl_more_key'(0';).
'$tl_more_key'(0'n).
'$tl_more_key'(0' ).
'$tl_more_key'(9).
'$tl_done_key'(10).
'$tl_done_key'(0'.).
'$tl_done_key'(0'c).
'$tl_done_key'(-1).
'$tl_key_help' :-
    '$write'(0, 'Keys at an answer:\n', 0),
    '$write'(0, '  ; n space tab  the next answer\n', 0),
    '$write'(0, '  Enter . c      this answer: stop here\n', 0),
    '$write'(0, '  w              write the answer in full (no depth limit)\n', 0).
'$tl_stop_line' :-
    '$peek_code'(C),
    (   C =:= 59 -> '$tl_skip_line', '$tl_end_line'(';\n'), fail
    ;   C =:= 10 -> '$tl_skip_line', '$tl_end_line'('\n'), '$tl_say'(yes)
    ;   '$write'(0, '\n', 0), '$tl_say'(yes)
    ).
% A terminal has echoed the user's line; for a pipe the top level writes it.
'$tl_end_line'(Echo) :-
    '$prolog_flag'(1, 10, Terminal),
    (   Terminal == yes -> true ; '$write'(0, Echo, 0) ).
'$tl_skip_line' :- io_misc(3, 2, C), ( C =:= 10 ; C =:= -1 ), !.
'$tl_skip_line' :- '$tl_skip_line'.

'$tl_say'(Word) :- '$write'(0, Word, 0), '$write'(0, '\n', 0).
