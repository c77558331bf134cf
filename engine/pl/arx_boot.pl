% The boot code: the first image the engine loads. It loads the other images, then runs the
% files named on the command line and the top level. Until arx_builtin.w is loaded only the
% built-in instructions and the predicates of this file exist, so the loading predicates here
% use nothing else (no findall/3, no catch/3: loops by failure).

% catch/3 comes first: the scope marker is a raw code address, and the first block of the
% code zone is never moved by the code collector.
%
% Clause 1 saves the entry barrier (A4) and the barrier of its own choicepoint, marks the scope
% (the marker is the continuation of the call two instructions on), runs the goal, and drops
% its choicepoint when the goal left none. The heap test of the dummy call right after the goal
% delivers, inside this catch, an event that the goal's last instructions raised and that still
% waits: an area that ran out, woken goals. Clause 2 is reached by a throw, which cuts back to
% this choicepoint and fails into it, or by the goal running out of solutions.
'$asm'(catch(_, _, _), [
    gettbreg(4), try_me_else(4, 1),
    allocate(4), getpvar(2, 4), getpbreg(3),
    builtin_dollar_dollar_set_scope_marker_0, movreg(1, 1),
    call(call/1), active_yvar([0-3]),
    dummy_call(true/0), active_yvar([0-3]),
    gettbreg(1), putpval(3, 2), test_term_equal(1, 2, 2),
    putpbreg(2),
    label(2), dealloc_proceed,
    label(1), trust_me_else(4),
    execute('$catch_recover'/3)]).

% '$catch_recover'(Goal, Catcher, Recovery): the pending ball, if any, is taken and cleared;
% a ball the catcher does not match is thrown on to the next catch/3.
'$catch_recover'(_, Catcher, Recovery) :-
    nb_getval('$ball', Ball),
    Ball \== none,
    nb_setval('$ball', none),
    '$ball_term'(Ball, B),
    (   B == '$aborted', var(Catcher) -> Catcher = B, '$recover_aborted'(Recovery)
    ;   Catcher = B -> call(Recovery)
    ;   throw(B)
    ).
% An abort that a catch-all (a variable catcher) meets runs its recovery and goes on to the top
% level: a program cannot swallow it. A catcher that names '$aborted' ends it: the system's own
% catch-alls that must restore their state, and the top level, nest one inside theirs.
'$recover_aborted'(Recovery) :- ( call(Recovery) -> true ; true ), throw('$aborted').

boot :-
    pred_protection(yes),
    consult('arx_numbering.w', lib),
    consult('toc_compile.w', lib),
    consult('arx_debug.w', lib),
    consult('arx_toplevel.w', lib),
    consult('arx_builtin.w', lib),
    consult('extensions/boot.w', lib),
    '$boot_extensions',
    pred_protection(no),
    load_qmc,
    fail.
boot :-
    filev(Fs),
    (   Fs == [] -> true
    ;   catch(catch(consult(Fs), '$aborted', boot_handler('$aborted')), E, boot_handler(E)) -> true
    ;   true
    ),
    toplevel.
boot :-
    halt.

% boot_handler(E): an exception out of the command line's files is reported; the top level
% runs afterwards (also when consulting them fails). Under --batch a file that does not exist,
% or a compiled file that the loader refuses, ends the run with status 1: nothing of it was
% loaded, and nobody is there to see the message and type the name again.
boot_handler(E) :-
    print_message(error, E),
    (   '$nothing_loaded'(E), '$prolog_flag'(1, 11, B), B == yes -> halt(1)
    ;   true
    ).
'$nothing_loaded'(error(existence_error(source_sink, _), _)).
'$nothing_loaded'(error(domain_error(code_file, _), _)).

'$boot_extensions' :-
    '$extension'(E),
    atom_concat_ggf('extensions/', E, Dir),
    atom_concat_ggf(Dir, '/code.w', File),
    consult(File, lib),
    fail.
'$boot_extensions'.

% consult(File, lib): loads a compiled library (a built-in image first, then the file under
% the home directory) and runs its directives, the facts of ?-/1, in order. The previous
% file's directives are dropped first, so that only this file's run.
consult(File, lib) :- !,
    '$pred_manage'('?-'(_), 1),
    load_file(File, lib),
    '$run_directives'.
consult(File, Kind) :-
    '$consult_user'(File, Kind).

% [File|Files] run as a goal consults the files, as consult/1 does.
[F|Fs] :- consult([F|Fs]).

'$run_directives' :-
    '$defined'('?-'(_)),
    '?-'(G),
    '$run_directive'(G),
    fail.
'$run_directives'.

'$run_directive'(G) :-
    '$boot_call'(G), !.
'$run_directive'(G) :-
    '$write'(1, 'Warning: directive failed: ', 0),
    '$write'(1, G, 1),
    '$write'(1, '\n', 0).

% nb_setval copies its value onto the heap and may collect it first, so it is reached through
% these predicates, whose arguments are then the only registers; they are defined here since
% the boot code and the images loaded before the built-ins set global variables.
nb_setval(X1, X2) :- nb_setval(X1, X2).
nb_setval(X1, X2, X3) :- nb_setval(X1, X2, X3).

% '$boot_dynamic'(Skel): a file's dynamic declaration, run as a directive when the file is
% loaded. Once the built-ins are loaded it is dynamic/1's work. Before, it needs only built-in
% instructions, so the images' own declarations work before dynamic/1 exists: the predicate
% gets the dynamic code and an empty clause store (the record the built-ins' database keeps
% under the second key '$dyn'); a protected (built-in or library) predicate is never made
% dynamic.
'$boot_dynamic'(S) :-
    '$defined'('$file_dynamic'(_)), !,
    '$file_dynamic'(S).
'$boot_dynamic'(S) :-
    protected_pred(S), !,
    functor(S, N, A),
    throw(error(permission_error(modify, static_procedure, N/A), (dynamic)/1)).
'$boot_dynamic'(S) :-
    add_dynamic_predicate(S),
    (   nb_getval(S, '$dyn', _) -> true
    ;   nb_setval(S, '$dyn', '$pred'('$end', '$end', 0, 0, '$none', 16, n))
    ).

% '$boot_call'(G): G as a last call, as call/1 runs it (call/1 itself is not loaded yet).
'$asm'('$boot_call'(_), [put_atom(2, []), builtin_metacall_2(1, 2)]).

true.

% cutfail/0: disable_cp/1 makes a choicepoint resume 16 bytes into this code, at the
% trust_me_else of the failing second clause.
'$asm'(cutfail, [try_me_else(0, 1), proceed, label(1), trust_me_else(0), fail]).

% '$$adpack_finish'/0: the alternative of the adpack start choicepoints is 16 bytes in.
'$asm'('$$adpack_finish', [try_me_else(0, 1), proceed, label(1), trust_me_else(0), proceed]).

% halt: the output streams are flushed first (nothing else flushes them at the end of a run).
% Defined here, so that every image and every file can halt before the built-ins are loaded.
halt :- halt(0).
halt(X) :- integer(X), !, '$flush_all', halt(X).
halt(X) :- var(X), !, throw(error(instantiation_error, halt/1)).
halt(X) :- throw(error(type_error(integer, X), halt/1)).

'$flush_all' :-
    ( flush -> true ; true ),
    ( '$flush'(0) -> true ; true ),
    ( '$flush'(1) -> true ; true ).

% '$$gen_cp'/0: a choicepoint with nothing behind it.
'$$gen_cp'.
'$$gen_cp' :- fail.
