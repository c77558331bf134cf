% Tests of the compiler on the stage-0 host.
%   swipl --traditional run_tests.pl -- WorkDir
% Exit status 0 when every check passes.

:- initialization(main, main).

:- prolog_load_context(directory, Dir),
   atom_concat(Dir, '/../../../engine/pl/', PL),
   atom_concat(PL, 'toc_host_swi.pl', Host),
   atom_concat(PL, 'arx_numbering.pl', Numbering),
   atom_concat(PL, 'toc_compile.pl', Compiler),
   atom_concat(Dir, '/wcheck.pl', Check),
   atom_concat(Dir, '/cases.pl', Cases),
   atom_concat(Dir, '/symexec.pl', Sym),
   load_files([Host, Numbering, Compiler, Check, Cases, Sym], [silent(true)]),
   asserta(test_dir(Dir)),
   asserta(pl_dir(PL)).

:- dynamic failures/1, test_dir/1, pl_dir/1, work_dir/1.
failures(0).

main :-
    current_prolog_flag(argv, Argv),
    (   Argv = [W|_] -> true ; W = '/tmp' ),
    asserta(work_dir(W)),
    run(shape_cases),
    run(error_cases),
    run(heap_checks),
    run(large_terms),
    run(qmc_term_list),
    run(checker_catches_faults),
    run(engine_sources_pass_the_loader_rules),
    run(boot_image_starts_with_catch),
    run(compiler_image_calls_only_what_the_images_provide),
    run(multi_file_programs),
    run(clauses_run_symbolically_as_written),
    failures(N),
    (   N =:= 0 -> format("all stage-0 compiler tests passed~n") ; format("~d failure(s)~n", [N]), halt(1) ).

run(Group) :- forall(call(Group, Name, Result), report(Group, Name, Result)).

report(_, _, ok) :- !.
report(Group, Name, Result) :-
    format(user_error, "FAIL ~w/~w: ~q~n", [Group, Name, Result]),
    retract(failures(N)), N1 is N + 1, assertz(failures(N1)).

% ---- helpers

tmp_file_named(Base, Path) :- work_dir(W), atomic_list_concat([W, '/', Base], Path).

write_lines(File, Lines) :-
    open(File, write, S, [encoding(iso_latin_1)]),
    forall(member(L, Lines), (write(S, L), nl(S))),
    close(S).

read_lines(File, Lines) :-
    open(File, read, S, [encoding(iso_latin_1)]),
    read_string(S, _, Str),
    close(S),
    split_string(Str, "\n", "", Parts),
    (   append(Ls, [Last], Parts), string_length(Last, 0) -> true ; Ls = Parts ),
    maplist(atom_string, Lines, Ls).

compile_image_lines(Name, Source, Result) :-
    atom_concat(Name, '.pl', PlBase), atom_concat(Name, '.w', WBase),
    tmp_file_named(PlBase, Pl), tmp_file_named(WBase, W),
    write_lines(Pl, Source),
    catch(( toc_compile_files([Pl], W) -> Result = w(W) ; Result = failed ),
          error(toc_compile(Msg, _), _), Result = error(Msg)).

compile_lines(Name, Source, Result) :-
    atom_concat(Name, '.pl', PlBase), atom_concat(Name, '.w', WBase),
    tmp_file_named(PlBase, Pl), tmp_file_named(WBase, W),
    write_lines(Pl, Source),
    catch(( toc_compile_file(Pl, W) -> Result = w(W) ; Result = failed ),
          error(toc_compile(Msg, _), _), Result = error(Msg)).

% ---- the table of clause shapes (compiled as the images are): exact text, and the loader's
% rules

shape_cases(Name, Result) :-
    case(Name, Source, Expected),
    compile_image_lines(Name, Source, R),
    (   R = w(W)
    ->  read_lines(W, Got),
        (   Got == Expected
        ->  w_check_file(W, Problems),
            ( Problems == [] -> Result = ok ; Result = loader_rules(Problems) )
        ;   first_difference(Expected, Got, D), Result = differs(D)
        )
    ;   Result = R
    ).

first_difference([E|Es], [G|Gs], D) :- !, ( E == G -> first_difference(Es, Gs, D) ; D = expected(E)-got(G) ).
first_difference(Es, Gs, lengths(Es, Gs)).

% ---- heap checks: a stretch of code that may build more than the engine's reserve between
% two heap tests starts with a check of the cells it builds

heap_check(head_list_before_the_frame, Source, First, Expected) :-
    numlist(1, 1100, L), format(atom(S), "big(~w).", [L]), Source = [S],
    First = 1, Expected = ins(check_free_heap_head, [1, 2200]).
heap_check(body_list_after_a_call, Source, First, Expected) :-
    numlist(1, 1000, L), format(atom(S), "big :- r, s(~w), r.", [L]), Source = [S],
    First = 4, Expected = ins(check_free_heap_body, [2000]).
heap_check(small_clause_has_no_check, ['small(X) :- q([X, X, X]).'], 1, ins(movreg, [1, 2])).

heap_checks(Name, Result) :-
    heap_check(Name, Source, Index, Expected),
    catch(( toc_compile_terms_from_lines(Source, [pred(_, Code)|_]),
            nth1(Index, Code, Got) ), E, Got = E),
    (   Got == Expected -> Result = ok ; Result = got(Got) ).

toc_compile_terms_from_lines(Lines, Preds) :-
    maplist([L, T]>>term_to_atom(T, L), Lines, Terms),
    toc_compile_terms(Terms, Preds).

% ---- terms of any size compile within the register file and pass the loader's rules: a head
% term with many nested terms is built and unified (gettval) instead of matched in place

large_term(head_list_of_structures, [S]) :-
    numlist(1, 300, L), maplist([I, f(I)]>>true, L, Fs), format(atom(S), "p(~w, x).", [Fs]).
large_term(body_list_of_structures, [S]) :-
    numlist(1, 300, L), maplist([I, g(I, [I])]>>true, L, Gs), format(atom(S), "q(X) :- r(~w, X), s(X).", [Gs]).
% a name far beyond the 1,019 bytes a section once held
large_term(long_name, [S]) :-
    length(Cs, 5000), maplist(=(0'a), Cs), atom_codes(A, Cs), format(atom(S), "p(~w) :- q(~w).", [A, A]).
large_term(deep_nesting, [S]) :-
    numlist(1, 200, L), foldl([I, T0, h(I, T0)]>>true, L, z, T), format(atom(S), "d(~w) :- e(~w).", [T, T]).

large_terms(Name, Result) :-
    large_term(Name, Source),
    compile_lines(Name, Source, R),
    (   R = w(W)
    ->  w_check_file(W, Problems),
        ( Problems == [] -> Result = ok ; Result = loader_rules(Problems) )
    ;   Result = R
    ).

% ---- bad input: a clear compile error, never a crash or a wrong section

error_case(integer_too_large, ['p(134217728).'], 'integer outside the 28-bit range').
error_case(integer_too_small_in_body, ['p :- q(-134217729).'], 'integer outside the 28-bit range').
error_case(variable_head, ['X :- true.'], 'a clause head is a variable').
error_case(number_head, ['3.'], 'a clause head must be an atom or a compound term').
error_case(number_goal, ['p :- 3.'], 'a goal must be callable').
error_case(grammar_body_number, ['a --> b, 3.'], 'not a grammar nonterminal').
error_case(grammar_open_terminals, ['a --> [b|_].'], 'terminals must be a proper list').
error_case(unknown_instruction, ['\'$asm\'(p, [frob(1)]).'], 'unknown instruction').
error_case(wrong_operands, ['\'$asm\'(p, [get_atom(1)]).'], 'wrong operands for the instruction').
error_case(bad_operand, ['\'$asm\'(p, [get_atom(x, a)]).'], 'bad operand').
error_case(cut_to_nothing, ['p :- \'$cut\'(X), q(X).'], 'cut to a barrier that was never taken').
error_case(builtin_not_last, ['halt(X) :- halt(X), q.'], 'this built-in must end its own definition').
error_case(bad_dynamic, [':- dynamic foo.'], 'dynamic/1 needs predicate indicators').

% (compiled as an image is: a user's file reports such a term and goes on without it)
error_cases(Name, Result) :-
    error_case(Name, Source, Message),
    compile_image_lines(Name, Source, R),
    (   R == error(Message) -> Result = ok ; Result = got(R) ).

% ---- qmc/1: the assembler and the term-mode writer give exactly the list load_qmc/0 loads

qmc_term_list(qmc, Result) :-
    toc_compile_terms(['$asm'(qmc(_), [label(1), qmc_switch(2, 3), call(call/1), active_yvar([0-1]),
                                      label(2), qmc_continueconj(1),
                                      label(3), qmc_continuedisj(1)])], Preds),
    toc_core_terms(Preds, List),
    Expected = [h(qmc(_), 0), i(362, 1), i(199, 2, 3), i(72, call(_)), i(193, 1, 0, 1),
                i(362, 2), i(200, 1), i(362, 3), i(201, 1), i(361)],
    (   List =@= Expected -> true ; Result = got(List) ),
    (   clause(load_qmc, load_in_core(Loaded)), Loaded =@= Expected -> Result = ok
    ;   var(Result) -> Result = load_qmc_differs
    ;   true
    ).

% ---- the checker finds the faults it is there for

broken(undefined_label, '0 0 133 7 361 ').
broken(register_too_high, '0 0 7 250 1 159 361 ').
broken(call_without_live_word, '0 0 45 3 72 0 159 361 ').
broken(atom_operand_names_functor, '0 0 27 1 0 159 361 ').
broken(live_word_marks_uncreated_slot, '0 0 45 3 72 0 193 1 0 1 158 361 ').
broken(slot_outside_frame, '0 0 45 3 0 3 1 72 0 193 1 0 0 158 361 ').
broken(loader_fused_form, '0 0 113 1 361 ').
broken(call_without_frame, '0 0 72 0 193 1 0 0 159 361 ').
broken(saved_registers_differ, '0 0 101 1 1 159 362 1 116 2 159 361 ').

checker_catches_faults(Name, Result) :-
    broken(Name, PredLine),
    tmp_file_named('broken.w', W),
    write_lines(W, ['214', '1', '1', '0 4 user', '1', '0 1 1 p', '1', PredLine]),
    w_check_file(W, Problems),
    (   Problems == [] -> Result = not_detected ; Result = ok ).

% ---- every source of the engine's images compiles and passes the loader's rules

engine_sources_pass_the_loader_rules(File, Result) :-
    pl_dir(PL),
    member(File, ['arx_boot.pl', 'arx_builtin.pl', 'arx_numbering.pl', 'arx_toplevel.pl', 'toc_compile.pl', 'toc_host_swi.pl']),
    atom_concat(PL, File, Src),
    atom_concat(File, '.w', WBase), tmp_file_named(WBase, W),
    catch(( toc_compile_file(Src, W) -> R = ok ; R = failed ), E, R = E),
    (   R == ok
    ->  w_check_file(W, Problems),
        ( Problems == [] -> Result = ok ; Result = loader_rules(Problems) )
    ;   Result = R
    ).

% ---- catch/3 is the first predicate of the boot image (its block never moves)

boot_image_starts_with_catch(arx_boot, Result) :-
    tmp_file_named('arx_boot.pl.w', W),
    read_lines(W, [_, _, _, _, _, First|_]),
    (   First == '0 3 5 catch' -> Result = ok ; Result = first_symbol(First) ).

% ---- the compiler's image (compiler and engine host layer as one program) calls nothing but
% its own predicates, the compiler's tables and the library predicates of the other images

image_library(append/3). image_library(assertz/1). image_library(atom_codes/2).
image_library(close/1). image_library(copy_term/2). image_library(current_output/1).
image_library(findall/3). image_library(length/2). image_library(member/2).
image_library(memberchk/2). image_library(nl/0). image_library(name/2).
image_library(retractall/1). image_library(reverse/2). image_library(set_output/1).
image_library('$univ'/2). image_library(open/3). image_library(read/2). image_library(swrite/2).
image_library(throw/1). image_library(catch/3). image_library(call/1).
image_library(opcode/2). image_library(inline_builtin/3).
image_library(unlimited_heap_inline_builtin/2).
image_library(toc_local/3). image_library(toc_file_module/2). image_library(toc_dynamic/2).
image_library(toc_source_dir/2). image_library(toc_lenient/0). image_library(retractall/1).
image_library(op/3). image_library(vread/2). image_library(print_message/2).
image_library('$read'/2). image_library('$builtin_pred'/1). image_library(large_functor/3).
image_library(toc_term_at/2). image_library(toc_seen/2). image_library(toc_last/2).
image_library(toc_discontiguous/2). image_library(toc_library_call/2).
image_library(toc_library_alias/2). image_library(toc_kept_message/4). image_library(toc_read_failed/0).
image_library(toc_read_item/2). image_library(toc_ran_goals/4). image_library(toc_item_of/4). image_library(toc_consulting/1).
image_library(toc_deferred/2). image_library(toc_plain_bound/1). image_library(keysort/2).
image_library(toc_sym_index/4). image_library(toc_read_file/3). image_library(flush_output/1).
image_library('$stream_get'/3). image_library('$stream_seek'/2). image_library(toc_sink/2).
image_library(toc_sinking/0). image_library(toc_dynamic_late/2). image_library(toc_all_clauses/0).
image_library(toc_sink_count/1). image_library(toc_sink_module/1). image_library(toc_items_kept/0).
image_library(load_in_core/1). image_library(nb_setval/2). image_library('$run_user_directive'/2).
image_library(retract/1). image_library(sort/2). image_library('$autoload'/3).
image_library(term_variables/2).
image_library(toc_listing_note/1). image_library(toc_listing_state/1).
image_library(toc_listing_refused/0). image_library('$op_table'/1).
image_library(is_list/1). image_library(clause/2).
image_library('$file_not_folder'/1). image_library('$source_candidates'/2).
image_library('$reader_record'/1). image_library(toc_compiling/1). image_library(toc_looked_for/2).
image_library('$define_seq'/1). image_library('$defined_since'/3). image_library('$file_owns'/2).
image_library('$set_owner'/3). image_library('$w_taken'/2). image_library('$w_static'/1).
image_library('$w_joined'/3). image_library(toc_first_top/2). image_library(toc_joined/3).
image_library(toc_folder/2).

compiler_image_calls_only_what_the_images_provide(toc_compile, Result) :-
    pl_dir(PL),
    atom_concat(PL, 'toc_compile.pl', C), atom_concat(PL, 'toc_host_plurn.pl', H),
    tmp_file_named('toc_compile_image.w', W),
    catch(( toc_compile_files([C, H], W) -> R = ok ; R = failed ), E, R = E),
    (   R \== ok -> Result = R
    ;   w_check_file(W, Problems), Problems \== [] -> Result = loader_rules(Problems)
    ;   read_file_to_codes(W, Codes, [encoding(iso_latin_1)]),
        parse_section(Codes, sec(_, Syms, Preds)),
        findall(N/A, ( member(p(SI, _), Preds), nth0(SI, Syms, s(_, A, N)) ), Defined),
        findall(N/A, ( member(p(_, Is), Preds), member(i(Op, [SI|_]), Is), memberchk(Op, [72, 77, 78]),
                       nth0(SI, Syms, s(_, A, N)) ), Called),
        findall(P, ( member(P, Called), \+ memberchk(P, Defined), \+ image_library(P) ), Missing0),
        sort(Missing0, Missing),
        (   Missing == [] -> Result = ok ; Result = calls_undefined(Missing) )
    ).

% ---- several files compiled as one program: a module declaration holds for its own file only,
% the directives of all files are kept in order, and a predicate may not span two files

multi_file_programs(module_stays_in_its_file, Result) :-
    multi_file([[':- module(m1, []).', 'p :- q.', 'q.', ':- p.'], ['r :- q.', ':- r.']], R),
    (   R = w(W)
    ->  read_lines(W, Lines),
        (   memberchk('1 2 m1', Lines), memberchk('0 0 1 r', Lines), memberchk('0 0 1 q', Lines),
            memberchk('1 0 1 q', Lines), \+ memberchk('1 0 1 r', Lines)
        ->  Result = ok
        ;   Result = lines(Lines)
        )
    ;   Result = R
    ).
multi_file_programs(directives_of_all_files_in_order, Result) :-
    multi_file([[':- a.', 'x.'], [':- b.', 'y.']], R),
    (   R = w(W)
    ->  read_file_to_codes(W, Codes, [encoding(iso_latin_1)]),
        parse_section(Codes, sec(_, Syms, Preds)),
        findall(N, ( member(p(SI, Is), Preds), nth0(SI, Syms, s(_, 1, '?-')),
                     member(i(27, [_, AI]), Is), nth0(AI, Syms, s(_, 0, N)) ), Names),
        ( Names == [a, b] -> Result = ok ; Result = directives(Names) )
    ;   Result = R
    ).
multi_file_programs(predicate_in_two_files, Result) :-
    multi_file([['p(1).'], ['p(2).']], R),
    ( R = error(_) -> Result = ok ; Result = not_refused(R) ).

multi_file(FileLines, Result) :-
    findall(F, ( nth1(I, FileLines, Lines), format(atom(B), "multi_~d.pl", [I]),
                 tmp_file_named(B, F), write_lines(F, Lines) ), Files),
    tmp_file_named('multi.w', W),
    catch(( toc_compile_files(Files, W) -> Result = w(W) ; Result = failed ),
          error(toc_compile(Msg, _), _), Result = error(Msg)).

% ---- every clause of the engine's sources and of the cases, run on symbolic terms, gives back
% the clause it was compiled from (heads, goals and their arguments), reads no register a
% call has overwritten and no slot its live word leaves out

clauses_run_symbolically_as_written(File, Result) :-
    pl_dir(PL),
    member(File, ['arx_boot.pl', 'arx_builtin.pl', 'arx_toplevel.pl', 'toc_compile.pl', 'toc_host_plurn.pl', cases]),
    (   File == cases
    ->  findall(Ts, ( case(_, Lines, _), atomic_list_concat(Lines, '\n', Text),
                          open_string(Text, S), read_rest_of(S, Ts) ), Tss),
        append(Tss, Terms)
    ;   atom_concat(PL, File, Src), read_source_terms(Src, Terms)
    ),
    reset_file_state,
    items_of_terms(Terms, Items),
    file_module(M), record_local_preds(Items, M),
    clause_groups(Items, Groups),
    findall(R, ( member(group(Sym, clauses, Cs), Groups), check_group(Sym, Cs, R) ), Rs),
    include([X]>>(X \== ok, X \== skipped), Rs, Bad),
    include(==(ok), Rs, Oks), length(Oks, NOk),
    (   Bad == [], NOk > 0 -> Result = ok
    ;   Bad = [B|_] -> Result = B
    ;   Result = nothing_checked
    ).

read_source_terms(File, Terms) :-
    host_open_source(File, S),
    read_term(S, T, []),
    read_rest(T, S, Terms),
    close(S).

read_rest_of(S, Ts) :- read_term(S, T, []), read_rest(T, S, Ts), close(S).

read_rest(end_of_file, _, []) :- !.
read_rest(T, S, [T|Ts]) :-
    (   nonvar(T), T = (:- op(P, Ty, N)) -> op(P, Ty, N) ; true ),
    read_term(S, T1, []), read_rest(T1, S, Ts).

check_group(Sym, Cs, R) :- check_queue([Sym-Cs], Sym, 0, R).

check_queue([Sym-Cs|Q], Top, K0, R) :-
    expand_clauses(Cs, Top, K0, K1, Flat, Aux, []),
    (   member(fc(_, Cut, Goals), Flat), cut_used(Goals, Cut) -> HasCut = yes ; HasCut = no ),
    (   member(F, Flat), check_clause(Sym, HasCut, F, R)
    ;   append(Q, Aux, Q1), Q1 \== [], check_queue(Q1, Top, K1, R)
    ).
