% Host layer of the compiler for the engine itself: compiled into the compiler's image
% together with toc_compile.pl. Atoms carry their module, so names are split and joined with
% add_module/3; floats are written by the engine's own writer.

% host_symbol(+Atom, -Module, -Name): the module and the bare (module 0) name of an atom.
host_symbol(Atom, Module, Name) :- add_module(Atom, Module, Name).

% host_symbol_term(+Module, +Name, +Arity, -Term): the atom or the most general compound term
% of a symbol, as the term-mode loader takes it.
host_symbol_term(Module, Name, Arity, Term) :-
    functor(Plain, Name, Arity),
    (   Module == user -> Term = Plain ; add_module(Term, Module, Plain) ).

% host_float_text(+Float, -Atom): a float as one token, in the writer's "%1.15g" form.
host_float_text(F, Atom) :- swrite(Atom, F).

% host_name_length(+Atom, -Bytes)
host_name_length(Atom, Len) :- atomlen(Atom, Len).

% host_user_input(-Stream): the standard input, which consult(user) reads.
host_user_input(2).

host_open_source(File, S) :- open(File, read, S).

% host_open_temporary(+Beside, -Name, -Stream): a new file of its own beside the file Beside,
% created exclusively (never through a link) and removed at the latest when the process ends.
host_open_temporary(Beside, Name, S) :- '$open'(Beside, 15, S), '$stream_get'(S, file_name, Name).

% host_open_memory(-Stream): output into memory, for host_publish/7.
host_open_memory(S) :- '$open'('$memory', 16, S).

% host_publish(+Head, +Code, +Tail, +WFile, +Sources, +Keep, -Outcome): the compiled file WFile
% put together from the memory streams Head and Tail and between them the temporary file Code
% (none: no such file), which is removed; the streams are closed. Sealed with the record of
% Sources (Name-Stamp pairs; none: not sealed), it is written through a temporary file renamed
% onto WFile once whole; with Keep true it is kept in memory for load_file(WFile, compiled).
% Outcome is written, or the reason why WFile could not be written.
host_publish(Head, Code, Tail, WFile, Sources, Keep, Outcome) :-
    (   io_utils(21, WFile, publish(Head, Code, Tail, Sources, Keep, Outcome0)) -> true ; Outcome0 = none ),
    close(Head),
    close(Tail),
    (   Outcome0 \== none -> Outcome = Outcome0
    ;   throw(error(system_error(io_error(read, Code)), WFile))
    ).

% host_file_stamp(+File, -Stamp): the file's modification time and size as they are now.
host_file_stamp(File, Stamp) :- io_utils(20, File, Stamp).

% host_source_file(+Name, -Path): the source file a name stands for, found as consult finds it.
host_source_file(Name, Path) :- '$source_named'(Name, Path).

% The reader's own instruction: a term that cannot be read is reported and fails; a source
% that the system cannot read raises the I/O error.
host_read_clause(S, T) :-
    (   '$read'(S, T) -> true
    ;   io_misc(9, S, F) -> throw(error(system_error(io_error(read, F)), consult/1))
    ).

host_directive(op(P, T, N)) :- op(P, T, N).

% A user's file: the code read so far is loaded, its directives run as they are read, and the
% load after the compile is told how many have run.
host_load_in_core(List) :- load_in_core(List).
host_run_directive(Path, G) :- '$run_user_directive'(Path, G).
host_note_ran_directives(N) :- nb_setval('$toc_ran', N).

host_error(Culprit, Message) :-
    throw(error(toc_compile(Message, Culprit), _)).

host_file_exists(File) :- file_exists(File).
host_delete_file(File) :- io_utils(2, File, _).

% What listing/0,1 note of a user's file while it is compiled: the reader's state (the
% operator table and the double_quotes flag), where a stream is, and what identifies a file.
host_reader_state(rs(Ops, DQ)) :- '$op_table'(Ops), '$prolog_flag'(1, 7, DQ).
host_stream_position(S, P) :- io_misc(1, S, P).
host_file_identity(File, Id) :- io_utils(13, File, Id).

% host_protected(+Skeleton): the predicate is the system's (loaded while protection was on,
% or noted as the system's when the built-ins were loaded: protected_pred/1 knows nothing of
% atoms).
host_protected(Skel) :- protected_pred(Skel), !.
host_protected(Skel) :- '$builtin_pred'(Skel).

% host_library_pred(+Name, +Arity): a shipped library, loaded or not, defines the predicate.
host_library_pred(N, A) :- '$autoload'(N, A, _), !.

% host_read_source_term(+Stream, -Term, -Line, -Names): the next term of a user's source, the
% line it starts on and its variable names (the reader names variables on the current input
% only). Fails after a syntax error, which the reader has reported. The stream's line count
% follows what the reader consumes, so the layout before the term is looked at, its lines
% counted, and the reader put back to its start.
host_read_source_term(S, T, Line, Names) :-
    seeing(Old),
    see(S),
    io_misc(7, S, Line0),
    (   io_misc(1, S, P) -> host_skip_layout(S, 0, K), io_misc(2, S, P) ; K = 0 ),
    Line is Line0 + K,
    (   vread(T0, Names0) -> see(Old), T = T0, Names = Names0
    ;   see(Old), fail
    ).

% host_skip_layout(+Stream, +K0, -K): past blanks and comments (on the current input), K0 plus
% the line ends met. A "/" not followed by "*" starts the term.
host_skip_layout(S, K0, K) :-
    '$peek_code'(C),
    (   C =:= -1 -> K = K0
    ;   C =:= 10 -> io_misc(3, S, _), K1 is K0 + 1, host_skip_layout(S, K1, K)
    ;   C =< 32 -> io_misc(3, S, _), host_skip_layout(S, K0, K)
    ;   C =:= 0'% -> host_skip_line(S), K1 is K0 + 1, host_skip_layout(S, K1, K)
    ;   C =:= 0'/, io_misc(3, S, _), '$peek_code'(0'*)
    ->  io_misc(3, S, _), host_skip_comment(S, K0, K1), host_skip_layout(S, K1, K)
    ;   K = K0
    ).
% A stream that cannot be read fails the skip (io_misc/3 fails), at once.
host_skip_line(S) :-
    io_misc(3, S, C),
    (   C =:= 10 -> true
    ;   C =:= -1 -> true
    ;   host_skip_line(S)
    ).
host_skip_comment(S, K0, K) :-
    io_misc(3, S, C),
    (   C =:= -1 -> K = K0
    ;   C =:= 0'*, '$peek_code'(0'/) -> io_misc(3, S, _), K = K0
    ;   C =:= 10 -> K1 is K0 + 1, host_skip_comment(S, K1, K)
    ;   host_skip_comment(S, K0, K)
    ).

% host_report(+Kind, +File, +Line, +Message): a message about a source term, with its place.
host_report(Kind, File, Line, Message) :-
    print_message(Kind, '$source_at'(File, Line, Message)).
