% The port debugger. Code loaded while load_debug_on/0 is in force starts each predicate with
% a debugger entry and makes its calls through the debugging forms; the emulator then enters
% debug_call(Goal) in place of a call when the trace flag is set, or when the debug or leap
% flag is set and the predicate is spied. debug_call/1 shows the ports of the goal (call,
% exit, redo, fail, exception) with its depth, asks at each what to do, and runs the goal past
% its own debugger entry.
%
% The debugger's state is kept in global variables: '$dbg_mode' (off, trace, debug or leap,
% the mirror of the engine's flags, which cannot be read back), '$dbg_depth' (the depth of the
% innermost goal running under the debugger), '$dbg_skip' (0, or the depth of the goal being
% skipped) and '$dbg_spies' (the spied predicates, as skeleton terms).
:- module(arx_debug, [debug_call/1, trace/0, notrace/0, debug/0, nodebug/0, leap/0, noleap/0,
                      skip/0, noskip/0, spy/1, nospy/1, nospyall/0, debugging/0,
                      load_debug_on/0, load_debug_off/0, is_load_debug_on/0, leaping/0,
                      spying/1, '$dbg_aborted'/0]).

% ---------------------------------------------------------------------------------------------
% Modes

trace :- '$dbg_loading_note', '$dbg_set_mode'(trace).
notrace :- '$dbg_mode'(M), ( M == trace -> '$dbg_set_mode'(off) ; debug(2, []) ).
debug :- '$dbg_set_mode'(debug).
nodebug :- '$dbg_stop_skip', '$dbg_set_mode'(off), debug(10, []).
leap :- '$dbg_set_mode'(leap).
noleap :- '$dbg_mode'(M), ( M == leap -> '$dbg_set_mode'(off) ; debug(8, []) ).
% skip/0 keeps the debugger out until noskip/0 (the engine clears the trace flag with it).
skip :- '$dbg_mode'(M), ( M == trace -> nb_setval('$dbg_mode', off) ; true ), debug(11, []).
noskip :- debug(10, []).
load_debug_on :- nb_setval('$dbg_loaded', yes), debug(5, []).

% Only code consulted after load_debug_on/0 has debugger entries: until some is, trace/0 and
% spy/1 say how to load it.
'$dbg_loading_note' :- '$dbg_get'('$dbg_loaded', no, yes), !.
'$dbg_loading_note' :-
    print_message(warning, format('only code consulted after load_debug_on/0 can be traced: load_debug_on, consult(File), load_debug_off', [])).

% A spied predicate whose own code has no debugger entry (debug(17, S)) stops only where code
% with entries calls it: spy/1 says so for each, once some code has entries.
'$dbg_spy_notes'(Skels) :-
    '$dbg_get'('$dbg_loaded', no, yes), !,
    '$dbg_entry_notes'(Skels).
'$dbg_spy_notes'(_) :- '$dbg_loading_note'.

'$dbg_entry_notes'([]).
'$dbg_entry_notes'([S|Ss]) :-
    (   debug(17, S) ->
        '$dbg_pi_term'(S, PI),
        print_message(warning, format('~q has no debugger entries: its spy point stops only where code consulted after load_debug_on/0 calls it', [PI]))
    ;   true
    ),
    '$dbg_entry_notes'(Ss).

% '$dbg_pi_term'(Skel, PI): Name/Arity of a skeleton, Module:Name/Arity outside user.
'$dbg_pi_term'(S, PI) :-
    add_module(S, M, P), functor(P, N, A),
    (   M == user -> PI = N/A ; PI = M:N/A ).

load_debug_off :- debug(4, []).
is_load_debug_on :- debug(14, []).
leaping :- debug(15, []).
spying(N/A) :- !, atom(N), integer(A), functor(S, N, A), debug(16, S).
spying(S) :- debug(16, S).

'$dbg_mode'(M) :- '$dbg_get'('$dbg_mode', off, M).

'$dbg_set_mode'(M) :- nb_setval('$dbg_mode', M), '$dbg_flags'(M).

% The engine's flags of each mode: trace enters the debugger everywhere, debug and leap at
% spied predicates only.
'$dbg_flags'(off) :- debug(0, []), debug(2, []), debug(8, []).
'$dbg_flags'(trace) :- debug(8, []), debug(3, []).
'$dbg_flags'(debug) :- debug(8, []), debug(1, []).
'$dbg_flags'(leap) :- debug(0, []), debug(9, []).

'$dbg_get'(Key, Default, V) :- ( nb_getval(Key, V0) -> V = V0 ; V = Default ).

% ---------------------------------------------------------------------------------------------
% The debugger's entry. A goal that fails at once (the f command at its call port) shows only
% its fail port. Otherwise a choicepoint below the run shows the fail port when the goal has
% no (more) solutions.

% The loader's and the system's own goals have no ports: the directive wrapper '?-'/1 that a
% file compiled with debugger entries holds (the loader calls it for the file's directives and
% listing notes), the predicates whose names start with $, and the auxiliary predicates the
% compiler makes of a clause's if-then-else, negation or disjunction (named Name/Arity$K).
% They run as they are; the user's predicates they call show their ports.
debug_call(G) :- '$dbg_system_goal'(G), !, '$dbg_goal'(G).
% A user's call of a library predicate goes through an alias (toc_alias_goal/2): the library's
% goal is shown in its place.
debug_call(G) :- toc_alias_goal(G, G1), !, debug_call(G1).
debug_call(G) :-
    '$dbg_get'('$dbg_depth', 0, D0),
    D is D0 + 1,
    '$dbg_port'(call, G, D, Cmd),
    '$dbg_call'(Cmd, G, D, D0).

'$dbg_system_goal'(G) :-
    ( atom(G) ; '$structure'(G) ),
    add_module(G, _, P),
    functor(P, N, A),
    (   N == ('?-'), A =:= 1 -> true
    ;   atom_codes(N, Cs),
        (   Cs = [0'$|_] -> true
        ;   '$dbg_append'(_, [0'/|Rest], Cs), '$dbg_aux_suffix'(Rest) -> true
        )
    ).

% '$dbg_aux_suffix'(Cs): Cs is Arity$K, two numbers joined by $.
'$dbg_aux_suffix'(Cs) :- '$dbg_digits'(Cs, [0'$|Ks]), '$dbg_digits'(Ks, []).
'$dbg_digits'([D|Ds], Rest) :- D >= 0'0, D =< 0'9, '$dbg_more_digits'(Ds, Rest).
'$dbg_more_digits'([D|Ds], Rest) :- D >= 0'0, D =< 0'9, !, '$dbg_more_digits'(Ds, Rest).
'$dbg_more_digits'(Rest, Rest).

'$dbg_call'(fail, G, D, D0) :- !, '$dbg_failed'(G, D, D0).
'$dbg_call'(Cmd, G, D, D0) :-
    '$dbg_on_fail'(G, D, D0),
    '$dbg_run'(Cmd, G, D, D0).

'$dbg_on_fail'(_, _, _).
'$dbg_on_fail'(G, D, D0) :- '$dbg_failed'(G, D, D0).

'$dbg_failed'(G, D, D0) :-
    nb_setval('$dbg_depth', D0),
    '$dbg_port'(fail, G, D, Cmd),
    '$dbg_resume'(Cmd, fail, D),
    fail.

% '$dbg_run': Cut is the barrier above the fail-port choicepoint, so that the f command at the
% exit or redo port drops the goal's alternatives and lands on the fail port.
'$dbg_run'(Cmd, G, D, D0) :-
    '$get_cut'(Cut),
    '$dbg_resume'(Cmd, call, D),
    nb_setval('$dbg_depth', D),
    catch('$dbg_goal'(G), E, '$dbg_exception'(E, G, D, D0)),
    '$dbg_exited'(G, D, D0, Cut).

'$dbg_exited'(G, D, D0, Cut) :-
    nb_setval('$dbg_depth', D0),
    '$dbg_port'(exit, G, D, Cmd),
    '$dbg_exit_command'(Cmd, D, Cut).
'$dbg_exited'(G, D, _, Cut) :-
    '$dbg_port'(redo, G, D, Cmd),
    '$dbg_redo_command'(Cmd, D, Cut).

'$dbg_exit_command'(fail, _, Cut) :- !, '$cut'(Cut), fail.
'$dbg_exit_command'(Cmd, D, _) :- '$dbg_resume'(Cmd, exit, D).

'$dbg_redo_command'(fail, _, Cut) :- !, '$cut'(Cut), fail.
'$dbg_redo_command'(Cmd, D, _) :-
    '$dbg_resume'(Cmd, redo, D),
    nb_setval('$dbg_depth', D),
    fail.

% An abort passes every level without a port; any other ball shows the exception port and is
% thrown on, unless the user makes the goal fail instead.
'$dbg_exception'(E, G, D, D0) :-
    nb_setval('$dbg_depth', D0),
    (   E == '$aborted' -> '$dbg_unskip'(D), throw(E)
    ;   '$dbg_port'(exception(E), G, D, Cmd),
        Cmd \== fail,
        '$dbg_resume'(Cmd, exception, D),
        throw(E)
    ).

% The goal itself, entered past its debugger entry (a flag other than [] tells metacall to).
'$asm'('$dbg_goal'(_), [put_atom(2, nodebug), builtin_metacall_2(1, 2)]).

% '$dbg_resume'(Command, Port, Depth): the mode in which the run goes on. Skip applies to the
% goal about to run (call and redo ports); at the other ports it creeps.
'$dbg_resume'(go, _, _).
'$dbg_resume'(fail, _, _).
'$dbg_resume'(creep, _, _) :- '$dbg_set_mode'(trace).
'$dbg_resume'(leap, _, _) :- '$dbg_set_mode'(leap).
'$dbg_resume'(nodebug, _, _) :- '$dbg_set_mode'(off).
'$dbg_resume'(skip, Port, D) :-
    (   ( Port == call ; Port == redo )
    ->  nb_setval('$dbg_skip', D), debug(11, [])
    ;   '$dbg_set_mode'(trace)
    ).

% ---------------------------------------------------------------------------------------------
% Ports. A port is shown, and a command asked for, when the mode selects the goal and no
% enclosing goal is being skipped; otherwise the run goes on (go).

'$dbg_port'(Port, G, D, Cmd) :-
    (   '$dbg_shows'(G, D) -> '$dbg_ask'(Port, G, D, Cmd)
    ;   Cmd = go
    ).

'$dbg_shows'(G, D) :-
    '$dbg_get'('$dbg_skip', 0, S),
    \+ ( S > 0, D > S ),
    '$dbg_unskip'(D),
    '$dbg_mode'(M),
    '$dbg_mode_shows'(M, G).

'$dbg_mode_shows'(trace, _).
'$dbg_mode_shows'(debug, G) :- debug(16, G).
'$dbg_mode_shows'(leap, G) :- debug(16, G).

% '$dbg_unskip'(D): a port at or above the skipped goal's depth ends the skip.
'$dbg_unskip'(D) :-
    '$dbg_get'('$dbg_skip', 0, S),
    (   S > 0, D =< S -> '$dbg_stop_skip' ; true ).

'$dbg_stop_skip' :-
    nb_setval('$dbg_skip', 0),
    debug(10, []),
    '$dbg_mode'(M),
    '$dbg_flags'(M).

'$dbg_ask'(Port, G, D, Cmd) :-
    '$dbg_show'(Port, G, D),
    '$dbg_read_command'(C),
    (   '$dbg_command'(C, Cmd0) -> '$dbg_act'(Cmd0, Port, G, D, Cmd)
    ;   '$dbg_say'('Unknown command (h for help)'),
        '$dbg_ask'(Port, G, D, Cmd)
    ).

'$dbg_act'(help, Port, G, D, Cmd) :- !, '$dbg_help', '$dbg_ask'(Port, G, D, Cmd).
'$dbg_act'(abort, _, _, _, _) :- !, '$dbg_abort'.
'$dbg_act'(Cmd, _, _, _, Cmd).

% The end of the input switches the debugger off: nobody is there to answer.
'$dbg_command'(-1, nodebug).
'$dbg_command'(10, creep).
'$dbg_command'(0'c, creep).
'$dbg_command'(0's, skip).
'$dbg_command'(0'l, leap).
'$dbg_command'(0'f, fail).
'$dbg_command'(0'a, abort).
'$dbg_command'(0'n, nodebug).
'$dbg_command'(0'h, help).
'$dbg_command'(0'?, help).

% Abort: tracing stops (the spy points and debug mode stay) and the run goes back to the top
% level, whose catch reports it.
'$dbg_abort' :-
    '$dbg_aborted',
    throw('$aborted').
% '$dbg_aborted': the debugger's state for a run that is being aborted (from a port or from the
% interrupt menu): no skip, no depth, and tracing stops.
'$dbg_aborted' :-
    nb_setval('$dbg_skip', 0),
    debug(10, []),
    '$dbg_mode'(M),
    (   M == trace -> '$dbg_set_mode'(off) ; '$dbg_flags'(M) ),
    nb_setval('$dbg_depth', 0).

% One port line on the error stream: a spy mark, the depth, the port and the goal. Output of
% the program is flushed first so that the two keep their order on a terminal.
'$dbg_show'(Port, G, D) :-
    '$dbg_flush'(0),
    (   debug(16, G) -> '$dbg_w'('* ') ; '$dbg_w'('  ') ),
    '$dbg_w'('('), '$dbg_w'(D), '$dbg_w'(') '),
    '$dbg_port_name'(Port, Name),
    '$dbg_w'(Name), '$dbg_w'(': '),
    '$dbg_goal_text'(G),
    '$dbg_port_detail'(Port),
    '$dbg_w'(' ? '),
    '$dbg_flush'(1).

'$dbg_port_name'(call, 'Call').
'$dbg_port_name'(exit, 'Exit').
'$dbg_port_name'(redo, 'Redo').
'$dbg_port_name'(fail, 'Fail').
'$dbg_port_name'(exception(_), 'Exception').

'$dbg_port_detail'(exception(E)) :- !, '$dbg_w'(' raised '), '$write'(1, E, 1).
'$dbg_port_detail'(_).

% A goal of a module other than user is shown as Module:Goal.
'$dbg_goal_text'(G) :-
    ( atom(G) ; '$structure'(G) ),
    add_module(G, M, P),
    M \== user, !,
    '$write'(1, M, 1), '$dbg_w'(':'), '$write'(1, P, 1).
'$dbg_goal_text'(G) :- '$write'(1, G, 1).

'$dbg_w'(X) :- '$write'(1, X, 0).
'$dbg_say'(X) :- '$dbg_w'(X), '$dbg_w'('\n').
'$dbg_flush'(S) :- ( '$flush'(S) -> true ; true ).

% On a terminal the command is one key, acting at once (Enter gives the newline). Otherwise it
% is the first character of the answer line other than blanks; the rest of the line is
% dropped. An empty line gives the newline, the end of the input -1.
'$dbg_read_command'(C) :-
    '$key'(C), !,
    (   C >= 32, C < 127 -> name(K, [C]), '$dbg_w'(K) ; true ),
    '$dbg_w'('\n').
'$dbg_read_command'(C) :-
    io_misc(3, 2, C0),
    '$dbg_first_char'(C0, C),
    (   C =:= -1 -> '$dbg_w'('\n') ; true ).

'$dbg_first_char'(C0, C) :-
    ( C0 =:= 32 ; C0 =:= 9 ; C0 =:= 13 ), !,
    io_misc(3, 2, C1),
    '$dbg_first_char'(C1, C).
'$dbg_first_char'(C, C) :- ( C =:= 10 ; C =:= -1 ), !.
'$dbg_first_char'(C, C) :- '$dbg_skip_line'.

'$dbg_skip_line' :- io_misc(3, 2, C), ( C =:= 10 ; C =:= -1 ), !.
'$dbg_skip_line' :- '$dbg_skip_line'.

'$dbg_help' :-
    '$dbg_say'('Debugger commands:'),
    '$dbg_say'('  c, Enter  creep: go on to the next port'),
    '$dbg_say'('  s         skip: run this goal without showing its inner ports'),
    '$dbg_say'('  l         leap: run on to the next spy point'),
    '$dbg_say'('  f         fail: make this goal fail'),
    '$dbg_say'('  a         abort: back to the top level'),
    '$dbg_say'('  n         nodebug: switch the debugger off and run on'),
    '$dbg_say'('  h, ?      this help').

% ---------------------------------------------------------------------------------------------
% Spy points. A specification is Name (every arity defined), Name/Arity or a list of them.
% Name/Arity of a predicate not defined yet is spied in module user. Spying switches debug
% mode on unless the debugger traces already. A spy point stops only in code with debugger
% entries: setting one says so while there is none, or when the predicate has none itself.

spy(Spec) :-
    '$finite_specs'(Spec, items, spy/1),
    '$dbg_preds'(Spec, spy/1, Skels0),
    '$dbg_traceable'(Skels0, Skels),
    '$dbg_spy_all'(Skels),
    (   Skels == [] -> true ; '$dbg_spy_notes'(Skels) ),
    '$dbg_mode'(M),
    (   M == off -> '$dbg_set_mode'(debug) ; true ).

% '$dbg_traceable'(Skels0, Skels): the predicates the tracer shows; each of the others (the
% goals debug_call/1 runs without ports) gets a warning and no spy point, which could never stop.
'$dbg_traceable'([], []).
'$dbg_traceable'([S|Ss], Ts) :-
    (   '$dbg_system_goal'(S)
    ->  '$dbg_pi_term'(S, PI), Ts = Ts1,
        print_message(warning, format('~q cannot be traced: the debugger hides the loader\'s and the system\'s own predicates (names that start with $); no spy point set', [PI]))
    ;   Ts = [S|Ts1]
    ),
    '$dbg_traceable'(Ss, Ts1).

nospy(Spec) :-
    '$finite_specs'(Spec, items, nospy/1),
    '$dbg_preds'(Spec, nospy/1, Skels),
    '$dbg_nospy_all'(Skels).

nospyall :-
    '$dbg_get'('$dbg_spies', [], Skels),
    '$dbg_nospy_all'(Skels).

'$dbg_spy_all'([]).
'$dbg_spy_all'([S|Ss]) :-
    debug(7, S),
    '$dbg_get'('$dbg_spies', [], L),
    (   '$dbg_member_skel'(S, L) -> true
    ;   '$dbg_append'(L, [S], L1), '$copy'(L1, L2), nb_setval('$dbg_spies', L2)
    ),
    '$dbg_w'('Spy point on '), '$dbg_pi'(S), '$dbg_w'('\n'),
    '$dbg_spy_all'(Ss).

'$dbg_nospy_all'([]).
'$dbg_nospy_all'([S|Ss]) :-
    debug(6, S),
    '$dbg_get'('$dbg_spies', [], L),
    '$dbg_delete_skel'(L, S, L1),
    nb_setval('$dbg_spies', L1),
    '$dbg_w'('Spy point removed from '), '$dbg_pi'(S), '$dbg_w'('\n'),
    '$dbg_nospy_all'(Ss).

% Skeletons are compared as variants: each names its predicate with fresh arguments.
'$dbg_member_skel'(X, [Y|Ys]) :- ( variant(X, Y) -> true ; '$dbg_member_skel'(X, Ys) ).

'$dbg_delete_skel'([], _, []).
'$dbg_delete_skel'([Y|Ys], X, L) :-
    (   variant(X, Y) -> L = L1 ; L = [Y|L1] ),
    '$dbg_delete_skel'(Ys, X, L1).

% '$dbg_pi'(Skel): Name/Arity of a skeleton, with its module when that is not user.
'$dbg_pi'(S) :-
    add_module(S, M, P),
    functor(P, N, A),
    (   M == user -> true ; '$write'(1, M, 1), '$dbg_w'(':') ),
    '$write'(1, N/A, 1).

% '$dbg_preds'(Spec, PI, Skels): the skeletons a specification names.
'$dbg_preds'(Spec, PI, _) :- var(Spec), !, throw(error(instantiation_error, PI)).
'$dbg_preds'([], _, []) :- !.
'$dbg_preds'([S|Ss], PI, Skels) :- !,
    '$dbg_preds'(S, PI, K1),
    '$dbg_preds'(Ss, PI, K2),
    '$dbg_append'(K1, K2, Skels).
'$dbg_preds'(N/A, PI, Skels) :- !,
    '$dbg_check_pi'(N, A, PI),
    '$dbg_defined'(N, A, Skels0),
    (   Skels0 == [] -> functor(S, N, A), Skels = [S] ; Skels = Skels0 ).
'$dbg_preds'(N, _, Skels) :-
    atom(N), !,
    '$dbg_defined'(N, _, Skels),
    (   Skels == [] -> '$dbg_w'('No predicate named '), '$write'(1, N, 1), '$dbg_w'('\n')
    ;   true
    ).
'$dbg_preds'(Spec, PI, _) :- throw(error(type_error(predicate_indicator, Spec), PI)).

'$dbg_check_pi'(N, A, PI) :-
    (   ( var(N) ; var(A) ) -> throw(error(instantiation_error, PI))
    ;   \+ atom(N) -> throw(error(type_error(atom, N), PI))
    ;   \+ integer(A) -> throw(error(type_error(integer, A), PI))
    ;   A < 0 -> throw(error(domain_error(not_less_than_zero, A), PI))
    ;   A > 248 -> throw(error(representation_error(max_arity), PI))
    ;   true
    ).

% '$dbg_defined'(Name, Arity, Skels): the predicates with code of that name (and arity), in
% every module. The list comes fresh from the engine, which binds it without trailing. The
% alias through which a user's file calls a library predicate stands for the library's
% predicate, which debug_call/1 shows in its place (and which may be loaded only later).
'$dbg_defined'(N, A, Skels) :-
    '$current_predicate_module'(N, A, _, Flat),
    '$dbg_skeletons'(Flat, [], Skels).

'$dbg_skeletons'([], _, []).
'$dbg_skeletons'([N, A, M|Rest], Seen, Skels) :-
    functor(P, N, A),
    add_module(S0, M, P),
    (   toc_alias_goal(S0, S) -> true ; S = S0 ),
    (   '$dbg_member_skel'(S, Seen) -> Skels = Ss ; Skels = [S|Ss] ),
    '$dbg_skeletons'(Rest, [S|Seen], Ss).

'$dbg_append'([], L, L).
'$dbg_append'([X|Xs], L, [X|Ys]) :- '$dbg_append'(Xs, L, Ys).

% ---------------------------------------------------------------------------------------------
% debugging/0: the mode, whether code is loaded for debugging, and the spy points.

debugging :-
    '$dbg_mode'(M),
    '$dbg_w'('Debug mode: '), '$dbg_say'(M),
    (   is_load_debug_on -> '$dbg_say'('Code is loaded with debugger entries')
    ;   '$dbg_say'('Code is loaded without debugger entries (load_debug_on/0 changes that)')
    ),
    '$dbg_get'('$dbg_spies', [], Skels),
    (   Skels == [] -> '$dbg_say'('No spy points')
    ;   '$dbg_say'('Spy points:'), '$dbg_list_spies'(Skels)
    ).

'$dbg_list_spies'([]).
'$dbg_list_spies'([S|Ss]) :-
    '$dbg_w'('    '), '$dbg_pi'(S), '$dbg_w'('\n'),
    '$dbg_list_spies'(Ss).
