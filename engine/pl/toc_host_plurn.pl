% Host layer of the compiler for the engine itself: compiled into the compiler's image
% together with toc_compile.pl. Atoms carry their module, so names are split and joined with
% add_module/3; floats are written by the engine's own writer.

% host_symbol(+Atom, -Module, -Name): the module and the bare (module 0) name of an atom.
host_symbol(Atom, Module, Name) :- add_module(Atom, Module, Name).

% host_symbol_term(+Module, +Name, +Arity, -Term): the atom or the most general compound term
% of a symbol, as the term-mode loader takes it. That of '.'/2 (a list as a goal) is a
% structure, which large_functor/3 makes where functor/3 makes a list pair.
host_symbol_term(Module, Name, Arity, Term) :-
    (   Name == '.', Arity =:= 2 -> large_functor(Plain, Name, Arity) ; functor(Plain, Name, Arity) ),
    (   Module == user -> Term = Plain ; add_module(Term, Module, Plain) ).

% host_float_text(+Float, -Atom): a float as one token, in the writer's "%1.15g" form.
host_float_text(F, Atom) :- swrite(Atom, F).

% host_name_length(+Atom, -Bytes)
host_name_length(Atom, Len) :- atomlen(Atom, Len).

% host_user_input(-Stream): the standard input, which consult(user) reads.
host_user_input(2).

host_open_source(File, S) :- open(File, read, S).

% host_open_temporary(+Beside, -Name, -Stream): a new scratch file in the folder of the file
% Beside, named Name for host_publish/7 and host_drop_temporary/1: a file without a name in the
% folder, so that nothing of it stays behind however the process ends.
host_open_temporary(Beside, Name, S) :- '$open'(Beside, 15, S), '$stream_get'(S, file_name, Name).

% host_drop_temporary(+Name): the scratch file's space given back.
host_drop_temporary(Name) :- io_utils(22, Name, _).

% host_open_memory(-Stream): output into memory, for host_publish/7.
host_open_memory(S) :- '$open'('$memory', 16, S).

% host_publish(+Head, +Code, +Tail, +WFile, +Sources, +Keep, -Outcome): the compiled file WFile
% put together from the memory streams Head and Tail and between them the scratch file Code
% (none: no such file), which is dropped; the streams are closed. Sealed with the record of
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

% host_source_candidates(+Name, -Paths): the files a source's name may stand for, in the order
% consult tries them; host_source_exists(+Path): Path is one (a file, not a folder).
host_source_candidates(Name, Paths) :- '$source_candidates'(Name, Paths).
host_source_exists(Path) :- '$file_not_folder'(Path).

% host_reader_record(-Text): the reader's state as a compiled file records it.
host_reader_record(Text) :- '$reader_record'(Text).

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
% The definitions by files loaded while a source is compiled: host_define_seq(-Seq) numbers
% them; host_note_taken(+Source, +Seq) notes the predicates of Source in core that a file
% defined since Seq; host_untake(+Source, +Name, +Arity) drops the note when a clause of it
% comes further down; host_taken(+Source, ?Skel) and host_clear_taken(+Source) ask and forget.
host_define_seq(Seq) :- '$define_seq'(Seq).
host_note_taken(_, Seq0) :- '$define_seq'(Seq0), !.
host_note_taken(Source, Seq0) :-
    (   '$file_owns'(P, S), P \== Source, '$defined_since'(S, Seq0, Source),
        functor(S, N, A), toc_item_of(N, A, _, _), \+ toc_dynamic(N, A),
        \+ '$w_taken'(Source, S),
        assertz('$w_taken'(Source, S)),
        fail
    ;   true
    ).
host_untake(Source, N, A) :-
    (   '$w_taken'(Source, _) -> functor(S, N, A), retractall('$w_taken'(Source, S)) ; true ).
host_taken(Source, S) :- '$w_taken'(Source, S).
host_own(Source, S) :- '$set_owner'(S, Source, static).
host_clear_taken(Source) :- retractall('$w_taken'(Source, _)), retractall('$w_joined'(Source, _, _)).
% host_define_anew(+Skel): the file defines anew a dynamic predicate with clauses (they go).
host_define_anew(S) :- '$w_static'(S).
% host_join(+Source, +Skel): the compile of Source adds the clauses of Skel to it in core.
host_join(Source, S) :- assertz('$w_joined'(Source, S, core)), '$set_owner'(S, Source, kept).

% host_dynamic_clauses(+Skeleton, -Clauses): the predicate is dynamic now; Clauses is none when
% it has no clause, some when it has.
host_dynamic_clauses(S, Clauses) :-
    nb_getval(S, '$dyn', _),
    (   \+ clause(S, _) -> Clauses = none ; Clauses = some ).

host_error(Culprit, Message) :-
    throw(error(toc_compile(Message, Culprit), _)).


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
% follows what is consumed, so the layout before the term is passed over to see the line the
% term starts on, and the stream put back to its start (its line with it).
host_read_source_term(S, T, Line, Names) :-
    seeing(Old),
    see(S),
    (   '$stream_get'(S, position, P) -> host_skip_layout(S), io_misc(7, S, Line), '$stream_seek'(S, P)
    ;   io_misc(7, S, Line)
    ),
    (   vread(T0, Names0) -> see(Old), T = T0, Names = Names0
    ;   see(Old), fail
    ).

% host_skip_layout(+Stream): past blanks and comments (on the current input). A "/" not
% followed by "*" starts the term.
host_skip_layout(S) :-
    '$peek_code'(C),
    (   C =:= -1 -> true
    ;   C =< 32 -> io_misc(3, S, _), host_skip_layout(S)
    ;   C =:= 0'% -> host_skip_line(S), host_skip_layout(S)
    ;   C =:= 0'/, io_misc(3, S, _), '$peek_code'(0'*)
    ->  io_misc(3, S, _), host_skip_comment(S), host_skip_layout(S)
    ;   true
    ).
% A stream that cannot be read fails the skip (io_misc/3 fails), at once.
host_skip_line(S) :-
    io_misc(3, S, C),
    (   C =:= 10 -> true
    ;   C =:= -1 -> true
    ;   host_skip_line(S)
    ).
host_skip_comment(S) :-
    io_misc(3, S, C),
    (   C =:= -1 -> true
    ;   C =:= 0'*, '$peek_code'(0'/) -> io_misc(3, S, _)
    ;   host_skip_comment(S)
    ).

% host_report(+Kind, +File, +Line, +Message): a message about a source term, with its place.
host_report(Kind, File, Line, Message) :-
    print_message(Kind, '$source_at'(File, Line, Message)).
