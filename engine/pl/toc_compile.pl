% The compiler: logic-program clauses to the abstract machine's instructions.
%
% A source file becomes one compiled-code section (format 214, text mode 1) or the flat list of
% instruction terms that load_in_core/1 takes. The compiler is written in plain portable
% Prolog: no strings, integers within 28 bits, and only the host predicates of the host layer
% (toc_host_*.pl) beside the common core.
%
% Shape of the generated code:
% - Control constructs inside a body (disjunction, if-then-else, negation) become auxiliary
%   predicates, so that every clause is a plain conjunction and its permanent variables are
%   initialised on every path (what the heap collector's live-variable words rely on).
% - A predicate whose clauses cut takes the cut barrier into register arity+1 at entry and
%   saves that register in its choicepoints; a cut is then puttbreg/putpbreg on it.
% - First-argument indexing: a kind switch, hash switches over the constants and over the
%   functors, and try/retry/trust groups over the try_me_else chain of all clauses.
% - A clause with more than one call, or one call that is not last, gets an environment.

:- dynamic toc_local/3.          % toc_local(SourceName, Arity, Module): defined in this file
:- dynamic toc_file_module/2.    % toc_file_module(Module, Exports)
:- dynamic toc_dynamic/2.        % toc_dynamic(Name, Arity): declared dynamic in this file
:- dynamic toc_source_dir/2.     % toc_source_dir(Dir, RecordDir): folder of the file being read,
                                 % and as its compiled file names it (see read_file_items/4)
:- dynamic toc_dynamic_late/2.   % toc_dynamic_late(Name, Arity): declared so after clauses a directive saw
:- dynamic toc_lenient/0.        % a user's file: terms that cannot be read are skipped
:- dynamic toc_term_at/2.        % toc_term_at(File, Line): where the term being compiled starts
:- dynamic toc_seen/2.           % toc_seen(Name, Arity): a user's file has clauses for it
:- dynamic toc_last/2.           % toc_last(Name, Arity): the predicate of the last clause read
:- dynamic toc_discontiguous/2.  % toc_discontiguous(Name, Arity): declared (or warned) so
:- dynamic toc_library_call/2.   % toc_library_call(Name, Arity): called through user_local
:- dynamic toc_library_alias/2.  % toc_library_alias(Name, Arity): user_local leads to the library
:- dynamic toc_kept_message/4.   % toc_kept_message(Kind, File, Line, Message): of a user's file
:- dynamic toc_read_failed/0.    % a term of a user's file could not be read
:- dynamic toc_read_item/2.      % toc_read_item(N, Item): the N-th item of a user's file read so far
:- dynamic toc_items_kept/0.     % toc_read_item/2 holds every item read (see keep_items/2)
:- dynamic toc_item_of/4.        % toc_item_of(Name, Arity, N, File:Line): its clause items, in order
:- dynamic toc_ran_goals/4.      % toc_ran_goals(Goals, Items, Loaded, Messages): run, read, loaded, shown
:- dynamic toc_consulting/1.     % toc_consulting(Path): the user's file being compiled
:- dynamic toc_deferred/2.       % toc_deferred(Name, Arity): in core as a stub, see load_changed_preds/1
:- dynamic toc_sym_index/4.     % toc_sym_index(Name, Arity, Module, I): symbol I of the section
:- dynamic toc_plain_bound/1.    % toc_plain_bound(N): a directive that ran came after item N
:- dynamic toc_read_file/3.      % toc_read_file(Source, Name, Stamp): a file the compile of Source read
:- dynamic toc_looked_for/2.     % toc_looked_for(Source, Name): a file its compile looked for, missing
:- dynamic toc_folder/2.         % toc_folder(Source, Dir): the working folder a directive found a file from
:- dynamic toc_reader_start/2.   % toc_reader_start(Source, Text): the reader's state when it began
:- dynamic toc_first_top/2.      % toc_first_top(Source, Skel): a predicate's first clause comes above every directive
:- dynamic toc_joined/3.         % toc_joined(Source, Name, Arity): its clauses join a dynamic predicate in this compile
:- dynamic toc_compiling/1.      % toc_compiling(Source): a user's source being compiled now
:- dynamic toc_sink/2.           % toc_sink(Stream, File): the code of the section being written
:- dynamic toc_sinking/0.        % the predicates compiled now go to toc_sink/2 at once
:- dynamic toc_sink_count/1.     % toc_sink_count(N): symbols of the section numbered so far
:- dynamic toc_sink_module/1.    % toc_sink_module(M): a module of the section's symbols
:- dynamic toc_listing_note/1.   % toc_listing_note(Note): what listing needs of a user's file, in order
:- dynamic toc_listing_state/1.  % toc_listing_state(S): the reader's state noted last
:- dynamic toc_listing_refused/0.  % the term read last was refused
:- dynamic toc_all_clauses/0.    % a clause the compiler cannot take raises, also in a user's file

% ---------------------------------------------------------------------------------------------
% Entry points

% toc_compile_file(+Source, +WFile): compiles a user's source file into a text-mode section.
% A file that would redefine a protected (built-in or library) predicate is refused with a
% permission error before anything is written, so that loading it never stops at the loader's
% overwrite question.
toc_compile_file(Source, WFile) :-
    with_sink(WFile, ( user_file_preds(Source, Preds, _), write_w_file(Preds, WFile) )).

% toc_compile_source(+Source, +WFile, -Code): consult's compile of a user's source: Code is
% compiled(WFile, Outcome), the compiled code put together in memory for load_file(WFile,
% compiled), sealed with the record of the files the compile read (see read_file_items/4), and
% written to WFile beside the source when Outcome is written (else Outcome says why it could
% not be); or terms(List), the instruction terms for load_in_core/1, when the section cannot be
% made (a name too long for it) or some term could not be read.
%
% The messages about the source's terms are kept in the compiled code, as its first directive,
% so that they are shown each time it is loaded, also from a .w reused by a later run. The
% reader's own messages about a term it cannot read cannot be kept: such a source is not
% written to WFile, so that it is compiled (and the messages shown) again at each consult.
toc_compile_source(Source, WFile, Code) :-
    with_sink(WFile, toc_compile_source1(Source, WFile, Code)).

toc_compile_source1(Source, WFile, Code) :-
    user_file_preds(Source, Preds, Read),
    (   Read == all
    ->  toc_source_reads(Source, Reads),
        catch(write_w_file(Preds, WFile, Reads, true, Outcome), E, true)
    ;   E = unread
    ),
    (   var(E) -> Code = compiled(WFile, Outcome)
    ;   \+ memberchk(pred(_, sunk), Preds) -> toc_core_terms(Preds, List), Code = terms(List)
    ;   throw(E)
    ).

% toc_source_reads(+Source, -Reads): what the last compile of Source depended on, as its compiled
% file records it: Name-Stamp for each file it read or loaded, the source first; absent(Name)
% for each file it looked for and did not find; reader(Text), the reader's state when it began.
toc_source_reads(Source, Reads) :-
    findall(F-S, toc_read_file(Source, F, S), Files),
    findall(absent(F), toc_looked_for(Source, F), Absent),
    findall(reader(T), toc_reader_start(Source, T), Reader),
    findall(folder(D), toc_folder(Source, D), Folders),
    append(Reader, Folders, Found),
    append(Absent, Found, Others),
    append(Files, Others, Reads).

% toc_note_loaded(+Path): a user's file begins to load; each source being compiled now depends
% on it as it is now (what it defines, operators among them, may change how the rest of that
% source reads), by its name relative to that source's folder when it lies there.
toc_note_loaded(Path) :-
    (   toc_compiling(Source), Source \== Path,
        file_directory(Source, Dir),
        atom_codes(Dir, DCs), atom_codes(Path, PCs),
        (   DCs \== [], append(DCs, RCs, PCs) -> atom_codes(Name, RCs) ; Name = Path ),
        \+ toc_read_file(Source, Name, _),
        host_file_stamp(Path, Stamp),
        assertz(toc_read_file(Source, Name, Stamp)),
        fail
    ;   true
    ).

% toc_note_missing(+Path): a file a user's directive looked for and did not find; each source
% being compiled now depends on its staying missing (named as toc_note_loaded/1 names a file).
toc_note_missing(Path) :-
    (   toc_compiling(Source),
        file_directory(Source, Dir),
        atom_codes(Dir, DCs), atom_codes(Path, PCs),
        (   DCs \== [], append(DCs, RCs, PCs) -> atom_codes(Name, RCs) ; Name = Path ),
        \+ toc_looked_for(Source, Name),
        assertz(toc_looked_for(Source, Name)),
        fail
    ;   true
    ).

% toc_note_folder(+Dir): a user's directive found a file it loads by a relative name from the
% working folder Dir; each source being compiled now depends on running from there.
toc_note_folder(Dir) :-
    (   toc_compiling(Source), \+ toc_folder(Source, Dir),
        assertz(toc_folder(Source, Dir)),
        fail
    ;   true
    ).

% user_file_preds(+Source, -Preds, -Read): Read is all when every term of the source could be
% read, else some; it is taken inside the compile, whose state a compile nested in another
% file's directive gives back to the outer one when it ends.
user_file_preds(Source, Preds, Read) :-
    user_preds(( compile_sources([Source], Preds), no_protected_pred(Preds),
                 ( toc_read_failed -> Read = some ; Read = all ) ), Source).

% toc_compile_user_input(-Code): consult(user): the clauses typed on the standard input up to
% its end, checked as a user's file is, as the instruction terms for load_in_core/1.
toc_compile_user_input(terms(List)) :-
    user_preds(( compile_input(Preds), no_protected_pred(Preds) ), user),
    toc_core_terms(Preds, List).

compile_input(Preds) :-
    reset_file_state,
    retractall(toc_source_dir(_, _)),
    host_user_input(In),
    next_clause(In, user, 0, T),
    read_items(T, In, user, Items, Items, []),
    user_file_code(Items, Preds, Tail, Directives0),
    kept_messages_directive(Directives0, Directives1),
    listing_notes_directive(Directives1, Directives),
    directive_pred(Directives, Tail).

% user_preds(+Goal, +Source): Goal compiles a user's source, whose terms that cannot be read or
% compiled are reported and skipped. When the compile fails as a whole, the messages kept
% about its terms are shown at once.
user_preds(Goal, Source) :- nested_compile(user_preds1(Goal, Source)).
user_preds1(Goal, Source) :-
    retractall(toc_lenient),
    assertz(toc_lenient),
    retractall(toc_kept_message(_, _, _, _)),
    retractall(toc_read_failed),
    retractall(toc_read_item(_, _)),
    retractall(toc_items_kept),
    retractall(toc_item_of(_, _, _, _)),
    retractall(toc_ran_goals(_, _, _, _)),
    assertz(toc_ran_goals(0, 0, 0, 0)),
    retractall(toc_deferred(_, _)),
    retractall(toc_plain_bound(_)),
    retractall(toc_consulting(_)),
    assertz(toc_consulting(Source)),
    retractall(toc_read_file(Source, _, _)),
    retractall(toc_looked_for(Source, _)),
    retractall(toc_folder(Source, _)),
    retractall(toc_reader_start(Source, _)),
    retractall(toc_first_top(Source, _)),
    retractall(toc_joined(Source, _, _)),
    (   host_reader_record(State) -> assertz(toc_reader_start(Source, State)) ; true ),
    host_clear_taken(Source),
    assertz(toc_compiling(Source)),
    start_listing_notes,
    % The inner catch/3 takes an abort too (a variable catcher passes it on), so that the
    % compiler's state is restored before any ball goes on; the same below.
    (   catch(catch(Goal, '$aborted', E = '$aborted'), E, true) -> true
    ;   E = error(toc_compile('the source cannot be compiled', Source), _)
    ),
    % After a compile that failed, the code read so far stays loaded; after one that worked,
    % the load of the compiled code replaces the stubs.
    (   var(E) -> retractall(toc_deferred(_, _)) ; catch(load_deferred, _, true) ),
    retractall(toc_compiling(Source)),
    retractall(toc_lenient),
    toc_ran_goals(Ran, _, _, Shown),
    show_new_messages(Shown, _),
    host_note_ran_directives(Ran),
    retractall(toc_consulting(_)),
    % The items read are not needed once the file is compiled: they would hold a copy of the
    % whole source until the next consult.
    retractall(toc_read_item(_, _)),
    retractall(toc_items_kept),
    retractall(toc_item_of(_, _, _, _)),
    retractall(toc_listing_note(_)),
    retractall(toc_listing_state(_)),
    (   var(E) -> true ; throw(E) ).

% show_new_messages(+Shown, -All): shows the kept messages after the first Shown; All counts
% them all. The load right after the compile does not show them again.
show_new_messages(Shown, All) :-
    findall(m(K, F, L, M), toc_kept_message(K, F, L, M), Ms),
    show_messages_from(Ms, 0, Shown, All).
show_messages_from([], N, _, N).
show_messages_from([m(K, F, L, M)|Ms], I, Shown, N) :-
    I1 is I + 1,
    (   I1 > Shown -> host_report(K, F, L, M) ; true ),
    show_messages_from(Ms, I1, Shown, N).

% kept_messages_directive(+Directives0, -Directives): the messages about a user's file, as the
% first of its directives.
% A file in the source's folder is named beside(Name), Name relative to that folder, so that the
% messages (and listing, below) name the file where it is when the compiled file is loaded from
% a folder moved since.
kept_messages_directive(Ds, [('?-'('$source_messages'(Ms)) :- true)|Ds]) :-
    findall(m(K, F1, L, M), ( toc_kept_message(K, F, L, M), kept_file_name(F, F1) ), Ms),
    Ms \== [], !.
kept_messages_directive(Ds, Ds).

kept_file_name(F, beside(Name)) :-
    toc_consulting(Source), atom(Source), atom(F),
    file_directory(Source, Dir), Dir \== '',
    atom_codes(Dir, DCs), atom_codes(F, FCs),
    append(DCs, NCs, FCs), NCs \== [], !,
    atom_codes(Name, NCs).
kept_file_name(F, F).

% What listing/0,1 need to show a user's file as it was loaded (compiled code keeps no clauses)
% is noted while it is compiled and kept in its compiled code, as a directive before the
% others: the reader's state when the compile began (start(S)) and after each directive that
% changed it (state(File, Position, S), Position where the next term's read starts), the
% terms refused (refused(File, Position), Position where the read of the term ended), the
% clauses the compiler could not take (refused_clause(Name, Arity, K), the K-th of those of
% Name/Arity the file gave it), each included file with what identified it then (included(File,
% Id)), and for the standard input, which cannot be read again, every term read (term(T)).
start_listing_notes :-
    retractall(toc_listing_note(_)),
    retractall(toc_listing_state(_)),
    retractall(toc_listing_refused),
    (   host_reader_state(S) -> assertz(toc_listing_state(S)), add_listing_note(start(S)) ; true ).

add_listing_note(N) :- ( toc_lenient -> assertz(toc_listing_note(N)) ; true ).

% note_refusal(+Stream, +File, -Refused): right after the checks of a term read.
note_refusal(In, F, Refused) :-
    (   retract(toc_listing_refused)
    ->  Refused = yes,
        (   F \== user, host_stream_position(In, P) -> add_listing_note(refused(F, P)) ; true )
    ;   Refused = no
    ).

% note_for_listing(+Term, +Refused, +Stream, +File): after a term and what it ran.
note_for_listing(T, Refused, _, user) :- !, ( Refused == no -> add_listing_note(term(T)) ; true ).
note_for_listing(T, _, In, F) :-
    nonvar(T), ( T = (:- _) ; T = (?- _) ), !,
    (   host_reader_state(S), \+ toc_listing_state(S), host_stream_position(In, P)
    ->  retractall(toc_listing_state(_)),
        assertz(toc_listing_state(S)),
        add_listing_note(state(F, P, S))
    ;   true
    ).
note_for_listing(_, _, _, _).

% file_defines_directive(+Items, +Directives0, -Directives): a user's file names the static
% predicates its code defines, first ('$file_defines'(Skels)): they are its own, so that loading
% it again first takes them away.
file_defines_directive(Items, Ds, [('?-'('$file_defines'(Ss)) :- true)|Ds]) :-
    toc_lenient, !,
    static_syms(Items, none, Syms0),
    sort(Syms0, Syms),
    findall(S, ( member(sym(M, N, A), Syms), host_symbol_term(M, N, A, S) ), Ss).
file_defines_directive(_, Ds, Ds).

% firsts_directive(+Directives0, -Directives): the static predicates of a user's file whose first
% clause comes above every directive, decided when its load begins ('$w_firsts'(Skels), after
% the notes for listing, which give the clauses of one that joins a dynamic predicate).
firsts_directive(Ds, [('?-'('$w_firsts'(Ss)) :- true)|Ds]) :-
    toc_lenient, toc_consulting(Source),
    findall(S, ( toc_first_top(Source, S), functor(S, N, A), \+ toc_dynamic(N, A) ), Ss),
    Ss \== [], !.
firsts_directive(Ds, Ds).

static_syms([], _, []).
static_syms([I|Is], Last, Syms) :-
    (   catch(item_sym(I, Sym), _, fail), Sym \== Last -> Syms = [Sym|Syms1], Last1 = Sym
    ;   Syms = Syms1, Last1 = Last
    ),
    static_syms(Is, Last1, Syms1).

% One directive a note, so that no clause holds more than one operator table.
listing_notes_directive(Ds, NDs) :-
    toc_lenient, !,
    findall(('?-'('$source_listing'(N1)) :- true), ( toc_listing_note(N), kept_note(N, N1) ), NDs0),
    append(NDs0, Ds, NDs).
listing_notes_directive(Ds, Ds).

% kept_note(+Note, -Kept): a note names a file beside the source as the kept messages do.
kept_note(state(F, P, S), state(F1, P, S)) :- !, kept_file_name(F, F1).
kept_note(refused(F, P), refused(F1, P)) :- !, kept_file_name(F, F1).
kept_note(included(F, Id), included(F1, Id)) :- !, kept_file_name(F, F1).
kept_note(N, N).

% toc_compile_files(+Sources, +WFile): several source files into one section (the images are
% compiled this way). Each file is compiled on its own (its module declaration and its local
% predicates hold for it alone); the directives of all of them run in file order.
toc_compile_files(Sources, WFile) :-
    nested_compile(without_lenient(with_sink(WFile, ( compile_sources(Sources, Preds),
                                                      write_w_file(Preds, WFile) )))).

% without_lenient(+Goal): Goal compiles as the images are compiled, also when a directive of a
% user's file being read calls it.
without_lenient(G) :-
    toc_lenient, !,
    retractall(toc_lenient),
    (   catch(catch(G, '$aborted', E = '$aborted'), E, true) -> R = true ; R = false ),
    assertz(toc_lenient),
    (   nonvar(E) -> throw(E) ; R == true ).
without_lenient(G) :- call(G).

no_protected_pred([]).
no_protected_pred([pred(sym(M, N, A), _)|Ps]) :-
    (   N \== ('?-'), host_symbol_term(M, N, A, Skel), host_protected(Skel)
    ->  throw(error(permission_error(modify, static_procedure, N/A), consult/1))
    ;   true
    ),
    no_protected_pred(Ps).

% write_w_file(+Preds, +WFile): the section written to WFile, unsealed (the images and the
% tools' compiles); a file that cannot be written is an I/O error.
write_w_file(Preds, WFile) :-
    write_w_file(Preds, WFile, none, false, Outcome),
    (   Outcome == written -> true
    ;   throw(error(system_error(io_error(write, WFile)), Outcome))
    ).

% write_w_file(+Preds, +WFile, +Sources, +Keep, -Outcome): the section of Preds: its head (the
% tables of its symbols) and the code not written out yet are written into memory, and put
% together with the code written out while compiling (toc_sink/2) as the file WFile (see
% host_publish/7), sealed with the record of Sources unless that is none, and kept in memory
% for the load that follows when Keep is true.
write_w_file(Preds, WFile, Sources, Keep, Outcome) :-
    toc_sink(_, _), !,
    sunk_section(Preds, WFile, Sources, Keep, Outcome).
write_w_file(Preds, WFile, Sources, Keep, Outcome) :-
    close_sink,
    section_tables(Preds, tables(Mods, Syms)),
    length(Preds, NP),
    host_open_memory(Head),
    host_open_memory(Tail),
    catch(catch(( output_to(Head, section_head(Mods, Syms, NP)),
                  output_to(Tail, write_preds(Preds, Syms)) ), '$aborted', E = '$aborted'), E, true),
    retractall(toc_sym_index(_, _, _, _)),
    (   var(E) -> host_publish(Head, none, Tail, WFile, Sources, Keep, Outcome)
    ;   close(Head), close(Tail), throw(E)
    ).

% output_to(+Stream, +Goal): Goal writes to Stream.
output_to(S, G) :-
    current_output(Old),
    set_output(S),
    catch(catch(G, '$aborted', E = '$aborted'), E, true),
    set_output(Old),
    (   var(E) -> true ; throw(E) ).

% toc_compile_terms(+Clauses, -Preds): compiles a list of source terms (clauses, directives
% as (:- G), and '$asm'(Head, Instrs) items) into compiled predicates pred(Sym, Instrs).
toc_compile_terms(Terms, Preds) :-
    reset_file_state,
    items_of_terms(Terms, Items),
    file_preds(Items, Preds, Tail, Directives),
    directive_pred(Directives, Tail).

% toc_compile_all_terms(+Clauses, -Preds): as toc_compile_terms/2, but a clause the compiler
% cannot take raises its error (error(toc_compile(Message, Culprit), _)) also while a user's
% file is compiled, where it would be reported and left out: the caller loads all or nothing.
toc_compile_all_terms(Terms, Preds) :-
    assertz(toc_all_clauses),
    (   catch(catch(toc_compile_terms(Terms, Preds0), '$aborted', E = '$aborted'), E, true)
    ->  R = true
    ;   R = false
    ),
    (   retract(toc_all_clauses) -> true ; true ),
    (   nonvar(E) -> throw(E) ; R == true ),
    Preds = Preds0.

compile_sources(Sources, Preds) :-
    compile_source_list(Sources, Preds, Tail, [], Directives),
    directive_pred(Directives, Tail),
    no_pred_twice(Preds).

compile_source_list([], T, T, Ds, Ds).
compile_source_list([F|Fs], Preds, T, Ds0, Ds) :-
    reset_file_state,
    read_source(F, Items),
    join_rest(Items),
    (   toc_sink(_, _), \+ toc_read_failed
    ->  sunk_file_code(Items, Preds, Preds1, FileDs0)
    ;   close_sink,
        file_code(Items, Preds, Preds1, FileDs0)
    ),
    kept_messages_directive(FileDs0, FileDs1),
    file_defines_directive(Items, FileDs1, FileDs2),
    firsts_directive(FileDs2, FileDs3),
    listing_notes_directive(FileDs3, FileDs),
    append(Ds0, FileDs, Ds1),
    compile_source_list(Fs, Preds1, T, Ds1, Ds).

file_code(Items, Preds, Tail, Directives) :-
    (   toc_lenient -> user_file_code(Items, Preds, Tail, Directives)
    ;   file_preds(Items, Preds, Tail, Directives)
    ).

% sunk_file_code(+Items, -Preds, ?Tail, -Directives): the code of a file written out as each of
% its predicates is compiled; Preds holds pred(Sym, sunk) for each. A user's file whose code
% cannot go into a section (a name too long for the loader) is compiled in memory instead.
% A code file that cannot be written (a full disk) is found out here, while the items are at hand:
% the code is compiled in memory then as well.
sunk_file_code(Items, Preds, Tail, Directives) :-
    start_numbering,
    assertz(toc_sinking),
    catch(catch(file_code(Items, FPs, [], Directives), '$aborted', E0 = '$aborted'), E0, true),
    retractall(toc_sinking),
    (   var(E0) -> catch(( sink_preds(FPs, Preds, Tail), sink_written ), E, true) ; E = E0 ),
    (   var(E) -> true
    ;   E = toc_unsinkable(E1), toc_lenient
    ->  unsinkable_message(E1),
        close_sink,
        file_code(Items, Preds, Tail, Directives)
    ;   E = toc_unsinkable(E1) -> throw(E1)
    ;   throw(E)
    ).

% sink_written: everything written to the code file so far has reached it.
sink_written :-
    toc_sink(Out, _),
    catch(flush_output(Out), E, throw(toc_unsinkable(E))).

% unsinkable_message(+Error): the warning, kept with the messages about the file, that its
% compiled file cannot hold what Error names, so that its code is loaded from memory; a file
% that could not be written is reported when the compile ends (see '$compile_source'/3).
unsinkable_message(error(toc_compile(Text, Culprit), _)) :- !,
    (   toc_consulting(Path) -> true ; Path = '' ),
    Message = format('~w: the compiled file cannot hold this (~w: ~q): the code is loaded from memory',
                     [Path, Text, Culprit]),
    assertz(toc_kept_message(warning, '', 0, Message)).
unsinkable_message(_).

% no_pred_twice(+Preds): a predicate may be defined by one file of a program only. The symbols
% are sorted stably with their places; the error names the first predicate in Preds whose
% symbol comes above it too.
no_pred_twice(Preds) :-
    placed_syms(Preds, 1, Placed0),
    keysort(Placed0, Placed),
    first_repeat(Placed, none, Repeat),
    (   Repeat = _-sym(_, N, A) -> host_error(N/A, 'a predicate is defined in two files')
    ;   true
    ).

placed_syms([], _, []).
placed_syms([pred(Sym, _)|Ps], I, [Sym-I|Ss]) :-
    I1 is I + 1,
    placed_syms(Ps, I1, Ss).

% first_repeat(+Placed, +Acc, -Repeat): Pos-Sym for the second place of a symbol met twice,
% the smallest such place, or none.
first_repeat([S1-_, S2-P|Ss], R0, R) :- S1 == S2, !,
    (   earlier(P, R0) -> R1 = P-S2 ; R1 = R0 ),
    skip_sym(Ss, S2, Rest),
    first_repeat(Rest, R1, R).
first_repeat([_|Ss], R0, R) :- !, first_repeat(Ss, R0, R).
first_repeat([], R, R).

skip_sym([S1-_|Ss], S, Rest) :- S1 == S, !, skip_sym(Ss, S, Rest).
skip_sym(Ss, _, Ss).

% toc_core_terms(+Preds, -List): the instruction-term list that load_in_core/1 takes.
toc_core_terms([], []).
toc_core_terms([pred(sym(M, N, A), Instrs)|Ps], [h(Head, 0)|L]) :-
    host_symbol_term(M, N, A, Head),
    core_instrs(Instrs, L, L1),
    toc_core_terms(Ps, L1).

% load_qmc: loads qmc/1, the goal runner of the query packs, whose layout the pack
% instructions rely on: label 1 qmc_switch 2 3; call call/1 (live word: the first slot);
% label 2 qmc_continueconj 1; label 3 qmc_continuedisj 1.
load_qmc :-
    load_in_core([h(qmc(_), 0), i(362, 1), i(199, 2, 3), i(72, call(_)), i(193, 1, 0, 1),
                  i(362, 2), i(200, 1), i(362, 3), i(201, 1), i(361)]).

% ---------------------------------------------------------------------------------------------
% Reading a source

read_source(F, Items) :-
    file_directory(F, Dir),
    atom_codes(Dir, DCs),
    atom_codes(F, FCs),
    append(DCs, NameCs, FCs),
    atom_codes(Name, NameCs),
    read_file_items(F, Name, Items, []).

% read_file_items(+File, +Name, -Items, ?Tail): the items of a source file; the file's directory
% is where the files it includes are looked for. Name is the file as the compiled file of the
% source being consulted names it: relative to the source's folder (where its compiled file
% lies), or absolute when an include named it so. The file's modification time and size are
% noted before it is read, so that an edit made while it is compiled is seen by the next consult.
read_file_items(F, Name, Items, Tail) :-
    (   toc_source_dir(OuterDir, OuterName) -> Outer = toc_source_dir(OuterDir, OuterName)
    ;   Outer = none
    ),
    retractall(toc_source_dir(_, _)),
    file_directory(F, Dir),
    file_directory(Name, NameDir),
    assertz(toc_source_dir(Dir, NameDir)),
    note_read(F, Name),
    host_open_source(F, In),
    (   catch(catch(( next_clause(In, F, 0, T), read_items(T, In, F, Items, Items, Tail) ),
                    '$aborted', E = '$aborted'), E, true)
    ->  true
    ;   E = error(toc_compile('the source cannot be read', F), _)
    ),
    close(In),
    (   var(E) -> true ; throw(E) ),
    retractall(toc_source_dir(_, _)),
    (   Outer == none -> true ; assertz(Outer) ).

% file_directory(+File, -Dir): the text of File up to and including its last "/", or ''.
file_directory(F, Dir) :-
    atom_codes(F, Cs),
    reverse(Cs, Rs),
    (   append(_, [0'/|Before], Rs) -> reverse([0'/|Before], Ds), atom_codes(Dir, Ds)
    ;   Dir = ''
    ).

% include_items(+File, -Items, ?Tail): the terms of an included file, in place of the
% directive. A relative name is taken from the including file's directory, and the file is
% found as consult finds a source (host_source_candidates/2: the name with .pl added first, a
% folder never).
include_items(F, _, _) :- \+ atom(F), !, host_error(F, 'include/1 needs a file name').
include_items(F, Items, Tail) :-
    atom_codes(F, FCs),
    (   FCs = [0'/|_] -> PCs = FCs, NCs = FCs
    ;   toc_source_dir(Dir, NameDir)
    ->  atom_codes(Dir, DCs), append(DCs, FCs, PCs),
        atom_codes(NameDir, NDCs), append(NDCs, FCs, NCs)
    ;   PCs = FCs, NCs = FCs
    ),
    atom_codes(Path0, PCs),
    host_source_candidates(Path0, Candidates),
    included_file(Candidates, F, PCs, NCs, Path, Name),
    read_file_items(Path, Name, Items, Tail).

% included_file(+Candidates, +File, +PathCodes, +NameCodes, -Path, -Name): the first candidate
% that is a file, and its name as the compiled file names it; each one before it is noted as
% looked for, so that the compiled file is used only while the same file would be found.
included_file([], F, _, _, _, _) :- host_error(F, 'cannot find the included file').
included_file([C|Cs], F, PCs, NCs, Path, Name) :-
    atom_codes(C, CCs),
    append(PCs, Added, CCs),
    append(NCs, Added, NameCs),
    atom_codes(N, NameCs),
    (   host_source_exists(C) -> Path = C, Name = N
    ;   note_looked_for(N),
        included_file(Cs, F, PCs, NCs, Path, Name)
    ).

note_looked_for(Name) :-
    (   toc_consulting(Source), \+ toc_looked_for(Source, Name)
    ->  assertz(toc_looked_for(Source, Name))
    ;   true
    ).

% note_read(+Path, +Name): the compile of a user's source reads Path, which its compiled file
% then names as Name with its modification time and size as they are now, so that a later
% consult compiles the source again when Path has changed.
note_read(Path, Name) :-
    (   toc_consulting(Source), \+ toc_read_file(Source, Name, _), host_file_stamp(Path, Stamp)
    ->  assertz(toc_read_file(Source, Name, Stamp))
    ;   true
    ),
    (   toc_lenient, \+ toc_consulting(Path), host_file_identity(Path, Id)
    ->  add_listing_note(included(Path, Id))
    ;   true
    ).

% A clause end_of_file. ends the source as its end does (a variable read is no end).
% read_items(+Term, +Stream, +File, +Head, -Items, ?Rest): Head is where the items of this read
% start (see keep_items/2).
read_items(T, _, _, _, Rest, Rest) :- T == end_of_file, !.
read_items(T, In, F, Head, Items, Rest) :-
    (   toc_lenient
    ->  % A directive may call the predicates above it, an include numbers the items.
        (   nonvar(T), T = (:- D), nonvar(D), D = include(_) -> keep_items(Head, Items)
        ;   plain_directive(T) -> keep_items(Head, Items)
        ;   true
        ),
        user_term_items(T, Items, Items1),
        note_refusal(In, F, Refused),
        (   T = (:- include(_)) -> true ; log_items(Items, Items1) ),
        (   plain_directive(T) -> keep_items(Head, Items1), note_plain_bound(T), run_read_directives
        ;   true
        ),
        note_for_listing(T, Refused, In, F)
    ;   item_of_term(T, Items, Items1)
    ),
    next_clause(In, F, 0, T1),
    read_items(T1, In, F, Head, Items1, Rest).

% keep_items(+Head, +Tail): the items of a user's file are kept by number (toc_read_item/2) only
% from its first directive or include on, when a directive may look them up; those read before
% it, from Head to Tail, are numbered then. A file of clauses alone keeps none: the compile
% takes them from the list read.
keep_items(_, _) :- toc_items_kept, !.
keep_items(Head, Tail) :-
    number_kept(Head, Tail, 1),
    assertz(toc_items_kept).

number_kept(L, Tail, _) :- L == Tail, !.
number_kept([I|Is], Tail, N) :-
    assertz(toc_read_item(N, I)),
    N1 is N + 1,
    number_kept(Is, Tail, N1).

% next_clause(+Stream, +File, +Failures, -Term): the next term of a source. A term the reader
% cannot read (it has reported why and skipped it) ends the compile of an image; a user's file
% (toc_compile_file/2) goes on with the next term, as a consult is expected to. The line where
% a user's term starts is noted for the messages about it, and its singleton variables are
% reported.
next_clause(In, F, N, T) :-
    toc_lenient, !,
    (   host_read_source_term(In, T0, Line, Names)
    ->  retractall(toc_term_at(_, _)),
        assertz(toc_term_at(F, Line)),
        singleton_warning(T0, Names),
        T = T0
    ;   N < 1000
    ->  ( toc_read_failed -> true ; assertz(toc_read_failed) ),
        N1 is N + 1, next_clause(In, F, N1, T)
    ;   host_error(F, 'a term of the source cannot be read')
    ).
next_clause(In, F, _, T) :-
    (   host_read_clause(In, T0) -> T = T0
    ;   host_error(F, 'a term of the source cannot be read')
    ).

% ---------------------------------------------------------------------------------------------
% Directives of a user's file run as they are read, with the clauses above them loaded, so that
% their effects (operators, flags, files they load, facts they assert) hold for the rest of the
% file. The items read so far are logged; at a directive the code of all of them is loaded in
% core and the directive goals not run yet (dynamic declarations and clauses among them) run.
% The compiled file holds every directive as well: a later run that reuses it replays them in
% the same order, while the load right after this compile skips those already run
% (host_note_ran_directives/1 tells how many).

log_items(Items, Rest) :- Items == Rest, !.
log_items([I|Is], Rest) :-
    retract(toc_ran_goals(Ran, N0, L, Sh)),
    N is N0 + 1,
    assertz(toc_ran_goals(Ran, N, L, Sh)),
    (   toc_items_kept -> assertz(toc_read_item(N, I)) ; true ),
    (   clause_item_key(I, Name/Arity)
    ->  ( toc_term_at(File, Line) -> Place = File:Line ; Place = none ),
        assertz(toc_item_of(Name, Arity, N, Place)),
        ( toc_consulting(Source) -> host_untake(Source, Name, Arity) ; true )
    ;   true
    ),
    log_items(Is, Rest).

clause_item_key(clause(H0, _), N/A) :-
    nonvar(H0), ( H0 = _:H -> true ; H = H0 ), nonvar(H), functor(H, N, A).
clause_item_key(asm(H, _), N/A) :- functor(H, N, A).

% The tables of the items read are keyed by name and arity apart, so that a look-up by
% predicate does not walk the entries of every other one (all Name/Arity terms share a key);
% a predicate's table holds the numbers of its items, so that each item is stored once.
item_of(N/A, I, Place) :- toc_item_of(N, A, K, Place), toc_read_item(K, I).
deferred(N/A) :- toc_deferred(N, A).
joined_key(N/A) :- toc_consulting(Source), toc_joined(Source, N, A).

plain_directive(T) :- nonvar(T), ( T = (:- D) ; T = (?- D) ), !, nonvar(D), \+ compiler_declaration(D).
compiler_declaration(module(_, _)).
compiler_declaration(op(_, _, _)).
compiler_declaration(dynamic(_)).
compiler_declaration(discontiguous(_)).
compiler_declaration(multifile(_)).
compiler_declaration(include(_)).
compiler_declaration(initialization(_)).
compiler_declaration(initialization(_, _)).

% At a directive: the predicates with clauses read since the last directive are compiled (with
% all their clauses so far) and loaded; then the directive goals of the items read since then
% run, after the library set-up of the file (as the compiled file runs it first).
run_read_directives :-
    toc_ran_goals(Ran, Read, Loaded, Shown0),
    show_new_messages(Shown0, Shown),
    First is Loaded + 1,
    read_items_from(First, Read, New0),
    drop_early(New0, New),
    file_module(M),
    record_local_preds(New, M),
    load_changed_preds(New),
    read_goals(New, Gs),
    directive_clauses(Gs, Cs),
    findall(G, member(('?-'(G) :- true), Cs), Goals0),
    findall(F/A, toc_local(F, A, user_local), Defined),
    findall(F/A, toc_library_call(F, A), Calls),
    (   Calls == [] -> Goals1 = Goals0 ; Goals1 = [library_aliases(Calls)|Goals0] ),
    (   Defined == [] -> Goals = Goals1 ; Goals = [library_defined(Defined)|Goals1] ),
    retractall(toc_ran_goals(_, _, _, _)),
    assertz(toc_ran_goals(Ran, Read, Read, Shown)),
    toc_consulting(Path),
    host_define_seq(Seq0),
    run_goals_from(Goals, Path, Ran, Ran1),
    host_note_taken(Path, Seq0),
    retract(toc_ran_goals(_, Read1, Loaded1, Shown1)),
    assertz(toc_ran_goals(Ran1, Read1, Loaded1, Shown1)).

% read_items_from(+N, +Last, -Items): the items read from the N-th to the Last, each found by
% its number, so that a directive costs the items read since the last one, not all.
read_items_from(N, Last, []) :- N > Last, !.
read_items_from(N, Last, Items) :-
    (   toc_read_item(N, I) -> Items = [I|Items1] ; Items = Items1 ),
    N1 is N + 1,
    read_items_from(N1, Last, Items1).

% note_plain_bound(+Term): where a directive that looks at the program came; the code of the
% clauses below it is loaded after it also when the compiled file is loaded (user_file_code/4).
% A directive that cannot see which predicates the file defines (loading a library, setting a
% flag) does not part the code.
note_plain_bound((:- D)) :- blind_goal(D), !.
note_plain_bound(_) :-
    toc_ran_goals(_, Read, _, _),
    (   toc_plain_bound(Read) -> true ; assertz(toc_plain_bound(Read)) ).

blind_goal(G) :- var(G), !, fail.
blind_goal(true).
blind_goal((A, B)) :- blind_goal(A), blind_goal(B).
blind_goal(use_module(L)) :- library_spec(L).
blind_goal(use_module(L, _)) :- library_spec(L).
blind_goal(ensure_loaded(L)) :- library_spec(L).
blind_goal(set_prolog_flag(_, _)).
blind_goal(style_check(_)).

library_spec(L) :- nonvar(L), L = library(_).

% load_changed_preds(+NewItems): the predicates with new clauses are not compiled at once: each
% is loaded as a stub that, when a directive calls it, compiles and loads its clauses read so
% far ('$toc_force'/1). A predicate whose clauses are split by many directives is then not
% compiled again at each of them, only when it is called. A stub stays until new clauses come
% after it was called.
load_changed_preds(New) :-
    findall(K, ( member(I, New), clause_item_key(I, K), \+ deferred(K), \+ joined_key(K) ), Ks0),
    sort(Ks0, Ks),
    (   Ks == [] -> true
    ;   stub_items(Ks, Stubs, Direct),
        load_items(Direct),
        load_items(Stubs),
        deferred_keys(Stubs)
    ).

% stub_items(+Keys, -Stubs, -Direct): a stub clause for each predicate of Keys with clauses;
% the items of a predicate of one clause (compiled as fast as its stub) and of an assembled
% one are loaded as they are.
stub_items([], [], []).
stub_items([K|Ks], Stubs, Direct) :-
    findall(I, item_of(K, I, _), Is0),
    findall(S, ( member(I, Is0), stub_head(I, S) ), Ss0),
    sort(Ss0, Ss),
    (   ( Ss == [] ; Is0 = [_] )
    ->  append(Is0, Direct1, Direct), Stubs = Stubs1
    ;   stub_clauses(Ss, K, Stubs, Stubs1), Direct = Direct1
    ),
    stub_items(Ks, Stubs1, Direct1).

% stub_head(+Item, -Spec): the predicate a clause item defines, with its module when written.
stub_head(clause(H0, _), Spec) :-
    item_head(clause(H0, _), H), functor(H, N, A),
    (   nonvar(H0), H0 = M:_ -> Spec = M:N/A ; Spec = N/A ).

stub_clauses([], _, T, T).
stub_clauses([Spec|Ss], K, [clause(S, ('$toc_force'(K), S))|Cs], T) :-
    (   Spec = M:N/A -> functor(G, N, A), S = M:G ; Spec = N/A, functor(S, N, A) ),
    stub_clauses(Ss, K, Cs, T).

deferred_keys([]).
deferred_keys([clause(_, ('$toc_force'(K), _))|Cs]) :-
    (   deferred(K) -> true ; K = N/A, assertz(toc_deferred(N, A)) ),
    deferred_keys(Cs).

load_items([]) :- !.
load_items(Items) :-
    file_preds(Items, Preds, [], _),
    no_protected_pred(Preds),
    toc_core_terms(Preds, List),
    host_load_in_core(List),
    own_in_core(Preds).

% own_in_core(+Preds): the code a user's file being read loads in core for its directives is that
% file's own from then on (a file its directives load may define them again).
own_in_core(Preds) :-
    toc_lenient, toc_consulting(Source), !,
    own_preds(Preds, Source).
own_in_core(_).

own_preds([], _).
own_preds([pred(sym(M, N, A), _)|Ps], Source) :-
    host_symbol_term(M, N, A, S),
    host_own(Source, S),
    own_preds(Ps, Source).

% toc_load_clauses(+Clauses): clauses of one predicate, their calls resolved as a loading step
% of a compiled file holds them, compiled and loaded in core as its code (the compile of a file
% that is going on, when a directive of it loads this, keeps its tables).
toc_load_clauses(Cs) :-
    nested_compile(without_lenient(load_clauses(Cs))).

load_clauses(Cs) :-
    reset_file_state,
    items_of_terms(Cs, Items),
    load_items(Items).

% '$toc_force'(+Name/Arity): called by a stub, loads the predicate's clauses read so far.
'$toc_force'(K) :-
    (   K = N/A, retract(toc_deferred(N, A))
    ->  findall(I, item_of(K, I, _), Items),
        load_with_aliases(Items)
    ;   K = N/A,
        throw(error(existence_error(procedure, N/A), '$toc_force'/1))
    ).

% load_deferred: every stub replaced by its predicate's clauses read so far.
load_deferred :-
    findall(N/A, retract(toc_deferred(N, A)), Ks),
    findall(I, ( member(K, Ks), item_of(K, I, _) ), Items),
    load_with_aliases(Items).

% load_with_aliases(+Items): loads their code; the library predicates it calls for the first
% time in the file get their aliases, as the directives so far have made them for the others.
load_with_aliases(Items) :-
    findall(F/A, toc_library_call(F, A), Known),
    load_items(Items),
    findall(F/A, ( toc_library_call(F, A), \+ memberchk(F/A, Known) ), Calls),
    library_aliases(Calls).

% run_goals_from(+Goals, +Path, +Ran0, -Ran): runs the goals; Ran counts them, but for the
% library set-up, which runs again at the load. A directive the compiler refuses (it is left
% out of the compiled file, and reported with the file's messages) does not run either.
run_goals_from([], _, N, N).
run_goals_from([G|Gs], Path, N0, N) :-
    (   uncounted_goal(G) -> host_run_directive(Path, G), N1 = N0
    ;   clause_compiles(sym(user, '?-', 1), ('?-'(G) :- true), ok)
    ->  host_run_directive(Path, G), N1 is N0 + 1
    ;   N1 = N0
    ),
    run_goals_from(Gs, Path, N1, N).
uncounted_goal(library_defined(_)).
uncounted_goal('$w_join_clause'(_)).
uncounted_goal(library_aliases(_)).

% nested_compile(+Goal): a compile started by a directive of a user's file being compiled (one
% that consults another file) keeps the outer compile's tables as they were.
nested_compile(G) :-
    toc_consulting(_), !,
    load_deferred,
    compiler_state(State),
    findall(x, toc_items_kept, Kept),
    (   catch(catch(G, '$aborted', E = '$aborted'), E, true) -> R = true ; R = false ),
    restore_compiler_state(State),
    retractall(toc_items_kept),
    (   Kept == [] -> true ; assertz(toc_items_kept) ),
    (   nonvar(E) -> throw(E) ; R == true ).
nested_compile(G) :- call(G).

% The compiler's state while it reads a file; a directive may consult another file, whose
% compile uses the same tables.
compiler_state(state(L, FM, D, SD, Len, TA, S, La, Di, LC, KM, RF, RI, RG, C, IO, DF, PB, LN, LS, DL)) :-
    findall(toc_listing_note(A1), toc_listing_note(A1), LN),
    findall(toc_listing_state(A1), toc_listing_state(A1), LS),
    findall(toc_dynamic_late(A1, A2), toc_dynamic_late(A1, A2), DL),
    findall(toc_deferred(A1, A2), toc_deferred(A1, A2), DF),
    findall(toc_plain_bound(A1), toc_plain_bound(A1), PB),
    findall(toc_local(A1, A2, A3), toc_local(A1, A2, A3), L),
    findall(toc_file_module(A1, A2), toc_file_module(A1, A2), FM),
    findall(toc_dynamic(A1, A2), toc_dynamic(A1, A2), D),
    findall(toc_source_dir(A1, A2), toc_source_dir(A1, A2), SD),
    findall(toc_lenient, toc_lenient, Len),
    findall(toc_term_at(A1, A2), toc_term_at(A1, A2), TA),
    findall(toc_seen(A1, A2), toc_seen(A1, A2), S),
    findall(toc_last(A1, A2), toc_last(A1, A2), La),
    findall(toc_discontiguous(A1, A2), toc_discontiguous(A1, A2), Di),
    findall(toc_library_call(A1, A2), toc_library_call(A1, A2), LC),
    findall(toc_kept_message(A1, A2, A3, A4), toc_kept_message(A1, A2, A3, A4), KM),
    findall(toc_read_failed, toc_read_failed, RF),
    findall(toc_read_item(A1, A2), toc_read_item(A1, A2), RI),
    findall(toc_ran_goals(A1, A2, A3, A4), toc_ran_goals(A1, A2, A3, A4), RG),
    findall(toc_consulting(A1), toc_consulting(A1), C),
    findall(toc_item_of(A1, A2, A3, A4), toc_item_of(A1, A2, A3, A4), IO).

restore_compiler_state(state(L, FM, D, SD, Len, TA, S, La, Di, LC, KM, RF, RI, RG, C, IO, DF, PB, LN, LS, DL)) :-
    retractall(toc_deferred(_, _)), retractall(toc_plain_bound(_)), retractall(toc_dynamic_late(_, _)),
    retractall(toc_listing_note(_)), retractall(toc_listing_state(_)),
    retractall(toc_local(_, _, _)), retractall(toc_file_module(_, _)),
    retractall(toc_dynamic(_, _)), retractall(toc_source_dir(_, _)), retractall(toc_lenient),
    retractall(toc_term_at(_, _)), retractall(toc_seen(_, _)), retractall(toc_last(_, _)),
    retractall(toc_discontiguous(_, _)), retractall(toc_library_call(_, _)),
    retractall(toc_kept_message(_, _, _, _)), retractall(toc_read_failed),
    retractall(toc_read_item(_, _)), retractall(toc_ran_goals(_, _, _, _)),
    retractall(toc_consulting(_)), retractall(toc_item_of(_, _, _, _)),
    assert_all([L, FM, D, SD, Len, TA, S, La, Di, LC, KM, RF, RI, RG, C, IO, DF, PB, LN, LS, DL]).
assert_all([]).
assert_all([Fs|Fss]) :- assert_facts(Fs), assert_all(Fss).
assert_facts([]).
assert_facts([F|Fs]) :- assertz(F), assert_facts(Fs).

% ---------------------------------------------------------------------------------------------
% Checks of a user's source, term by term. A term the compiler cannot take is reported with
% its file and line and skipped; the rest of the file still loads.

% A directive the compiler runs itself (op/3) may raise any error: it is reported as well.
user_term_items(T, Items, Rest) :-
    catch(user_term_items_checked(T, Items, Rest), error(E, Context),
          ( user_term_error(E, Context), Items = Rest, assertz(toc_listing_refused) )).

user_term_error(toc_compile(Msg, Culprit), _) :- !, report_at(error, format('~w: ~q', [Msg, Culprit])).
user_term_error(E, Context) :- report_at(error, error(E, Context)).

user_term_items_checked(T, Items, Rest) :-
    (   user_clause_head(T, H)
    ->  functor(H, N, A),
        (   refused_pred(N, A)
        ->  report_at(error, error(permission_error(modify, static_procedure, N/A), _)),
            Items = Rest
        ;   check_arity(sym(user, N, A)),
            discontiguous_check(N, A),
            user_clause_body(T, B),
            callable_body(B),
            dynamic_before(H, N, A, Items, Items1),
            item_of_term(T, Items1, Rest)
        )
    ;   user_term_shape(T),
        item_of_term(T, Items, Rest)
    ).

% dynamic_before(+Head, +Name, +Arity, -Items, ?Tail): the first clause of a static predicate in
% a user's file. How it loads depends on the program when it comes (a predicate that is dynamic
% then, by the program before the consult or by a directive above, takes the file's clauses as
% a dynamic predicate when it has no clause, and is defined anew by the file when it has some):
% the compiled file does not decide it, its loader does at that place ('$w_first'/1): the
% directive '$w_first'(Skel) comes in the clause's place after a directive, and the predicates
% whose first clause comes above every directive are decided when the load begins
% ('$w_firsts'/1). This compile decides it for its own run, in core: it defines the predicate
% anew at once, or takes its clauses as dynamic ones at each directive (see read_goals/2).
dynamic_before(H, N, A, Items, Tail) :-
    toc_lenient, toc_consulting(Source),
    \+ toc_item_of(N, A, _, _), \+ toc_dynamic(N, A), \+ toc_joined(Source, N, A), !,
    head_sym(H, sym(M, N1, A)),
    host_symbol_term(M, N1, A, Skel),
    (   host_dynamic_clauses(Skel, Clauses)
    ->  (   Clauses == none
        ->  assertz(toc_joined(Source, N, A)),
            % After a directive its clauses are added in core (see join_rest/1).
            ( toc_plain_bound(_) -> host_join(Source, Skel) ; true )
        ;   host_define_anew(Skel)
        )
    ;   true
    ),
    (   toc_plain_bound(_) -> Items = [directive('$w_first'(Skel))|Tail]
    ;   assertz(toc_first_top(Source, Skel)), Items = Tail
    ).
dynamic_before(_, _, _, Tail, Tail).

% joined_head(+Head): a predicate whose clauses join a dynamic one in this compile.
joined_head(H) :- toc_consulting(Source), functor(H, N, A), toc_joined(Source, N, A).

% read_goals(+Items, -Goals): the goals the items read since the last directive run now, in
% their order: those of the directives and declarations, and each clause of a predicate that
% joins a dynamic one ('$w_join_clause'(Clause), which the compiled file does not hold).
read_goals([], []).
read_goals([I|Is], Gs) :-
    (   I = clause(H0, B), head_of(H0, H), joined_head(H)
    ->  ( B == true -> C = H0 ; C = (H0 :- B) ), Gs = ['$w_join_clause'(C)|Gs1]
    ;   item_goal(I, Gs, Gs1)
    ),
    read_goals(Is, Gs1).

% join_rest(+Items): at the end of a user's file whose directives ran, the clauses of the
% predicates that join a dynamic one which no directive has added yet (those after the last
% directive that ran). Without a directive, the load after the compile decides as any load.
join_rest(Items) :-
    toc_lenient, toc_plain_bound(_),
    toc_consulting(Path),
    toc_joined(Path, _, _), !,
    toc_ran_goals(_, _, Loaded, _),
    length(Skipped, Loaded),
    (   append(Skipped, Rest, Items) -> true ; Rest = [] ),
    read_goals(Rest, Gs0),
    findall(G, ( member(G, Gs0), G = '$w_join_clause'(_) ), Gs),
    run_goals_from(Gs, Path, 0, _).
join_rest(_).

% user_term_shape(+Term): a term that is no clause at all, a variable or a number (or a clause
% whose head is one), raises the error of a goal that cannot be called.
user_term_shape(T) :- var(T), !, throw(error(instantiation_error, _)).
user_term_shape((H :- _)) :- !, user_head_shape(H).
user_term_shape(T) :- user_head_shape(T).
user_head_shape(H) :- var(H), !, throw(error(instantiation_error, _)).
user_head_shape(H) :- callable(H), !.
user_head_shape(H) :- throw(error(type_error(callable, H), _)).

% user_clause_head(+Term, -Head): the head of the predicate a clause or grammar rule adds to.
user_clause_head(T, _) :- var(T), !, fail.
user_clause_head((:- _), _) :- !, fail.
user_clause_head((?- _), _) :- !, fail.
user_clause_head('$asm'(_, _), _) :- !, fail.
user_clause_head((H0 --> _), H) :- !,
    nonvar(H0),
    ( H0 = (NT, _) -> true ; NT = H0 ),
    goal_term(NT), \+ atom_is_list_cell(NT),
    functor(NT, N, A0), A is A0 + 2, functor(H, N, A).
user_clause_head((H :- _), H) :- !, goal_term(H), \+ module_qualified(H).
user_clause_head(H, H) :- goal_term(H), \+ module_qualified(H).

module_qualified(M:_) :- atom(M).

user_clause_body((_ :- B), B) :- !.
user_clause_body(_, true).

% callable_body(+Body): every goal of a clause body can be called (a variable is called).
callable_body(G) :- var(G), !.
callable_body((A, B)) :- !, callable_body(A), callable_body(B).
callable_body((A ; B)) :- !, callable_body(A), callable_body(B).
callable_body((A -> B)) :- !, callable_body(A), callable_body(B).
callable_body(\+ A) :- !, callable_body(A).
callable_body(G) :- goal_term(G), !.
callable_body(G) :- host_error(G, 'a goal must be callable').

% refused_pred(+Name, +Arity): a standard built-in predicate or control construct, which no
% user's file may define.
refused_pred(N, A) :- iso_builtin(N, A), functor(S, N, A), host_protected(S).

% iso_builtin(Name, Arity): the standard's built-in predicates and control constructs.
iso_builtin(N, A) :- iso_builtins(N, As), memberchk(A, As), !.

iso_builtins(true, [0]). iso_builtins(fail, [0]). iso_builtins(false, [0]). iso_builtins(!, [0]).
iso_builtins(',', [2]). iso_builtins(;, [2]). iso_builtins(->, [2]). iso_builtins(\+, [1]).
iso_builtins(call, [1, 2, 3, 4, 5, 6, 7, 8]). iso_builtins(catch, [3]). iso_builtins(throw, [1]).
iso_builtins(once, [1]). iso_builtins(repeat, [0]). iso_builtins(halt, [0, 1]).
iso_builtins(=, [2]). iso_builtins(\=, [2]). iso_builtins(unify_with_occurs_check, [2]).
iso_builtins(subsumes_term, [2]). iso_builtins(var, [1]). iso_builtins(nonvar, [1]).
iso_builtins(atom, [1]). iso_builtins(number, [1]). iso_builtins(integer, [1]).
iso_builtins(float, [1]). iso_builtins(atomic, [1]). iso_builtins(compound, [1]).
iso_builtins(callable, [1]). iso_builtins(ground, [1]). iso_builtins(acyclic_term, [1]).
iso_builtins(==, [2]). iso_builtins(\==, [2]). iso_builtins(@<, [2]). iso_builtins(@>, [2]).
iso_builtins(@=<, [2]). iso_builtins(@>=, [2]). iso_builtins(compare, [3]).
iso_builtins(functor, [3]). iso_builtins(arg, [3]). iso_builtins(=.., [2]).
iso_builtins(copy_term, [2]). iso_builtins(term_variables, [2]). iso_builtins(is, [2]).
iso_builtins(=:=, [2]). iso_builtins(=\=, [2]). iso_builtins(<, [2]). iso_builtins(>, [2]).
iso_builtins(=<, [2]). iso_builtins(>=, [2]). iso_builtins(clause, [2]).
iso_builtins(current_predicate, [1]). iso_builtins(asserta, [1]). iso_builtins(assertz, [1]).
iso_builtins(retract, [1]). iso_builtins(abolish, [1]). iso_builtins(retractall, [1]).
iso_builtins(findall, [3]). iso_builtins(bagof, [3]). iso_builtins(setof, [3]).
iso_builtins(current_input, [1]). iso_builtins(current_output, [1]).
iso_builtins(set_input, [1]). iso_builtins(set_output, [1]). iso_builtins(open, [3, 4]).
iso_builtins(close, [1, 2]). iso_builtins(flush_output, [0, 1]).
iso_builtins(stream_property, [2]). iso_builtins(at_end_of_stream, [0, 1]).
iso_builtins(set_stream_position, [2]). iso_builtins(get_char, [1, 2]).
iso_builtins(get_code, [1, 2]). iso_builtins(peek_char, [1, 2]). iso_builtins(peek_code, [1, 2]).
iso_builtins(put_char, [1, 2]). iso_builtins(put_code, [1, 2]). iso_builtins(nl, [0, 1]).
iso_builtins(get_byte, [1, 2]). iso_builtins(peek_byte, [1, 2]). iso_builtins(put_byte, [1, 2]).
iso_builtins(read_term, [2, 3]). iso_builtins(read, [1, 2]). iso_builtins(write_term, [2, 3]).
iso_builtins(write, [1, 2]). iso_builtins(writeq, [1, 2]). iso_builtins(print, [1, 2]).
iso_builtins(write_canonical, [1, 2]). iso_builtins(op, [3]). iso_builtins(current_op, [3]).
iso_builtins(char_conversion, [2]). iso_builtins(current_char_conversion, [2]).
iso_builtins(atom_length, [2]). iso_builtins(atom_concat, [3]). iso_builtins(sub_atom, [5]).
iso_builtins(atom_chars, [2]). iso_builtins(atom_codes, [2]). iso_builtins(char_code, [2]).
iso_builtins(number_chars, [2]). iso_builtins(number_codes, [2]).
iso_builtins(set_prolog_flag, [2]). iso_builtins(current_prolog_flag, [2]).
iso_builtins(sort, [2]). iso_builtins(msort, [2]). iso_builtins(keysort, [2]).

% user_redefines(+Name, +Arity): a user's file defines a predicate named like a predicate of
% the system's library: the file's own definition is used by the file's code, in the module
% user_local, and the system's code keeps its own. A shipped library not loaded yet counts
% too, so that loading it later takes nothing from the user.
user_redefines(N, A) :-
    toc_lenient, \+ iso_builtin(N, A), library_pred(N, A).

library_pred(N, A) :- functor(S, N, A), host_protected(S), !.
library_pred(N, A) :- host_library_pred(N, A).

% The clauses of a static predicate belong together unless it is declared discontiguous.
discontiguous_check(N, A) :- toc_last(N, A), !.  % the next clause of the same predicate
discontiguous_check(N, A) :-
    (   toc_last(N, A) -> true
    ;   toc_seen(N, A), \+ toc_discontiguous(N, A), \+ toc_dynamic(N, A)
    ->  report_at(warning, format('clauses of ~q are not together in the source file', [N/A])),
        assertz(toc_discontiguous(N, A))
    ;   true
    ),
    retractall(toc_last(_, _)),
    assertz(toc_last(N, A)),
    (   toc_seen(N, A) -> true ; assertz(toc_seen(N, A)) ).

declare_discontiguous(V) :- var(V), !, host_error(V, 'discontiguous/1 needs predicate indicators').
declare_discontiguous((A, B)) :- !, declare_discontiguous(A), declare_discontiguous(B).
declare_discontiguous([]) :- !.
declare_discontiguous([A|B]) :- !, declare_discontiguous(A), declare_discontiguous(B).
declare_discontiguous(N/A) :- atom(N), integer(A), A >= 0, !,
    (   toc_discontiguous(N, A) -> true ; assertz(toc_discontiguous(N, A)) ).
declare_discontiguous(S) :- host_error(S, 'discontiguous/1 needs predicate indicators').

% A named variable that occurs once in a clause is reported, unless its name starts with "_".
singleton_warning(T, Names) :-
    user_clause_head(T, _),
    singleton_names(Names, T, Ss),
    Ss \== [], !,
    report_at(warning, format('singleton variables: ~w', [Ss])).
singleton_warning(_, _).

% singleton_names(+Names, +Term, -Singletons): the names (not starting with "_") of the
% variables that occur once in Term. For a while (findall/3 undoes it) each variable of Term is
% bound to a mark '$occ'(Key, Seen), Key a variable of this call alone, and one walk of Term
% binds Seen at every later occurrence: no name needs a walk of its own.
singleton_names([], _, []) :- !.
singleton_names(Names, T, Ss) :-
    findall(Ss0, ( mark_occurrences(T, Key), once_named(Names, Key, Ss0) ), [Ss]).

mark_occurrences(T, K) :- var(T), !, T = '$occ'(K, _).
mark_occurrences(T, K) :- T = '$occ'(K1, Seen), K1 == K, !, Seen = more.
mark_occurrences(T, K) :- struct(T), !, T =.. [_|As], mark_list(As, K).
mark_occurrences(_, _).

mark_list([], _).
mark_list([T|Ts], K) :- mark_occurrences(T, K), mark_list(Ts, K).

once_named([], _, []).
once_named([N = V|Ns], K, Ss) :-
    (   \+ atom_codes(N, [0'_|_]), V = '$occ'(K1, Seen), K1 == K, var(Seen)
    ->  Ss = [N|Ss1]
    ;   Ss = Ss1
    ),
    once_named(Ns, K, Ss1).

% report_at(+Kind, +Message): a message about the term being compiled, with its file and line.
% The messages about a user's file are kept with its code, to be shown each time it is loaded.
report_at(Kind, Message) :-
    (   toc_term_at(F, L) -> true ; F = '', L = 0 ),
    (   toc_lenient -> assertz(toc_kept_message(Kind, F, L, Message))
    ;   host_report(Kind, F, L, Message)
    ).

items_of_terms([], []).
items_of_terms([T|Ts], Items) :-
    item_of_term(T, Items, Rest),
    items_of_terms(Ts, Rest).

reset_file_state :-
    retractall(toc_local(_, _, _)),
    retractall(toc_file_module(_, _)),
    retractall(toc_dynamic(_, _)),
    retractall(toc_dynamic_late(_, _)),
    retractall(toc_seen(_, _)),
    retractall(toc_last(_, _)),
    retractall(toc_discontiguous(_, _)),
    retractall(toc_library_call(_, _)).

% item_of_term(+Term, -Items, ?Tail): classifies one source term.
item_of_term(T, _, _) :- var(T), !, host_error(T, 'a variable is not a clause').
item_of_term((:- D), Items, Rest) :- !, directive_items(D, Items, Rest).
item_of_term((?- D), Items, Rest) :- !, directive_items(D, Items, Rest).
item_of_term('$asm'(H, I), [asm(H, I)|Rest], Rest) :- !.
item_of_term((H --> B), [clause(H1, B1)|Rest], Rest) :- !, dcg_rule(H, B, H1, B1).
item_of_term((H :- B), [clause(H, B)|Rest], Rest) :- !.
item_of_term(H, [clause(H, true)|Rest], Rest).

directive_items(D, _, _) :- var(D), !, host_error(D, 'a variable is not a directive').
directive_items(module(M, E), Rest, Rest) :- !,
    (   toc_file_module(_, _) -> true
    ;   assertz(toc_file_module(M, E))
    ).
directive_items(op(P, T, N), [directive(op(P, T, N))|Rest], Rest) :- !,
    host_directive(op(P, T, N)).
directive_items(initialization(G), [init(G1)|Rest], Rest) :- !, located(G, G1).
directive_items(initialization(G, When), Items, Rest) :- !, init_when(When, G, Items, Rest).
directive_items(discontiguous(Spec), Rest, Rest) :- !, declare_discontiguous(Spec).
% The clauses of a multifile predicate are added at load time, as a dynamic predicate's are,
% so that the clauses of every file that loads them accumulate.
directive_items(multifile(Spec), Items, Rest) :- !,
    declare_dynamic(Spec, Items, Rest).
directive_items(include(F), Items, Rest) :- !,
    include_items(F, Items, Rest).
directive_items(dynamic(Spec), Items, Rest) :- !,
    declare_dynamic(Spec, Items, Rest).
directive_items(D, [directive(D1)|Rest], Rest) :- located(D, D1).

% init_when(+When, +Goal, -Items, ?Tail): initialization/2. A main goal runs after the file's
% other directives and initialization goals, and ends the run.
init_when(W, _, _, _) :- var(W), !, host_error(W, 'initialization/2 needs now, after_load or main').
init_when(main, G, [init_main(G1)|Rest], Rest) :- !, located(G, G1).
init_when(after_load, G, [init(G1)|Rest], Rest) :- !, located(G, G1).
init_when(now, G, [directive(G1)|Rest], Rest) :- !, located(G, G1).
init_when(W, _, _, _) :- host_error(W, 'initialization/2 needs now, after_load or main').

% located(+Goal, -Goal1): a directive of a user's file carries its line, for the messages of
% its run (which name the file that is loaded).
located(G, '$source_at'(L, G)) :- toc_lenient, toc_term_at(_, L), !.
located(G, G).

% ---------------------------------------------------------------------------------------------
% Grammar rules: H --> B becomes a clause over a pair of list arguments S0, S.

dcg_rule(H, _, _, _) :- var(H), !, host_error(H, 'a grammar rule head is a variable').
dcg_rule((H, PB), B, H1, (B1, Push)) :- !,
    dcg_nonterminal(H, S0, S, H1),
    dcg_body(B, S0, S1, B1),
    dcg_terminals(PB, S, S1, Push).
dcg_rule(H, B, H1, B1) :-
    dcg_nonterminal(H, S0, S, H1),
    dcg_body(B, S0, S, B1).

dcg_nonterminal(T, S0, S, G) :-
    goal_term(T), \+ atom_is_list_cell(T), !,
    T =.. L, append(L, [S0, S], L1), G =.. L1.
dcg_nonterminal(T, _, _, _) :- host_error(T, 'not a grammar nonterminal').

dcg_body(V, S0, S, phrase(V, S0, S)) :- var(V), !.
dcg_body((A, B), S0, S, (A1, B1)) :- !, dcg_body(A, S0, S1, A1), dcg_body(B, S1, S, B1).
dcg_body((A ; B), S0, S, (A1 ; B1)) :- !, dcg_body(A, S0, S, A1), dcg_body(B, S0, S, B1).
dcg_body((A -> B), S0, S, (A1 -> B1)) :- !, dcg_body(A, S0, S1, A1), dcg_body(B, S1, S, B1).
dcg_body(\+ A, S0, S, (\+ A1, S0 = S)) :- !, dcg_body(A, S0, _, A1).
dcg_body({G}, S0, S, (G, S0 = S)) :- !.
dcg_body(!, S0, S, (!, S0 = S)) :- !.
dcg_body([], S0, S, S0 = S) :- !.
dcg_body(L, S0, S, G) :- L = [_|_], !, dcg_terminals(L, S0, S, G).
dcg_body(call(G0), S0, S, call(G0, S0, S)) :- !.
dcg_body(T, S0, S, G) :- dcg_nonterminal(T, S0, S, G).

dcg_terminals(L, S0, S, S0 = L1) :- dcg_list(L, S, L1), !.
dcg_terminals(L, _, _, _) :- host_error(L, 'terminals must be a proper list').

dcg_list(L, _, _) :- var(L), !, fail.
dcg_list([], S, S).
dcg_list([X|Xs], S, [X|Ys]) :- dcg_list(Xs, S, Ys).

% declare_dynamic(+Spec, -Items, ?Tail): each predicate declared dynamic is noted (its clauses
% become assertz/1 directives) and made dynamic at load time by '$boot_dynamic'/1 of the boot
% code, which works before the built-ins are loaded (the images' own declarations run then).
declare_dynamic(V, _, _) :- var(V), !, host_error(V, 'dynamic/1 needs predicate indicators').
declare_dynamic((A, B), Is, T) :- !, declare_dynamic(A, Is, Is1), declare_dynamic(B, Is1, T).
declare_dynamic([], T, T) :- !.
declare_dynamic([A|B], Is, T) :- !, declare_dynamic(A, Is, Is1), declare_dynamic(B, Is1, T).
declare_dynamic(N/A, Items, T) :-
    atom(N), integer(A), A >= 0, !,
    functor(S, N, A),
    (   \+ toc_dynamic(N, A), late_dynamic(N, A, S, Cs)
    ->  Items = [directive('$w_to_dynamic'(S, Cs)), directive('$boot_dynamic'(S))|T]
    ;   Items = [directive('$boot_dynamic'(S))|T]
    ),
    assertz(toc_dynamic(N, A)).
declare_dynamic(S, _, _) :- host_error(S, 'dynamic/1 needs predicate indicators').

% late_dynamic(+Name, +Arity, +Skel, -Clauses): a user's file declares dynamic a predicate of
% which a directive above the declaration has seen clauses as static code. The predicate stays
% static up to the declaration, which makes it dynamic with the clauses read so far (Clauses,
% as assertz/1 takes them): '$w_to_dynamic'/2 runs in the declaration's place. Those clause
% items are kept as early_clause(Skel, first or more, Item): they load no code and run nothing
% while the file is read (their predicate is then in core already, or not needed before the
% declaration); in the compiled file they give the predicate as static clauses (see
% '$w_partial'/3) until the declaration, as the compile had it.
late_dynamic(N, A, S, Cs) :-
    toc_lenient,
    toc_ran_goals(_, _, Loaded, _),
    toc_item_of(N, A, K0, _), K0 =< Loaded, !,
    findall(K-I, ( toc_item_of(N, A, K, _), toc_read_item(K, I), I = clause(_, _) ), KIs),
    retractall(toc_deferred(N, A)),
    assertz(toc_dynamic_late(N, A)),
    mark_early(KIs, S, first, Cs).

mark_early([], _, _, []).
mark_early([K-I|KIs], S, Mark, [C|Cs]) :-
    retract(toc_read_item(K, I)),
    assertz(toc_read_item(K, early_clause(S, Mark, I))),
    I = clause(H0, B),
    (   B == true -> C = H0 ; C = (H0 :- B) ),
    mark_early(KIs, S, more, Cs).

% early_items(+Items, -Items1): the items with those of a late dynamic declaration marked, as
% they are kept by number.
early_items(Items, Items) :- \+ toc_dynamic_late(_, _), !.
early_items(Items, Items1) :-
    early_items(Items, 1, Items0),
    findall(N/A, ( member(early_clause(S, _, _), Items0), functor(S, N, A) ), Ks0),
    sort(Ks0, Ks),
    kept_early(Ks, Items0, Items1).
early_items([], _, []).
early_items([I|Is], P, [I1|Is1]) :-
    (   toc_read_item(P, E), E = early_clause(_, _, _) -> I1 = E ; I1 = I ),
    P1 is P + 1,
    early_items(Is, P1, Is1).

% kept_early(+Keys, +Items, -Items1): the early clauses of each predicate that the compiler
% cannot take are left out (a directive saw the others alone: an item left_out keeps the places
% of the items); the first stays, as refused, when it is one of them (the predicate is defined
% there, with no clause).
kept_early([], Items, Items).
kept_early([K|Ks], Items0, Items) :-
    findall(H0-(H :- B), ( member(early_clause(S, _, clause(H0, B)), Items0), functor(S, N, A),
                           K == N/A, head_of(H0, H) ), Pairs),
    Pairs = [H0-_|_],
    findall(C, member(_-C, Pairs), Cs),
    head_sym(H0, Sym),
    takable_clauses(Cs, Sym, _, Refused),
    remark_early(Items0, K, 1, Refused, first, Items1),
    kept_early(Ks, Items1, Items).

remark_early([], _, _, _, _, []).
remark_early([I|Is], Key, K, Refused, Mark, Out) :-
    (   I = early_clause(S, _, Item), functor(S, N, A), Key == N/A
    ->  K1 is K + 1,
        (   memberchk(K-_-_, Refused), Mark == more -> Out = [left_out|Out1], Mark1 = more
        ;   memberchk(K-_-_, Refused) -> Out = [early_clause(S, first, refused)|Out1], Mark1 = more
        ;   Out = [early_clause(S, Mark, Item)|Out1], Mark1 = more
        ),
        remark_early(Is, Key, K1, Refused, Mark1, Out1)
    ;   Out = [I|Out1],
        remark_early(Is, Key, K, Refused, Mark, Out1)
    ).

drop_early([], []).
drop_early([I|Is], Js) :-
    (   I = early_clause(_, _, _) -> Js = Js1 ; Js = [I|Js1] ),
    drop_early(Is, Js1).

% ---------------------------------------------------------------------------------------------
% From items to compiled predicates

% file_preds(+Items, -Preds, ?Tail, -Directives): the compiled predicates of one file and the
% clauses of '?-'/1 that hold its directives.
file_preds(Items, Preds, Tail, Directives) :-
    file_module(M),
    record_local_preds(Items, M),
    clause_groups(Items, Groups),
    directive_goals(Items, Goals),
    directive_clauses(Goals, Directives0),
    compile_groups(Groups, Preds, Tail0),
    export_aliases(Tail0, Tail),
    findall(N/A, toc_library_call(N, A), Calls),
    (   Calls == [] -> Directives1 = Directives0
    ;   Directives1 = [('?-'(library_aliases(Calls)) :- true)|Directives0]
    ),
    findall(N/A, toc_local(N, A, user_local), Defined),
    (   Defined == [] -> Directives = Directives1
    ;   Directives = [('?-'(library_defined(Defined)) :- true)|Directives1]
    ).

% user_file_code(+Items, -Preds, ?Tail, -Directives): the compiled predicates and directive
% clauses of a user's file. When directives ran while it was read, a load of the compiled file
% must give them the same program: the predicates whose clauses all come above the first of
% them are in Preds; the code of the others is in Preds under a name of its own, which a loading
% step among the directive goals, placed after the directive that precedes their last clauses,
% gives to the predicate ('$w_move'(Split, Moves)), and a
% predicate whose clauses are split by directives gets the clauses above each of them as a
% dynamic predicate before that ('$w_partial'(Skeleton, first or more, Clauses)), until its code
% is loaded.
user_file_code(Items0, Preds, Tail, Directives) :-
    early_items(Items0, Items),
    user_file_code1(Items, Preds, Tail, Directives).
user_file_code1(Items, Preds, Tail, Directives) :-
    findall(B, toc_plain_bound(B), Bs0),
    sort(Bs0, Bounds),
    Bounds \== [],
    length(Items, N),
    toc_ran_goals(_, N, _, _), !,
    staged_file_preds(Items, Bounds, Preds, Tail, Directives).
user_file_code1(Items, Preds, Tail, Directives) :-
    file_preds(Items, Preds, Tail, Directives).

staged_file_preds(Items, Bounds, Preds, Tail, Directives) :-
    file_module(M),
    record_local_preds(Items, M),
    clause_groups(Items, Groups),
    number_items(Items, 1, Bounds, 0, Numbered),
    findall(S-(K-I), ( member(K-I, Numbered), item_sym(I, S) ), Pairs0),
    keysort(Pairs0, Pairs),
    sym_entries(Pairs, Table),
    group_entries(Groups, Table, GroupEntries),
    staged_groups(GroupEntries, Preds, Tail0, Steps),
    export_aliases(Tail0, Tail),
    init_goals(Items, Inits),
    findall(K-X, member(step(K, X), Steps), StepPairs0),
    keysort(StepPairs0, StepPairs),
    staged_goals(Numbered, -1, StepPairs, Inits, Goals),
    directive_clauses(Goals, Directives0),
    % The library aliases are made first; those of names the file defines further down are
    % then noted as replaced (the loading steps replace them).
    findall(N/A, toc_local(N, A, user_local), Defined),
    (   Defined == [] -> Directives1 = Directives0
    ;   Directives1 = [('?-'(library_defined(Defined)) :- true)|Directives0]
    ),
    findall(N/A, toc_library_call(N, A), Calls),
    (   Calls == [] -> Directives = Directives1
    ;   Directives = [('?-'(library_aliases(Calls)) :- true)|Directives1]
    ).

% number_items(+Items, +Position, +Bounds, +K0, -Numbered): each item as K-Item, K the number of
% directives above it that ran while the file was read.
number_items([], _, _, _, []).
number_items([I|Is], P, Bs, K0, [K-I|Ns]) :-
    passed_bounds(Bs, P, K0, Bs1, K),
    P1 is P + 1,
    number_items(Is, P1, Bs1, K, Ns).

passed_bounds([B|Bs], P, K0, Rest, K) :- B < P, !, K1 is K0 + 1, passed_bounds(Bs, P, K1, Rest, K).
passed_bounds(Bs, _, K, Bs, K).

% sym_entries(+Pairs, -Table): the clause items of each predicate, Sym-[K-Item, ...] in the
% order of the source (Pairs sorted by Sym, stably).
sym_entries([], []).
sym_entries([S-E|Ps], [S-[E|Es]|T]) :-
    same_sym_entries(Ps, S, Es, Rest),
    sym_entries(Rest, T).

same_sym_entries([S1-E|Ps], S, [E|Es], Rest) :- S1 == S, !, same_sym_entries(Ps, S, Es, Rest).
same_sym_entries(Ps, _, [], Ps).

% group_entries(+Groups, +Table, -GroupEntries): each group as Group-Entries, Entries its items
% in Table, in the order of Groups (a join on the symbols sorted, then back in that order).
group_entries(Groups, Table, GroupEntries) :-
    numbered_groups(Groups, 1, BySym0),
    keysort(BySym0, BySym),
    join_entries(BySym, Table, Numbered0),
    keysort(Numbered0, Numbered),
    placed_groups(Numbered, GroupEntries).

numbered_groups([], _, []).
numbered_groups([G|Gs], I, [Sym-(I-G)|Ns]) :-
    G = group(Sym, _, _),
    I1 is I + 1,
    numbered_groups(Gs, I1, Ns).

join_entries([], _, []).
join_entries([S-(I-G)|Gs], [S1-Es|Ts], Joined) :-
    (   S == S1 -> Joined = [I-(G-Es)|Joined1], join_entries(Gs, Ts, Joined1)
    ;   S1 @< S -> join_entries([S-(I-G)|Gs], Ts, Joined)
    ).

% staged_groups(+GroupEntries, -Preds, ?Tail, -Steps): the groups with clauses below the first
% directive become steps step(K, move(Split, [Hidden-Skel])), their code compiled as the
% predicate Hidden (loaded with the rest, and named Skel by the step: it costs what the code of
% any predicate costs), and step(K, partial(Skel, Clauses)).
staged_groups([], T, T, []).
staged_groups([G-Entries|Gs], Preds, T, Steps) :-
    G = group(Sym, _, _),
    last_interval(Entries, Last),
    Sym = sym(M, N, A),
    host_symbol_term(M, N, A, Skel),
    (   ( Last > 0 ; taken_pred(Skel) ; joined_key(N/A) )
    ->  compile_group(G, GPs, [], Refused),
        no_protected_pred(GPs),
        hidden_preds(GPs, Sym, Moves, Preds, Preds1),
        (   A > 248 -> Marked = [] ; marked_entries(Entries, 1, Refused, Marked) ),
        partial_steps(Marked, Last, Skel, Steps, [step(Last, move(Split, Moves))|Steps1]),
        (   Marked = [K0-_|_], K0 < Last -> Split = [Skel] ; Split = [] )
    ;   compile_group(G, Preds, Preds1),
        Steps = Steps1
    ),
    staged_groups(Gs, Preds1, T, Steps1).

% hidden_preds(+GroupPreds, +Sym, -Moves, -Preds, ?Tail): the compiled predicates of a group, the
% group's own under its hidden name, with Hidden-Skel in Moves: '$w:Source:Name', of the source
% compiled, so that the hidden code of a file that a directive loads meanwhile is apart.
hidden_preds([], _, [], T, T).
hidden_preds([pred(S, Code)|Ps], Sym, Moves, [pred(S1, Code)|Preds], T) :-
    (   S == Sym
    ->  Sym = sym(M, N, A),
        (   toc_consulting(Source), atom(Source) -> true ; Source = '' ),
        atom_codes(Source, SCs), atom_codes(N, NCs),
        append(SCs, [0':|NCs], HCs0), HCs = [0'$, 0'w, 0':|HCs0], atom_codes(H, HCs),
        S1 = sym(M, H, A),
        host_symbol_term(M, H, A, HS), host_symbol_term(M, N, A, Skel),
        Moves = [HS-Skel|Moves1]
    ;   S1 = S, Moves = Moves1
    ),
    hidden_preds(Ps, Sym, Moves1, Preds, T).

% taken_pred(+Skel): a directive of the file loaded a file that defined the predicate after its
% clauses above (host_note_taken/2): its code is a loading step, which the load right after
% the compile leaves out, as the later definition stands (all its clauses lie above the first
% directive, or it would be a step already).
taken_pred(Skel) :- toc_consulting(Source), host_taken(Source, Skel).

% marked_entries(+Entries, +K, +Refused, -Marked): the entries, those of the clauses the compiler
% refused as K-refused (a directive that calls the predicate sees the others alone, from the
% source as from its compiled file; a predicate with no clause it takes fails, one of more
% arguments than a predicate may have stays undefined).
marked_entries([], _, _, []).
marked_entries([K0-I|Es], K, Refused, [K0-I1|Marked]) :-
    (   memberchk(K-_-_, Refused) -> I1 = refused ; I1 = I ),
    K1 is K + 1,
    marked_entries(Es, K1, Refused, Marked).

last_interval([K-_], K) :- !.
last_interval([_|Es], K) :- last_interval(Es, K).

item_sym(clause(H0, _), Sym) :- head_of(H0, H), \+ dynamic_head(H), head_sym(H0, Sym).
item_sym(asm(H, _), Sym) :- head_sym(H, Sym).

% partial_steps(+Entries, +Last, +Skel, -Steps, ?Tail): for each interval K before Last with
% clauses of the predicate, the step that adds them.
partial_steps(Es, Last, Skel, Steps, T) :- partial_steps(Es, first, Last, Skel, Steps, T).

% The first step of a predicate says so: it replaces what the predicate was.
partial_steps([K-I|Es], Mark, Last, Skel, Steps, T) :-
    K < Last, !,
    same_interval([K-I|Es], K, Skel, Cs, Rest),
    (   Cs == [] -> Ch = [], Chs = [] ; chunks(Cs, [Ch|Chs]) ),
    findall(step(K, partial(Skel, more, Ch1)), member(Ch1, Chs), KSteps),
    Steps = [step(K, partial(Skel, Mark, Ch))|Steps0],
    append(KSteps, Steps1, Steps0),
    partial_steps(Rest, more, Last, Skel, Steps1, T).
partial_steps(_, _, _, _, T, T).

same_interval([K1-I|Es], K, Skel, Cs, Rest) :- K1 =:= K, !,
    (   I == refused -> Cs = Cs1 ; partial_clause(I, Skel, C), Cs = [C|Cs1] ),
    same_interval(Es, K, Skel, Cs1, Rest).
same_interval(Es, _, _, [], Es).

% partial_clause(+Item, +Skeleton, -Clause): a clause as the dynamic predicate of Skeleton holds
% it, its calls resolved as the compiled code resolves them.
partial_clause(clause(H0, B), Skel, (H1 :- B1)) :-
    head_of(H0, H),
    H =.. [_|Args],
    functor(Skel, F, _),
    H1 =.. [F|Args],
    localise_directive(B, B1).

% staged_goals(+Numbered, +K0, +Steps, +Inits, -Goals): the directive goals of the items, the
% steps of interval K (Steps sorted by K) before the goals of its first item, then the
% initialization goals.
staged_goals([], _, _, Inits, Inits).
staged_goals([K-I|Ns], K0, Steps, Inits, Goals) :-
    (   K =:= K0 -> Goals = Goals1, Steps1 = Steps
    ;   group_firsts([K-I|Ns], K, Firsts, Goals0),
        take_steps(Steps, K, Partials, Codes, Steps1),
        step_goals(Partials, Codes, Goals0, Goals1),
        Goals = Firsts
    ),
    (   I = directive('$w_first'(_)) -> Goals2 = Goals1 ; item_goal(I, Goals1, Goals2) ),
    staged_goals(Ns, K, Steps1, Inits, Goals2).

% group_firsts(+Numbered, +K, -Goals, ?Tail): the predicates whose first clause comes after the
% K-th directive are decided before the loading steps there ('$w_first'/1 of the loader).
group_firsts([K1-I|Ns], K, Goals, T) :- K1 =:= K, !,
    (   I = directive(F), F = '$w_first'(_) -> Goals = [F|Goals1] ; Goals = Goals1 ),
    group_firsts(Ns, K, Goals1, T).
group_firsts(_, _, T, T).

take_steps([K1-X|Ss], K, Partials, Codes, Rest) :- K1 =< K, !,
    (   X = partial(S, M, Cs) -> Partials = ['$w_partial'(S, M, Cs)|Partials1], Codes = Codes1
    ;   X = move(Sp, Ms), Partials = Partials1, Codes = [Sp-Ms|Codes1]
    ),
    take_steps(Ss, K, Partials1, Codes1, Rest).
take_steps(Ss, _, [], [], Ss).

% The code of the predicates whose clauses end there comes in one step ('$w_move'(Split, Moves)),
% the clauses of a partial predicate in chunks: one clause with a long list would take long to
% compile.
step_goals(Partials, Codes, Goals, T) :-
    (   Codes == [] -> Tail0 = T
    ;   merge_code_steps(Codes, Split, Moves),
        Tail0 = ['$w_move'(Split, Moves)|T]
    ),
    append(Partials, Tail0, Goals).

chunks([], []) :- !.
chunks(L, [C|Cs]) :- take(48, L, C, Rest), chunks(Rest, Cs).

take(N, [X|Xs], [X|Ys], Rest) :- N > 0, !, N1 is N - 1, take(N1, Xs, Ys, Rest).
take(_, Rest, [], Rest).

merge_code_steps([], [], []).
merge_code_steps([Sp-Ts|Cs], Split, Terms) :-
    merge_code_steps(Cs, Split1, Terms1),
    append(Sp, Split1, Split),
    append(Ts, Terms1, Terms).

load_step('$w_move'(_, _)).
load_step('$w_partial'(_, _, _)).

% export_aliases: in a module file each exported predicate, defined in user, is also reachable
% under the module's own name (Name__M_Module calls) through a one-instruction predicate.
export_aliases(Ps, Ps) :- \+ toc_file_module(_, _), !.
export_aliases(Ps, T) :-
    toc_file_module(M, Exports),
    atom_module(M, M1),
    export_alias_list(Exports, M1, Ps, T).

export_alias_list([], _, T, T).
export_alias_list([E|Es], M, Ps, T) :-
    (   E = N/A, atom(N), integer(A), toc_local(N, A, user), M \== user
    ->  Ps = [pred(sym(M, N, A), [ins(execute, [sym(user, N, A)]), ins(end_clauses, [])])|Ps1]
    ;   Ps = Ps1
    ),
    export_alias_list(Es, M, Ps1, T).

file_module(M) :- toc_file_module(M0, _), !, M = M0.
file_module(user).

% record_local_preds(+Items, +Module): notes every predicate the file defines and where.
record_local_preds([], _).
record_local_preds([I|Is], M) :-
    item_head(I, H),
    !,
    functor(H, N, A),
    (   toc_local(N, A, _) -> true
    ;   item_module(I, M, DM),
        assertz(toc_local(N, A, DM))
    ),
    record_local_preds(Is, M).
record_local_preds([_|Is], M) :- record_local_preds(Is, M).

item_head(clause(H0, _), H) :- head_of(H0, H), \+ dynamic_head(H).
item_head(asm(H, _), H).

item_module(clause(Mod:_, _), _, M) :- atom(Mod), !, atom_module(Mod, M).
item_module(I, FM, M) :- item_head(I, H), definition_module(H, FM, M).

head_of(H, _) :- var(H), !, host_error(H, 'a clause head is a variable').
head_of(M:H, H) :- atom(M), !.
head_of(H, H).

dynamic_head(H) :- goal_term(H), functor(H, N, A), toc_dynamic(N, A).

% definition_module(+Head, +FileModule, -Module): the module that a head defines into.
definition_module(H, FM, M) :-
    functor(H, N, A),
    host_symbol(N, M0, _),
    (   M0 \== user -> M = M0
    ;   user_redefines(N, A) -> ( FM == user -> M = user_local ; M = FM )
    ;   FM == user -> M = user
    ;   toc_file_module(_, Exports), memberchk(N/A, Exports) -> M = user
    ;   M = FM
    ).

% clause_groups(+Items, -Groups): the clauses of each predicate, in order of first appearance; a
% group is group(Sym, Kind, Clauses) with Kind clauses or asm. The items are keyed by symbol and
% place, sorted stably by symbol and split into runs, which costs n log n in the number of
% predicates. The error raised is the first one in the order of the items: a bad head stops the
% keying, and a clash of an assembled predicate above it comes first.
clause_groups(Items, Groups) :-
    keyed_items(Items, 1, Keyed, Stop),
    keysort(Keyed, Sorted),
    sym_entries(Sorted, Runs),
    first_clash(Runs, none, Clash),
    (   Clash = _-clash(Culprit, Message) -> host_error(Culprit, Message)
    ;   Stop = stop(Error) -> throw(Error)
    ;   true
    ),
    run_groups(Runs, Placed0),
    keysort(Placed0, Placed),
    placed_groups(Placed, Groups).

% keyed_items(+Items, +Pos, -Keyed, -Stop): Sym-(Pos-Entry) for each clause or assembled item,
% Entry clause(C) or asm(H, Instrs); Stop is stop(Error) for the error of the first item whose
% head is bad, the items below it left out, and none when there is no such item.
keyed_items([], _, [], none).
keyed_items([I|Is], P, Keyed, Stop) :-
    catch(item_entry(I, P, Entry), E, true),
    P1 is P + 1,
    keyed_rest(E, Entry, Is, P1, Keyed, Stop).

keyed_rest(E, _, _, _, [], stop(E)) :- nonvar(E), !.
keyed_rest(_, none, Is, P, Keyed, Stop) :- !, keyed_items(Is, P, Keyed, Stop).
keyed_rest(_, Entry, Is, P, [Entry|Keyed], Stop) :- keyed_items(Is, P, Keyed, Stop).

item_entry(clause(H0, B), P, Sym-(P-clause((H :- B)))) :-
    head_of(H0, H),
    \+ dynamic_head(H), !,
    check_head(H),
    head_sym(H0, Sym).
item_entry(asm(H, I), P, Sym-(P-asm(H, I))) :- !,
    check_head(H),
    head_sym(H, Sym).
item_entry(_, _, none).

% first_clash(+Runs, +Acc, -Clash): Pos-clash(Culprit, Message) for the first item that clashes
% with an assembled predicate of the same symbol above it, or none.
first_clash([], C, C).
first_clash([_-Es|Rs], C0, C) :-
    (   run_clash(Es, P-X), earlier(P, C0) -> first_clash(Rs, P-X, C)
    ;   first_clash(Rs, C0, C)
    ).

run_clash([_-asm(_, _), P-E|_], P-clash(Culprit, Message)) :- !, asm_clash(E, Culprit, Message).
run_clash([_|Es], P-clash(H, 'an assembled predicate is defined twice')) :- memberchk(P-asm(H, _), Es).

asm_clash(asm(H, _), H, 'an assembled predicate is defined twice').
asm_clash(clause(C), C, 'clauses added to an assembled predicate').

earlier(_, none).
earlier(P, P0-_) :- P < P0.

% run_groups(+Runs, -Placed): each run, free of clashes, as Pos-Group with Pos its first item.
run_groups([], []).
run_groups([Sym-[P-E|Es]|Rs], [P-G|Gs]) :-
    run_group(E, Es, Sym, G),
    run_groups(Rs, Gs).

run_group(asm(_, I), _, Sym, group(Sym, asm, I)).
run_group(clause(C), Es, Sym, group(Sym, clauses, [C|Cs])) :- run_clauses(Es, Cs).

run_clauses([], []).
run_clauses([_-clause(C)|Es], [C|Cs]) :- run_clauses(Es, Cs).

placed_groups([], []).
placed_groups([_-G|Ps], [G|Gs]) :- placed_groups(Ps, Gs).

check_head(H) :- goal_term(H), \+ number(H), !.
check_head(H) :- host_error(H, 'a clause head must be an atom or a compound term').

head_sym(M:H, sym(M1, N1, A)) :- atom(M), !,
    functor(H, N, A), host_symbol(N, _, N1), atom_module(M, M1).
head_sym(H, sym(M, N1, A)) :-
    functor(H, N, A), toc_local(N, A, M), !, host_symbol(N, _, N1).
head_sym(H, sym(M, N1, A)) :-
    functor(H, N, A), file_module(FM), definition_module(H, FM, M), host_symbol(N, _, N1).

atom_module(M, M1) :- atom(M), !, host_symbol(M, _, M1).
atom_module(M, _) :- host_error(M, 'a module must be an atom').

% call_sym(+Name, +Arity, -Sym): the predicate that a plain call names in this file.
call_sym(N, A, sym(M, N1, A)) :-
    host_symbol(N, M0, N1),
    (   M0 \== user -> M = M0
    ;   toc_local(N, A, M1) -> M = M1
    ;   library_call(N, A) -> M = user_local
    ;   M = user
    ).

% library_call(+Name, +Arity): a user's file calls a predicate of the system's library (not a
% standard built-in). The call goes to the user's module, where the user's own definition, from
% whichever file, takes the library's place; until there is one, an alias made at load time
% (library_aliases/1) leads to the library's. The note makes the file's directives make it.
library_call(N, A) :-
    toc_lenient, host_symbol(N, user, _), \+ iso_builtin(N, A), \+ system_name(N),
    library_pred(N, A), !,
    (   toc_library_call(N, A) -> true ; assertz(toc_library_call(N, A)) ).
system_name(N) :- atom_codes(N, [0'$|_]).

% library_aliases(+Specs): run first by a user's file when it is loaded: each Name/Arity it
% calls through user_local gets there an alias to the library's predicate, unless a user's
% file has defined it there already.
library_aliases([]).
library_aliases([N/A|Ss]) :-
    host_symbol_term(user_local, N, A, Skel),
    (   '$defined'(Skel) -> true
    ;   toc_core_terms([pred(sym(user_local, N, A),
                             [ins(execute, [sym(user, N, A)]), ins(end_clauses, [])])], L),
        load_in_core(L),
        assertz(toc_library_alias(N, A))
    ),
    library_aliases(Ss).

% library_defined(+Specs): run first by a user's file that defines library names: the alias of
% each, if any, has been replaced by the file's definition.
library_defined([]).
library_defined([N/A|Ss]) :-
    nb_setval('$user_library_names', yes),
    retractall(toc_library_alias(N, A)),
    library_defined(Ss).

% '$user_goal'(+Goal, -Goal1): a goal that user code meta-calls, its names resolved as a call
% from a user's file resolves them. Only needed once a user's file has defined library names.
'$user_goal'(G, G1) :-
    (   nonvar(G), nb_getval('$user_library_names', yes) -> toc_user_goal(G, G1) ; G1 = G ).

% toc_alias_goal(+Goal, -LibraryGoal): Goal calls the alias of a library predicate (the
% debugger shows the library's goal in its place).
toc_alias_goal(G, G1) :-
    add_module(G, user_local, G1), functor(G1, N, A), toc_library_alias(N, A), !.

% toc_user_goal(+Goal, -Goal1): a goal given at the top level, its library calls sent where a
% user's file sends them: to the user's own definition when one is loaded.
toc_user_goal(G, '$ucall'(G)) :- var(G), !.
toc_user_goal(M:G, G1) :- M == user, !, toc_user_goal(G, G1).
toc_user_goal(G, G1) :- control_goal(G, Gs, G1, Gs1), !, localise_goals(toc_user_goal, Gs, Gs1).
toc_user_goal(G, G1) :-
    goal_term(G), \+ atom_is_list_cell(G), functor(G, N, A), host_symbol(N, user, _),
    !,
    (   \+ iso_builtin(N, A), host_symbol_term(user_local, N, A, Skel), '$defined'(Skel)
    ->  host_symbol_term(user_local, N, 0, F1)
    ;   F1 = same
    ),
    (   F1 == same, \+ meta_pred(N, A) -> G1 = G
    ;   G =.. [F|Args0],
        localise_meta_args_with(toc_user_goal, N, A, 1, Args0, Args),
        (   F1 == same -> G1 =.. [F|Args] ; G1 =.. [F1|Args] )
    ).
toc_user_goal(G, G).

% meta_pred(+Name, +Arity): the predicate takes a goal or a closure.
meta_pred(N, A) :- ( meta_arg(N, A, _) ; closure_arg(N, A, _, _) ), !.

% The file's directives, and the clauses of its dynamic predicates, run at load time as the
% facts of '?-'/1, in order.
% The goals of initialization/1 directives run after all the others of their file.
directive_goals(Items, Goals) :-
    directive_goals(Items, Goals, Inits),
    init_goals(Items, Inits).

init_goals(Items, Inits) :-
    findall(call(G), member(init(G), Items), Inits0),
    findall('$init_main'(G), member(init_main(G), Items), Mains),
    append(Inits0, Mains, Inits).

directive_goals([], T, T).
directive_goals([I|Is], Gs, T) :- item_goal(I, Gs, Gs1), directive_goals(Is, Gs1, T).

item_goal(directive(D), [D|T], T) :- !.
item_goal(early_clause(S, Mark, refused), ['$w_partial'(S, Mark, [])|T], T) :- !.
item_goal(early_clause(S, Mark, I), ['$w_partial'(S, Mark, [C])|T], T) :- !,
    partial_clause(I, S, C).
item_goal(clause(H0, B), [G|T], T) :-
    head_of(H0, H), dynamic_head(H), !,
    (   B == true -> C = H0 ; C = (H0 :- B) ),
    (   toc_lenient -> G = '$file_clause'(C) ; G = assertz(C) ).
item_goal(_, T, T).

directive_pred([], []) :- !.
directive_pred(Cs, Preds) :-
    compile_group(group(sym(user, '?-', 1), clauses, Cs), Preds, []).

directive_clauses([], []).
directive_clauses([D|Ds], [('?-'(D2) :- true)|Cs]) :-
    (   load_step(D) -> D2 = D ; localise_directive(D, D2) ),
    directive_clauses(Ds, Cs).

localise_directive(D, D) :- var(D), !.
localise_directive(call(G), call(G1)) :- var(G), !, localise_goal(G, G1).
localise_directive(call('$source_at'(L, G)), '$source_at'(L, G1)) :- !,
    localise_directive(call(G), G1).
localise_directive('$init_main'(G), '$init_main'(G)) :- var(G), !.
localise_directive('$init_main'('$source_at'(L, G)), '$source_at'(L, '$init_main'(G1))) :- !,
    localise_directive(call(G), G1).
localise_directive('$init_main'(G), '$init_main'(G1)) :- !,
    localise_directive(call(G), G1).
localise_directive('$source_at'(L, G), '$source_at'(L, G1)) :- !,
    localise_directive(G, G1).
localise_directive(D, D1) :- localise_goal(D, D1).

localise_meta_goal(G, G1) :-
    struct(G), \+ atom_is_list_cell(G), !,
    functor(G, N, A), G =.. [F|Args0],
    localise_meta_args(N, A, 1, Args0, Args),
    G1 =.. [F|Args].
localise_meta_goal(G, G).

% localise_goal(+Goal, -Goal1): a goal called as data resolved as the same goal in a clause
% body of this file: each goal in it, through control constructs and the goal arguments of
% meta-predicates, that names a predicate this file defines in its own module is renamed to that
% module's symbol, and a user's file's call of a library name goes to user_local.
localise_goal(G, G1) :- var(G), !, ( toc_lenient -> G1 = '$ucall'(G) ; G1 = G ).
localise_goal(M:G, G1) :- M == user, user_goal_as_plain(G), !, localise_goal(G, G1).
localise_goal(G, G1) :- control_goal(G, Gs, G1, Gs1), !, localise_goals(localise_goal, Gs, Gs1).
localise_goal(G, G2) :- localise_meta_goal(G, G1), localise_name(G1, G2).

% control_goal(+Goal, -Goals, -Goal1, -Goals1): Goal is a control construct over Goals; Goal1 is
% the same construct over Goals1. The goal of V^G is G, as bagof/3 and setof/3 call it.
control_goal((A, B), [A, B], (A1, B1), [A1, B1]).
control_goal((A ; B), [A, B], (A1 ; B1), [A1, B1]).
control_goal((A -> B), [A, B], (A1 -> B1), [A1, B1]).
control_goal('*->'(A, B), [A, B], '*->'(A1, B1), [A1, B1]).
control_goal(\+ A, [A], \+ A1, [A1]).
control_goal(V ^ A, [A], V ^ A1, [A1]).

localise_goals(_, [], []).
localise_goals(P, [G|Gs], [G1|Gs1]) :- localise_arg(P, G, G1), localise_goals(P, Gs, Gs1).

localise_name(G, G1) :-
    goal_term(G), \+ atom_is_list_cell(G), functor(G, N, A), host_symbol(N, user, _),
    (   toc_local(N, A, M), M \== user -> true
    ;   \+ toc_local(N, A, _), library_call(N, A) -> M = user_local
    ), !,
    G =.. [_|Args],
    host_symbol_term(M, N, 0, N1),
    G1 =.. [N1|Args].
localise_name(G, G).

atom_is_list_cell(G) :- G = [_|_].

compile_groups([], Ps, Ps).
compile_groups([G|Gs], Ps, Tail) :-
    (   toc_sinking, fact_group(G)
    ->  sink_fact_group(G), G = group(Sym, _, _), Ps = [pred(Sym, sunk)|Ps1]
    ;   toc_sinking
    ->  compile_group(G, GPs, []), sink_preds(GPs, Ps, Ps1)
    ;   compile_group(G, Ps, Ps1)
    ),
    compile_groups(Gs, Ps1, Tail).

% compile_group(+Group, -Preds, ?Tail): a source predicate and its auxiliary predicates.
compile_group(G, Preds, Tail) :- compile_group(G, Preds, Tail, _).

% compile_group(+Group, -Preds, ?Tail, -Refused): Refused holds K-Clause-bad(Message, Culprit)
% for each clause left out, the K-th of the group.
compile_group(group(Sym, asm, Instrs), [pred(Sym, Code)|Ps], Ps, []) :- !,
    assemble(Instrs, Sym, Code).
compile_group(group(Sym, clauses, Cs), Preds, Tail, Refused) :-
    toc_lenient, \+ toc_all_clauses, !,
    catch(compile_pred_queue([Sym-Cs|QT], QT, Sym, 0, Preds, Tail), error(toc_compile(_, _), _), Failed = yes),
    (   Failed == yes -> compile_takable(Sym, Cs, Preds, Tail, Refused) ; Refused = [] ).
compile_group(group(Sym, clauses, Cs), Preds, Tail, []) :-
    compile_pred_queue([Sym-Cs|QT], QT, Sym, 0, Preds, Tail).

% compile_takable(+Sym, +Clauses, -Preds, ?Tail, -Refused): a user's predicate whose clauses
% the compiler cannot all take (too many variables live at a call, too many registers, ...):
% each clause it cannot take is reported with its file and line and left out, as a clause
% refused when it was read is; the predicate is compiled from the others (it fails when none is
% left, unless it has more arguments than a predicate may have: then it stays undefined). A
% clause is tried as the predicate compiles it: when another clause kept cuts, with the cut
% barrier in the register after the arguments.
compile_takable(Sym, Cs, Preds, Tail, Refused) :-
    takable_clauses(Cs, Sym, Kept, Refused0),
    report_refused(Refused0, Sym),
    takable_code(Kept, Cs, Sym, Refused0, Preds, Tail, Refused).

takable_code([], _, sym(_, _, A), R, Ps, Ps, R) :- A > 248, !.
takable_code([], _, Sym, R, [pred(Sym, [ins(fail, []), ins(end_clauses, [])])|Ps], Ps, R) :- !.
takable_code(Kept, Cs, Sym, R0, Preds, Tail, R) :-
    catch(compile_pred_queue([Sym-Kept|QT], QT, Sym, 0, Preds, Tail),
          error(toc_compile(Msg, Culprit), _), E = bad(Msg, Culprit)),
    (   var(E) -> R = R0
    ;   E = bad(Msg, Culprit),
        all_refused(Cs, Sym, 1, Msg, Culprit, R0, R1),
        takable_code([], Cs, Sym, R1, Preds, Tail, R)
    ).

% takable_clauses(+Clauses, +Sym, -Kept, -Refused): each clause compiled alone, then, when some
% clause that compiles cuts, each that does not cut compiled with the cut barrier as well;
% Refused holds K-Clause-bad(Message, Culprit) for the K-th clause when it does not compile.
takable_clauses(Cs, Sym, Kept, Refused) :-
    findall(R-Cut, ( member(C, Cs), clause_compile(Sym, C, own, R, Cut) ), Alone),
    (   memberchk(ok-yes, Alone) -> Context = yes ; Context = no ),
    takable_in(Cs, Alone, Sym, Context, 1, Kept, Refused).

takable_in([], [], _, _, _, [], []).
takable_in([C|Cs], [R0-Cut|Rs], Sym, Context, K, Kept, Refused) :-
    (   R0 == ok, Cut == no, Context == yes -> clause_compiles(Sym, C, yes, R, _) ; R = R0 ),
    (   R == ok -> Kept = [C|Kept1], Refused = Refused1
    ;   Kept = Kept1, Refused = [K-C-R|Refused1]
    ),
    K1 is K + 1,
    takable_in(Cs, Rs, Sym, Context, K1, Kept1, Refused1).

report_refused([], _).
report_refused([K-C-bad(Msg, Culprit)|Rs], Sym) :-
    refuse_clause(Sym, K, C, Msg, Culprit),
    report_refused(Rs, Sym).

% all_refused(+Clauses, +Sym, +K, +Message, +Culprit, +Refused0, -Refused): clauses that compile
% one by one but not together are all refused with the error of the whole.
all_refused([], _, _, _, _, _, []).
all_refused([C|Cs], Sym, K, Msg, Culprit, Refused0, [K-C-bad(Msg, Culprit)|Refused]) :-
    (   memberchk(K-_-_, Refused0) -> true ; refuse_clause(Sym, K, C, Msg, Culprit) ),
    K1 is K + 1,
    all_refused(Cs, Sym, K1, Msg, Culprit, Refused0, Refused).

refuse_clause(Sym, K, C, Msg, Culprit) :-
    report_clause(Sym, K, C, Msg, Culprit),
    Sym = sym(_, N, A),
    add_listing_note(refused_clause(N, A, K)).

% clause_compiles(+Sym, +Clause, +CutBarrier, -Result, -Cuts): Result is ok when the clause
% compiles as the only clause of its predicate, with the cut barrier when CutBarrier is yes,
% without when no, as the clause needs when own; else bad(Message, Culprit) from the compiler's
% refusal. Cuts tells whether the clause cuts (no when it cannot be expanded). The clause is
% left as it was.
clause_compiles(Sym, C, CutBarrier, R, Cuts) :-
    findall(R0-Cuts0, clause_compile(Sym, C, CutBarrier, R0, Cuts0), [R-Cuts]).

clause_compile(Sym, C, CutBarrier, R, Cuts) :-
    catch(( expand_clauses([C], Sym, 0, K1, Flat, QT, QT1),
            pred_cut(Flat, Cuts),
            ( CutBarrier == own -> HasCut = Cuts ; HasCut = CutBarrier ),
            compile_pred(Sym, Flat, HasCut, _),
            compile_pred_queue(QT, QT1, Sym, K1, _, []),
            R = ok ),
          error(toc_compile(Msg, Culprit), _), ( R = bad(Msg, Culprit), Cuts = no )), !.
clause_compile(sym(_, N, A), _, _, bad('the clause cannot be compiled', N/A), no).

% clause_compiles(+Sym, +Clause, -Result): ok when the clause compiles on its own, else
% bad(Message, Culprit).
clause_compiles(Sym, C, R) :- clause_compiles(Sym, C, own, R, _).

% report_clause(+Sym, +K, +Clause, +Message, +Culprit): the error about the K-th clause of a
% predicate, at the place where that clause was read (when the clauses of the predicate read
% are exactly those compiled; a directive carries its line), kept once with the messages about
% the file.
report_clause(sym(_, N, A), K, C, Msg, Culprit) :-
    findall(P, toc_item_of(N, A, _, P), Places),
    (   nth_place(Places, K, F:L)
    ->  Message = format('~w: ~q (clause ~d of ~q)', [Msg, Culprit, K, N/A])
    ;   C = ('?-'('$source_at'(L, _)) :- _), toc_consulting(F)
    ->  Message = format('~w: ~q (a directive)', [Msg, Culprit])
    ;   toc_consulting(Path)
    ->  F = '', L = 0, Message = format('~w: ~w: ~q (clause ~d of ~q)', [Path, Msg, Culprit, K, N/A])
    ;   F = '', L = 0, Message = format('~w: ~q (clause ~d of ~q)', [Msg, Culprit, K, N/A])
    ),
    (   toc_kept_message(error, F, L, Message) -> true
    ;   assertz(toc_kept_message(error, F, L, Message))
    ).

nth_place([P|_], 1, P) :- !.
nth_place([_|Ps], K, P) :- K > 1, K1 is K - 1, nth_place(Ps, K1, P).

% compile_pred_queue(+Queue, +QueueTail, ...): the queue is an open list, so that the auxiliary
% predicates of each one compiled join its end at once, however long it has grown.
compile_pred_queue(Q, QT, _, _, Ps, Ps) :- Q == QT, !.
compile_pred_queue([Sym-Cs|Q], QT, Top, K0, [pred(Sym, Code)|Ps], Tail) :-
    expand_clauses(Cs, Top, K0, K1, Flat, QT, QT1),
    compile_pred(Sym, Flat, Code),
    compile_pred_queue(Q, QT1, Top, K1, Ps, Tail).

% ---------------------------------------------------------------------------------------------
% Control constructs to auxiliary predicates

% expand_clauses(+Clauses, +TopSym, +K0, -K, -Flat, -Aux, ?AuxTail): each clause becomes
% fc(Args, CutVar, Goals) with Goals a list of plain goals; control constructs become calls of
% new predicates Aux = [Sym-Clauses, ...]. K numbers the auxiliary predicates of TopSym.
expand_clauses([], _, K, K, [], A, A).
expand_clauses([(H :- B)|Cs], Top, K0, K, [fc(Args, Cut, Goals)|Fs], A0, A) :-
    copy_term((H :- B), (H1 :- B1)),
    head_args(H1, Args),
    expand_body(B1, Cut, H1-Cut, Top, K0, K1, Goals, [], A0, A1),
    expand_clauses(Cs, Top, K1, K, Fs, A1, A).

head_args(M:H, Args) :- atom(M), !, H =.. [_|Args].
head_args(H, Args) :- H =.. [_|Args].

% expand_body(+Body, +Cut, +Outer, +Top, +K0, -K, -Goals, ?GTail, -Aux, ?ATail): Outer is a
% term whose variables are those used outside Body (the head, the cut, the goals around it).
expand_body(G, _, _, _, K, K, [call(G)|T], T, A, A) :- var(G), !.
expand_body((P, Q), Cut, Outer, Top, K0, K, Gs, T, A0, A) :- !,
    conj_goals((P, Q), Goals, []),
    outside_vars(Goals, Outer, Outsides),
    expand_goals(Goals, Outsides, Cut, Top, K0, K, Gs, T, A0, A).
expand_body(!, Cut, _, _, K, K, ['$cut'(Cut)|T], T, A, A) :- !.
expand_body(true, _, _, _, K, K, T, T, A, A) :- !.
expand_body('$expanded'(B), _, _, _, K, K, Gs, T, A, A) :- !, conj_goals(B, Gs, T).
expand_body('$get_cut'(X), Cut, _, _, K, K, [X = Cut|T], T, A, A) :- !.
expand_body((C -> Then ; Else), _, _, _, K, K, ['$ite'(Cond, TG, EG)|T], T, A, A) :-
    inline_ite(C, Then, Else, Cond, TG, EG), !.
expand_body((C -> Then ; Else), Cut, Outer, Top, K0, K, [Call|T], T, A0, A) :- !,
    expand_ite(C, Then, Else, Cut, Outer, Top, K0, K, Call, A0, A).
expand_body(';'('*->'(C, Then), Else), Cut, Outer, Top, K0, K, Gs, T, A0, A) :- !,
    soft_cut(C, Then, Else, B),
    expand_body(B, Cut, Outer, Top, K0, K, Gs, T, A0, A).
expand_body('*->'(C, Then), Cut, Outer, Top, K0, K, Gs, T, A0, A) :- !,
    local_cut(C, C1),
    expand_body((C1, Then), Cut, Outer, Top, K0, K, Gs, T, A0, A).
expand_body((P ; Q), Cut, Outer, Top, K0, K, [Call|T], T, A0, A) :- !,
    disjuncts((P ; Q), Ds),
    vars_of(Ds-Outer, OuterB),
    branch_clauses(Ds, Cut, OuterB, Top, K0, K1, Bodies, A0, A1),
    vars_of(Bodies, VDs),
    new_aux(Top, K1, K, VDs, Outer, Aux, Call),
    Aux = _-Head,
    aux_clauses(Bodies, Head, Cs),
    add_aux(Aux, Cs, A1, A).
expand_body((C -> Then), Cut, Outer, Top, K0, K, Gs, T, A0, A) :- !,
    expand_body((C -> Then ; fail), Cut, Outer, Top, K0, K, Gs, T, A0, A).
expand_body(\+ G, Cut, Outer, Top, K0, K, Gs, T, A0, A) :- !,
    expand_body((G -> fail ; true), Cut, Outer, Top, K0, K, Gs, T, A0, A).
expand_body(M:G, Cut, Outer, Top, K0, K, Gs, T, A0, A) :- M == user, user_goal_as_plain(G), !,
    expand_body(G, Cut, Outer, Top, K0, K, Gs, T, A0, A).
expand_body(M:G, _, _, _, K, K, [Goal|T], T, A, A) :- atom(M), goal_term(G), !,
    Goal = '$module_call'(M, G).
expand_body(G, _, _, _, K, K, [G|T], T, A, A) :- goal_term(G), !.
expand_body(G, _, _, _, _, _, _, _, _, _) :- host_error(G, 'a goal must be callable').

% user_goal_as_plain(+Goal): in a user's file, user:Goal names what Goal names there, a user's
% own definition of a library name included, unless the file's own module defines Goal.
user_goal_as_plain(G) :-
    toc_lenient, goal_term(G), G \== !, \+ control_goal(G, _, _, _), functor(G, N, A),
    \+ ( toc_local(N, A, M), M \== user, M \== user_local ).

% soft_cut(+Cond, +Then, +Else, -Body): (Cond *-> Then ; Else) runs Then after each solution of
% Cond, and Else only when Cond has none. A flag cell set without trailing (usetarg/3) when
% Cond first succeeds tells the second branch whether to run; goals that Cond woke run before
% the flag is set. A cut inside Cond is local to it.
soft_cut(C, Then, Else, (F = '$soft_cut'(0), ((C1, '$wakeup_point', usetarg(1, F, 1), Then) ;
                                              (arg(1, F, 0), Else)))) :-
    local_cut(C, C1).

local_cut(C, call(C)) :- has_cut(C), !.
local_cut(C, C).

% inline_ite: an if-then-else whose condition is made of tests that can jump (arithmetic and
% standard-order comparisons, \=, var/1; nonvar/1 or a negated condition alone by swapping
% the branches) and whose
% branches run no predicate stays in the clause, without a choicepoint.
inline_ite(C, Then, Else, Cond, TG, EG) :-
    nonvar(C), C = nonvar(X), !,
    inline_ite(var(X), Else, Then, Cond, TG, EG).
inline_ite(C, Then, Else, Cond, TG, EG) :-
    nonvar(C), C = (\+ C1), !,
    inline_ite(C1, Else, Then, Cond, TG, EG).
inline_ite(C, Then, Else, Cond, TG, EG) :-
    jump_tests(C, Cond, []),
    inline_part(Then, TG, []),
    inline_part(Else, EG, []).

jump_tests(G, _, _) :- var(G), !, fail.
jump_tests((A, B), Gs, T) :- !, jump_tests(A, Gs, Gs1), jump_tests(B, Gs1, T).
jump_tests(true, T, T) :- !.
jump_tests(var(X), [var(X)|T], T) :- !.
jump_tests(G, [G|T], T) :-
    G =.. [Op, X, Y], ( arith_test(Op, _) ; term_test(Op, _, _) ), !.

inline_part(G, _, _) :- var(G), !, fail.
inline_part((A, B), Gs, T) :- !, inline_part(A, Gs, Gs1), inline_part(B, Gs1, T).
inline_part(true, T, T) :- !.
inline_part((C -> Th ; El), ['$ite'(Cond, TG, EG)|T], T) :- !, inline_ite(C, Th, El, Cond, TG, EG).
inline_part((C -> Th), Gs, T) :- !, inline_part((C -> Th ; fail), Gs, T).
inline_part(\+ G, Gs, T) :- !, inline_part((G -> fail ; true), Gs, T).
inline_part(G, [G|T], T) :- inline_goal(G).

% inline_goal: a goal compiled to instructions only, with no cut and no control construct.
inline_goal(G) :- ( G == fail ; G == false ), !.
inline_goal(_ = _) :- !.
inline_goal(_ is _) :- !.
inline_goal(G) :-
    G =.. [Op, X, Y], ( arith_test(Op, _) ; term_test(Op, _, _) ), !.
inline_goal(G) :-
    struct_or_atom(G), functor(G, N, A), host_symbol(N, user, _),
    inline_builtin(N, A, _), \+ wrapper_only(N, A, _), \+ redefined_locally(N, A).

expand_goals([], [], _, _, K, K, T, T, A, A).
expand_goals([G|Gs], [O|Os], Cut, Top, K0, K, Out, T, A0, A) :-
    expand_body(G, Cut, [Cut|O], Top, K0, K1, Out, Out1, A0, A1),
    expand_goals(Gs, Os, Cut, Top, K1, K, Out1, T, A1, A).

% outside_vars(+Goals, +Outer, -Outsides): for each goal of a conjunction, its variables that
% are also used outside it, in another goal or in Outer (the cut, always outside, is added by
% expand_goals/10). The variables are marked for a while (findall/3 undoes it): each records
% the first goal that has it and whether another one, or Outer, has it too, so that no goal's
% variables are looked for in all the other goals.
outside_vars(Goals, Outer, Outsides) :-
    goal_var_lists(Goals, VLists),
    findall(Masks,
            ( vars_of(Outer, OVs), mark_outer(OVs), mark_goals(VLists, 1), var_masks(VLists, Masks) ),
            [Masks]),
    masked_vars(VLists, Masks, Outsides).

goal_var_lists([], []).
goal_var_lists([G|Gs], [Vs|Vss]) :- vars_of(G, Vs), goal_var_lists(Gs, Vss).

mark_outer([]).
mark_outer([m(outer, yes)|Vs]) :- mark_outer(Vs).

mark_goals([], _).
mark_goals([Vs|Vss], K) :- mark_vars(Vs, K), K1 is K + 1, mark_goals(Vss, K1).

mark_vars([], _).
mark_vars([V|Vs], K) :-
    (   var(V) -> V = m(K, _)
    ;   V = m(J, Again), J \== K -> Again = yes
    ;   true
    ),
    mark_vars(Vs, K).

var_masks([], []).
var_masks([Vs|Vss], [M|Ms]) :- var_mask(Vs, M), var_masks(Vss, Ms).

var_mask([], []).
var_mask([m(_, Again)|Vs], [B|Bs]) :- ( Again == yes -> B = 1 ; B = 0 ), var_mask(Vs, Bs).

masked_vars([], [], []).
masked_vars([Vs|Vss], [M|Ms], [O|Os]) :- masked(Vs, M, O), masked_vars(Vss, Ms, Os).

masked([], [], []).
masked([V|Vs], [B|Bs], O) :- ( B =:= 1 -> O = [V|O1] ; O = O1 ), masked(Vs, Bs, O1).

struct_or_atom(G) :- atom(G), !.
struct_or_atom(G) :- struct(G).

% An if-then-else becomes aux(Vs) :- C, !, Then. aux(Vs) :- Else. A cut inside the condition
% is local to it, so such a condition runs as a predicate of its own.
% The two branches are two clauses, so they share no binding: Then runs after the condition's
% bindings, Else without them. Each branch is expanded with the variables around it alone, as
% one list: the other branch, often the rest of a deep nesting, is not walked at each level.
expand_ite(C, Then, Else, Cut, Outer, Top, K0, K, Call, A0, A) :-
    vars_of(C-Outer, OuterT),
    vars_of(Outer, OuterE),
    expand_body(Then, Cut, OuterT, Top, K0, K1, TG, [], A0, A1),
    expand_body(Else, Cut, OuterE, Top, K1, K2, EG, [], A1, A2),
    (   has_cut(C)
    ->  vars_of(C, VC),
        new_aux(Top, K2, K3, VC, VC, AuxC, CCall),
        AuxC = _-HC,
        add_aux(AuxC, [(HC :- C)], A2, A3),
        Cond = CCall
    ;   K3 = K2, A3 = A2, Cond = C
    ),
    goals_body(TG, TB),
    goals_body(EG, EB),
    vars_of(Cond-TB-EB, Vs),
    new_aux(Top, K3, K, Vs, Outer, Aux, Call),
    Aux = _-Head,
    add_aux(Aux, [(Head :- (Cond, !, '$expanded'(TB))), (Head :- '$expanded'(EB))], A3, A).

branch_clauses([], _, _, _, K, K, [], A, A).
branch_clauses([D|Ds], Cut, Outer, Top, K0, K, [B|Bs], A0, A) :-
    expand_body(D, Cut, Outer, Top, K0, K1, G, [], A0, A1),
    goals_body(G, B0),
    B = '$expanded'(B0),
    branch_clauses(Ds, Cut, Outer, Top, K1, K, Bs, A1, A).

aux_clauses([], _, []).
aux_clauses([B|Bs], H, [(H :- B)|Cs]) :- aux_clauses(Bs, H, Cs).

disjuncts(G, [G]) :- var(G), !.
disjuncts((P ; Q), [P|Ds]) :- \+ ite_left(P), !, disjuncts(Q, Ds).
disjuncts(G, [G]).

ite_left(P) :- nonvar(P), P = (_ -> _).
ite_left(P) :- nonvar(P), P = '*->'(_, _).

% Goals already expanded are kept as they are when the auxiliary clause is expanded again.
conj_goals(G, [G|T], T) :- var(G), !.
conj_goals((A, B), Gs, T) :- !, conj_goals(A, Gs, Gs1), conj_goals(B, Gs1, T).
conj_goals(true, T, T) :- !.
conj_goals(G, [G|T], T).

goals_body([], true).
goals_body([G], G) :- !.
goals_body([G|Gs], (G, B)) :- goals_body(Gs, B).

% has_cut(+Goal): Goal cuts at a place transparent to cut.
has_cut(G) :- var(G), !, fail.
has_cut(!).
has_cut((A, B)) :- ( has_cut(A) -> true ; has_cut(B) ).
has_cut((A ; B)) :- ( has_cut(A) -> true ; has_cut(B) ).
has_cut((A -> B)) :- ( has_cut(A) -> true ; has_cut(B) ).
has_cut('*->'(A, B)) :- ( has_cut(A) -> true ; has_cut(B) ).

% new_aux(+Top, +K0, -K, +Vars, +Outer, -Aux, -Call): a new auxiliary predicate over the
% variables of the construct that are also used outside it. Aux = Sym-Head, Call the goal.
new_aux(sym(M, N, A), K0, K, Vars, Outer, sym(M, AuxName, Arity)-Head, Call) :-
    K is K0 + 1,
    shared_vars(Vars, Outer, Shared),
    aux_name(N, A, K, AuxName),
    aux_args(Shared, Args),
    Head =.. [AuxName|Args],
    length(Args, Arity),
    Call = '$call_sym'(sym(M, AuxName, Arity), Head).

% aux_args(+Vars, -Args): the variables as the arguments, or, more than a predicate may take,
% gathered in terms of at most 255 arguments each.
aux_args(Vars, Args) :-
    length(Vars, N), max_arity(Max),
    (   N =< Max -> Args = Vars
    ;   var_groups(Vars, Groups), aux_args(Groups, Args)
    ).

var_groups([], []) :- !.
var_groups(Vars, [G|Gs]) :-
    take(255, Vars, Group, Rest),
    G =.. ['$vars'|Group],
    var_groups(Rest, Gs).

% add_aux(+Aux, +Clauses, -Queue, ?Tail): queues an auxiliary predicate; its clauses are
% copied now, before the caller's variables are taken over by code generation.
add_aux(Sym-_, Cs, [Sym-Cs1|T], T) :- copy_term(Cs, Cs1).

aux_name(N, A, K, Name) :-
    atom_codes(N, C1), name(A, C2), name(K, C3),
    append(C1, [0'/|C2], C12), append(C12, [0'$|C3], C),
    atom_codes(Name, C).

shared_vars(Vars, Outer, Shared) :-
    vars_of(Outer, OuterVars),
    shared_vars_in(Vars, OuterVars, Shared).

shared_vars_in([], _, []).
shared_vars_in([V|Vs], Outer, S) :-
    (   var_member(V, Outer) -> S = [V|S1] ; S = S1 ),
    shared_vars_in(Vs, Outer, S1).

% ---------------------------------------------------------------------------------------------
% Term tests with the meaning the compiler needs on every host (the engine's compound/1 leaves
% out list pairs, its callable/1 asks for a defined predicate, its is_list/1 looks at one pair).

struct(T) :- nonvar(T), \+ atomic(T).
goal_term(T) :- atom(T), !.
goal_term(T) :- struct(T).
% A list ending in [] (is_list/1 ends on a cyclic list too).
proper_list(L) :- is_list(L).

% ---------------------------------------------------------------------------------------------
% Variables, in order of first appearance (term_variables/2 gives them in that order and in
% time linear in the term; the walk below would compare each variable met with all before)

vars_of(T, Vs) :- term_variables(T, Vs).

% vars_of(T, Acc, Vs): Vs is Acc with the variables of T not in it put in front, the last found
% first. term_variables/2 walks T, so that any term (a cyclic one too) ends the walk.
vars_of(T, Acc, Vs) :- term_variables(T, TVs), add_new_vars(TVs, Acc, Vs).

add_new_vars([], Acc, Acc).
add_new_vars([V|Vs], Acc, All) :-
    (   var_member(V, Acc) -> Acc1 = Acc ; Acc1 = [V|Acc] ),
    add_new_vars(Vs, Acc1, All).

% A list that ends unbound has no further members: it is not grown for ever.
var_member(V, L) :- nonvar(L), L = [W|Ws], ( V == W -> true ; var_member(V, Ws) ).

% ---------------------------------------------------------------------------------------------
% Predicates: entry, indexing, clause chain
%
% Code is a list of instructions ins(Name, Operands); operands are integers (registers, slots,
% labels, counts), sym(M, N, A) for atoms, functors and predicates, f(Float) for floats, a
% list of Group-Mask pairs for active_yvar, and [Kind, Key, Label] for arglabel.

compile_pred(Sym, Flat, Code) :-
    pred_cut(Flat, HasCut),
    compile_pred(Sym, Flat, HasCut, Code).

% pred_cut(+Flat, -HasCut): yes when a clause cuts: its predicate then takes the cut barrier
% into the register after the arguments.
pred_cut(Flat, HasCut) :-
    (   member(fc(_, Cut, Goals), Flat), cut_used(Goals, Cut) -> HasCut = yes ; HasCut = no ).

compile_pred(Sym, Flat, HasCut, Code) :-
    Sym = sym(_, _, Arity),
    ( HasCut == yes -> N is Arity + 1 ; N = Arity ),
    check_arity(Sym),
    compile_clauses(Flat, Sym, HasCut, N, 1, Clauses),
    length(Flat, NC),
    clause_labels(NC, 1, L0, CLabels),
    (   HasCut == yes -> Code0 = [ins(gettbreg, [N])|Code1] ; Code0 = Code1 ),
    (   Clauses = [cl(_, C1)]
    ->  append(C1, [ins(end_clauses, [])], Code1)
    ;   pred_layout(Clauses, CLabels, N, L0, Index, Leads),
        append(Index, Code2, Code1),
        led_clauses(Clauses, Leads, Code2, [ins(end_clauses, [])])
    ),
    max_label(Code0, 0, Max),
    number_labels(Code0, Max, _),
    drop_unused_labels(Code0, Code).

% A predicate takes at most 248 arguments: its cut barrier, when its clauses cut, needs the
% 249th argument register.
check_arity(sym(_, Name, A)) :-
    max_arity(Max),
    (   A =< Max -> true
    ;   limit_message('too many arguments (at most ', Max, ')', Msg), host_error(Name/A, Msg)
    ).

cut_used(Goals, Cut) :- member(G, Goals), G == '$cut'(Cut), !.
cut_used(Goals, Cut) :- vars_of(Goals, Vs), var_member(Cut, Vs).

clause_labels(0, L, L, []) :- !.
clause_labels(K, L0, L, [L0|Ls]) :- K1 is K - 1, L1 is L0 + 1, clause_labels(K1, L1, L, Ls).

compile_clauses([], _, _, _, _, []).
compile_clauses([fc(Args, Cut, Goals)|Fs], Sym, HasCut, N, I, [cl(Key, Code)|Cs]) :-
    (   HasCut == yes -> append(Args, [Cut], Args1) ; Args1 = Args ),
    first_arg_key(Args, Key),
    compile_clause(Sym, Args1, Goals, Code),
    I1 is I + 1,
    compile_clauses(Fs, Sym, HasCut, N, I1, Cs).

first_arg_key([], var) :- !.
first_arg_key([A|_], var) :- var(A), !.
first_arg_key([A|_], c(Sym)) :- atom(A), !, atom_sym(A, Sym).
first_arg_key([A|_], i(A)) :- integer(A), !.
first_arg_key([A|_], f(A)) :- float(A), !.
first_arg_key([[_|_]|_], l) :- !.
first_arg_key([A|_], s(Sym)) :- functor(A, N, Ar), functor_sym(N, Ar, Sym).

% pred_layout(+Clauses, +ClauseLabels, +N, +L0, -Index, -Leads): the code of a predicate of
% several clauses apart from the clauses' own code: Index, the switch on the first argument, and
% in Leads, for each clause, the choice instructions and labels that come before its code. As a
% rule the index covers all clauses and the try_me_else chain runs over every clause. Where that
% index would repeat the clauses with a variable first argument under each of many keys
% (quadratic in the number of clauses), the chain runs instead over runs of clauses: each such
% clause alone, and each maximal run of clauses with a key, which has an index and a chain of its
% own.
pred_layout(Cls, CLabels, N, L0, Index, Leads) :-
    (   N > 0, var_clauses_repeated(Cls)
    ->  Index = [],
        clause_runs(Cls, CLabels, Runs),
        length(Runs, NR),
        L1 is L0 + 1,
        chain_choices(NR, N, L0, L1, L2, Choices),
        runs_leads(Runs, Choices, N, L2, Leads)
    ;   index_code(Cls, CLabels, N, L0, L1, Lv, Index, []),
        length(Cls, NC),
        chain_choices(NC, N, Lv, L1, _, Choices),
        labelled_leads(Choices, CLabels, Leads, [])
    ).

% var_clauses_repeated(+Clauses): the index over all clauses would hold more than about four
% entries a clause, each clause with a variable first argument being listed under every key.
var_clauses_repeated(Cls) :-
    keys_of(Cls, Keys),
    var_and_keyed(Keys, 0, NV, Keyed),
    NV > 0,
    sort(Keyed, Distinct),
    length(Distinct, NK),
    length(Keys, NC),
    NV * NK > 4 * NC + 64.

var_and_keyed([], NV, NV, []).
var_and_keyed([K|Ks], NV0, NV, Keyed) :-
    (   K == var -> NV1 is NV0 + 1, Keyed = Keyed1 ; NV1 = NV0, Keyed = [K|Keyed1] ),
    var_and_keyed(Ks, NV1, NV, Keyed1).

% clause_runs(+Clauses, +ClauseLabels, -Runs): run(Clauses, Labels) for each clause with a
% variable first argument and each maximal run of the others, in clause order.
clause_runs([], [], []).
clause_runs([cl(K, C)|Cs], [CL|CLs], [run(Run, RunLs)|Rs]) :-
    (   K == var -> Run = [cl(K, C)], RunLs = [CL], Cs1 = Cs, CLs1 = CLs
    ;   Run = [cl(K, C)|Run1], RunLs = [CL|RunLs1],
        keyed_run(Cs, CLs, Run1, RunLs1, Cs1, CLs1)
    ),
    clause_runs(Cs1, CLs1, Rs).

keyed_run([cl(K, C)|Cs], [CL|CLs], [cl(K, C)|Run], [CL|RunLs], Rest, RestLs) :-
    K \== var, !,
    keyed_run(Cs, CLs, Run, RunLs, Rest, RestLs).
keyed_run(Cs, CLs, [], [], Cs, CLs).

% runs_leads(+Runs, +Choices, +N, +L0, -Leads): the leads of the clauses of each run, its first
% clause's after the run's own choice instructions: a run of one clause is that clause; a longer
% one takes an index and a chain of its own, labels from L0 on.
runs_leads([], [], _, _, []).
runs_leads([run(Cls, CLs)|Rs], [Choice|Cs], N, L0, Leads) :-
    (   CLs = [_]
    ->  labelled_leads([Choice], CLs, Leads, Leads1), L1 = L0
    ;   index_code(Cls, CLs, N, L0, La, Lv, Index, []),
        length(CLs, K),
        chain_choices(K, N, Lv, La, L1, [First|Rest]),
        append(Index, First, First1),
        append(Choice, First1, First2),
        labelled_leads([First2|Rest], CLs, Leads, Leads1)
    ),
    runs_leads(Rs, Cs, N, L1, Leads1).

% chain_choices(+K, +N, +Entry, +L0, -L, -Choices): the choice instructions of a chain of K > 1
% alternatives: try_me_else under label Entry, then retry_me_else and a last trust_me_else
% under labels from L0 on; L is the next free label.
chain_choices(K, N, Entry, L0, L, [[ins(label, [Entry]), ins(try_me_else, [N, L0])]|Cs]) :-
    K1 is K - 1,
    later_choices(K1, N, L0, L, Cs).

later_choices(1, N, Lp, L, [[ins(label, [Lp]), ins(trust_me_else, [N])]]) :- !, L is Lp + 1.
later_choices(K, N, Lp, L, [[ins(label, [Lp]), ins(retry_me_else, [N, Ln])]|Cs]) :-
    Ln is Lp + 1, K1 is K - 1,
    later_choices(K1, N, Ln, L, Cs).

% labelled_leads(+Choices, +ClauseLabels, -Leads, ?Tail): each clause's choice instructions
% followed by its own label.
labelled_leads([], [], Ls, Ls).
labelled_leads([C|Cs], [CL|CLs], [Lead|Ls], T) :-
    append(C, [ins(label, [CL])], Lead),
    labelled_leads(Cs, CLs, Ls, T).

% led_clauses(+Clauses, +Leads, -Code, ?Tail): each clause's code after its lead.
led_clauses([], [], T, T).
led_clauses([cl(_, C)|Cs], [Lead|Ls], Code, T) :-
    append(Lead, Code1, Code),
    append(C, Code2, Code1),
    led_clauses(Cs, Ls, Code2, T).

% index_code(+Clauses, +ClauseLabels, +N, +L0, -L, -Lv, -Code, ?Tail): the switch on the first
% argument. Lv labels the full chain; clause groups that a key selects become try blocks.
index_code(Cls, CLabels, N, L0, L, Lv, Code, Tail) :-
    Lv = L0, La is L0 + 1,
    keys_of(Cls, Keys),
    (   N > 0, \+ all_var(Keys)
    ->  kind_switch(Keys, CLabels, Lv, La, L1, Code, Code1, Blocks, []),
        try_blocks(Blocks, N, Code1, Tail),
        L = L1
    ;   Code = Tail, L = La
    ).

keys_of([], []).
keys_of([cl(K, _)|Cs], [K|Ks]) :- keys_of(Cs, Ks).

all_var([]).
all_var([var|Ks]) :- all_var(Ks).

% kind_switch: switchonlist when only constants and lists occur (structures then fail),
% switchonterm otherwise; constants and compound keys may each need a hash switch.
kind_switch(Keys, CLabels, Lv, L0, L, Code, Tail, Blocks, BT) :-
    key_clauses(Keys, CLabels, VarLs, CTable, STable),
    (   \+ memberchk(var, Keys), \+ (member(K-_, STable), K \= l)
    ->  Op = switchonlist ; Op = switchonterm
    ),
    group_target(CTable, VarLs, CLabels, Lv, L0, L1, Lc, Code1, Code2, Blocks, B1),
    group_target(STable, VarLs, CLabels, Lv, L1, L, Ls, Code2, Tail, B1, BT),
    Code = [ins(Op, [1, Lc, Ls, Lv])|Code1].

% key_clauses(+Keys, +CLabels, -VarLabels, -ConstTable, -CompTable): the labels of the clauses
% with a variable first argument, and for each distinct constant and compound key, in the order
% of its first clause, Key-Labels: the clauses that a term with that key may match (its own and
% those with a variable, in clause order). Keyed by sorting, so that it costs n log n in the
% number of clauses, not the product of clauses and keys.
key_clauses(Keys, CLabels, VarLs, CTable, STable) :-
    labelled_keys(Keys, CLabels, VarLs, CPairs0, SPairs0),
    key_table(CPairs0, VarLs, CTable),
    key_table(SPairs0, VarLs, STable).

labelled_keys([], [], [], [], []).
labelled_keys([K|Ks], [CL|CLs], Vs, Cs, Ss) :-
    (   K == var -> Vs = [CL|Vs1], Cs = Cs1, Ss = Ss1
    ;   const_key(K) -> Vs = Vs1, Cs = [K-CL|Cs1], Ss = Ss1
    ;   Vs = Vs1, Cs = Cs1, Ss = [K-CL|Ss1]
    ),
    labelled_keys(Ks, CLs, Vs1, Cs1, Ss1).

% key_table(+Pairs, +VarLabels, -Table): Pairs (Key-Label, in clause order) grouped by key.
key_table(Pairs0, VarLs, Table) :-
    keysort(Pairs0, Pairs),
    sym_entries(Pairs, Runs),
    first_placed(Runs, Placed0),
    keysort(Placed0, Placed),
    merged_runs(Placed, VarLs, Table).

first_placed([], []).
first_placed([K-[CL|CLs]|Rs], [CL-(K-[CL|CLs])|Ps]) :- first_placed(Rs, Ps).

merged_runs([], _, []).
merged_runs([_-(K-CLs)|Rs], VarLs, [K-Ls|T]) :-
    merge_labels(CLs, VarLs, Ls),
    merged_runs(Rs, VarLs, T).

% merge_labels(+Ls1, +Ls2, -Ls): two ascending lists of clause labels merged.
merge_labels([], Ls, Ls) :- !.
merge_labels(Ls, [], Ls) :- !.
merge_labels([A|As], [B|Bs], [C|Cs]) :-
    (   A < B -> C = A, merge_labels(As, [B|Bs], Cs)
    ;   C = B, merge_labels([A|As], Bs, Cs)
    ).

const_key(c(_)).
const_key(i(_)).
const_key(f(_)).

% group_target(+Table, +VarLabels, +CLabels, +Lv, +L0, -L, -Target, -Code, ?Tail, -Blocks,
% ?BT): where a term of this kind goes.
group_target([], VarLs, CLabels, Lv, L0, L, T, Code, Code, Bs, BT) :- !,
    target(VarLs, CLabels, Lv, L0, L, T, Bs, BT).
group_target([_-Ls], _, CLabels, Lv, L0, L, T, Code, Code, Bs, BT) :- !,
    target(Ls, CLabels, Lv, L0, L, T, Bs, BT).
group_target(Table, VarLs, CLabels, Lv, L0, L, T, Code, Tail, Bs, BT) :-
    T = L0, L1 is L0 + 1,
    target(VarLs, CLabels, Lv, L1, L2, D, Bs, B1),
    key_entries(Table, CLabels, Lv, L2, L, Entries, B1, BT),
    length(Table, Nk),
    Code = [ins(label, [T]), ins(cases, [D, 0, Nk])|Code1],
    append(Entries, [ins(switchonbound, [1, Nk, 0, Lv])|Tail], Code1).

key_entries([], _, _, L, L, [], B, B).
key_entries([K-Ls|Ks], CLabels, Lv, L0, L, [ins(arglabel, [Kind, Key, T])|Es], B0, B) :-
    arglabel_key(K, Kind, Key),
    target(Ls, CLabels, Lv, L0, L1, T, B0, B1),
    key_entries(Ks, CLabels, Lv, L1, L, Es, B1, B).

arglabel_key(c(S), c, S).
arglabel_key(s(S), s, S).
arglabel_key(i(I), i, I).
arglabel_key(f(F), f, f(F)).
arglabel_key(l, l, l).

target([], _, _, L, L, -1, B, B) :- !.
target([CL], _, _, L, L, CL, B, B) :- !.
target(Ls, CLabels, Lv, L, L, Lv, B, B) :- Ls == CLabels, !.
target(Ls, _, _, L0, L, L0, [block(L0, Ls)|B], B) :- L is L0 + 1.

try_blocks([], _, T, T).
try_blocks([block(L, [C1|Cs])|Bs], N, [ins(label, [L]), ins(try, [N, C1])|Code], T) :-
    retry_trust(Cs, N, Code, Code1),
    try_blocks(Bs, N, Code1, T).

retry_trust([C], N, [ins(trust, [N, C])|T], T) :- !.
retry_trust([C|Cs], N, [ins(retry, [N, C])|Code], T) :- retry_trust(Cs, N, Code, T).

% ---------------------------------------------------------------------------------------------
% Clauses
%
% Every variable of a clause is replaced by '$tv'(vi(Kind, Y, First, Last, Home, Init), _):
% Kind temp, perm or void; Y the slot of a permanent variable; First and Last the first and
% last chunk it occurs in (a chunk ends with each call); Home an open list whose last element
% is the register that holds a temporary; Init bound once the variable has been created.

compile_clause(Sym, Args, Goals0, Code) :-
    classify_goals(Goals0, Sym, Goals1),
    wakeup_points(Goals1, Args, Goals),
    number_chunks(Goals, 0, Chunked, NCalls),
    catch(clause_code(registers, Args, Chunked, NCalls, Code), toc_short_of_registers,
          clause_code(spilled, Args, Chunked, NCalls, Code)).

% clause_code(+How, +Args, +Chunked, +NCalls, -Code): How is registers or spilled (see the
% code generation state below).
clause_code(How, Args, Chunked, NCalls, Code) :-
    wake_spans(Args, Chunked, Spans),
    annotate_vars(How, Args, Chunked, Perms),
    wake_liveness(Chunked, Spans),
    needs_env(How, Chunked, NCalls, Env),
    length(Perms, NP),
    clause_state(How, Env, Args, Chunked, NP, St0),
    (   Env == yes -> Code0 = [ins(allocate, [FS])|Code1] ; Code0 = Code1 ),
    head_code(Args, 1, St0, St1, Code1, Code2),
    body_state(St1, St2),
    live_table(Perms, NCalls, Live),
    body_code(Chunked, Live, St2, St, Code2, []),
    frame_size(St, NP, FS),
    Slots is FS - 2,
    (   Slots =< 32765 -> true
    ;   host_error(Slots, 'more than 32765 permanent variables in a clause')
    ),
    heap_checks(Code0, Args, Code).

clause_state(registers, Env, Args, Chunked, _, St) :-
    max_arg(Args, Chunked, MaxArg),
    st_init(Env, MaxArg, none, St).
clause_state(spilled, Env, Args, _, NP, St) :-
    length(Args, N), Y is NP + 2,
    st_init(Env, N, spill(Y, Y, Y), St).

% Goals classified: call(Sym, Args), lastbi(Op, Args, Exit), bi(Op, Args), unify(X, Y),
% is(X, E), atest(Op, X, Y), ttest(Op, X, Y), cut(V), curcp(V), fail.
classify_goals([], _, []).
classify_goals([G|Gs], Sym, [C|Cs]) :-
    classify_goal(G, Sym, C),
    classify_goals(Gs, Sym, Cs).

classify_goal(call(G), _, C) :- var(G), !,
    (   toc_lenient -> C = call(sym(user, '$ucall', 1), [G]) ; C = call(sym(user, call, 1), [G]) ).
classify_goal('$cut'(V), _, cut(V)) :- !.
classify_goal('$wakeup_point', _, wakeup) :- !.
classify_goal('$ite'(Cond, TG, EG), Sym, ite(Cond, TC, EC)) :- !,
    classify_goals(TG, Sym, TC),
    classify_goals(EG, Sym, EC).
classify_goal('$current_cp'(V), _, curcp(V)) :- !.
classify_goal('$call_sym'(Sym, G), _, call(Sym, Args)) :- !, G =.. [_|Args].
classify_goal('$module_call'(M, G), _, call(sym(M1, N1, A), Args)) :- !,
    atom_module(M, M1), G =.. [N|Args], length(Args, A), host_symbol(N, _, N1).
classify_goal(X = Y, _, unify(X, Y)) :- !.
classify_goal(X is E, _, is(X, E)) :- !.
classify_goal(G, _, fail) :- ( G == fail ; G == false ), !.
classify_goal(G, Sym, C) :-
    \+ toc_lenient, functor(G, N, A), image_instruction(N, A, N1), Sym \== sym(user, N, A), !,
    G =.. [_|Args], G1 =.. [N1|Args],
    classify_goal(G1, Sym, C).
classify_goal(G, _, atest(Op, X, Y)) :-
    G =.. [Op, X, Y], arith_test(Op, _), !.
classify_goal(G, _, C) :-
    G =.. [Op, X, Y], term_test(Op, _, _), !, C = ttest(Op, X, Y).
classify_goal(G, Sym, C) :-
    functor(G, N, A), host_symbol(N, user, _),
    inline_builtin(N, A, Op), \+ redefined_locally(N, A), !,
    G =.. [_|Args],
    builtin_class(N, A, Sym, Op, Args, C).
classify_goal(G, _, call(Sym, Args)) :-
    functor(G, N, A), G =.. [_|Args0],
    localise_meta_args(N, A, 1, Args0, Args),
    call_sym(N, A, Sym).

% image_instruction(Name, Arity, Instruction): in the built-in images these calls are the bare
% instructions; a user's code, and the images' definitions of the predicates themselves, have
% the instructions with the standard's errors.
image_instruction(functor, 3, '$functor').
image_instruction(arg, 3, '$arg').
image_instruction(=.., 2, '$univ').
image_instruction(write, 1, '$write_current').

% localise_meta_args: goal arguments of the meta-predicates that name a predicate of this
% file's own module are renamed to it, since the meta-call looks names up as they are.
% A user's file that defines such a predicate itself gets its arguments as written.
localise_meta_args(N, A, _, Xs, Xs) :- toc_lenient, toc_local(N, A, _), !.
localise_meta_args(N, A, I, Xs, Ys) :- localise_meta_args_with(localise_goal, N, A, I, Xs, Ys).
localise_arg(localise_goal, X, Y) :- localise_goal(X, Y).
localise_arg(toc_user_goal, X, Y) :- toc_user_goal(X, Y).
localise_meta_args_with(_, _, _, _, [], []).
localise_meta_args_with(P, N, A, I, [X|Xs], [Y|Ys]) :-
    (   meta_arg(N, A, I) -> localise_arg(P, X, Y)
    ;   closure_arg(N, A, I, Extra) -> localise_closure(P, X, Extra, Y)
    ;   Y = X
    ),
    I1 is I + 1,
    localise_meta_args_with(P, N, A, I1, Xs, Ys).

% localise_closure(+How, +Closure, +Extra, -Closure1): a closure that gets Extra arguments when
% called names the predicate of its arity plus Extra; an unbound one is resolved when called.
% A closure of a meta-predicate has the goal arguments it holds resolved; one whose goal
% arguments come with the call (call(once, G), call(maplist, C, L)) is resolved, for a user's
% code, when called.
localise_closure(P, X, _, Y) :- var(X), !, localise_arg(P, X, Y).
localise_closure(P, M:X, Extra, Y) :- M == user, user_closure(P), nonvar(X), !,
    localise_closure(P, X, Extra, Y).
localise_closure(P, X, Extra, Y) :-
    goal_term(X), \+ atom_is_list_cell(X), functor(X, N, A0), host_symbol(N, user, _), !,
    A is A0 + Extra,
    X =.. [F|Args0],
    (   P == localise_goal -> localise_meta_args(N, A, 1, Args0, Args)
    ;   localise_meta_args_with(P, N, A, 1, Args0, Args)
    ),
    (   late_goal_args(N, A, A0), user_closure(P) -> X1 =.. [F|Args], Y = '$ucall'(X1)
    ;   closure_module(P, N, A, M) -> host_symbol_term(M, N, 0, F1), Y =.. [F1|Args]
    ;   Y =.. [F|Args]
    ).
localise_closure(_, X, _, X).

% late_goal_args(+Name, +Arity, +Given): a goal or closure argument of Name/Arity comes after
% the Given first ones.
late_goal_args(N, A, A0) :-
    A0 < A, I is A0 + 1,
    ( meta_arg(N, A, I) ; closure_arg(N, A, I, _) ; late_goal_args(N, A, I) ), !.

% user_closure(+How): the closure is called on behalf of a user's code.
user_closure(toc_user_goal).
user_closure(localise_goal) :- toc_lenient.

% closure_module(+How, +Name, +Arity, -Module): where a closure's predicate is, when not where
% its name says: as the file being compiled sees it, or (at run time) a user's own definition.
closure_module(localise_goal, N, A, M) :-
    (   toc_local(N, A, M), M \== user -> true
    ;   \+ toc_local(N, A, _), library_call(N, A) -> M = user_local
    ).
closure_module(toc_user_goal, N, A, user_local) :-
    \+ iso_builtin(N, A), host_symbol_term(user_local, N, A, Skel), '$defined'(Skel).

meta_arg(call, 1, 1).
meta_arg(once, 1, 1).
meta_arg(ignore, 1, 1).
meta_arg(not, 1, 1).
meta_arg(forall, 2, _).
meta_arg(findall, 3, 2).
meta_arg(findall, 4, 2).
meta_arg(bagof, 3, 2).
meta_arg(setof, 3, 2).
meta_arg(aggregate_all, 3, 2).
meta_arg(catch, 3, 1).
meta_arg(catch, 3, 3).
meta_arg(initialization, 1, 1).

% closure_arg(Name, Arity, Index, Extra): the argument is a closure called with Extra more
% arguments.
closure_arg(call, A, 1, E) :- A >= 2, E is A - 1.
closure_arg(maplist, A, 1, E) :- A >= 2, A =< 5, E is A - 1.
closure_arg(foldl, A, 1, E) :- A >= 4, A =< 6, E is A - 1.
closure_arg(include, 3, 1, 1).
closure_arg(exclude, 3, 1, 1).
closure_arg(partition, 4, 1, 1).
closure_arg(partition, 5, 1, 2).
closure_arg(map_assoc, 2, 1, 1).
closure_arg(map_assoc, 3, 1, 2).

% The built-in names are reserved: a file that defines one defines its one-clause predicate,
% in which the goal is the instruction itself. assign_areg/2 and drop_areg/2, which only end
% the run, are never emitted: a goal naming them is an ordinary call.
builtin_class(N, A, _, _, Args, call(sym(user, N, A), Args)) :- never_emitted(N, A), !.
builtin_class(N, A, Sym, Op, Args, C) :-
    wrapper_only(N, A, Exit), !,
    (   Sym == sym(user, N, A) -> C = lastbi(Op, Args, Exit)
    ;   C = call(sym(user, N, A), Args)
    ).
builtin_class(_, _, _, Op, Args, bi(Op, Args)).

% wrapper_only(Name, Arity, Exit): built-ins that are reached through their one-clause
% predicate, whose body is the instruction on registers 1..n. They collect the heap with
% A1..An as the only register roots, jump, end the run, build without bound, or (the scope
% marker) depend on the instruction that follows them.
wrapper_only(Name, Arity, jump) :- jump_builtin(Name, Arity).
wrapper_only(Name, Arity, proceed) :- gc_builtin(Name, Arity).
wrapper_only(Name, Arity, heaptest) :- unlimited_heap_inline_builtin(Name, Arity).

never_emitted(assign_areg, 2).
never_emitted(drop_areg, 2).

jump_builtin(metacall, 2).
jump_builtin(halt, 1).
jump_builtin(findall_opti, 2).

gc_builtin('$copy', 2).
gc_builtin(nb_setval, 2).
gc_builtin(nb_setval, 3).
gc_builtin('$varlist', 2).
gc_builtin('$sort', 2).
gc_builtin('$sortd', 2).
gc_builtin('$keysort', 2).
gc_builtin('$numbervars', 3).
gc_builtin('$$findall_get_solutions', 3).
gc_builtin('$current_predicate_module', 4).
gc_builtin(gcheap, 2).
gc_builtin(cf_load, 1).
gc_builtin(cf_load_incr, 1).
gc_builtin(large_functor, 3).
gc_builtin('$sockets', 5).
gc_builtin('$$set_scope_marker', 0).

% arith_test(Op, Opcode-Swap), term_test(Op, Opcode, Swap)
arith_test(<, 134-no).
arith_test(>, 134-yes).
arith_test(=<, 135-no).
arith_test(>=, 135-yes).
arith_test(=:=, 137-no).
arith_test(=\=, 136-no).

term_test(@<, test_term_smaller, no).
term_test(@>, test_term_smaller, yes).
term_test(@=<, test_term_smaller_or_equal, no).
term_test(@>=, test_term_smaller_or_equal, yes).
term_test(==, test_term_equal, no).
term_test(\==, test_term_not_equal, no).
term_test(\=, test_term_not_unify, no).

% Arithmetic tests against a constant: the opcode names for X Op K.
const_test(<, test_smaller_int, test_smaller_float).
const_test(>, test_larger_int, test_larger_float).
const_test(=<, test_smaller_or_equal_int, test_smaller_or_equal_float).
const_test(>=, test_larger_or_equal_int, test_larger_or_equal_float).
const_test(=:=, test_equal_int, test_equal_float).
const_test(=\=, test_inequal_int, test_inequal_float).

mirror(<, >).
mirror(>, <).
mirror(=<, >=).
mirror(>=, =<).
mirror(=:=, =:=).
mirror(=\=, =\=).

% redefined_locally(+Name, +Arity): the file defines the name in a module of its own.
redefined_locally(N, A) :- toc_local(N, A, M), M \== user.

is_call(call(_, _)).
is_call(lastbi(_, _, _)).

% ---------------------------------------------------------------------------------------------
% Woken goals run before the next goal. A binding of an attributed variable queues its woken
% goals; a call runs them before it enters its predicate, a return (proceed) before the caller
% goes on. Between a goal that may have bound a variable and the next inline goal that may see
% it (a test, a unification, arithmetic, a cut, output, fail ...), wakeup_points/3 puts a wake
% check, which runs the queued goals there: a woken goal that fails fails the clause there, and
% one that binds a variable does so before the next goal looks at it. A goal may bind when it
% is a unification or arithmetic result with no new variable on one side, or a built-in that may
% unify an argument that holds an older variable; the head may when one of its arguments is not
% a variable met there first. A unification with a new variable on one side sees nothing, and a
% goal after a call has nothing queued since.
%
% What a goal's variables were before it is told by seen(New, Local): New, the variables met
% first in the goal (a variable of the goal was seen before unless it is one of them), and
% Local, those met inside the goal before the part looked at. The variables of the whole clause
% in order of first appearance give each goal's New in turn, with no list of all the variables
% seen so far to search.
wakeup_points(Goals, Args, Out) :-
    vars_of(Args-Goals, All),
    vars_of(Args, ArgVars),
    unseen_after(ArgVars, All, Unseen),
    (   head_may_bind(Args) -> Pending = yes ; Pending = no ),
    wakeup_points(Goals, Unseen, Pending, Out).

wakeup_points([], _, _, []).
wakeup_points([G|Gs], Unseen, Pending, Out) :-
    vars_of(G, VG),
    first_met(VG, Unseen, New, Unseen1),
    Seen = seen(New, []),
    (   G == wakeup
    ->  wake_before(Pending, Out, Out2), Pending1 = no
    ;   is_call(G)
    ->  Out = [G|Out2], Pending1 = no
    ;   Pending == yes, \+ sees_nothing(G, Seen)
    ->  Out = [wake_check(_), G|Out2],
        ( may_bind(G, Seen) -> Pending1 = yes ; Pending1 = no )
    ;   Out = [G|Out2],
        ( Pending == no, \+ may_bind(G, Seen) -> Pending1 = no ; Pending1 = yes )
    ),
    wakeup_points(Gs, Unseen1, Pending1, Out2).

wake_before(yes, [wake_check(_)|Out], Out).
wake_before(no, Out, Out).

% head_may_bind(+Args): a head argument is not a variable met there first.
head_may_bind(Args) :- member(A, Args), nonvar(A), !.
head_may_bind(Args) :- \+ distinct_vars(Args, []).

% sees_nothing(+ClassifiedGoal, +Seen): the goal neither tests nor shows what a woken goal may
% change: it binds a new variable, or takes the choicepoint a later cut goes back to.
sees_nothing(unify(X, Y), Seen) :- ( new_var(X, Seen) ; new_var(Y, Seen) ), !.
sees_nothing(curcp(_), _).

% unseen_after(+Seen, +All, -Unseen): All after its first elements, the variables of Seen.
unseen_after([], All, All).
unseen_after([_|Vs], [_|All], Unseen) :- unseen_after(Vs, All, Unseen).

% first_met(+GoalVars, +Unseen, -New, -Unseen1): the goal's variables not met before it are the
% next ones of Unseen, in the same order.
first_met([], Unseen, [], Unseen).
first_met([V|Vs], Unseen, New, Unseen1) :-
    (   Unseen = [U|Us], U == V
    ->  New = [V|New1], first_met(Vs, Us, New1, Unseen1)
    ;   first_met(Vs, Unseen, New, Unseen1)
    ).

% may_bind(+ClassifiedGoal, +Seen): the goal may bind a variable that existed before it.
may_bind(G, _) :- is_call(G), !.
may_bind(unify(X, Y), Seen) :- !, \+ new_var(X, Seen), \+ new_var(Y, Seen).
may_bind(is(X, _), Seen) :- !, \+ new_var(X, Seen).
may_bind(ttest(\=, _, _), _) :- !.  % its goals, when it woke some, run at the next check
may_bind(ite(Cond, TC, EC), Seen) :- !,
    seen_add(Cond, Seen, Seen1),
    ( some_may_bind(TC, Seen1) -> true ; some_may_bind(EC, Seen1) ).
may_bind(bi(Op, Args), Seen) :- !,
    inline_builtin(N, A, Op), \+ binds_nothing(N, A),
    vars_of(Args, Vs), member(V, Vs), \+ new_var(V, Seen), !.

some_may_bind([G|Gs], Seen) :-
    (   may_bind(G, Seen) -> true
    ;   seen_add(G, Seen, Seen1), some_may_bind(Gs, Seen1)
    ).

seen_add(T, seen(New, Local0), seen(New, Local)) :- vars_of(T, Local0, Local).

new_var(T, seen(New, Local)) :- var(T), var_member(T, New), \+ var_member(T, Local).

% Built-ins that never unify an argument: type tests and output, stores without binding.
binds_nothing(N, 1) :- memberchk(N, [var, attvar, nonvar, atom, integer, float, number, atomic,
    '$structure', '$defined', callable, ground, '$list_pair', put, write, see, tell, '$close', '$flush', set_prompt,
    setnum, file_exists, srandom, '$$findall_init', halt, protected_pred]).
binds_nothing(N, 0) :- atom(N).
binds_nothing(N, 2) :- memberchk(N, [variant, nb_setval, erase, '$$findall_add']).
binds_nothing(N, 3) :- memberchk(N, ['$write', op, setarg, usetarg, put_attr, nb_setval]).

% number_chunks(+Goals, +C0, -Chunked, -NCalls): each goal paired with its chunk.
number_chunks([], _, [], 0).
number_chunks([G|Gs], C, [C-G|Cs], N) :-
    (   is_call(G) -> C1 is C + 1 ; C1 = C ),
    number_chunks(Gs, C1, Cs, N0),
    (   is_call(G) -> N is N0 + 1 ; N = N0 ).

needs_env(spilled, _, _, yes) :- !.
needs_env(registers, Chunked, NCalls, Env) :-
    (   NCalls >= 2 -> Env = yes
    ;   NCalls =:= 1, last_goal(Chunked, G), \+ is_call(G) -> Env = yes
    ;   Env = no
    ).

last_goal(Chunked, G) :- append(_, [_-G], Chunked), !.

max_arg(Args, Chunked, Max) :-
    length(Args, N0),
    max_call_arity(Chunked, N0, Max).

max_call_arity([], M, M).
max_call_arity([_-G|Gs], M0, M) :-
    (   G = call(_, As) -> length(As, N), M1 is max(M0, N)
    ;   G = lastbi(_, As, _) -> length(As, N), M1 is max(M0, N)
    ;   M1 = M0
    ),
    max_call_arity(Gs, M1, M).

% annotate_vars(+How, +Args, +Chunked, -Perms): binds every variable to its record; Perms
% lists the permanent ones in order of their slots.
annotate_vars(How, Args, Chunked, Perms) :-
    occurrences(Args, 0, Occ0, Occ1),
    goal_occurrences(Chunked, Occ1, []),
    var_records(Occ0, Vs),
    bind_vars(Vs, How, 2, Perms).

occurrences(T, C, [T-C|O], O) :- var(T), !.
occurrences(T, C, O0, O) :- struct(T), !, T =.. [_|As], occ_list(As, C, O0, O).
occurrences(_, _, O, O).

occ_list([], _, O, O).
occ_list([T|Ts], C, O0, O) :- occurrences(T, C, O0, O1), occ_list(Ts, C, O1, O).

goal_occurrences([], O, O).
goal_occurrences([C-G|Gs], O0, O) :-
    (   G = wake_check(_) -> O1 = O0 ; occurrences(G, C, O0, O1) ),
    goal_occurrences(Gs, O1, O).

% var_records(+Occurrences, -Records): rec(Var, First, Last, Count) in order of appearance.
% The variables are numbered in that order for a while (findall/3 undoes it), so that a stable
% sort gathers the occurrences of each: no occurrence is compared with every variable.
var_records(Occ, Recs) :-
    term_variables(Occ, Vs),
    findall(Stats, ( number_vars(Vs, 1), keysort(Occ, Sorted), occ_stats(Sorted, Stats) ), [Stats]),
    var_stats(Vs, Stats, Recs).

number_vars([], _).
number_vars([V|Vs], I) :- V = I, I1 is I + 1, number_vars(Vs, I1).

% occ_stats(+SortedOccurrences, -Stats): s(First, Last, Count) for each variable number.
occ_stats([], []).
occ_stats([I-C|Os], [s(C, Last, Count)|Ss]) :-
    same_number(Os, I, C, Last, 1, Count, Rest),
    occ_stats(Rest, Ss).

same_number([J-C|Os], I, _, Last, N0, N, Rest) :- J == I, !,
    N1 is N0 + 1,
    same_number(Os, I, C, Last, N1, N, Rest).
same_number(Os, _, Last, Last, N, N, Os).

var_stats([], [], []).
var_stats([V|Vs], [s(F, L, N)|Ss], [rec(V, F, L, N)|Rs]) :- var_stats(Vs, Ss, Rs).

% A spilled clause keeps every variable met more than once in a slot.
bind_vars([], _, _, []).
bind_vars([rec(V, F, L, N)|Rs], How, Y, Perms) :-
    (   N =:= 1
    ->  V = '$tv'(vi(void, _, F, L, _, _), _), Perms = Perms1, Y1 = Y
    ;   ( F =\= L ; How == spilled )
    ->  V = '$tv'(vi(perm, Y, F, L, _, _), _), Perms = [V|Perms1], Y1 is Y + 1
    ;   V = '$tv'(vi(temp, _, F, L, _, _), _), Perms = Perms1, Y1 = Y
    ),
    bind_vars(Rs, How, Y1, Perms1).

% ---------------------------------------------------------------------------------------------
% Code generation state: st(Env, Args, NextHome, NextScratch, Spill). Args registers hold
% arguments (the head's or the widest call's); those above keep temporaries: those that stay
% with a variable for the rest of its chunk are handed out upwards (fresh), those needed only
% within one goal or one head argument downwards from the last register (scratch), and the
% scratch ones are free again after it.
%
% A clause is first compiled so (Spill is none). When its registers run short, it is compiled
% again spilled (Spill is spill(First, Next, End)): every variable met more than once gets a slot
% of the environment, so that no register holds anything from one goal to the next and each goal
% starts again from the registers its own call needs; the nested terms of a term being matched
% wait in slots (First, First+1, ...) instead of registers; End is the frame's size.

% The machine's argument registers are 1..249; a predicate's arguments leave the last one for
% its cut barrier.
max_register(249).

max_arity(A) :- max_register(R), A is R - 1.

st_init(Env, Args, Spill, st(Env, Args, R, S, Spill)) :- R is Args + 1, max_register(S).

st_env(st(Env, _, _, _, _), Env).

spilled(st(_, _, _, _, Spill)) :- Spill \== none.

fresh(st(E, M, R, S, P), st(E, M, R1, S, P), R) :-
    R1 is R + 1,
    (   R =< S -> true ; short_of_registers(R, S, P) ).

scratch(st(E, M, R, S, P), st(E, M, R, S1, P), S) :-
    S1 is S - 1,
    (   R =< S -> true ; short_of_registers(R, S, P) ).

% free_registers(+St, -N): the registers neither handed out nor holding arguments.
free_registers(st(_, _, R, S, _), N) :- N is S - R + 1.

% short_of_registers(+NextHome, +NextScratch, +Spill): a clause compiled with registers alone
% is compiled again spilled; a spilled one (which needs a few registers per goal) cannot be.
short_of_registers(_, _, none) :- !, throw(toc_short_of_registers).
short_of_registers(R, S, _) :-
    max_register(Max),
    Need is R + Max - S,
    limit_message('too many registers needed at once (at most ', Max, ')', Msg),
    host_error(Need, Msg).

% limit_message(+Before, +Limit, +After, -Message): a message that names a limit.
limit_message(Before, Limit, After, Message) :-
    atom_codes(Before, B), name(Limit, L), atom_codes(After, A),
    append(B, L, BL), append(BL, A, Cs),
    atom_codes(Message, Cs).

% free_scratch: after a goal or a head argument. A spilled clause frees the registers handed
% out upwards and the slots of nested terms too.
free_scratch(st(E, M, R0, _, P0), st(E, M, R, S, P)) :-
    max_register(S),
    (   P0 == none -> R = R0, P = none
    ;   R is M + 1, P0 = spill(F, _, End), P = spill(F, F, End)
    ).

new_chunk(st(E, M, _, _, P), St) :- R is M + 1, free_scratch(st(E, M, R, 0, P), St).

% body_state: after the head. The arguments of a spilled clause are in their slots now.
body_state(St, St) :- St = st(_, _, _, _, none), !.
body_state(st(E, _, _, _, P), St) :- new_chunk(st(E, 0, 0, 0, P), St).

% call_registers(+N, +St0, -St): the registers of a call with N arguments are not handed out
% while they are filled (in a clause compiled with registers alone, none above its widest call
% ever are).
call_registers(N, st(E, M, R0, S, P), st(E, M, R, S, P)) :- R is max(R0, N + 1).

% spill_slot(+St0, -St, -Y): a slot for a nested term of a spilled clause.
spill_slot(st(E, M, R, S, spill(F, Y, End0)), st(E, M, R, S, spill(F, Y1, End)), Y) :-
    Y1 is Y + 1, End is max(End0, Y1).

% frame_size(+St, +NP, -FS): the environment's words: two, the NP permanent variables' slots
% and, in a spilled clause, those of nested terms.
frame_size(st(_, _, _, _, spill(_, _, End)), _, End) :- !.
frame_size(_, NP, FS) :- FS is NP + 2.

% A record is '$tv'(Info, Free) with Free never bound: a '$tv'/2 term of the source has every
% variable replaced by a record, so it can never look like one.
tv(T) :- struct(T), functor(T, '$tv', 2), arg(2, T, F), var(F).

var_kind('$tv'(vi(K, _, _, _, _, _), _), K).
var_slot('$tv'(vi(_, Y, _, _, _, _), _), Y).

initialised('$tv'(vi(_, _, _, _, _, I), _)) :- nonvar(I).
mark_init('$tv'(vi(_, _, _, _, _, yes), _)).

home('$tv'(vi(_, _, _, _, H, _), _), R) :- last_bound(H, R).
set_home('$tv'(vi(_, _, _, _, H, _), _), R) :- add_bound(H, R).

last_bound([X|T], R) :- ( var(T) -> R = X ; last_bound(T, R) ).
add_bound(H, R) :- var(H), !, H = [R|_].
add_bound([_|T], R) :- add_bound(T, R).

% ---------------------------------------------------------------------------------------------
% Head: get instructions for each argument register

head_code([], _, St, St, C, C).
head_code([A|As], I, St0, St, C0, C) :-
    get_term(A, I, St0, St1, C0, C1),
    free_scratch(St1, St2),
    I1 is I + 1,
    head_code(As, I1, St2, St, C1, C).

% get_term(+Term, +Reg, +St0, -St, -Code, ?Tail): unifies Term with register Reg.
get_term(T, R, St0, St, C0, C) :- tv(T), !, get_var(T, R, St0, St, C0, C).
get_term(T, R, St, St, [ins(get_atom, [R, S])|C], C) :- atom(T), !, atom_sym(T, S).
get_term(T, R, St, St, [ins(get_int, [R, T])|C], C) :- integer(T), !, check_int(T).
get_term(T, R, St, St, [ins(get_float, [R, f(T)])|C], C) :- float(T), !.
get_term(T, R, St0, St, C0, C) :-
    deferred_count(T, N), builds_instead(N, St0), !,
    built_term(T, R, St0, St, C0, C).
get_term(T, R, St0, St, C0, C) :- get_compound(T, R, St0, St, C0, C).

% builds_instead(+N, +St): a term whose matching would keep N registers (or slots) taken is
% built and unified instead: above 60, or above the registers left.
builds_instead(N, _) :- N > 60, !.
builds_instead(N, St) :- \+ spilled(St), free_registers(St, Free), N > Free.

% built_term(+T, +R, ...): T built in a scratch register (in a spilled clause, a slot), then
% unified with register R.
built_term(T, R, St0, St, C0, C) :- spilled(St0), !,
    spill_slot(St0, St1, Y),
    put_compound(T, y(Y), St1, St, C0, [ins(getpval, [Y, R])|C]).
built_term(T, R, St0, St, C0, C) :-
    scratch(St0, St1, R1),
    put_term(T, R1, St1, St, C0, [ins(gettval, [R, R1])|C]).

% get_compound: a list or structure matched argument by argument, in a register or (a nested
% term of a spilled clause) a slot; its nested terms were counted with it (see
% deferred_count/2).
get_compound([H|T], At, St0, St, [Get|C0], C) :- !,
    at_instr(At, getlist, getlistv, [], Get),
    unify_args([H, T], St0, St1, C0, C1, Def, []),
    deferred(Def, St1, St, C1, C).
get_compound(T, At, St0, St, [Get|C0], C) :-
    compound_sym(T, S, Args),
    at_instr(At, get_structure, getstrv, [S], Get),
    unify_args(Args, St0, St1, C0, C1, Def, []),
    deferred(Def, St1, St, C1, C).

% at_instr(+At, +RegName, +SlotName, +Operands, -Instruction): the instruction on a register R
% or a slot y(Y).
at_instr(y(Y), _, Name, Ops, ins(Name, [Y|Ops])) :- !.
at_instr(R, Name, _, Ops, ins(Name, [R|Ops])).

get_var(V, _, St, St, C, C) :- var_kind(V, void), !.
get_var(V, R, St, St, C0, C) :-
    var_kind(V, temp), !,
    (   initialised(V) -> home(V, H), C0 = [ins(gettval, [H, R])|C]
    ;   mark_init(V), set_home(V, R), C0 = C
    ).
get_var(V, R, St, St, [ins(Op, [Y, R])|C], C) :-
    var_slot(V, Y),
    (   initialised(V) -> Op = getpval ; mark_init(V), Op = getpvar ).

% deferred_count(+Term, -N): the registers a head term's unify sequence needs for the floats
% and nested terms that are matched after it, at every depth (they stay taken until the whole
% term is matched); a term needing many is built and unified instead. The count stops once
% it is over the bound.
deferred_count(T, N) :- struct(T), \+ tv(T), !, T =.. [_|Args], deferred_args(Args, 0, N).
deferred_count(_, 0).

deferred_args(_, N, N) :- N > 60, !.
deferred_args([A], N0, N) :- !,
    (   float(A) -> N is N0 + 1
    ;   struct(A), \+ tv(A) -> A =.. [_|As], deferred_args(As, N0, N)
    ;   N = N0
    ).
deferred_args([A|As], N0, N) :-
    (   float(A) -> N1 is N0 + 1
    ;   struct(A), \+ tv(A) -> A =.. [_|Bs], N2 is N0 + 1, deferred_args(Bs, N2, N1)
    ;   N1 = N0
    ),
    deferred_args(As, N1, N).

deferred([], St, St, C, C).
deferred([At-T|Ds], St0, St, C0, C) :-
    (   float(T) -> at_instr(At, get_float, get_floatv, [f(T)], Get), C0 = [Get|C1], St1 = St0
    ;   get_compound(T, At, St0, St1, C0, C1)
    ),
    deferred(Ds, St1, St, C1, C).

% unify_args: the arguments of a structure or list in read or write mode; the last one
% continues into a nested list or structure without a register.
unify_args([A], St0, St, C0, C, D0, D) :- !, unify_last(A, St0, St, C0, C, D0, D).
unify_args([A|As], St0, St, C0, C, D0, D) :-
    unify_arg(A, St0, St1, C0, C1, D0, D1),
    unify_args(As, St1, St, C1, C, D1, D).

unify_last(T, St0, St, [ins(unify_list, [])|C0], C, D0, D) :-
    nonvar(T), T = [H|Tl], !,
    unify_args([H, Tl], St0, St, C0, C, D0, D).
unify_last(T, St0, St, [ins(unify_structure, [S])|C0], C, D0, D) :-
    struct(T), \+ tv(T), !,
    compound_sym(T, S, Args),
    unify_args(Args, St0, St, C0, C, D0, D).
unify_last(T, St0, St, C0, C, D0, D) :- unify_arg(T, St0, St, C0, C, D0, D).

unify_arg(T, St0, St, C0, C, D, D) :- tv(T), !, unify_var(T, St0, St, C0, C).
unify_arg(T, St, St, [ins(unify_atom, [S])|C], C, D, D) :- atom(T), !, atom_sym(T, S).
unify_arg(T, St, St, [ins(unify_int, [T])|C], C, D, D) :- integer(T), !, check_int(T).
unify_arg(T, St0, St, [ins(Op, [At])|C], C, [At1-T|D], D) :-
    (   spilled(St0) -> spill_slot(St0, St, At), At1 = y(At), Op = unipvar
    ;   scratch(St0, St, At), At1 = At, Op = unitvar
    ).

unify_var(V, St, St, [ins(uni_void, [])|C], C) :- var_kind(V, void), !.
unify_var(V, St0, St, C0, C) :-
    var_kind(V, temp), !,
    (   initialised(V) -> St = St0, home(V, H), C0 = [ins(unitval, [H])|C]
    ;   mark_init(V), fresh(St0, St, R), set_home(V, R), C0 = [ins(unitvar, [R])|C]
    ).
unify_var(V, St, St, [ins(Op, [Y])|C], C) :-
    var_slot(V, Y),
    (   initialised(V) -> Op = unipval ; mark_init(V), Op = unipvar ).

% ---------------------------------------------------------------------------------------------
% Body: put instructions build terms bottom-up; write-only bld instructions fill them.

% put_term(+Term, +Reg, ...): Reg := Term.
put_term(T, R, St0, St, C0, C) :- tv(T), !, put_var(T, R, St0, St, C0, C).
put_term(T, R, St, St, [ins(put_atom, [R, S])|C], C) :- atom(T), !, atom_sym(T, S).
put_term(T, R, St, St, [ins(put_int, [R, T])|C], C) :- integer(T), !, check_int(T).
put_term(T, R, St, St, [ins(put_float, [R, f(T)])|C], C) :- float(T), !.
put_term(T, R, St0, St, C0, C) :- put_compound(T, R, St0, St, C0, C).

% put_compound(+Term, +At, ...): a list or structure built for a register R or a slot y(Y).
put_compound([H|T], At, St0, St, [Put|C0], C) :- !,
    at_instr(At, putlist, putlistv, [], Put),
    layout_args([H, T], St0, St, C0, C).
put_compound(T, At, St0, St, [Put|C0], C) :-
    compound_sym(T, S, Args),
    at_instr(At, put_structure, put_structurev, [S], Put),
    layout_args(Args, St0, St, C0, C).

put_var(V, R, St, St, [ins(bldtvar, [R])|C], C) :- var_kind(V, void), !.
put_var(V, R, St, St, C0, C) :-
    var_kind(V, temp), !,
    (   initialised(V)
    ->  home(V, H), ( H =:= R -> C0 = C ; C0 = [ins(movreg, [H, R])|C] )
    ;   mark_init(V), set_home(V, R), C0 = [ins(bldtvar, [R])|C]
    ).
put_var(V, R, St, St, [ins(Op, [Y, R])|C], C) :-
    var_slot(V, Y),
    (   initialised(V) -> Op = putpval ; mark_init(V), Op = putpvar ).

% layout_args: the argument cells of a term being built, then the nested terms laid out one
% after the other behind them; an argument cell points forward at its nested term
% (set_struct, build_list, set_float with the distance in cells), so that no register is
% needed however large the term. Variables are decided in the order the cells are written.
% The distance of a cell is known once the nested terms before its own are laid out: it is
% bound then, from the sizes the layout gives, so that no term is measured twice (a long list
% would otherwise be measured again at each of its pairs). Size is the cells of the argument
% cells and of the nested terms.
layout_args(Args, St0, St, C0, C) :- layout_args(Args, St0, St, C0, C, _).

layout_args(Args, St0, St, C0, C, Size) :-
    length(Args, N),
    arg_cells(Args, 0, Nested, St0, St1, C0, C1),
    layout_nested(Nested, N, Size, St1, St, C1, C).

% arg_cells: Nested holds nested(Term, K, Distance) for each argument K laid out behind.
arg_cells([], _, [], St, St, C, C).
arg_cells([A|As], K, Nested, St0, St, C0, C) :-
    (   tv(A) -> bld_var(A, St0, St1, C0, C1), Nested = Nested1
    ;   atom(A) -> atom_sym(A, S), C0 = [ins(build_atom, [S])|C1], St1 = St0, Nested = Nested1
    ;   integer(A) -> check_int(A), C0 = [ins(build_int, [A])|C1], St1 = St0, Nested = Nested1
    ;   nested_cell(A, Off, Cell), C0 = [Cell|C1], St1 = St0, Nested = [nested(A, K, Off)|Nested1]
    ),
    K1 is K + 1,
    arg_cells(As, K1, Nested1, St1, St, C1, C).

nested_cell(A, Off, ins(set_float, [Off])) :- float(A), !.
nested_cell([_|_], Off, ins(build_list, [Off])) :- !.
nested_cell(_, Off, ins(set_struct, [Off])).

% layout_nested(+Nested, +Next, -End, ...): Next is where the first of them goes, in cells from
% the first argument cell; End is the cell after the last.
layout_nested([], End, End, St, St, C, C).
layout_nested([nested(A, K, Off)|As], Next, End, St0, St, C0, C) :-
    Off is Next - K,
    (   float(A) -> C0 = [ins(bld_float, [f(A)])|C1], St1 = St0, Size = 3
    ;   A = [H|T] -> layout_args([H, T], St0, St1, C0, C1, Size)
    ;   compound_sym(A, S, Args), C0 = [ins(set_functor, [S])|C2],
        layout_args(Args, St0, St1, C2, C1, Size0), Size is Size0 + 1
    ),
    Next1 is Next + Size,
    layout_nested(As, Next1, End, St1, St, C1, C).

bld_var(V, St, St, [ins(set_void, [])|C], C) :- var_kind(V, void), !.
bld_var(V, St0, St, C0, C) :-
    var_kind(V, temp), !,
    (   initialised(V) -> St = St0, home(V, H), C0 = [ins(bldtval, [H])|C]
    ;   mark_init(V), fresh(St0, St, R), set_home(V, R), C0 = [ins(bldtvar, [R])|C]
    ).
bld_var(V, St, St, [ins(Op, [Y])|C], C) :-
    var_slot(V, Y),
    (   initialised(V) -> Op = bldpval ; mark_init(V), Op = bldpvar ).

% body_code(+Chunked, +Perms, +St0, -St, -Code, ?Tail)
body_code([], _, St, St, C0, C) :- st_env(St, Env), exit_code(Env, C0, C).
body_code([Ch-G|Gs], Perms, St0, St, C0, C) :-
    goal_code(G, Ch, Gs, Perms, St0, St1, C0, C1, Stop),
    (   Stop == yes -> St = St1, C1 = C
    ;   is_call(G) -> new_chunk(St1, St2), body_code(Gs, Perms, St2, St, C1, C)
    ;   free_scratch(St1, St2), body_code(Gs, Perms, St2, St, C1, C)
    ).

exit_code(yes, [ins(dealloc_proceed, [])|C], C).
exit_code(no, [ins(proceed, [])|C], C).

% goal_code(+Goal, +Chunk, +Rest, +Perms, +St0, -St, -Code, ?Tail, -Stop): Stop = yes when
% the goal ends the clause's code (a last call, a jump, fail).
goal_code(fail, _, _, _, St, St, [ins(fail, [])|C], C, yes) :- !.
goal_code(call(Sym, Args), Ch, Rest, Perms, St0, St, C0, C, Stop) :- !,
    put_args(Args, St0, St, C0, C1),
    st_env(St, Env),
    (   Rest == []
    ->  Stop = yes,
        ( Env == yes -> C1 = [ins(deallex, [Sym])|C] ; C1 = [ins(execute, [Sym])|C] )
    ;   Stop = no,
        live_mask(Perms, Ch, Mask),
        C1 = [ins(call, [Sym]), ins(active_yvar, Mask)|C]
    ).
goal_code(lastbi(Op, Args, Exit), _, Rest, _, St0, St, C0, C, yes) :- !,
    (   Rest == [] -> true
    ;   opcode(Name, Op), host_error(Name, 'this built-in must end its own definition')
    ),
    put_args(Args, St0, St, C0, C1),
    length(Args, N), numlist_from(1, N, Regs),
    opcode(Name, Op),
    C1 = [ins(Name, Regs)|C2],
    st_env(St, Env),
    builtin_exit(Exit, Env, C2, C).
goal_code(bi(Op, Args), _, _, _, St0, St, C0, C, no) :- !,
    arg_regs(Args, Regs, St0, St, C0, [ins(Name, Regs)|C]),
    opcode(Name, Op).
goal_code(unify(X, Y), _, _, _, St0, St, C0, C, no) :- !,
    unify_code(X, Y, St0, St, C0, C).
goal_code(is(X, E), _, _, _, St0, St, C0, C, no) :- !,
    (   tv(X), var_kind(X, temp), \+ initialised(X) -> Alloc = fresh ; Alloc = scratch ),
    expr_code(E, Alloc, R, St0, St1, C0, C1),
    get_term(X, R, St1, St, C1, C).
goal_code(atest(Op, X, Y), _, _, _, St0, St, C0, C, no) :- !,
    arith_test_code(Op, X, Y, -1, St0, St, C0, C).
goal_code(ttest(Op, X, Y), _, _, _, St0, St, C0, C, no) :- !,
    term_test_code(Op, X, Y, -1, St0, St, C0, C).
goal_code(ite(Cond, TC, EC), Ch, Rest, Perms, St0, St, C0, C, no) :- !,
    pre_init(ite(Cond, TC, EC), Rest, Perms, Open, St0, St1, C0, C1),
    live_of(Perms, Live),
    Inner = '$in_ite'(Live, Open),
    cond_code(Cond, Else, St1, St2, C1, C2),
    branch_code(TC, Ch, Inner, St2, St3, C2, [ins(jump, [End]), ins(label, [Else])|C3]),
    branch_code(EC, Ch, Inner, St3, St, C3, [ins(label, [End])|C]).
goal_code(wake_check(live(Pairs, Temps)), _, _, _, St, St, C0, C, no) :- !,
    temp_registers(Temps, 0, Regs),
    (   Pairs == [] -> Mask = [0-0] ; Mask = Pairs ),
    (   st_env(St, yes) -> C0 = [ins(wake_check, [Regs]), ins(active_yvar, Mask)|C]
    ;   C0 = [ins(wake_check_frame, [Regs]), ins(active_yvar, [0-0]), ins(wake_restore, [])|C]
    ).
goal_code(cut(V), _, _, _, St0, St, C0, C, no) :- !,
    (   tv(V), var_kind(V, perm), initialised(V)
    ->  var_slot(V, Y), St = St0, C0 = [ins(putpbreg, [Y])|C]
    ;   tv(V), \+ initialised(V)
    ->  host_error(cut, 'cut to a barrier that was never taken')
    ;   arg_regs([V], [R], St0, St, C0, [ins(puttbreg, [R])|C])
    ).
goal_code(curcp(V), _, _, _, St0, St, C0, C, no) :- !,
    (   tv(V), var_kind(V, perm), \+ initialised(V)
    ->  mark_init(V), var_slot(V, Y), St = St0, C0 = [ins(getpbreg, [Y])|C]
    ;   fresh(St0, St1, R),
        C0 = [ins(gettbreg, [R])|C1],
        get_term(V, R, St1, St, C1, C)
    ).

% pre_init: a variable of an inline if-then-else that is used after it, or in more than one
% of its parts, is created before it, so that it is there whichever way the test goes. Open
% lists its variables still not created then. The variables of an if-then-else nested in it are
% among its own: when none of its open ones is still to be created, the nested one has none
% either, and its parts are not walked again (a nesting D deep would walk them D times).
pre_init(_, _, '$in_ite'(_, Open0), [], St, St, C, C) :-
    \+ ( member(V, Open0), \+ initialised(V), \+ var_kind(V, void) ), !.
pre_init(Ite, Rest, _, Open, St0, St, C0, C) :-
    Ite = ite(Cond, TC, EC),
    tvs_of(Ite, [], Vs0), reverse(Vs0, Vs),
    tvs_of(Rest, [], After),
    pre_init_vars(Vs, Cond, TC, EC, After, St0, St, C0, C),
    open_vars(Vs, Open).

open_vars([], []).
open_vars([V|Vs], Open) :- ( initialised(V) ; var_kind(V, void) ), !, open_vars(Vs, Open).
open_vars([V|Vs], [V|Open]) :- open_vars(Vs, Open).

pre_init_vars([], _, _, _, _, St, St, C, C).
pre_init_vars([V|Vs], Cond, TC, EC, After, St0, St, C0, C) :-
    (   \+ initialised(V), \+ var_kind(V, void),
        (   memq_tv(V, After) -> true
        ;   parts_with(V, [Cond, TC, EC], 0, N), N >= 2
        )
    ->  (   var_kind(V, temp) -> fresh(St0, St1, R), put_var(V, R, St1, St2, C0, C1)
        ;   scratch(St0, St1, R), put_var(V, R, St1, _, C0, C1), St2 = St0
        )
    ;   St2 = St0, C1 = C0
    ),
    pre_init_vars(Vs, Cond, TC, EC, After, St2, St, C1, C).

parts_with(_, [], N, N).
parts_with(V, [P|Ps], N0, N) :-
    tv_count(P, V, 0, K),
    (   K > 0 -> N1 is N0 + 1 ; N1 = N0 ),
    parts_with(V, Ps, N1, N).

% cond_code: each test jumps to Else when false.
cond_code([], _, St, St, C, C).
cond_code([G|Gs], Else, St0, St, C0, C) :-
    cond_test(G, Else, St0, St1, C0, C1),
    free_scratch(St1, St2),
    cond_code(Gs, Else, St2, St, C1, C).

cond_test(var(X), Else, St0, St, C0, C) :- !,
    arg_regs([X], [R], St0, St, C0, [ins(test_var, [R, Else])|C]).
cond_test(G, Else, St0, St, C0, C) :-
    G =.. [Op, X, Y], arith_test(Op, _), !,
    arith_test_code(Op, X, Y, Else, St0, St, C0, C).
cond_test(G, Else, St0, St, C0, C) :-
    G =.. [Op, X, Y],
    term_test_code(Op, X, Y, Else, St0, St, C0, C).

% branch_code: the goals of one branch, all inline; a fail ends the branch.
branch_code([], _, _, St, St, C, C).
branch_code([G|Gs], Ch, Perms, St0, St, C0, C) :-
    goal_code(G, Ch, Gs, Perms, St0, St1, C0, C1, Stop),
    (   Stop == yes -> St = St1, C1 = C
    ;   free_scratch(St1, St2), branch_code(Gs, Ch, Perms, St2, St, C1, C)
    ).

term_test_code(Op, X, Y, L, St0, St, C0, C) :-
    term_test(Op, Name, Swap),
    arg_regs([X, Y], [RX, RY], St0, St, C0, [ins(Name, Ops)|C]),
    ( Swap == yes -> Ops = [RY, RX, L] ; Ops = [RX, RY, L] ).

builtin_exit(jump, _, C, C).
builtin_exit(proceed, Env, C0, C) :- exit_code(Env, C0, C).
builtin_exit(heaptest, yes, [ins(deallex, [sym(user, true, 0)])|C], C).
builtin_exit(heaptest, no, [ins(execute, [sym(user, true, 0)])|C], C).

numlist_from(I, N, []) :- I > N, !.
numlist_from(I, N, [I|Is]) :- I1 is I + 1, numlist_from(I1, N, Is).

% live_mask(+Live, +Chunk, -Pairs): the permanent variables created before the call that
% ends Chunk and used after it, as Group-Mask pairs (a slot Y is bit (Y-2) mod 24 of group
% (Y-2) // 24). No live variable gives [0-0], the immediate empty word. Live is the table of
% live_table/3.
live_mask(Perms, Ch, Pairs) :- live_of(Perms, Live), tree_at(Live, Ch, Pairs).

% live_of(+Perms, -Live): the table, also inside an inline if-then-else (see pre_init).
live_of('$in_ite'(Live, _), Live) :- !.
live_of(Live, Live).

% Liveness at the wake checks. A variable is live at a check when a goal before it created the
% variable (or the head did) and a goal after it uses it: whichever way an inline if-then-else
% before the check went, it was created (see pre_init), and its register or slot holds it.
% wake_spans/3 gives each variable the positions of the first and the last goal it occurs in
% (the head is 0, the goals 1, 2, ...); wake_liveness/2 then sweeps the goals once, applying the
% spans' ends in order as live_table/3 does for calls, and gives each check live(Pairs, Temps):
% its permanent variables as Group-Mask pairs and its temporary ones. The sets are kept from one
% check to the next, so that a long clause costs its variables and its checks, not the one
% times the other.
wake_spans(Args, Chunked, Recs) :-
    occurrences(Args, 0, Occ0, Occ1),
    position_occurrences(Chunked, 1, Occ1, []),
    var_records(Occ0, Recs).

position_occurrences([], _, O, O).
position_occurrences([_-G|Gs], P, O0, O) :-
    (   G = wake_check(_) -> O1 = O0 ; occurrences(G, P, O0, O1) ),
    P1 is P + 1,
    position_occurrences(Gs, P1, O1, O).

wake_liveness(Chunked, Recs) :-
    span_events(Recs, Events0),
    keysort(Events0, Events),
    wake_sweep(Chunked, 1, Events, [], []).

% span_events: k(Position, 1)-Var after which the variable is live, k(Position, 0)-Var after
% which it is not (a variable of one goal only never is).
span_events([], []).
span_events([rec(V, F, L, _)|Rs], Es) :-
    (   L > F, \+ var_kind(V, void) -> Es = [k(F, 1)-V, k(L, 0)-V|Es1] ; Es = Es1 ),
    span_events(Rs, Es1).

wake_sweep([], _, _, _, _).
wake_sweep([_-G|Gs], P, Events0, Pairs0, Temps0) :-
    (   G = wake_check(Live)
    ->  apply_spans(Events0, P, Pairs0, Pairs, Temps0, Temps, Events),
        Live = live(Pairs, Temps)
    ;   Events = Events0, Pairs = Pairs0, Temps = Temps0
    ),
    P1 is P + 1,
    wake_sweep(Gs, P1, Events, Pairs, Temps).

apply_spans([k(Q, E)-V|Es], P, S0, S, T0, T, Rest) :- Q < P, !,
    (   var_kind(V, perm)
    ->  var_slot(V, Y), slot_bit(Y, G, B), T1 = T0,
        ( E =:= 1 -> set_bit(S0, G, B, S1) ; clear_bit(S0, G, B, S1) )
    ;   S1 = S0,
        ( E =:= 1 -> T1 = [V|T0] ; drop_tv(T0, V, T1) )
    ),
    apply_spans(Es, P, S1, S, T1, T, Rest).
apply_spans(Es, _, S, S, T, T, Es).

drop_tv([U|Us], V, Rest) :- ( U == V -> Rest = Us ; Rest = [U|Rest1], drop_tv(Us, V, Rest1) ).

% temp_registers(+Temps, +Regs0, -Regs): the registers of the live temporaries as a mask, bit
% R-1 for register R. A register past the mask's 31 bits has the clause compiled again spilled,
% where no register is live from one goal to the next.
temp_registers([], R, R).
temp_registers([V|Vs], R0, R) :-
    home(V, H),
    (   H =< 31 -> R1 is R0 \/ (1 << (H - 1)) ; throw(toc_short_of_registers) ),
    temp_registers(Vs, R1, R).

% live_table(+Perms, +NCalls, -Live): the pairs of every chunk 0..NCalls. A variable is live
% at the call that ends chunk Ch when its first chunk F =< Ch < its last chunk L: it enters the
% masks at F and leaves them at L. One sweep over the chunks applies these events, in order, to
% the masks kept by group, so that a chunk costs its events and its own pairs, not a walk of
% every variable live there. A group beyond those that an active-variables word can name is
% refused: the heap collector could not find the variables of the frame.
live_table(Perms, NCalls, Live) :-
    live_events(Perms, Events0),
    keysort(Events0, Events),
    live_sweep(0, NCalls, Events, [], Masks),
    N is NCalls + 1,
    list_tree(Masks, N, Live).

% live_events(+Perms, -Events): k(Chunk, 0)-Slot where a variable leaves, k(Chunk, 1)-Slot
% where it enters (leaving first, should a slot serve two variables).
live_events([], []).
live_events(['$tv'(vi(_, Y, F, L, _, _), _)|Ps], Es) :-
    (   L > F -> Es = [k(F, 1)-Y, k(L, 0)-Y|Es1] ; Es = Es1 ),
    live_events(Ps, Es1).

live_sweep(Ch, Max, _, _, []) :- Ch > Max, !.
live_sweep(Ch, Max, Events0, Groups0, [Pairs|Masks]) :-
    apply_events(Events0, Ch, Groups0, Groups, Events),
    (   Groups == [] -> Pairs = [0-0] ; Pairs = Groups ),
    Ch1 is Ch + 1,
    live_sweep(Ch1, Max, Events, Groups, Masks).

apply_events([k(C, E)-Y|Es], Ch, G0, G, Rest) :- C =< Ch, !,
    slot_bit(Y, Group, Bit),
    (   E =:= 1 -> set_bit(G0, Group, Bit, G1) ; clear_bit(G0, Group, Bit, G1) ),
    apply_events(Es, Ch, G1, G, Rest).
apply_events(Es, _, G, G, Es).

% slot_bit(+Y, -Group, -Bit): slot Y is bit (Y-2) mod 24 of group (Y-2) // 24.
slot_bit(Y, G, B) :-
    G is (Y - 2) // 24,
    (   G =< 255 -> true
    ;   V is Y - 1, host_error(V, 'more than 6144 permanent variables live at one call')
    ),
    B is 1 << ((Y - 2) mod 24).

% The masks, Group-Mask pairs sorted by group, none of them 0.
set_bit([], G, B, [G-B]).
set_bit([G1-M|Gs], G, B, Out) :-
    (   G1 =:= G -> M1 is M \/ B, Out = [G1-M1|Gs]
    ;   G1 > G -> Out = [G-B, G1-M|Gs]
    ;   Out = [G1-M|Out1], set_bit(Gs, G, B, Out1)
    ).

clear_bit([], _, _, []).
clear_bit([G1-M|Gs], G, B, Out) :-
    (   G1 =:= G -> M1 is M /\ (16777215 - B), ( M1 =:= 0 -> Out = Gs ; Out = [G1-M1|Gs] )
    ;   G1 > G -> Out = [G1-M|Gs]
    ;   Out = [G1-M|Out1], clear_bit(Gs, G, B, Out1)
    ).

% list_tree(+List, +Length, -Tree): the elements as the leaves of a balanced tree, so that
% tree_at/3 finds the one at a position in logarithmic time.
list_tree([X], 1, leaf(X)) :- !.
list_tree(L, N, node(NL, Left, Right)) :-
    NL is N // 2, NR is N - NL,
    length(LL, NL), append(LL, LR, L),
    list_tree(LL, NL, Left),
    list_tree(LR, NR, Right).

tree_at(leaf(X), _, X).
tree_at(node(NL, L, R), I, X) :-
    (   I < NL -> tree_at(L, I, X) ; I1 is I - NL, tree_at(R, I1, X) ).

% arg_regs(+Terms, -Regs, ...): a register holding each term, for instructions that take
% any register: a temporary stays where it is, anything else is put into a fresh register.
arg_regs([], [], St, St, C, C).
arg_regs([T|Ts], [R|Rs], St0, St, C0, C) :-
    (   tv(T), var_kind(T, temp), initialised(T)
    ->  home(T, R), St1 = St0, C1 = C0
    ;   tv(T), var_kind(T, temp)
    ->  fresh(St0, St2, R), put_term(T, R, St2, St1, C0, C1)
    ;   scratch(St0, St2, R), put_term(T, R, St2, St1, C0, C1)
    ),
    arg_regs(Ts, Rs, St1, St, C1, C).

% put_args(+Args, ...): A1..An := Args for a call. A temporary whose register is one of
% A1..An and that is needed anywhere but as that very argument moves out first.
put_args(Args, St0, St, C0, C) :-
    length(Args, N),
    max_register(Max),
    (   N =< Max -> true
    ;   limit_message('a call with more than ', Max, ' arguments', Msg), host_error(N, Msg)
    ),
    call_registers(N, St0, St1),
    vars_in_regs(Args, N, St1, St2, C0, C1),
    put_each(Args, 1, St2, St, C1, C).

vars_in_regs(Args, N, St0, St, C0, C) :-
    tvs_of(Args, [], Vs0), reverse(Vs0, Vs),
    move_out(Vs, Args, N, St0, St, C0, C).

move_out([], _, _, St, St, C, C).
move_out([V|Vs], Args, N, St0, St, C0, C) :-
    (   var_kind(V, temp), initialised(V), home(V, H), H >= 1, H =< N,
        \+ only_as_arg(V, H, Args)
    ->  fresh(St0, St1, R), set_home(V, R), C0 = [ins(movreg, [H, R])|C1]
    ;   St1 = St0, C1 = C0
    ),
    move_out(Vs, Args, N, St1, St, C1, C).

only_as_arg(V, H, Args) :-
    nth_arg(H, Args, A), A == V,
    tv_count(Args, V, 0, 1).

nth_arg(1, [A|_], A) :- !.
nth_arg(I, [_|As], A) :- I1 is I - 1, nth_arg(I1, As, A).

tvs_of(T, Acc, Vs) :- tv(T), !, ( memq_tv(T, Acc) -> Vs = Acc ; Vs = [T|Acc] ).
tvs_of(T, Acc, Vs) :- struct(T), !, T =.. [_|As], tvs_list(As, Acc, Vs).
tvs_of(_, Acc, Acc).

tvs_list([], Acc, Acc).
tvs_list([T|Ts], Acc, Vs) :- tvs_of(T, Acc, Acc1), tvs_list(Ts, Acc1, Vs).

memq_tv(T, [U|Us]) :- ( T == U -> true ; memq_tv(T, Us) ).

tv_count(T, V, N0, N) :- tv(T), !, ( T == V -> N is N0 + 1 ; N = N0 ).
tv_count(T, V, N0, N) :- struct(T), !, T =.. [_|As], tv_count_list(As, V, N0, N).
tv_count(_, _, N, N).

tv_count_list([], _, N, N).
tv_count_list([T|Ts], V, N0, N) :- tv_count(T, V, N0, N1), tv_count_list(Ts, V, N1, N).

put_each([], _, St, St, C, C).
put_each([A|As], I, St0, St, C0, C) :-
    put_term(A, I, St0, St1, C0, C1),
    I1 is I + 1,
    put_each(As, I1, St1, St, C1, C).

% unify_code(+X, +Y, ...): X = Y inside a body. A variable met nowhere else unified with a term
% that creates no variable always succeeds and binds nothing: it needs no code (and no register).
unify_code(X, Y, St, St, C, C) :-
    (   void_var(X) -> settled(Y) ; void_var(Y), settled(X) ), !.
unify_code(X, Y, St0, St, C0, C) :-
    (   tv(X), initialised(X) -> bound_reg(X, Y, R, St0, St1, C0, C1), get_term(Y, R, St1, St, C1, C)
    ;   tv(Y), initialised(Y) -> bound_reg(Y, X, R, St0, St1, C0, C1), get_term(X, R, St1, St, C1, C)
    ;   tv(X) -> fresh(St0, St1, R), put_term(Y, R, St1, St2, C0, C1), get_term(X, R, St2, St, C1, C)
    ;   fresh(St0, St1, R), put_term(X, R, St1, St2, C0, C1), get_term(Y, R, St2, St, C1, C)
    ).

void_var(T) :- tv(T), var_kind(T, void).

% settled(+Term): every variable of Term exists already or is met nowhere else.
settled(T) :- tv(T), !, ( initialised(T) -> true ; var_kind(T, void) ).
settled(T) :- struct(T), !, T =.. [_|As], settled_list(As).
settled(_).

settled_list([]).
settled_list([T|Ts]) :- settled(T), settled_list(Ts).

% bound_reg(+V, +Other, -R, ...): a register holding the initialised V, to unify Other with;
% when Other is a new temporary, R becomes its register, so it must not be a scratch one.
bound_reg(V, Other, R, St0, St, C0, C) :-
    var_kind(V, perm), tv(Other), var_kind(Other, temp), \+ initialised(Other), !,
    var_slot(V, Y), fresh(St0, St, R), C0 = [ins(putpval, [Y, R])|C].
bound_reg(V, _, R, St0, St, C0, C) :- var_reg(V, R, St0, St, C0, C).

% var_reg: a register holding an initialised variable.
var_reg(V, R, St, St, C, C) :- var_kind(V, temp), !, home(V, R).
var_reg(V, R, St0, St, [ins(putpval, [Y, R])|C], C) :- var_slot(V, Y), scratch(St0, St, R).

% ---------------------------------------------------------------------------------------------
% Arithmetic

% expr_code(+Expr, +Alloc, -Reg, ...): Reg := the value of Expr; Alloc says how Reg is taken
% (fresh when it becomes the home of the result's variable, scratch otherwise).
alloc(fresh, St0, St, R) :- fresh(St0, St, R).
alloc(scratch, St0, St, R) :- scratch(St0, St, R).

expr_code(E, Alloc, R, St0, St, C0, C) :- spilled(St0), \+ fits_registers(E, St0), !,
    whole_expr(E, Alloc, R, St0, St, C0, C).
expr_code(E, Alloc, R, St0, St, C0, C) :- tv(E), !,
    value_reg(E, S, St0, St1, C0, C1),
    alloc(Alloc, St1, St, R),
    C1 = [Eval|C], eval_whole(R, S, Eval).
expr_code(E, Alloc, R, St0, St, [ins(put_int, [R, E])|C], C) :- integer(E), !,
    check_int(E), alloc(Alloc, St0, St, R).
expr_code(E, Alloc, R, St0, St, [ins(put_float, [R, f(E)])|C], C) :- float(E), !,
    alloc(Alloc, St0, St, R).
expr_code(E, Alloc, R, St0, St, C0, C) :- atom(E), eval_constant(E, V), !,
    expr_code(V, Alloc, R, St0, St, C0, C).
expr_code(E, Alloc, R, St0, St, C0, C) :-
    struct(E), E =.. [Op, A, B], binary_code(Op, A, B, Alloc, R, St0, St, C0, C), !.
expr_code(-(A), Alloc, R, St0, St, C0, C) :- !,
    value_reg(A, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(min1, [R, S])|C].
expr_code(\(A), Alloc, R, St0, St, C0, C) :- !,
    value_reg(A, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(negate, [R, S])|C].
expr_code(E, Alloc, R, St0, St, C0, C) :- whole_expr(E, Alloc, R, St0, St, C0, C).

% whole_expr: the expression built as a term, evaluated whole by the evaluator.
whole_expr(E, Alloc, R, St0, St, C0, C) :-
    scratch(St0, St1, T), put_term(E, T, St1, St2, C0, C1),
    alloc(Alloc, St2, St, R), C1 = [Eval|C], eval_whole(R, T, Eval).

% fits_registers(+E, +St): the instructions of E need no more registers than are left: each
% node of E takes at most one (a spilled clause has no temporaries).
fits_registers(E, St) :- free_registers(St, Free), nodes_within(E, Free, _).

% nodes_within(+E, +N0, -N): E has at most N0 nodes; N are left.
nodes_within(E, N0, N) :-
    N0 > 0, N1 is N0 - 1,
    (   struct(E), \+ tv(E) -> E =.. [_|As], nodes_list(As, N1, N) ; N = N1 ).

nodes_list([], N, N).
nodes_list([E|Es], N0, N) :- nodes_within(E, N0, N1), nodes_list(Es, N1, N).

% eval_whole(R, S, Ins): R := the value of the expression in S, computed by the evaluator. It is
% S - 0, which leaves every number as it is: S + 0 would turn -0.0 into 0.0.
eval_whole(R, S, ins(sub_integer, [R, S, 0])).

eval_constant(pi, 3.141592653589793).
eval_constant(e, 2.718281828459045).
eval_constant(max_tagged_integer, 134217727).
eval_constant(min_tagged_integer, -134217728).

% value_reg: a register whose content the arithmetic instructions may evaluate.
value_reg(E, R, St0, St, C0, C) :- tv(E), initialised(E), !, var_reg(E, R, St0, St, C0, C).
value_reg(E, R, St0, St, C0, C) :- tv(E), !, fresh(St0, St1, R), put_term(E, R, St1, St, C0, C).
% An atom that names no constant is handed as it is to the instruction that uses it, so that the
% error names that instruction's operation.
value_reg(E, R, St0, St, C0, C) :-
    atom(E), \+ eval_constant(E, _), !, fresh(St0, St1, R), put_term(E, R, St1, St, C0, C).
value_reg(E, R, St0, St, C0, C) :- expr_code(E, scratch, R, St0, St, C0, C).

binary_code(+, A, B, Alloc, R, St0, St, C0, C) :-
    (   int32(B) -> value_reg(A, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(add_integer, [R, S, B])|C]
    ;   int32(A) -> value_reg(B, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(add_integer, [R, S, A])|C]
    ;   float(B) -> value_reg(A, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(add_float, [R, S, f(B)])|C]
    ;   float(A) -> value_reg(B, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(add_float, [R, S, f(A)])|C]
    ;   two_regs(add, A, B, Alloc, R, St0, St, C0, C)
    ).
binary_code(-, A, B, Alloc, R, St0, St, C0, C) :-
    (   int32(B) -> value_reg(A, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(sub_integer, [R, S, B])|C]
    ;   int32(A) -> value_reg(B, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(integer_sub, [R, A, S])|C]
    ;   float(B) -> value_reg(A, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(sub_float, [R, S, f(B)])|C]
    ;   float(A) -> value_reg(B, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(float_sub, [R, f(A), S])|C]
    ;   two_regs(subtr, A, B, Alloc, R, St0, St, C0, C)
    ).
binary_code(//, A, B, Alloc, R, St0, St, C0, C) :-
    (   int32(B), B =\= 0 -> value_reg(A, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(idiv_integer, [R, S, B])|C]
    ;   two_regs(idivision, A, B, Alloc, R, St0, St, C0, C)
    ).
binary_code(mod, A, B, Alloc, R, St0, St, C0, C) :-
    (   int32(B), B =\= 0 -> value_reg(A, S, St0, St1, C0, C1), alloc(Alloc, St1, St, R), C1 = [ins(modulo_integer, [R, S, B])|C]
    ;   two_regs(c_modulo, A, B, Alloc, R, St0, St, C0, C)
    ).
binary_code(*, A, B, Alloc, R, St0, St, C0, C) :- two_regs(multiply, A, B, Alloc, R, St0, St, C0, C).
binary_code(/, A, B, Alloc, R, St0, St, C0, C) :- two_regs(division, A, B, Alloc, R, St0, St, C0, C).
binary_code(<<, A, B, Alloc, R, St0, St, C0, C) :- two_regs(logshiftl, A, B, Alloc, R, St0, St, C0, C).
binary_code(>>, A, B, Alloc, R, St0, St, C0, C) :- two_regs(logshiftr, A, B, Alloc, R, St0, St, C0, C).
binary_code(max, A, B, Alloc, R, St0, St, C0, C) :- two_regs(maximum, A, B, Alloc, R, St0, St, C0, C).
binary_code(/\, A, B, Alloc, R, St0, St, C0, C) :- two_regs(bit_and, A, B, Alloc, R, St0, St, C0, C).
binary_code(\/, A, B, Alloc, R, St0, St, C0, C) :- two_regs(bit_or, A, B, Alloc, R, St0, St, C0, C).

two_regs(Name, A, B, Alloc, R, St0, St, C0, C) :-
    value_reg(A, RA, St0, St1, C0, C1),
    value_reg(B, RB, St1, St2, C1, C2),
    alloc(Alloc, St2, St, R),
    C2 = [ins(Name, [R, RA, RB])|C].

% A constant operand: a source integer (already known to fit in 28 bits) whose negation fits.
int32(X) :- integer(X), X > -134217728, X =< 134217727.

% arith_test_code: a comparison against a constant uses the instruction with the constant
% built in; otherwise both sides are evaluated into registers. The label -1 makes a false
% test fail.
arith_test_code(Op, X, Y, L, St0, St, C0, C) :-
    (   number(Y), \+ number(X) -> const_test_code(Op, X, Y, L, St0, St, C0, C)
    ;   number(X), \+ number(Y) -> mirror(Op, Op1), const_test_code(Op1, Y, X, L, St0, St, C0, C)
    ;   arith_test(Op, Code-Swap), opcode(Name, Code),
        value_reg(X, RX, St0, St1, C0, C1),
        value_reg(Y, RY, St1, St, C1, [ins(Name, Ops)|C]),
        ( Swap == yes -> Ops = [RY, RX, L] ; Ops = [RX, RY, L] )
    ).

const_test_code(Op, X, K, L, St0, St, C0, C) :-
    const_test(Op, IntName, FloatName),
    value_reg(X, R, St0, St, C0, [Ins|C]),
    (   integer(K) -> check_int(K), Ins = ins(IntName, [R, K, L])
    ;   Ins = ins(FloatName, [R, f(K), L])
    ).

% ---------------------------------------------------------------------------------------------
% Symbols

atom_sym(A, sym(M, N, 0)) :- host_symbol(A, M, N).
functor_sym(F, A, sym(M, N, A)) :- host_symbol(F, M, N).

compound_sym(T, S, Args) :-
    T =.. [F|Args], length(Args, A),
    (   A =< 255 -> true ; host_error(F/A, 'a term with more than 255 arguments') ),
    functor_sym(F, A, S).

check_int(I) :- I >= -134217728, I =< 134217727, !.
check_int(I) :- host_error(I, 'integer outside the 28-bit range').

% ---------------------------------------------------------------------------------------------
% Heap margin: between two heap tests a clause may build at most what the engine's reserve
% holds. A stretch that may build more gets an explicit check: check_free_heap_head before
% the frame for the first stretch, check_free_heap_body right after the call that opens a
% later one (so that the live-variable word before it still describes the frame).

heap_limit(1999).

heap_checks(Code0, Args, Code) :-
    length(Args, NR),
    stretch_cells(Code0, Cells, Rest),
    heap_limit(Lim),
    (   Cells > Lim -> Code = [ins(check_free_heap_head, [NR, Cells])|Code1] ; Code = Code1 ),
    prefix_to(Code0, Rest, Code1, Code2),
    later_checks(Rest, Code2).

% prefix_to(+List, +Suffix, -Out, ?Tail): Out is List up to Suffix, then Tail.
prefix_to(L, S, Out, T) :- L == S, !, Out = T.
prefix_to([I|L], S, [I|Out], T) :- prefix_to(L, S, Out, T).

later_checks([], []).
later_checks([ins(Call, P), ins(active_yvar, M)|Is], [ins(Call, P), ins(active_yvar, M)|Out]) :-
    heap_test_call(Call), !,
    stretch_cells(Is, Cells, Rest),
    heap_limit(Lim),
    (   Cells > Lim -> Out = [ins(check_free_heap_body, [Cells])|Out1] ; Out = Out1 ),
    prefix_to(Is, Rest, Out1, Out2),
    later_checks(Rest, Out2).
later_checks([I|Is], [I|Out]) :- later_checks(Is, Out).

heap_test_call(call).
heap_test_call(dummy_call).

% stretch_cells(+Code, -Cells, -Rest): the cells built up to the next call (Rest starts at it).
stretch_cells([], 0, []).
stretch_cells([ins(Call, P)|Is], 0, [ins(Call, P)|Is]) :- heap_test_call(Call), !.
stretch_cells([ins(Name, Ops)|Is], Cells, Rest) :-
    instr_cells(Name, Ops, C1),
    stretch_cells(Is, C0, Rest),
    Cells is C0 + C1.

instr_cells(Name, _, 3) :- float_instr(Name), !.
instr_cells(Name, _, 1) :- one_cell_instr(Name), !.
instr_cells(unify_structure, _, 2) :- !.
instr_cells(Name, _, 1) :-
    memberchk(Name, [get_structure, getstrv, put_structure, put_structurev]), !.
instr_cells(Name, _, 256) :- memberchk(Name, [builtin_functor_3, builtin_iso_functor_3, builtin_large_functor_3]), !.
instr_cells(builtin_put_attr_3, _, 6) :- !.
instr_cells(test_term_not_unify, _, 4) :- !.  % the test queued in place of goals it woke
instr_cells(Name, _, 3) :- arith_instr(Name), !.
instr_cells(_, _, 0).

float_instr(get_float).
float_instr(get_floatv).
float_instr(put_float).
float_instr(bld_float).

one_cell_instr(Name) :-
    memberchk(Name, [putpvar, bldtvar, bldtval, bldpvar, bldpval, build_atom, build_int,
                     set_void, unitvar, unitval, unipvar, unipval, uni_void, unify_atom,
                     unify_int, unify_list, set_functor, set_struct, build_list, set_float]).

arith_instr(Name) :-
    memberchk(Name, [add_integer, sub_integer, idiv_integer, modulo_integer, integer_sub, float_sub,
                     add_float, sub_float, add, subtr, idivision, logshiftl, logshiftr, multiply,
                     division, maximum, c_modulo, bit_and, bit_or, negate, min1]).

% ---------------------------------------------------------------------------------------------
% Labels

% Labels inside clause code are left unbound while the clause is compiled; they are numbered
% after the predicate's own labels.
max_label([], M, M).
max_label([ins(label, [L])|Is], M0, M) :- integer(L), !, M1 is max(M0, L), max_label(Is, M1, M).
max_label([_|Is], M0, M) :- max_label(Is, M0, M).

number_labels([], N, N).
number_labels([ins(label, [L])|Is], N0, N) :- var(L), !, L is N0 + 1, number_labels(Is, L, N).
number_labels([_|Is], N0, N) :- number_labels(Is, N0, N).

% drop_unused_labels(+Code, -Out): Code without the labels that no instruction refers to. The
% defined labels are matched with the used ones by sorting both, so that a predicate of many
% clauses costs n log n, not a search of all used labels at each label.
drop_unused_labels(Code, Out) :-
    used_labels(Code, [], Used0),
    sort(Used0, Used),
    defined_labels(Code, 1, Defs0),
    keysort(Defs0, Defs),
    kept_labels(Defs, Used, Kept0),
    keysort(Kept0, Kept),
    drop_labels(Code, Kept, Out).

defined_labels([], _, []).
defined_labels([ins(label, [L])|Is], P, [L-P|Ds]) :- !, P1 is P + 1, defined_labels(Is, P1, Ds).
defined_labels([_|Is], P, Ds) :- defined_labels(Is, P, Ds).

% kept_labels(+Defs, +Used, -Kept): Position-Keep for each label definition (Label-Position,
% sorted by label), Keep yes when Used (sorted) holds its label.
kept_labels([], _, []).
kept_labels([L-P|Ds], Used, [P-Keep|Ks]) :-
    later_labels(Used, L, Used1),
    (   Used1 = [U|_], U == L -> Keep = yes ; Keep = no ),
    kept_labels(Ds, Used1, Ks).

later_labels([U|Us], L, Rest) :- U @< L, !, later_labels(Us, L, Rest).
later_labels(Us, _, Us).

drop_labels([], _, []).
drop_labels([ins(label, [L])|Is], [_-Keep|Ks], Out) :- !,
    (   Keep == yes -> Out = [ins(label, [L])|Out1] ; Out = Out1 ),
    drop_labels(Is, Ks, Out1).
drop_labels([I|Is], Ks, [I|Out]) :- drop_labels(Is, Ks, Out).

used_labels([], U, U).
used_labels([ins(Name, Ops)|Is], U0, U) :-
    instr_labels(Name, Ops, Ls),
    append(Ls, U0, U1),
    used_labels(Is, U1, U).

% instr_labels(+Name, +Operands, -Labels): the labels an instruction refers to.
instr_labels(label, _, []) :- !.
instr_labels('$lead_end', _, []) :- !.
instr_labels(arglabel, [_, _, L], [L]) :- !.
instr_labels(cases, [D, _, _], [D]) :- !.
instr_labels(Name, Ops, Ls) :-
    opcode(Name, Op), instr_shape(Op, Shape),
    (   proper_list(Shape) -> shape_labels(Shape, Ops, Ls) ; Ls = [] ).

shape_labels([], _, []).
shape_labels([l|Sh], [L|Os], [L|Ls]) :- !, shape_labels(Sh, Os, Ls).
shape_labels([_|Sh], [_|Os], Ls) :- shape_labels(Sh, Os, Ls).

% ---------------------------------------------------------------------------------------------
% Assembly: '$asm'(Head, Instructions) gives a predicate exactly the code listed, for the
% predicates whose layout other code relies on. An instruction is written Name(Operands...)
% (or Name alone): registers, slots, counts and labels as integers, atoms as atoms,
% functors and predicates as Name/Arity, floats as floats, the active_yvar operand as a
% list of Group-Mask pairs, arglabel as arglabel(Kind, Key, Label).

assemble(Instrs, Sym, Code) :-
    (   proper_list(Instrs) -> true ; host_error(Sym, 'assembly must be a list of instructions') ),
    asm_list(Instrs, Code0),
    (   append(_, [ins(end_clauses, [])], Code0) -> Code = Code0
    ;   append(Code0, [ins(end_clauses, [])], Code)
    ).

asm_list([], []).
asm_list([I|Is], [ins(Name, Ops)|Cs]) :-
    asm_instr(I, Name, Ops),
    asm_list(Is, Cs).

asm_instr(I, _, _) :- var(I), !, host_error(I, 'an instruction is a variable').
asm_instr(arglabel(K, Key, L), arglabel, [K, Key1, L]) :- !,
    (   K == c -> atom_sym(Key, Key1)
    ;   K == s -> Key = N/A, functor_sym(N, A, Key1)
    ;   K == f -> Key1 = f(Key)
    ;   Key1 = Key
    ).
asm_instr(I, Name, Ops) :-
    I =.. [Name|Args],
    (   opcode(Name, Op) -> true ; host_error(I, 'unknown instruction') ),
    instr_shape(Op, Shape),
    (   Shape == yvars -> Args = [Pairs], Ops = Pairs
    ;   proper_list(Shape), length(Shape, N), length(Args, N) -> asm_operands(Shape, Args, Ops)
    ;   host_error(I, 'wrong operands for the instruction')
    ).

asm_operands([], [], []).
asm_operands([K|Ks], [A|As], [O|Os]) :-
    asm_operand(K, A, O),
    asm_operands(Ks, As, Os).

asm_operand(a, A, S) :- atom(A), !, atom_sym(A, S).
asm_operand(f, N/A, S) :- !, functor_sym(N, A, S).
asm_operand(p, N/A, S) :- !, call_sym(N, A, S).
asm_operand(d, F, f(F)) :- float(F), !.
asm_operand(K, I, I) :- memberchk(K, [r, y, n, l]), integer(I), !.
asm_operand(K, X, _) :- host_error(K-X, 'bad operand').

% ---------------------------------------------------------------------------------------------
% Writing a text-mode section

% section_tables(+Preds, -Tables): the modules and symbols of a section, checked against the
% limits of the engine's reader before anything is written.
section_tables(Preds, tables(Mods, Syms)) :-
    retractall(toc_sym_index(_, _, _, _)),
    preds_symbols(Preds, 0, _, [], Syms0),
    reverse(Syms0, Syms),
    syms_modules(Syms, [user], Mods0),
    reverse(Mods0, Mods),
    check_name_lengths(Syms),
    length(Mods, NM),
    (   NM =< 1024 -> true ; host_error(NM, 'more than 1024 modules in one file') ).

write_section(tables(Mods, Syms), Preds) :-
    length(Preds, NP),
    section_head(Mods, Syms, NP),
    write_preds(Preds, Syms).

section_head(Mods, Syms, NP) :-
    write('214'), nl, write('1'), nl,
    length(Mods, NM), write(NM), nl,
    write_modules(Mods, 0),
    length(Syms, NS), write(NS), nl,
    write_symbols(Syms, Mods),
    write(NP),
    (   NP =:= 0 -> write(' ') ; true ), nl.

% The symbols in order of first appearance, each noted with its index (toc_sym_index/4, looked
% up by name), so that neither collecting nor writing them searches a list.
preds_symbols([], N, N, S, S).
preds_symbols([pred(Sym, Code)|Ps], N0, N, S0, S) :-
    add_sym(Sym, N0, N1, S0, S1),
    code_symbols(Code, N1, N2, S1, S2),
    preds_symbols(Ps, N2, N, S2, S).

add_sym(sym(M, Nm, A), N, N, S, S) :- toc_sym_index(Nm, A, M, _), !.
add_sym(Sym, N0, N, S, [Sym|S]) :-
    Sym = sym(M, Nm, A),
    assertz(toc_sym_index(Nm, A, M, N0)),
    N is N0 + 1.

code_symbols([], N, N, S, S).
code_symbols([ins(Name, Ops)|Is], N0, N, S0, S) :-
    instr_symbols(Name, Ops, Syms),
    add_syms(Syms, N0, N1, S0, S1),
    code_symbols(Is, N1, N, S1, S).

add_syms([], N, N, S, S).
add_syms([Y|Ys], N0, N, S0, S) :- add_sym(Y, N0, N1, S0, S1), add_syms(Ys, N1, N, S1, S).

sym_index(sym(M, N, A), I) :- toc_sym_index(N, A, M, I0), !, I = I0.

instr_symbols(arglabel, [K, Key, _], Ss) :- !, ( ( K == c ; K == s ) -> Ss = [Key] ; Ss = [] ).
instr_symbols(Name, Ops, Ss) :-
    opcode(Name, Op), instr_shape(Op, Shape),
    (   proper_list(Shape) -> shape_symbols(Shape, Ops, Ss) ; Ss = [] ).

shape_symbols([], _, []).
shape_symbols([K|Sh], [O|Os], Ss) :-
    (   memberchk(K, [a, f, p]) -> Ss = [O|Ss1] ; Ss = Ss1 ),
    shape_symbols(Sh, Os, Ss1).

syms_modules([], M, M).
syms_modules([sym(M, _, _)|Ss], M0, Ms) :-
    (   memberchk(M, M0) -> M1 = M0 ; M1 = [M|M0] ),
    syms_modules(Ss, M1, Ms).

write_modules([], _).
write_modules([M|Ms], I) :-
    write(I), write(' '), write_name(M), nl,
    I1 is I + 1,
    write_modules(Ms, I1).

write_symbols([], _).
write_symbols([sym(M, N, A)|Ss], Mods) :-
    index_of(M, Mods, 0, MI),
    write(MI), write(' '), write(A), write(' '), write_name(N), nl,
    write_symbols(Ss, Mods).

write_name(N) :- host_name_length(N, L), write(L), write(' '), write(N).

% check_name_length: a name of a section is one the engine can hold as an atom (its atoms are
% at most 134,217,727 bytes long, the largest small integer): the loader takes any such name.
check_name_lengths([]).
check_name_lengths([sym(M, N, _)|Ss]) :-
    check_name_length(M), check_name_length(N),
    check_name_lengths(Ss).

check_name_length(N) :- host_name_length(N, L), L =< 134217727, !.
check_name_length(N) :- host_error(N, 'a name longer than an atom of the engine').

index_of(X, [Y|Ys], I0, I) :- ( X == Y -> I = I0 ; I1 is I0 + 1, index_of(X, Ys, I1, I) ).

write_preds([], _).
write_preds([pred(Sym, Code)|Ps], Syms) :-
    sym_index(Sym, SI),
    write(SI), write(' 0'),
    write_code(Code, Syms),
    write(' '), nl,
    write_preds(Ps, Syms).

write_code([], _).
write_code([ins(Name, Ops)|Is], Syms) :-
    opcode(Name, Op),
    write(' '), write(Op),
    write_operands(Name, Op, Ops, Syms),
    write_code(Is, Syms).

write_operands(arglabel, _, [K, Key, L], Syms) :- !,
    write(' '), write(K),
    (   ( K == c ; K == s ) -> sym_index(Key, KI), write(' '), write(KI)
    ;   K == l -> write(' l')
    ;   write(' '), write_value(d, Key, Syms)
    ),
    write(' '), write(L).
write_operands(_, Op, Ops, Syms) :-
    instr_shape(Op, Shape),
    (   Shape == yvars
    ->  length(Ops, C), write(' '), write(C), write_pairs(Ops)
    ;   write_values(Shape, Ops, Syms)
    ).

write_pairs([]).
write_pairs([G-M|Ps]) :- write(' '), write(G), write(' '), write(M), write_pairs(Ps).

write_values([], [], _).
write_values([K|Ks], [V|Vs], Syms) :-
    write(' '), write_value(K, V, Syms),
    write_values(Ks, Vs, Syms).

write_value(K, V, _) :- memberchk(K, [a, f, p]), !, sym_index(V, I), write(I).
write_value(d, f(F), _) :- !, float_text(F, T), write(T).
write_value(d, F, _) :- float(F), !, float_text(F, T), write(T).
write_value(_, V, _) :- write(V).

% float_text(+Float, -Atom): the host's "%1.15g"-like text of a float in one form on every
% host: trailing zeros of the fraction and a bare decimal point are dropped ("1.0" and
% "1.000000000000000e+300" become "1" and "1e+300"), so that the images do not depend on
% which host compiled them. The infinities and NaN, which the writer spells as the reader takes
% them (1.0Inf, -1.0Inf, 1.5NaN), are written as the loader's conversion takes them: inf, -inf
% and nan. Both read back as the same float: the writer's digits are the fewest that do, and
% dropping zeros at the end of a fraction changes no value.
float_text(F, T) :-
    host_float_text(F, T0),
    (   special_float_text(T0, T1) -> T = T1 ; atom_codes(T0, Cs), finite_float_text(Cs, T) ).

% The infinities and NaN as the hosts' writers spell them.
special_float_text('1.0Inf', inf).
special_float_text('-1.0Inf', '-inf').
special_float_text('1.5NaN', nan).
special_float_text(inf, inf).
special_float_text('-inf', '-inf').
special_float_text(nan, nan).
special_float_text('-nan', nan).

finite_float_text(Cs, T) :-
    (   append(Mantissa, [0'e|Exp], Cs) -> true ; Mantissa = Cs, Exp = [] ),
    trim_fraction(Mantissa, M1),
    (   Exp == [] -> Ns = M1 ; append(M1, [0'e|Exp], Ns) ),
    atom_codes(T, Ns).

trim_fraction(M, M1) :-
    (   memberchk(0'., M)
    ->  reverse(M, R), drop_zeros(R, R1),
        (   R1 = [0'.|R2] -> true ; R2 = R1 ),
        reverse(R2, M1)
    ;   M1 = M
    ).

drop_zeros([0'0|Cs], Ds) :- !, drop_zeros(Cs, Ds).
drop_zeros(Cs, Cs).

% ---------------------------------------------------------------------------------------------
% Writing a section as it is compiled
%
% A file's predicates are written out one by one as they are compiled, so that the compile
% holds the code of one predicate at a time, not the whole file's. The code goes to a temporary
% file of its own beside the section's (host_open_temporary/3) while the symbols are numbered
% in the order in which the section lists them; at the end the section's tables are written
% into memory and put in front of the code (host_publish/7).

% with_sink(+WFile, +Goal): Goal compiles into WFile, through the code file when it can be
% written; no code file stays behind. A compile that a directive starts while a file is read
% (before that file's code is compiled, see sunk_file_code/4) has a code file of its own.
with_sink(WFile, G) :-
    (   retract(toc_sink(Out0, Part0)) -> Outer = toc_sink(Out0, Part0) ; Outer = none ),
    (   catch(host_open_temporary(WFile, Part, Out), _, fail)
    ->  assertz(toc_sink(Out, Part))
    ;   true
    ),
    (   catch(catch(G, '$aborted', E = '$aborted'), E, true) -> R = true ; R = false ),
    close_sink,
    (   Outer == none -> true ; assertz(Outer) ),
    (   nonvar(E) -> throw(E) ; R == true ).

% close_sink: the code file closed and dropped.
close_sink :-
    (   retract(toc_sink(Out, Part))
    ->  catch(close(Out), _, true),
        host_drop_temporary(Part),
        clear_numbering
    ;   true
    ).

clear_numbering :-
    retractall(toc_sym_index(_, _, _, _)),
    retractall(toc_sink_module(_)),
    retractall(toc_sink_count(_)).

% sink_preds(+Preds, -Sunk, ?Tail): each predicate written out, pred(Sym, sunk) in its place.
sink_preds([], T, T).
sink_preds([P|Ps], [pred(Sym, sunk)|Out], T) :-
    P = pred(Sym, _),
    sink_pred(P),
    sink_preds(Ps, Out, T).

sink_pred(pred(_, sunk)) :- !.
sink_pred(pred(Sym, Code)) :-
    toc_sink(Out, _),
    retract(toc_sink_count(N0)),
    catch(preds_symbols([pred(Sym, Code)], N0, N, [], New), E, true),
    assertz(toc_sink_count(N)),
    (   var(E) -> sink_checks(New) ; throw(toc_unsinkable(E)) ),
    current_output(Old),
    set_output(Out),
    catch(catch(write_preds([pred(Sym, Code)], []), '$aborted', E1 = '$aborted'), E1, true),
    set_output(Old),
    (   var(E1) -> true ; throw(E1) ).

% sink_checks(+Syms): the new symbols checked as section_tables/2 checks a section's.
sink_checks(Syms) :-
    catch(( check_name_lengths(Syms), new_modules(Syms) ), E, throw(toc_unsinkable(E))).

new_modules([]).
new_modules([sym(M, _, _)|Ss]) :-
    (   toc_sink_module(M) -> true
    ;   assertz(toc_sink_module(M)),
        findall(x, toc_sink_module(_), Ms),
        length(Ms, NM),
        (   NM =< 1024 -> true ; host_error(NM, 'more than 1024 modules in one file') )
    ),
    new_modules(Ss).

% A predicate of facts only (of more than one clause) takes a short path: its index is made from
% the first arguments' keys alone, then each clause's code is made and written in turn, so that
% no more than the index is held beside the facts. A fact whose arguments are constants or
% distinct variables gets its few instructions at once; any other goes through the clause
% compiler. The code is the one compile_group/3 makes.
fact_group(group(sym(_, _, A), clauses, Cs)) :-
    Cs = [_, _|_],
    max_register(Max), A =< Max,
    facts_only(Cs).

facts_only([]).
facts_only([(_ :- B)|Cs]) :- B == true, facts_only(Cs).

sink_fact_group(group(Sym, clauses, Cs)) :-
    catch(sink_facts(Sym, Cs), E, ( E = toc_unsinkable(_) -> throw(E) ; throw(toc_unsinkable(E)) )).

sink_facts(Sym, Cs) :-
    Sym = sym(_, _, Arity),
    fact_keys(Cs, Keyed, 0, NC),
    clause_labels(NC, 1, L0, CLabels),
    fact_layout(Keyed, CLabels, Arity, L0, Index, Leads),
    retract(toc_sink_count(N0)),
    catch(sink_symbols([Sym], Index, N0, N1), E0, true),
    (   var(E0) -> true ; assertz(toc_sink_count(N0)), throw(E0) ),
    sym_index(Sym, SI),
    toc_sink(Out, _),
    current_output(Old),
    set_output(Out),
    catch(catch(( write(SI), write(' 0'), write_code(Index, []),
                  fact_chain(Cs, Sym, Leads, N1, N) ),
                '$aborted', E = '$aborted'), E, true),
    set_output(Old),
    (   var(E) -> assertz(toc_sink_count(N)) ; assertz(toc_sink_count(N1)), throw(E) ).

% fact_layout(+Keyed, +ClauseLabels, +Arity, +L0, -Index, -Leads): the index of a fact table and
% what comes before each fact (see pred_layout/6). As a rule the leads are made one at a time as
% the facts are written (chain(...), see next_lead/4), so that a large table costs no list of
% them; a table chained over runs of clauses has them all in a list.
fact_layout(Keyed, CLabels, Arity, L0, Index, Leads) :-
    Arity > 0, var_clauses_repeated(Keyed), !,
    pred_layout(Keyed, CLabels, Arity, L0, Index0, Leads0),
    ended_leads(Leads0, Ended),
    append(Index0, [ins('$lead_end', [])|Ended], Layout0),
    drop_unused_labels(Layout0, Layout),
    split_leads(Layout, [Index|Leads]).
fact_layout(Keyed, CLabels, Arity, L0, Index, chain(1, Head, Arity, L1, Used)) :-
    index_code(Keyed, CLabels, Arity, L0, L1, Lv, Index0, []),
    used_labels(Index0, [], Used0),
    sort(Used0, Used),
    drop_unused_labels(Index0, Index),
    ( memberchk(Lv, Used) -> Head = [ins(label, [Lv])] ; Head = [] ).

% next_lead(+Leads, +Later, -Lead, -Leads1): the lead of the next fact (Later: the facts after
% it) and the leads of the rest: the try_me_else chain over every fact, each fact under its
% label when the index refers to it.
next_lead([Lead|Leads], _, Lead, Leads).
next_lead(chain(CL, Head, N, L, Used), Later, Lead, chain(CL1, [], N, L1, Used1)) :-
    later_labels(Used, CL, Used1),
    (   Used1 = [U|_], U == CL -> Lab = [ins(label, [CL])] ; Lab = [] ),
    (   CL =:= 1 -> append(Head, [ins(try_me_else, [N, L])|Lab], Lead), L1 = L
    ;   Later == [] -> Lead = [ins(label, [L]), ins(trust_me_else, [N])|Lab], L1 = L
    ;   L1 is L + 1, Lead = [ins(label, [L]), ins(retry_me_else, [N, L1])|Lab]
    ),
    CL1 is CL + 1.

% fact_keys(+Clauses, -Keyed, +N0, -N): cl(Key, _) for each clause, as index_code/8 takes them.
fact_keys([], [], N, N).
fact_keys([(H :- _)|Cs], [cl(Key, _)|Ks], N0, N) :-
    head_args(H, Args),
    first_arg_key(Args, Key),
    N1 is N0 + 1,
    fact_keys(Cs, Ks, N1, N).

% ended_leads(+Leads, -Code) and split_leads(+Code, -Pieces): the leads in one list, each ended
% by '$lead_end', so that the labels no instruction refers to are dropped from all at once; and
% the list cut at those ends again.
ended_leads([], []).
ended_leads([Lead|Ls], Code) :-
    append(Lead, [ins('$lead_end', [])|Code1], Code),
    ended_leads(Ls, Code1).

split_leads([], []).
split_leads(Code, [Piece|Ps]) :-
    lead_piece(Code, Piece, Rest),
    split_leads(Rest, Ps).

lead_piece([ins('$lead_end', [])|Rest], [], Rest) :- !.
lead_piece([I|Is], [I|Piece], Rest) :- lead_piece(Is, Piece, Rest).

% fact_chain(+Clauses, +Sym, +Leads, +S0, -S): each fact's code after its lead, written clause
% by clause; S0 and S count the section's symbols.
fact_chain([C|Cs], Sym, Leads0, S0, S) :-
    next_lead(Leads0, Cs, Lead, Leads),
    fact_code(C, Sym, Code),
    append(Lead, Code, Code1),
    sink_symbols([], Code1, S0, S1),
    write_code(Code1, []),
    (   Cs == [] -> write_code([ins(end_clauses, [])], []), write(' '), nl, S = S1
    ;   fact_chain(Cs, Sym, Leads, S1, S)
    ).

% fact_code(+Clause, +Sym, -Code): the code of a fact, as compile_clause/4 makes it.
fact_code((H :- _), Sym, Code) :-
    head_args(H, Args),
    (   flat_args(Args, 1, Code, [ins(proceed, [])]), distinct_vars(Args, []) -> true
    ;   copy_term(H, H1),
        head_args(H1, Args1),
        compile_clause(Sym, Args1, [], Code)
    ).

flat_args([], _, C, C).
flat_args([A|As], R, C0, C) :-
    (   var(A) -> C0 = C1
    ;   atom(A) -> atom_sym(A, S), C0 = [ins(get_atom, [R, S])|C1]
    ;   integer(A) -> A >= -134217728, A =< 134217727, C0 = [ins(get_int, [R, A])|C1]
    ;   float(A), C0 = [ins(get_float, [R, f(A)])|C1]
    ),
    R1 is R + 1,
    flat_args(As, R1, C1, C).

distinct_vars([], _).
distinct_vars([A|As], Seen) :-
    (   var(A) -> \+ var_member(A, Seen), distinct_vars(As, [A|Seen])
    ;   distinct_vars(As, Seen)
    ).

% sink_symbols(+Syms, +Code, +N0, -N): the symbols of what is about to be written numbered from
% N0, Syms first.
sink_symbols(Syms, Code, N0, N) :-
    add_syms(Syms, N0, N1, [], S1),
    code_symbols(Code, N1, N, S1, New),
    (   New == [] -> true ; sink_checks(New) ).

% start_numbering: the section's symbols are numbered from 0 (once: the files of a section share
% the numbering).
start_numbering :-
    (   toc_sink_count(_) -> true
    ;   retractall(toc_sym_index(_, _, _, _)),
        retractall(toc_sink_module(_)),
        assertz(toc_sink_module(user)),
        assertz(toc_sink_count(0))
    ).

% sunk_section(+Preds, +WFile, +Sources, +Keep, -Outcome): the section of the predicates written
% out, as write_w_file/5 makes it: the code file is closed (its writes were checked by
% sunk_file_code/4), the predicates compiled after it are written into memory, and the tables
% in front of them all.
sunk_section(Preds, WFile, Sources, Keep, Outcome) :-
    start_numbering,
    retract(toc_sink(Out, Part)),
    close(Out),
    host_open_memory(Tail),
    assertz(toc_sink(Tail, Part)),
    sink_preds(Preds, _, []),
    findall(I-sym(M, N, A), toc_sym_index(N, A, M, I), Numbered0),
    keysort(Numbered0, Numbered),
    numbered_syms(Numbered, Syms),
    syms_modules(Syms, [user], Mods0),
    reverse(Mods0, Mods),
    length(Preds, NP),
    host_open_memory(Head),
    catch(output_to(Head, section_head(Mods, Syms, NP)), E, ( close(Head), throw(E) )),
    retract(toc_sink(Tail, Part)),
    clear_numbering,
    host_publish(Head, Part, Tail, WFile, Sources, Keep, Outcome).

numbered_syms([], []).
numbered_syms([_-S|Ps], [S|Ss]) :- numbered_syms(Ps, Ss).

% ---------------------------------------------------------------------------------------------
% Instruction terms for load_in_core/1

core_instrs([], T, T).
core_instrs([ins(Name, Ops)|Is], [I|L], T) :-
    opcode(Name, Op),
    core_operands(Name, Op, Ops, Args),
    I =.. [i, Op|Args],
    core_instrs(Is, L, T).

core_operands(arglabel, _, [K, Key, L], [K, Key1, L]) :- !, core_key(K, Key, Key1).
core_operands(_, Op, Ops, Args) :-
    instr_shape(Op, Shape),
    (   Shape == yvars -> length(Ops, C), pairs_flat(Ops, Flat), yvar_args(C, Flat, Args)
    ;   core_values(Shape, Ops, Args)
    ).

core_key(c, sym(M, N, 0), A) :- !, host_symbol_term(M, N, 0, A).
core_key(s, sym(M, N, Ar), T) :- !, host_symbol_term(M, N, Ar, T).
core_key(f, f(F), F) :- !.
core_key(_, K, K).

pairs_flat([], []).
pairs_flat([G-M|Ps], [G, M|Fs]) :- pairs_flat(Ps, Fs).

% yvar_args(+Count, +Flat, -Args): the count and the pairs as arguments of the instruction term,
% or as one list argument when they are more than a term's arguments can be.
yvar_args(C, Flat, Args) :- C =< 100, !, Args = [C|Flat].
yvar_args(C, Flat, [[C|Flat]]).

core_values([], [], []).
core_values([K|Ks], [V|Vs], [A|As]) :-
    core_value(K, V, A),
    core_values(Ks, Vs, As).

core_value(K, sym(M, N, Ar), T) :- memberchk(K, [a, f, p]), !, host_symbol_term(M, N, Ar, T).
core_value(d, f(F), F) :- !.
core_value(_, V, V).

% ---------------------------------------------------------------------------------------------
% Operand shapes of every opcode, in file order: r register, y slot, n integer, l label,
% a atom, f functor, p predicate, d float, k constant, t term (term mode only); yvars is the
% active_yvar list, arglabel the switch entry; select(N), excl(N) and counted are the
% special groups of the pack and indexing instructions.
% Generated from engine/core/opcode_list.inc by tools/opcode_tables: do not edit below.
instr_shape(0, [y,r]).
instr_shape(1, [y,r]).
instr_shape(2, [y,r]).
instr_shape(3, [y,r]).
instr_shape(4, [y,y]).
instr_shape(5, [y,y]).
instr_shape(6, [r,r]).
instr_shape(7, [r,r]).
instr_shape(8, [r,r,n]).
instr_shape(9, [r,r,n]).
instr_shape(10, [r,r,n]).
instr_shape(11, [r,n,r]).
instr_shape(12, [r,d,r]).
instr_shape(13, [r,r,d]).
instr_shape(14, [r,r,r]).
instr_shape(15, [r,r,r]).
instr_shape(16, [r,r,r]).
instr_shape(17, [r,r,r]).
instr_shape(18, [r,r,r]).
instr_shape(19, [r,r,r]).
instr_shape(20, [r,r,r]).
instr_shape(21, [r,r,r]).
instr_shape(22, [r,r,r]).
instr_shape(23, [r,r,r]).
instr_shape(24, [r,r,r]).
instr_shape(25, [r,r]).
instr_shape(26, [r,r]).
instr_shape(27, [r,a]).
instr_shape(28, [r,a]).
instr_shape(29, [r,a,l]).
instr_shape(30, [r,f]).
instr_shape(31, [r,f]).
instr_shape(32, [r,f,l]).
instr_shape(33, [f]).
instr_shape(34, [f]).
instr_shape(35, [n]).
instr_shape(36, [n]).
instr_shape(37, [y,f]).
instr_shape(38, [y,f]).
instr_shape(39, [y]).
instr_shape(40, [y]).
instr_shape(41, [y]).
instr_shape(42, [y]).
instr_shape(43, [y]).
instr_shape(44, [y]).
instr_shape(45, [y]).
instr_shape(46, [y]).
instr_shape(47, [y]).
instr_shape(48, [r]).
instr_shape(49, [y]).
instr_shape(50, [r]).
instr_shape(51, [r]).
instr_shape(52, [r]).
instr_shape(53, [r]).
instr_shape(54, [r]).
instr_shape(55, [r]).
instr_shape(56, [r]).
instr_shape(57, [r]).
instr_shape(58, []).
instr_shape(59, []).
instr_shape(60, []).
instr_shape(61, []).
instr_shape(62, []).
instr_shape(63, [n]).
instr_shape(64, [n]).
instr_shape(65, [r,n]).
instr_shape(66, [r,f,n]).
instr_shape(67, [y,n]).
instr_shape(68, [y,f,n]).
instr_shape(69, [f,n]).
instr_shape(70, [d,n]).
instr_shape(71, [n]).
instr_shape(72, [p]).
instr_shape(73, [p]).
instr_shape(74, [p]).
instr_shape(75, [p]).
instr_shape(76, [p]).
instr_shape(77, [p]).
instr_shape(78, [p]).
instr_shape(79, [p]).
instr_shape(80, [p]).
instr_shape(81, [a]).
instr_shape(82, [a]).
instr_shape(83, [r,r,r]).
instr_shape(84, [r,r,r]).
instr_shape(85, [r,n]).
instr_shape(86, [r,n]).
instr_shape(87, [r,n,l]).
instr_shape(88, [y,n]).
instr_shape(89, [y,n]).
instr_shape(90, [y,n,l]).
instr_shape(91, [r,d]).
instr_shape(92, [r,d]).
instr_shape(93, [y,d]).
instr_shape(94, [y,d]).
instr_shape(95, [y,a]).
instr_shape(96, [y,a]).
instr_shape(97, [y,a,l]).
instr_shape(98, [r,l]).
instr_shape(99, [r,l]).
instr_shape(100, [r,l]).
instr_shape(101, [r,l]).
instr_shape(102, [r,l]).
instr_shape(103, [r,l]).
instr_shape(104, [l]).
instr_shape(105, [l]).
instr_shape(106, [l]).
instr_shape(107, [l]).
instr_shape(108, [l]).
instr_shape(109, [l]).
instr_shape(110, [l]).
instr_shape(111, [l]).
instr_shape(112, [l]).
instr_shape(113, [l]).
instr_shape(114, [l]).
instr_shape(115, [l]).
instr_shape(116, [r]).
instr_shape(117, []).
instr_shape(118, []).
instr_shape(119, []).
instr_shape(120, []).
instr_shape(121, [r,l,l,l]).
instr_shape(122, [r,l,l,l]).
instr_shape(123, [r,l,l,l]).
instr_shape(124, [r,l,l,l]).
instr_shape(125, [r,n,n,l]).
instr_shape(126, select(1)).
instr_shape(127, select(2)).
instr_shape(128, select(3)).
instr_shape(129, select(4)).
instr_shape(130, select(5)).
instr_shape(131, [l]).
instr_shape(132, [l]).
instr_shape(133, [l]).
instr_shape(134, [r,r,l]).
instr_shape(135, [r,r,l]).
instr_shape(136, [r,r,l]).
instr_shape(137, [r,r,l]).
instr_shape(138, [r,r,l]).
instr_shape(139, [r,r,l]).
instr_shape(140, [r,r,l]).
instr_shape(141, [r,r,l]).
instr_shape(142, [r,r,l]).
instr_shape(143, [r,r]).
instr_shape(144, [r,d,l]).
instr_shape(145, [r,d,l]).
instr_shape(146, [r,d,l]).
instr_shape(147, [r,d,l]).
instr_shape(148, [r,d,l]).
instr_shape(149, [r,d,l]).
instr_shape(150, [r,n,l]).
instr_shape(151, [r,n,l]).
instr_shape(152, [r,n,l]).
instr_shape(153, [r,n,l]).
instr_shape(154, [r,n,l]).
instr_shape(155, [r,n,l]).
instr_shape(156, [r,l]).
instr_shape(157, []).
instr_shape(158, []).
instr_shape(159, []).
instr_shape(160, []).
instr_shape(161, [n]).
instr_shape(162, [n]).
instr_shape(163, [d]).
instr_shape(164, [l,n]).
instr_shape(165, [l,d]).
instr_shape(166, [l]).
instr_shape(167, [r,r,r,y,y]).
instr_shape(168, [r,r,r,r,y,y,y]).
instr_shape(169, [r,r,y,y]).
instr_shape(170, [r,r,r,y,y,y]).
instr_shape(171, [r,r,r,f]).
instr_shape(172, [r,r]).
instr_shape(173, [r,r]).
instr_shape(174, [r,r]).
instr_shape(175, [r,r]).
instr_shape(176, [r,n]).
instr_shape(177, [n]).
instr_shape(178, [n,n,n]).
instr_shape(179, [l]).
instr_shape(180, [n]).
instr_shape(181, []).
instr_shape(182, []).
instr_shape(183, [n,n,n,n,n,n]).
instr_shape(184, [n,n]).
instr_shape(185, counted).
instr_shape(186, [n,l,n,n]).
instr_shape(187, [n]).
instr_shape(188, []).
instr_shape(189, []).
instr_shape(190, [n]).
instr_shape(191, [n,n]).
instr_shape(192, [n]).
instr_shape(193, yvars).
instr_shape(194, []).
instr_shape(195, [n,r]).
instr_shape(196, [r,l,n]).
instr_shape(197, [n]).
instr_shape(198, [n]).
instr_shape(199, [l,l]).
instr_shape(200, [l]).
instr_shape(201, [l]).
instr_shape(202, [t]).
instr_shape(203, [t]).
instr_shape(204, [t]).
instr_shape(205, [p]).
instr_shape(206, [t]).
instr_shape(207, [t]).
instr_shape(208, [t]).
instr_shape(209, [p]).
instr_shape(210, [t]).
instr_shape(211, [t,r]).
instr_shape(212, [t]).
instr_shape(213, [t,t]).
instr_shape(214, [t]).
instr_shape(215, [t]).
instr_shape(216, [t]).
instr_shape(217, [t]).
instr_shape(218, excl(1)).
instr_shape(219, excl(2)).
instr_shape(220, [n]).
instr_shape(221, [n,n]).
instr_shape(222, [t]).
instr_shape(223, []).
instr_shape(224, [t]).
instr_shape(225, [r,r]).
instr_shape(226, [r]).
instr_shape(227, [r,r,r]).
instr_shape(228, [r]).
instr_shape(229, [r]).
instr_shape(230, [r,r]).
instr_shape(231, [r,r]).
instr_shape(232, [r,r]).
instr_shape(233, [r,r]).
instr_shape(234, [r]).
instr_shape(235, [r,r]).
instr_shape(236, [r,r,r]).
instr_shape(237, [r,r,r]).
instr_shape(238, [r]).
instr_shape(239, [r]).
instr_shape(240, [r]).
instr_shape(241, [r]).
instr_shape(242, [r]).
instr_shape(243, [r]).
instr_shape(244, [r]).
instr_shape(245, [r]).
instr_shape(246, [r]).
instr_shape(247, [r]).
instr_shape(248, [r,r,r,r]).
instr_shape(249, [r,r,r,r]).
instr_shape(250, [r]).
instr_shape(251, [r,r]).
instr_shape(252, [r]).
instr_shape(253, [r,r,r]).
instr_shape(254, [r,r,r]).
instr_shape(255, [r,r,r]).
instr_shape(256, [r,r,r]).
instr_shape(257, [r,r,r]).
instr_shape(258, [r,r]).
instr_shape(259, [r,r,r]).
instr_shape(260, [r,r]).
instr_shape(261, [r]).
instr_shape(262, [r,r]).
instr_shape(263, [r,r,r,r]).
instr_shape(264, [r,r]).
instr_shape(265, [r,r]).
instr_shape(266, [r,r]).
instr_shape(267, [r,r,r]).
instr_shape(268, [r,r]).
instr_shape(269, [r]).
instr_shape(270, [r]).
instr_shape(271, [r]).
instr_shape(272, []).
instr_shape(273, [r]).
instr_shape(274, [r]).
instr_shape(275, [r]).
instr_shape(276, []).
instr_shape(277, [r]).
instr_shape(278, [r,r,r]).
instr_shape(279, []).
instr_shape(280, [r]).
instr_shape(281, [r,r,r]).
instr_shape(282, [r,r,r]).
instr_shape(283, [r,r,r]).
instr_shape(284, [r,r]).
instr_shape(285, [r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r,r]).
instr_shape(286, [r]).
instr_shape(287, [r]).
instr_shape(288, [r,r]).
instr_shape(289, [r,r,r]).
instr_shape(290, [r]).
instr_shape(291, [r,r,r]).
instr_shape(292, [r,r]).
instr_shape(293, [r,r]).
instr_shape(294, [r]).
instr_shape(295, [r,r]).
instr_shape(296, [r,r]).
instr_shape(297, [r]).
instr_shape(298, [r,r]).
instr_shape(299, [r]).
instr_shape(300, [r,r,r]).
instr_shape(301, [r]).
instr_shape(302, [r,r,r]).
instr_shape(303, [r,r]).
instr_shape(304, [r,r,r]).
instr_shape(305, [r,r,r]).
instr_shape(306, [r,r]).
instr_shape(307, [r,r]).
instr_shape(308, [r,r]).
instr_shape(309, [r,r]).
instr_shape(310, [r,r]).
instr_shape(311, [r,r,r]).
instr_shape(312, [r,r,r]).
instr_shape(313, [r,r]).
instr_shape(314, [r]).
instr_shape(315, [r,r]).
instr_shape(316, [r]).
instr_shape(317, [r]).
instr_shape(318, [r,r,r]).
instr_shape(319, [r,r,r]).
instr_shape(320, [r]).
instr_shape(321, [r,r]).
instr_shape(322, [r]).
instr_shape(323, [r,r]).
instr_shape(324, []).
instr_shape(325, [r,r]).
instr_shape(326, [r,r]).
instr_shape(327, [r,r,r]).
instr_shape(328, []).
instr_shape(329, [r,r]).
instr_shape(330, [r,r]).
instr_shape(331, [r,r]).
instr_shape(332, [r,r]).
instr_shape(333, [r]).
instr_shape(334, []).
instr_shape(335, []).
instr_shape(336, [r,r,r]).
instr_shape(337, [r]).
instr_shape(338, [r,r]).
instr_shape(339, [r]).
instr_shape(340, [r]).
instr_shape(341, [r]).
instr_shape(342, [r,r]).
instr_shape(343, [r,r]).
instr_shape(344, [r]).
instr_shape(345, [r,r]).
instr_shape(346, [r,r,r]).
instr_shape(347, [r]).
instr_shape(348, []).
instr_shape(349, [r,r,r]).
instr_shape(350, [r,r,r]).
instr_shape(351, [r]).
instr_shape(352, [r]).
instr_shape(353, [r,r,r,r,r,r]).
instr_shape(354, [r,r]).
instr_shape(355, [r,r,r,r]).
instr_shape(356, [r,r,r,r,r]).
instr_shape(357, [r,r,r]).
instr_shape(358, [r,r,r]).
instr_shape(359, [r,r,r,r,r]).
instr_shape(360, [r,r,r]).
instr_shape(361, []).
instr_shape(362, [l]).
instr_shape(363, [n,n,n]).
instr_shape(364, arglabel).
instr_shape(365, []).
instr_shape(366, [r,r,r]).
instr_shape(367, [r,r,r]).
instr_shape(368, [r,r,r]).
instr_shape(369, [r,r]).
instr_shape(370, [r]).
instr_shape(371, [r,r,n]).
instr_shape(372, [r,r,d]).
instr_shape(373, [n]).
instr_shape(374, [n]).
instr_shape(375, []).
