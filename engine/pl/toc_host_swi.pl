% Host layer of the compiler for the stage-0 host system. Everything the compiler needs that
% differs between hosts lives here; the compiler itself uses only portable predicates.

:- dynamic toc_host_loaded/0.
toc_host_loaded.

% host_symbol(+Atom, -Module, -Name): the module and the bare name of an atom. On this host a
% module travels inside the atom's text as Name__M_Module.
% As the engine's reader does, only the first "__M_" counts, and only with text on both sides.
host_symbol(Atom, Module, Name) :-
    atom_codes(Atom, Codes),
    (   once(append(NameCodes, [0'_, 0'_, 0'M, 0'_|ModCodes], Codes)),
        NameCodes \== [], ModCodes \== []
    ->  atom_codes(Name, NameCodes), atom_codes(Module, ModCodes)
    ;   Module = user, Name = Atom
    ).

% host_symbol_term(+Module, +Name, +Arity, -Term): the atom or the most general compound term
% of a symbol, as the term-mode loader takes it.
host_symbol_term(Module, Name, Arity, Term) :-
    (   Module == user -> Atom = Name
    ;   atom_concat(Name, '__M_', A1), atom_concat(A1, Module, Atom)
    ),
    functor(Term, Atom, Arity).

% host_float_text(+Float, -Atom): a float as one token, as the engine's writer gives it: the
% fewest of 15, 16 or 17 significant digits that read back as the same float.
host_float_text(F, Atom) :-
    member(P, [15, 16, 17]),
    format(atom(Format), '~~~dg', [P]),
    format(atom(Atom), Format, [F]),
    (   P =:= 17 -> true
    ;   catch(atom_number(Atom, F1), _, fail), F1 =:= F
    ), !.

% host_name_length(+Atom, -Bytes): the length in bytes of a name as the engine stores it.
% Streams run in Latin-1, so one character is one byte. (The host's atom_length/2 gives 0 for
% '[]' in traditional mode, so the characters are counted.)
host_name_length(Atom, Len) :- atom_codes(Atom, Codes), length(Codes, Len).

% host_open_source(+File, -Stream): a byte-transparent stream, so that names reach the output
% with the bytes they had in the source.
host_open_source(File, S) :-
    engine_operators,
    open(File, read, S, [encoding(iso_latin_1)]).

% engine_operators: sources are read with the engine's own operator table, so that a source
% means on this host what it means on the engine.
engine_operators :-
    forall(( current_op(P, T, N), P > 0, N \== (','), N \== '|', \+ engine_op(_, T, N) ),
           op(0, T, N)),
    forall(( engine_op(P, T, N), N \== (',') ), op(P, T, N)).

% engine_op(?Priority, ?Type, ?Name): the engine's standard operators, read once from the one
% list that the engine and preproc are built with (engine/include/logicore/standard_operators.h
% beside this file's folder, one row {Priority, "Type", "Name"} per line).
engine_op(P, T, N) :-
    (   nb_current(engine_operator_rows, Rows) -> true
    ;   source_file(engine_operators, Here),
        file_directory_name(Here, Dir),
        atom_concat(Dir, '/../include/logicore/standard_operators.h', Header),
        read_file_to_codes(Header, Codes, []),
        phrase(operator_rows(Rows), Codes),
        nb_setval(engine_operator_rows, Rows)
    ),
    member(op(P, T, N), Rows).

operator_rows([Row|Rows]) --> operator_row(Row), !, operator_rows(Rows).
operator_rows(Rows) --> [_], !, operator_rows(Rows).
operator_rows([]) --> [].

operator_row(op(P, T, N)) -->
    "{", digits(Ds), { Ds \== [], number_codes(P, Ds) }, ", ",
    c_string(Ts), { atom_codes(T, Ts) }, ", ", c_string(Ns), { atom_codes(N, Ns) }, "}".

digits([D|Ds]) --> [D], { code_type(D, digit) }, !, digits(Ds).
digits([]) --> [].

c_string(Cs) --> "\"", c_string_codes(Cs).
c_string_codes([]) --> "\"", !.
c_string_codes([C|Cs]) --> "\\", !, [C], c_string_codes(Cs).
c_string_codes([C|Cs]) --> [C], c_string_codes(Cs).

% host_open_temporary(+Beside, -Name, -Stream): a new file of its own beside the file Beside.
host_open_temporary(Beside, Name, S) :-
    flag(toc_temporary, N, N + 1),
    format(atom(Name), '~w.~w.part', [Beside, N]),
    open(Name, write, S, [encoding(iso_latin_1)]).

% host_open_memory(-Stream): output into memory, for host_publish/7.
:- dynamic toc_memory_stream/2.
host_open_memory(S) :-
    new_memory_file(M),
    open_memory_file(M, write, S, [encoding(octet)]),
    assertz(toc_memory_stream(S, M)).

% host_publish(+Head, +Code, +Tail, +WFile, +Sources, +Keep, -Outcome): WFile written from the
% memory streams Head and Tail with the temporary file Code between them (none: no such file),
% which is removed. This host neither seals nor keeps a compiled file.
host_publish(Head, Code, Tail, WFile, _, _, written) :-
    close(Head),
    close(Tail),
    setup_call_cleanup(open(WFile, write, Out, [type(binary)]),
        ( copy_memory(Head, Out),
          ( Code == none -> true
          ; setup_call_cleanup(open(Code, read, In, [type(binary)]), copy_stream_data(In, Out), close(In))
          ),
          copy_memory(Tail, Out) ),
        close(Out)),
    ( Code == none -> true ; delete_file(Code) ).

copy_memory(S, Out) :-
    retract(toc_memory_stream(S, M)),
    setup_call_cleanup(open_memory_file(M, read, In, [encoding(octet)]), copy_stream_data(In, Out), close(In)),
    free_memory_file(M).

% host_file_stamp(+File, -Stamp): nothing is sealed on this host.
host_file_stamp(_, none).

% host_source_candidates(+Name, -Paths): the files a source's name may stand for, in the order
% tried: the name with .pl added when it has no such ending, else the name itself;
% host_source_exists(+Path): Path is a file, never a folder.
host_source_candidates(Name, Paths) :-
    atom_concat(Name, '.pl', P),
    (   file_name_extension(_, pl, Name) -> Paths = [Name, P] ; Paths = [P, Name] ).
host_source_exists(Path) :- exists_file(Path).

% host_reader_record(-Text): nothing is sealed on this host.
host_reader_record(_) :- fail.

host_drop_temporary(File) :- ( exists_file(File) -> delete_file(File) ; true ).

% host_protected(+Skeleton): nothing is protected on this host.
host_protected(_) :- fail.

% host_library_pred(+Name, +Arity): no library is shipped to this host.
host_library_pred(_, _) :- fail.

% host_read_clause(+Stream, -Term): the next term of a source, or end_of_file.
host_read_clause(S, T) :- read_term(S, T, []).

% host_read_source_term(+Stream, -Term, -Line, -Names): the next term of a source, the line it
% starts on and its variable names.
host_read_source_term(S, T, Line, Names) :-
    read_term(S, T, [variable_names(Names), term_position(P)]),
    stream_position_data(line_count, P, Line).

% host_report(+Kind, +File, +Line, +Message): a message about a source term, with its place.
host_report(Kind, File, Line, Message) :-
    format(user_error, '~w: ~w:~w: ~q~n', [Kind, File, Line, Message]).

% host_directive(+Goal): runs a directive that steers the reading of the rest of the source.
host_directive(op(P, T, N)) :- op(P, T, N).

host_error(Culprit, Message) :-
    throw(error(toc_compile(Message, Culprit), _)).

% host_user_input(-Stream): the standard input, which consult(user) reads.
host_user_input(user_input).

% Directives of a user's file run as they are read on the engine only.
host_load_in_core(_).
host_run_directive(_, G) :- call(G).
% Nothing made a predicate dynamic before the compile on this host.
host_dynamic_clauses(_, _) :- fail.
% Nothing is noted for listing on this host.
host_reader_state(_) :- fail.
host_stream_position(_, _) :- fail.
host_file_identity(_, _) :- fail.
host_note_ran_directives(_).
host_define_seq(0).
host_note_taken(_, _).
host_untake(_, _, _).
host_taken(_, _) :- fail.
host_clear_taken(_).
host_define_anew(_).
host_join(_, _).
host_own(_, _).
