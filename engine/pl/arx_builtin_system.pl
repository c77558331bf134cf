% Global variables, inspection of the loaded predicates, listing of dynamic predicates,
% statistics and heap collection.

% ---------------------------------------------------------------------------------------------
% Global variables: one store for both families. nb_setval/2 stores a copy of its value;
% b_setval/2 stores the value itself, and backtracking over it restores the value before it,
% whichever family set that ('$gvar_bset'/2 is the engine's); nb_getval/2 and b_getval/2 read the
% same value.
b_setval(K, V) :-
    '$gvar_key'(K, b_setval/2),
    '$gvar_bset'(K, V).

b_getval(K, V) :-
    '$gvar_key'(K, b_getval/2),
    (   nb_getval(K, V0) -> V = V0
    ;   throw(error(existence_error(variable, K), b_getval/2))
    ).

'$gvar_key'(K, PI) :- var(K), !, throw(error(instantiation_error, PI)).
'$gvar_key'(K, _) :- atom(K), !.
'$gvar_key'(K, PI) :- throw(error(type_error(atom, K), PI)).

% ---------------------------------------------------------------------------------------------
% Which predicates are built in. protected_pred/1 answers for predicates with arguments only,
% and a predicate that an image declares dynamic has no protected code; so every predicate
% defined when this image is loaded (the images before it and this one) is noted once, in a
% record under its own functor and the second key '$sys'.
:- '$note_system_preds'.

'$note_system_preds' :-
    '$current_predicate_module'(_, _, _, L0),
    L = L0,
    '$note_system_triples'(L).

'$note_system_triples'([]).
'$note_system_triples'([N, A, M|Ts]) :-
    '$pred_head'(N, A, M, H),
    nb_setval(H, '$sys', true),
    '$note_system_triples'(Ts).

% '$pred_head'(Name, Arity, Module, Head): the most general goal of a predicate.
'$pred_head'(N, A, M, H) :-
    functor(H0, N, A),
    (   M == user -> H = H0 ; add_module(H, M, H0) ).

'$builtin_pred'(H) :- nb_getval(H, '$sys', _), !.
'$builtin_pred'(H) :- protected_pred(H).

% '$defined_pred'(H): H's predicate has code (callable/1 asks just that of atoms and
% structures; every list pair is callable to it).
'$defined_pred'([_|_]) :- !,
    '$current_predicate_module'('.', 2, user, L0), L = L0, L \== [].
'$defined_pred'(H) :- '$defined'(H).

% '$has_static_code'(S): S, a most general goal of a predicate that is not dynamic, names a
% built-in predicate or one with code.
'$has_static_code'(S) :- '$builtin_pred'(S), !.
'$has_static_code'(S) :- '$defined_pred'(S).

% ---------------------------------------------------------------------------------------------
% current_predicate(Name/Arity) and current_predicate(Name, Head): the defined predicates of
% module user that are not built in (Module:Name/Arity asks another module).
current_predicate(Spec) :-
    '$current_pred_spec'(Spec, M, N, A),
    '$user_predicate'(N, A, M, _).

current_predicate(N, H) :-
    (   var(N) -> true ; atom(N) -> true
    ;   throw(error(type_error(atom, N), current_predicate/2))
    ),
    '$head_module'(H, M, Plain, current_predicate/2),
    (   var(Plain) -> true ; functor(Plain, N, A) ),
    '$user_predicate'(N, A, M, H0),
    (   M == user -> Plain = H0 ; add_module(H0, M, Plain) ).

'$current_pred_spec'(S, user, _, _) :- var(S), !.
'$current_pred_spec'(M:S, M, N, A) :- !,
    (   var(M) -> throw(error(instantiation_error, current_predicate/1)) ; true ),
    '$current_pred_spec'(S, _, N, A).
'$current_pred_spec'(N/A, user, N, A) :-
    ( var(N) ; atom(N) ), ( var(A) ; integer(A) ), !.
'$current_pred_spec'(S, _, _, _) :-
    throw(error(type_error(predicate_indicator, S), current_predicate/1)).

'$head_module'(H, user, H, _) :- var(H), !.
'$head_module'(M:H, M, H, PI) :- !,
    (   atom(M) -> true ; throw(error(type_error(atom, M), PI)) ).
'$head_module'(H, user, H, _) :- '$callable_term'(H), !.
'$head_module'(H, _, _, PI) :- throw(error(type_error(callable, H), PI)).

% '$user_predicate'(N, A, M, H): enumerates the predicates of module M with code, which are
% not built in, by name and arity; H is the predicate's most general goal. A user's file that
% defines a library predicate's name defines it in module user_local (the system's code keeps
% the library's): module user's predicate, unless it is only the alias there that leads to
% the library's.
'$user_predicate'(N, A, M, H) :-
    '$module_asked'(M, M1),
    '$current_predicate_module'(N, A, M1, L0),
    L = L0,
    '$pred_triple'(L, N1, A1, M1),
    N1 \== ('?-'),
    '$pred_head'(N1, A1, M1, H1),
    \+ '$builtin_pred'(H1),
    \+ '$library_alias'(M1, N1, A1),
    '$pred_head'(N1, A1, M, H),
    N = N1, A = A1.

'$module_asked'(M, M).
'$module_asked'(user, user_local).

'$library_alias'(user_local, N, A) :-
    '$defined'(toc_library_alias(_, _)),
    toc_library_alias(N, A).

'$pred_triple'([N, A, M|_], N, A, M).
'$pred_triple'([_, _, _|Ts], N, A, M) :- '$pred_triple'(Ts, N, A, M).

% predicate_property(Head, Property): defined, dynamic, built_in and number_of_clauses(N)
% of the dynamic predicates. An unbound Head enumerates the predicates of module user.
predicate_property(H, P) :-
    '$head_module'(H, M, Plain, predicate_property/2),
    (   var(Plain)
    ->  '$current_predicate_module'(_, _, M, L0), L = L0,
        '$pred_triple'(L, N, A, M),
        '$pred_head'(N, A, M, Goal),
        '$pred_head'(N, A, user, Plain)
    ;   ( M == user -> Goal = Plain ; add_module(Goal, M, Plain) ),
        '$defined_pred'(Goal)
    ),
    '$pred_property'(Goal, P).

'$pred_property'(H, P) :- var(P), !, '$pred_property_of'(H, P).
'$pred_property'(H, P) :- '$pred_property_of'(H, P), !.
'$pred_property_of'(_, defined).
'$pred_property_of'(H, dynamic) :- nb_getval(H, '$dyn', _).
'$pred_property_of'(H, built_in) :- '$builtin_pred'(H).
'$pred_property_of'(H, number_of_clauses(N)) :-
    nb_getval(H, '$dyn', P),
    '$dyn_now'(Gen),
    arg(1, P, First),
    '$dyn_count'(First, Gen, 0, N).

'$dyn_count'(Cell, Gen, N0, N) :-
    (   '$dyn_next_visible'(Cell, Gen, C)
    ->  N1 is N0 + 1, arg(2, C, Next), '$dyn_count'(Next, Gen, N1, N)
    ;   N = N0
    ).

% ---------------------------------------------------------------------------------------------
% listing/0 writes every dynamic predicate of module user but the images' own, and the static
% predicates of the consulted sources as they were loaded (compiled code keeps no clauses: a
% file is read again as its compile read it, see '$source_clauses'/4); listing/1 those that
% Spec names (Name, Name/Arity or a list of them), as clauses that read back: a dynamic
% declaration, then the clauses, variables named A, B, ... A consulted file that is gone or
% has changed is named in a comment, as what cannot be shown (by listing/1 when it finds nothing
% else that Spec names).
listing :-
    '$dynamic_heads'(Hs0),
    '$user_made'(Hs0, Hs),
    '$source_preds'(_, Ss, Bad),
    '$listing_entries'(Hs, Ss, Es),
    '$listing_unreadable'(Bad),
    '$listing_heads'(Es).

'$user_made'([], []).
'$user_made'([H|Hs], Out) :-
    (   nb_getval(H, '$sys', _) -> Out = Out1 ; Out = [H|Out1] ),
    '$user_made'(Hs, Out1).

listing(Spec) :- var(Spec), !, throw(error(instantiation_error, listing/1)).
listing([]) :- !.
listing([S|Ss]) :- !, '$not_cyclic_list'([S|Ss], listing/1), listing(S), '$listing_rest'(Ss).
listing(Spec) :-
    '$listing_spec'(Spec, N, A),
    '$dynamic_heads'(Hs0),
    '$heads_named'(Hs0, N, A, Hs),
    '$source_preds'(N/A, Ss, Bad),
    '$listing_entries'(Hs, Ss, Es),
    (   Es == [] -> '$listing_unreadable'(Bad) ; true ),
    '$listing_heads'(Es).

'$listing_rest'([S|Ss]) :- !, listing(S), '$listing_rest'(Ss).
'$listing_rest'(Spec) :- listing(Spec).

'$listing_unreadable'([]).
'$listing_unreadable'([bad(P, Why)|Bs]) :-
    '$output'(O),
    '$write'(O, '% ', 0), '$write'(O, P, 0), '$write'(O, ' ', 0), '$write'(O, Why, 0),
    '$write'(O, '; its clauses are not shown\n\n', 0),
    '$listing_unreadable'(Bs).

% '$listing_entries'(Heads, Sources, Entries): the dynamic heads and the static predicates
% src(Name/Arity, Clauses), in the order of name and arity.
'$listing_entries'(Hs, Ss, Es) :-
    '$listing_keyed'(Hs, K1),
    '$append'(K1, Ss, K),
    '$keysort'(K, Sorted),
    '$pair_values'(Sorted, Es).
'$listing_keyed'([], []).
'$listing_keyed'([H|Hs], [N/A-H|Ks]) :- functor(H, N, A), '$listing_keyed'(Hs, Ks).

% '$source_preds'(Pattern, Ps): Name/Arity-src(Name/Arity, Clauses) for each static predicate
% of the consulted files (of that name and arity, either may be unbound; a module's own ones
% included) that is not dynamic now, its clauses those of the file consulted last that defines
% it (that file's compile gave its code), as they were loaded. Bad lists the files whose
% clauses cannot be shown, bad(Path, Why).
'$source_preds'(Pattern, Ps, Bad) :-
    findall(P-Start-Id, '$consulted_source'(P, Start, Id), Files),
    findall(K-(P-C), ( '$member'(P-Start-Id, Files), '$source_clauses'(P, Start, Id, Cs),
                       '$member'(C, Cs), C = (H :- _), functor(H, N, A), K = N/A, K = Pattern ),
            L0),
    findall(bad(P, Why), ( '$member'(P-_-Id, Files), '$source_unreadable'(P, Id, Why) ), Bad),
    '$keysort'(L0, L),
    '$source_groups'(L, Ps).
'$source_groups'([], []).
'$source_groups'([K-PC|L], Ps) :-
    '$same_key'(L, K, PCs, Rest),
    '$last_path'(PCs, PC, P),
    findall(C, ( '$member'(P1-C, [PC|PCs]), P1 == P ), Cs),
    K = N/A, functor(S, N, A),
    (   \+ nb_getval(S, '$dyn', _) -> Ps = [K-src(K, Cs)|Ps1] ; Ps = Ps1 ),
    '$source_groups'(Rest, Ps1).

% '$source_notes_of'(Path, Notes): what the compile of a consulted file noted for listing (see
% '$source_listing'/1), kept in its compiled code; none for a compiled file made before these
% notes were kept.
'$source_notes_of'(P, Ns) :- findall(N, '$source_note'(P, N), Ns).

% '$source_unreadable'(Path, Id, Why): the source (or a file it included) is gone or is not the
% one that was loaded, so its clauses cannot be shown.
'$source_unreadable'(user, _, _) :- !, fail.
'$source_unreadable'(P, Id, Why) :-
    (   \+ io_utils(13, P, _) -> Why = 'is gone'
    ;   io_utils(13, P, Id1), Id1 \== Id -> Why = 'has changed since it was consulted'
    ;   '$source_notes_of'(P, Ns), '$member'(included(F, FId), Ns), \+ io_utils(13, F, FId)
    ->  atom_concat(includes, ' ', W0), atom_concat(W0, F, W1),
        atom_concat(W1, ', which is gone or has changed since the consult', Why)
    ).

% '$source_clauses'(Path, Start, Id, Clauses): the clauses of a consulted file as they were
% loaded: those typed on the standard input as they were kept; a file's read again (grammar
% rules translated, included files followed) under the reader's state of its compile at each
% place, the terms and clauses its compile refused left out. A file that is not the one loaded
% gives none (listing says so).
'$source_clauses'(user, _, _, Cs) :- !,
    '$source_notes_of'(user, Ns),
    findall(C, ( '$member'(term(T), Ns), '$clause_of_term'(T, [], Cs1, []), '$member'(C, Cs1) ), Cs0),
    '$drop_refused'(Cs0, Ns, [], Cs).
'$source_clauses'(P, _, Id, []) :- '$source_unreadable'(P, Id, _), !.
'$source_clauses'(P, Start0, _, Cs) :-
    '$source_notes_of'(P, Ns),
    (   '$member'(start(S), Ns) -> Start = S ; Start = Start0 ),
    '$file_clauses'(P, Start, Ns, Cs).
% '$drop_refused'(Clauses, Notes, Seen, Kept): Clauses but those the compiler could not take,
% refused_clause(Name, Arity, K) for the K-th clause of Name/Arity; Seen counts the clauses of
% each such predicate met so far.
'$drop_refused'([], _, _, []).
'$drop_refused'([C|Cs], Ns, Seen, Out) :-
    C = (H :- _), functor(H, N, A),
    (   '$member'(refused_clause(N1, A1, _), Ns), N1 == N, A1 == A
    ->  (   '$seen_take'(Seen, N/A, K0, Seen0) -> K is K0 + 1 ; K = 1, Seen0 = Seen ),
        Seen1 = [N/A-K|Seen0],
        (   '$member'(refused_clause(N2, A2, K2), Ns), N2 == N, A2 == A, K2 == K
        ->  Out = Out1
        ;   Out = [C|Out1]
        )
    ;   Seen1 = Seen, Out = [C|Out1]
    ),
    '$drop_refused'(Cs, Ns, Seen1, Out1).
'$seen_take'([K1-V|S], K, V, S) :- K1 == K, !.
'$seen_take'([E|S], K, V, [E|S1]) :- '$seen_take'(S, K, V, S1).

% '$file_clauses'(Path, Start, Notes, Clauses): the clauses of a source file read under the
% reader's state Start, changed as Notes say where the compile saw it change; the reader's state
% is then as it was, and the flag that silences the reader's syntax errors too, whatever ends
% the read. A term that cannot be read is left out without a message (its consult said why).
'$file_clauses'(P, Start, Ns, Cs) :-
    '$reader_state'(Saved),
    '$prolog_flag'(1, 14, Silent),
    (   catch(catch('$file_clauses_read'(P, Start, Ns, Cs0), '$aborted', E = '$aborted'), E, true)
    ->  true
    ;   E = failed
    ),
    '$set_reader_state'(Saved),
    '$prolog_flag'(0, 14, Silent),
    (   var(E) -> Cs = Cs0
    ;   E == '$aborted' -> throw(E)
    ;   Cs = []
    ).
'$file_clauses_read'(P, Start, Ns, Cs) :-
    '$prolog_flag'(0, 14, yes),
    '$set_reader_state'(Start),
    findall(state(F, Pos, S), '$member'(state(F, Pos, S), Ns), States),
    nb_setval('$listing_states', States),
    findall(F-Pos, '$member'(refused(F, Pos), Ns), Refused),
    nb_setval('$listing_refused', Refused),
    '$path_clauses'([P], Cs1, []),
    '$drop_refused'(Cs1, Ns, [], Cs),
    nb_setval('$listing_states', []),
    nb_setval('$listing_refused', []).
% The reader's state: the operators (as '$op_table' holds them) and the double_quotes flag; the
% start state of a file consulted before its compile kept notes names its operators only as
% what differs from the standard table.
'$reader_state'(rs(Ops, DQ)) :- '$op_table'(Ops), '$prolog_flag'(1, 7, DQ).
'$set_reader_state'(rs(Ops, DQ)) :- !, '$op_set_table'(Ops), '$prolog_flag'(0, 7, DQ).
'$set_reader_state'(Changed) :-
    findall(op(P, Ty, N), '$std_op'(P, Ty, N), Std),
    '$op_set_table'(Std),
    '$op_set_all'(Changed, _).
% '$listing_pos'(Position, Key): a stream position as a key that sorts as the position does.
'$listing_pos'(P, 0-P) :- integer(P), !.
'$listing_pos'([Hi, _|Lo], Hi-Lo).
% Before a read at Position of File, the states the compile noted up to there take effect.
'$listing_states_at'(F, Pos) :-
    nb_getval('$listing_states', States),
    '$listing_states_due'(States, F, Pos, Rest),
    nb_setval('$listing_states', Rest).
'$listing_states_due'([state(F1, P1, S)|States], F, Pos, Rest) :-
    F1 == F, '$listing_pos'(P1, K1), '$listing_pos'(Pos, K), K1 @=< K, !,
    '$set_reader_state'(S),
    '$listing_states_due'(States, F, Pos, Rest).
'$listing_states_due'(States, _, _, States).
% '$path_clauses'(Paths, Clauses0, Clauses): Paths the file read and those that include it (an
% include of one of those is passed over).
'$path_clauses'([P|Ps], Cs0, Cs) :-
    (   catch(open(P, read, S), _, fail)
    ->  catch('$read_clauses'(S, [P|Ps], Cs0, Cs), E, true),
        close(S),
        (   var(E) -> true ; throw(E) )
    ;   Cs0 = Cs
    ).
'$read_clauses'(S, Ps, Cs0, Cs) :-
    Ps = [P|_],
    (   io_misc(1, S, Before) -> '$listing_states_at'(P, Before) ; Before = none ),
    catch(read_term(S, T, []), E, true),
    (   nonvar(E)
    ->  (   E = error(syntax_error(_), _) -> '$read_clauses'(S, Ps, Cs0, Cs)
        ;   E == '$aborted' -> throw(E)
        ;   Cs0 = Cs    % the file cannot be read on (an I/O error): what was read is shown
        )
    ;   T == end_of_file -> Cs0 = Cs
    ;   '$refused_term'(P, S, Before) -> '$read_clauses'(S, Ps, Cs0, Cs)
    ;   '$clause_of_term'(T, Ps, Cs0, Cs1), '$read_clauses'(S, Ps, Cs1, Cs)
    ).
% '$refused_term'(File, Stream, Before): the term just read, whose read began at Before, is one
% the compile refused (its read ended where the compile noted).
'$refused_term'(P, S, Before) :-
    Before \== none,
    io_misc(1, S, After),
    nb_getval('$listing_refused', Refused),
    '$member'(P1-R, Refused), P1 == P,
    '$listing_pos'(Before, KB), '$listing_pos'(R, KR), '$listing_pos'(After, KA),
    KB @< KR, KR @=< KA, !.
'$clause_of_term'(T, _, Cs, Cs) :- var(T), !.
'$clause_of_term'((:- D), Ps, Cs0, Cs) :- !, '$listing_directive'(D, Ps, Cs0, Cs).
'$clause_of_term'((?- _), _, Cs, Cs) :- !.
'$clause_of_term'((H --> B), _, Cs0, Cs) :- !,
    (   catch(dcg_rule(H, B, H1, B1), _, fail) -> Cs0 = [(H1 :- B1)|Cs] ; Cs0 = Cs ).
'$clause_of_term'((H :- B), _, [(H :- B)|Cs], Cs) :- !.
'$clause_of_term'(H, _, [(H :- true)|Cs], Cs).
% The directive that brings in more clauses: include/1 (a relative name taken from the
% including file's folder, with or without .pl); what the others changed in the reader's state
% comes from the notes of the compile.
'$listing_directive'(D, _, Cs, Cs) :- var(D), !.
'$listing_directive'(include(F), [P|Ps], Cs0, Cs) :-
    atom(F), '$included_path'(P, F, I), \+ '$member'(I, [P|Ps]), !,
    '$path_clauses'([I, P|Ps], Cs0, Cs).
'$listing_directive'(_, _, Cs, Cs).
'$included_path'(P, F, I) :-
    atom_codes(F, FCs),
    (   FCs = [0'/|_] -> ICs = FCs
    ;   atom_codes(P, PCs), '$append'(Dir, [0'/|Base], PCs), \+ '$member'(0'/, Base)
    ->  '$append'(Dir, [0'/|FCs], ICs)
    ;   ICs = FCs
    ),
    atom_codes(I0, ICs),
    atom_concat(I0, '.pl', I1),
    (   file_exists(I0) -> I = I0 ; file_exists(I1) -> I = I1 ).
'$same_key'([K1-X|L], K, [X|Xs], Rest) :- K1 == K, !, '$same_key'(L, K, Xs, Rest).
'$same_key'(L, _, [], L).
'$last_path'([], P-_, P).
'$last_path'([PC|PCs], _, P) :- '$last_path'(PCs, PC, P).

'$listing_spec'(N/A, N, A) :- atom(N), ( var(A) ; integer(A) ), !.
'$listing_spec'(N, N, _) :- atom(N), !.
'$listing_spec'(S, _, _) :- throw(error(type_error(predicate_indicator, S), listing/1)).

'$heads_named'([], _, _, []).
'$heads_named'([H|Hs], N, A, Out) :-
    (   \+ \+ functor(H, N, A) -> Out = [H|Out1] ; Out = Out1 ),
    '$heads_named'(Hs, N, A, Out1).

% '$dynamic_heads'(Hs): the dynamic predicates of module user (but the images' own, named with
% a $), sorted by name and arity.
'$dynamic_heads'(Hs) :-
    current_key_i(_, '$dyn', L0),
    L = L0,
    '$dyn_keys'(L, Keyed),
    '$keysort'(Keyed, Sorted),
    '$pair_values'(Sorted, Hs).
'$dyn_keys'([], []).
'$dyn_keys'([H, _|Ks], Out) :-
    (   '$user_head'(H), functor(H, N, A), \+ atom_concat('$', _, N) -> Out = [N/A-H|Out1] ; Out = Out1 ),
    '$dyn_keys'(Ks, Out1).
'$user_head'(H) :- atom(H), !, module(H, user).
'$user_head'(H) :- add_module(H, user, _).
'$pair_values'([], []).
'$pair_values'([_-V|Ps], [V|Vs]) :- '$pair_values'(Ps, Vs).

'$listing_heads'([]).
'$listing_heads'([H|Hs]) :- '$listing_pred'(H), '$listing_heads'(Hs).

'$listing_pred'(src(_, Cs)) :- !,
    '$output'(O),
    '$listing_clauses'(Cs, O),
    '$write'(O, '\n', 0).
'$listing_pred'(H) :-
    '$output'(O),
    functor(H, N, A),
    % dynamic(...) in functional notation reads back whatever operators the user has set; while
    % :- is no prefix operator, the whole directive is written as a term.
    (   current_op(_, T, :-), '$op_class'(T, prefix)
    ->  '$write'(O, ':- dynamic(', 0), '$write'(O, N/A, 1), '$write'(O, ').\n', 0)
    ;   '$portray_part'(O, (:- dynamic(N/A)), 0, end)
    ),
    '$write'(O, '\n', 0),
    nb_getval(H, '$dyn', P),
    '$dyn_now'(Gen),
    arg(1, P, First),
    '$listing_cells'(First, Gen, O),
    '$write'(O, '\n', 0).

'$listing_clauses'([], _).
'$listing_clauses'([C|Cs], O) :- \+ \+ '$portray_clause'(O, C), '$listing_clauses'(Cs, O).

'$listing_cells'(Cell, Gen, O) :-
    (   '$dyn_next_visible'(Cell, Gen, C)
    ->  '$dyn_cell_clause'(C, Clause),
        \+ \+ '$portray_clause'(O, Clause),
        arg(2, C, Next),
        '$listing_cells'(Next, Gen, O)
    ;   true
    ).

% '$portray_clause'(O, Clause): one clause, its body goals one a line, if-then-else and
% disjunctions laid out in columns, as text that reads back as the clause under the operators
% of the moment. Each part is written as the operand it is of the operators that hold it (:-,
% the comma, ; and ->, with their priorities and types now): in brackets when its priority is
% too high for its place, an operator atom always in brackets. A part that cannot stand where
% the layout puts it is laid out in brackets of its own; a choice is laid out only while ; or
% -> is an infix operator, and a rule is written as one term when :- is none. The end dot is
% kept apart from a symbol character before it.
'$portray_clause'(O, Clause) :-
    '$copy'(Clause, (H :- B)),
    '$numbervars'((H :- B), 0, _),
    (   B == true -> '$portray_part'(O, H, 0, end)
    ;   '$operand_max'(:-, left, HeadMax), '$operand_max'(:-, right, BodyMax)
    ->  '$portray_part'(O, H, HeadMax, more), '$write'(O, ' :-', 0),
        '$portray_body'(B, 1, O, end, BodyMax)
    ;   '$portray_part'(O, (H :- B), 0, end)
    ).

% '$operand_max'(Op, Side, Max): Op is now an infix operator, and its operand on Side (left
% or right) must be of a priority below Max; the left operand of a yfx operator is
% left(Max), where an xfy or fy operator of the priority of Op is bracketed too (else it would
% read as taking what follows). The comma is always xfy 1000.
'$operand_max'(',', Side, Max) :- !, '$side_max'(xfy, Side, 1000, Max).
'$operand_max'(Op, Side, Max) :- '$infix_op'(Op, P, T), '$side_max'(T, Side, P, Max).
'$infix_op'(Op, P, T) :-
    '$op_table'(Table), '$member'(op(P, T, Op), Table), '$op_class'(T, infix), !.
'$side_max'(xfx, _, P, P).
'$side_max'(xfy, left, P, P).
'$side_max'(xfy, right, P, M) :- M is P + 1.
'$side_max'(yfx, left, P, left(M)) :- M is P + 1.
'$side_max'(yfx, right, P, P).
% '$fits_below'(P, Max): a term of priority P stands without brackets as an operand below Max.
'$fits_below'(P, left(M)) :- !, P < M.
'$fits_below'(P, M) :- P < M.

% '$portray_part'(O, T, Max, End): T quoted, its variables named, as an operand below Max (0:
% as a whole term); with End end, the clause's end dot follows.
'$portray_part'(O, T, Max, End) :-
    (   End == end -> E = 16 ; E = 0 ),
    (   Max = left(M) -> L = 4 ; M = Max, L = 0 ),
    Mode is 1 + L + E + 32 * M,
    '$write'(O, T, Mode).

% '$portray_body'(B, D, O, End, Max): the goals of B one a line at depth D, B an operand below
% Max; End is end when the body ends the clause.
'$portray_body'((A, B), D, O, End, Max) :- '$fits_below'(1000, Max), !,
    '$operand_max'(',', left, L), '$operand_max'(',', right, R),
    '$portray_body'(A, D, O, more, L), '$write'(O, ',', 0),
    '$portray_body'(B, D, O, End, R).
'$portray_body'(G, D, O, End, Max) :-
    '$portray_nl'(D, O),
    (   '$portray_block'(G) -> '$portray_choice'(G, D, O), '$portray_end'(End, O)
    ;   '$portray_part'(O, G, Max, End)
    ).

'$portray_end'(end, O) :- !, '$write'(O, '.\n', 0).
'$portray_end'(_, _).

% '$portray_block'(G): G is laid out in brackets of its own: a conjunction (where it stands
% as a whole, its priority is too high for the place), or a choice while its operator is an
% infix one.
'$portray_block'((_, _)).
'$portray_block'(G) :- '$portray_control'(G).
'$portray_control'((_ ; _)) :- '$operand_max'(;, left, _).
'$portray_control'((_ -> _)) :- '$operand_max'(->, left, _).

% A block: "(   A" ... ";   B" ... ")" at the goal's column; inside the brackets any priority
% may stand.
'$portray_choice'(G, D, O) :-
    '$write'(O, '(   ', 0),
    D1 is D + 1,
    '$portray_alternatives'(G, D, D1, O),
    '$portray_nl'(D, O),
    '$write'(O, ')', 0).

% An if-then-else is laid out as one only when C -> T may stand as the left operand of ;.
'$portray_alternatives'((C -> T ; E), D, D1, O) :-
    '$operand_max'(;, left, L), '$infix_op'(->, P, _), '$fits_below'(P, L), !,
    '$portray_alternatives'((C -> T), D, D1, O),
    '$portray_nl'(D, O), '$write'(O, ';   ', 0), '$portray_else'(E, D, D1, O).
'$portray_alternatives'((C -> T), D, D1, O) :- '$portray_control'((C -> T)), !,
    '$operand_max'(->, left, CM), '$operand_max'(->, right, TM),
    '$portray_inline'(C, D1, O, CM),
    '$portray_nl'(D, O), '$write'(O, '->  ', 0), '$portray_inline'(T, D1, O, TM).
'$portray_alternatives'((A ; B), D, D1, O) :- '$portray_control'((A ; B)), !,
    '$operand_max'(;, left, L),
    '$portray_inline'(A, D1, O, L),
    '$portray_nl'(D, O), '$write'(O, ';   ', 0), '$portray_else'(B, D, D1, O).
'$portray_alternatives'(G, _, D1, O) :- '$portray_inline'(G, D1, O, 1201).

% The right operand of ;, a further alternative of the same column when one may stand there.
'$portray_else'(E, D, D1, O) :-
    '$operand_max'(;, right, R),
    (   E = (_ ; _), '$infix_op'(;, P, _), '$fits_below'(P, R)
    ->  '$portray_alternatives'(E, D, D1, O)
    ;   '$portray_inline'(E, D1, O, R)
    ).

% '$portray_inline'(G, D, O, Max): goals written from the current column, G an operand below
% Max; the goals after the first of a conjunction start new lines at depth D.
'$portray_inline'((A, B), D, O, Max) :- '$fits_below'(1000, Max), !,
    '$operand_max'(',', left, L), '$operand_max'(',', right, R),
    '$portray_inline'(A, D, O, L), '$write'(O, ',', 0), '$portray_body'(B, D, O, more, R).
'$portray_inline'(G, D, O, Max) :-
    (   '$portray_block'(G) -> '$portray_choice'(G, D, O) ; '$portray_part'(O, G, Max, more) ).

'$portray_nl'(D, O) :- '$write'(O, '\n', 0), '$portray_indent'(D, O).
'$portray_indent'(0, _) :- !.
'$portray_indent'(D, O) :- '$write'(O, '    ', 0), D1 is D - 1, '$portray_indent'(D1, O).

% ---------------------------------------------------------------------------------------------
% statistics(Key, Value). Times are the engine's: runtime in hundredths of a second
% ([Total, SinceLast]), cputime in seconds, walltime in milliseconds since the start
% ([Total, SinceLast], counted in whole seconds: the engine has no finer wall clock), gctime
% in milliseconds ([Total, SinceLast]). The memory keys give [Size, InUse, Peak] in cells (code:
% [BytesInUse]); garbage_collection gives [Collections, BytesFreed, Milliseconds].
statistics(K, _) :- var(K), !, throw(error(instantiation_error, statistics/2)).
statistics(runtime, V) :- !, internal_statistic(1, T, D, _), V = [T, D].
statistics(cputime, V) :- !, '$statistics'(S), arg(26, S, Ms), V is Ms / 1000.0.
statistics(walltime, V) :- !, '$walltime'(V).
statistics(gctime, V) :- !, internal_statistic(2, T, D, _), V = [T, D].
statistics(heap, V) :- !, '$stat_area'(3, V).
statistics(ls, V) :- !, '$stat_area'(4, V).
statistics(trail, V) :- !, '$stat_area'(5, V).
statistics(cp, V) :- !, '$stat_area'(6, V).
statistics(code, V) :- !, internal_statistic(7, B, _, _), V = [B].
statistics(garbage_collection, V) :- !,
    '$statistics'(S),
    arg(15, S, N), arg(16, S, Ms), arg(17, S, +(Low, High)),
    '$stat_bytes'(High, Low, Freed),
    V = [N, Freed, Ms].
statistics(K, _) :- throw(error(domain_error(statistics_key, K), statistics/2)).

'$stat_area'(Op, V) :- internal_statistic(Op, Size, Used, Peak), V = [Size, Used, Peak].

% '$statistics'(S): the 26 values of statistics/26 as the arguments of S; the instruction
% writes through its arguments, so it gets fresh variables.
'$statistics'(S) :-
    statistics(A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, A15, A16, A17,
               A18, A19, A20, A21, A22, A23, A24, A25, A26),
    S = s(A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, A15, A16, A17,
          A18, A19, A20, A21, A22, A23, A24, A25, A26).

% The wall clock: seconds since the start of the year, from the date and time, as
% milliseconds since the process started (the start noted when this image is loaded).
:- '$wall_seconds'(S), nb_setval('$wall_start', S), nb_setval('$wall_last', S).
'$wall_seconds'(S) :-
    '$system_datime'(Y, Mo, D, H, Mi, Se),
    '$days_before_month'(Mo, Y, Days),
    S is (((Days + D - 1) * 24 + H) * 60 + Mi) * 60.0 + Se.
'$walltime'([T, D]) :-
    '$wall_seconds'(S),
    nb_getval('$wall_start', S0), nb_getval('$wall_last', S1),
    nb_setval('$wall_last', S),
    T is round(S - S0) * 1000, D is round(S - S1) * 1000.
'$days_before_month'(Mo, Y, Days) :-
    '$month_days'(Mo, Ds),
    (   Mo > 2, Y mod 4 =:= 0, ( Y mod 100 =\= 0 ; Y mod 400 =:= 0 ) -> Days is Ds + 1
    ;   Days = Ds
    ).
'$month_days'(1, 0). '$month_days'(2, 31). '$month_days'(3, 59). '$month_days'(4, 90).
'$month_days'(5, 120). '$month_days'(6, 151). '$month_days'(7, 181). '$month_days'(8, 212).
'$month_days'(9, 243). '$month_days'(10, 273). '$month_days'(11, 304). '$month_days'(12, 334).

% statistics/0: a summary on the standard error stream.
statistics :-
    statistics(cputime, T),
    '$statistics'(S),
    '$stat_line'('CPU time: ~w seconds', [T]),
    arg(1, S, HS), arg(2, S, HU), arg(3, S, HP),
    '$stat_line'('heap: ~w of ~w cells in use (peak ~w)', [HU, HS, HP]),
    arg(4, S, LS), arg(5, S, LU), arg(6, S, LP),
    '$stat_line'('local stack: ~w of ~w cells in use (peak ~w)', [LU, LS, LP]),
    arg(7, S, TS), arg(8, S, TU), arg(9, S, TP),
    '$stat_line'('trail: ~w of ~w cells in use (peak ~w)', [TU, TS, TP]),
    arg(10, S, CS), arg(11, S, CU), arg(12, S, CP),
    '$stat_line'('choicepoints: ~w of ~w cells in use (peak ~w)', [CU, CS, CP]),
    arg(13, S, Syms), arg(14, S, Code),
    '$stat_line'('symbols: ~w, code: ~w bytes', [Syms, Code]),
    arg(15, S, N), arg(16, S, Ms), arg(17, S, +(Low, High)),
    '$stat_bytes_text'(High, Low, Freed),
    '$stat_line'('heap collections: ~w, ~w bytes freed, ~w ms', [N, Freed, Ms]).
% Bytes counted as High * 100,000,000 + Low: an integer while it fits in a small integer, else
% a float (integers wrap at 28 bits); written out, all the digits.
'$stat_bytes'(High, Low, Low) :- High =:= 0, !.
'$stat_bytes'(High, Low, Bytes) :- Bytes is High * 100000000.0 + Low.
'$stat_bytes_text'(High, Low, Low) :- High =:= 0, !.
'$stat_bytes_text'(High, Low, Text) :-
    number_codes(High, H), number_codes(Low, L0),
    length(L0, K), Pad is 8 - K, '$stat_zeros'(Pad, Zs),
    '$stat_append'(Zs, L0, L), '$stat_append'(H, L, Cs),
    atom_codes(Text, Cs).
'$stat_zeros'(N, []) :- N =< 0, !.
'$stat_zeros'(N, [0'0|Zs]) :- M is N - 1, '$stat_zeros'(M, Zs).
'$stat_append'([], L, L).
'$stat_append'([X|Xs], L, [X|Ys]) :- '$stat_append'(Xs, L, Ys).
'$stat_line'(F, Args) :- '$format'(1, F, Args), '$write'(1, '\n', 0).

% garbage_collect/0: a heap collection now.
garbage_collect :- gcheap(doit, 0).

% host_name(H): what the socket library's current_host/1 gives; the engine names no host.
host_name('This is no hostname').
% ---------------------------------------------------------------------------------------------
% The standard's flags over the engine's settings. The engine fixes some of them: its integers
% are 28 bits wide, // truncates and functor/3 builds at most 255 arguments; those can be set
% to the value they have only. unknown says what a call to an undefined predicate does
% (warning: reported and failing; fail: failing; error: an existence error), double_quotes
% what the reader makes of double-quoted text, char_conversion whether it converts characters
% as char_conversion/2 says; debug switches the debugger.
current_prolog_flag(F, V) :-
    (   var(F) -> true
    ;   atom(F) -> ( '$flag'(F, _, _) -> true ; throw(error(domain_error(prolog_flag, F), current_prolog_flag/2)) )
    ;   throw(error(type_error(atom, F), current_prolog_flag/2))
    ),
    '$flag'(F, _, _),
    '$flag_value'(F, V0),
    V = V0.

set_prolog_flag(F, V) :-
    (   var(F) -> throw(error(instantiation_error, set_prolog_flag/2))
    ;   var(V) -> throw(error(instantiation_error, set_prolog_flag/2))
    ;   \+ atom(F) -> throw(error(type_error(atom, F), set_prolog_flag/2))
    ;   \+ '$flag'(F, _, _) -> throw(error(domain_error(prolog_flag, F), set_prolog_flag/2))
    ;   '$flag'(F, read_only, _) -> throw(error(permission_error(modify, flag, F), set_prolog_flag/2))
    ;   '$flag'(F, _, Values), \+ '$memberchk_opt'(V, Values)
    ->  throw(error(domain_error(flag_value, F+V), set_prolog_flag/2))
    ;   '$flag_set'(F, V)
    ).

% '$flag'(Name, Access, Values): the flags, whether they can be changed, their values.
'$flag'(bounded, read_only, [true]).
'$flag'(max_integer, read_only, [134217727]).
'$flag'(min_integer, read_only, [-134217728]).
'$flag'(integer_rounding_function, read_only, [toward_zero, down]).
'$flag'(max_arity, read_only, [255]).
'$flag'(char_conversion, changeable, [off, on]).
'$flag'(debug, changeable, [off, on]).
'$flag'(unknown, changeable, [warning, error, fail]).
'$flag'(double_quotes, changeable, [codes, chars, atom]).

'$flag_value'(debug, V) :- !,
    (   catch(nb_getval('$dbg_mode', M), _, fail), M \== off -> V = on ; V = off ).
'$flag_value'(char_conversion, V) :- !, '$prolog_flag'(1, 8, V).
'$flag_value'(unknown, V) :- !, '$prolog_flag'(1, 0, M), '$unknown_mode'(V, M), !.
'$flag_value'(double_quotes, V) :- !, '$prolog_flag'(1, 7, V).
'$flag_value'(integer_rounding_function, toward_zero) :- !.
'$flag_value'(F, V) :- '$flag'(F, _, [V|_]).

% '$unknown_mode'(Value, Mode): the unknown flag's values and the engine's modes (the engine's
% trace mode fails as fail does).
'$unknown_mode'(warning, warn).
'$unknown_mode'(error, error).
'$unknown_mode'(fail, fail).
'$unknown_mode'(fail, trace).

'$flag_set'(debug, on) :- !, debug.
'$flag_set'(debug, off) :- !, nodebug.
'$flag_set'(char_conversion, V) :- !, '$prolog_flag'(0, 8, V).
'$flag_set'(unknown, V) :- !, '$unknown_mode'(V, M), !, '$prolog_flag'(0, 0, M).
'$flag_set'(double_quotes, V) :- !, '$prolog_flag'(0, 7, V).
'$flag_set'(F, V) :- '$flag_value'(F, V), !.
'$flag_set'(F, _) :- throw(error(permission_error(modify, flag, F), set_prolog_flag/2)).

% char_conversion(In, Out): the reader converts In to Out from now on (while the flag
% char_conversion is on); In to itself removes the conversion. current_char_conversion(In, Out)
% gives the characters the table converts to another one.
char_conversion(In, Out) :-
    '$conversion_char'(In, char_conversion/2),
    '$conversion_char'(Out, char_conversion/2),
    char_code(In, I), char_code(Out, O),
    '$prolog_flag'(0, 9, I-O).
current_char_conversion(In, Out) :-
    (   var(In) -> true
    ;   '$char'(In) -> true
    ;   throw(error(type_error(character, In), current_char_conversion/2))
    ),
    (   var(Out) -> true
    ;   '$char'(Out) -> true
    ;   throw(error(type_error(character, Out), current_char_conversion/2))
    ),
    (   nonvar(In) -> char_code(In, I) ; '$between'(1, 255, I) ),
    I > 0,
    '$prolog_flag'(1, 9, I-O),
    O =\= I,
    char_code(In, I),
    char_code(Out, O).
'$conversion_char'(C, PI) :- var(C), !, throw(error(instantiation_error, PI)).
'$conversion_char'(C, _) :- '$char'(C), !.
'$conversion_char'(_, PI) :- throw(error(representation_error(character), PI)).

% ---------------------------------------------------------------------------------------------
% The recorded database (a dynamic predicate of the images, which listing/0 leaves out as it
% does every name that starts with $): terms kept under a key (an atom, an integer, or a compound term, of
% which only the name and arity count: every list is one key, a list pair), each with a
% reference '$record'(N) that erase/1 takes.
% recorda/2,3 put a term first under its key, recordz/2,3 last; recorded/2,3 enumerates them.
% The clause cell of each reference is kept under (N, '$record'), so that erase/1 takes it away
% directly, whatever else is recorded.
:- dynamic '$recorded'/3.
recorda(K, T) :- '$record_add'(a, K, T, _, recorda/2).
recorda(K, T, R) :- '$record_add'(a, K, T, R, recorda/3).
recordz(K, T) :- '$record_add'(z, K, T, _, recordz/2).
recordz(K, T, R) :- '$record_add'(z, K, T, R, recordz/3).

% The term is checked as the clause store would check it, so that a term it cannot keep (a
% cyclic one) is refused with the caller's name and term.
'$record_add'(End, K, T, R, PI) :-
    '$record_key'(K, PI, Key),
    '$record_ref_free'(R, PI),
    '$dyn_storable'(T, PI),
    '$record_new'(Id),
    '$dyn_add'('$recorded'(Key, Id, T), PI, End, Cell),
    d_brecord(Id, '$record', Cell),
    R = '$record'(Id).
recorded(K, T) :- recorded(K, T, _).
recorded(K, T, R) :-
    (   var(K) -> true ; '$record_key'(K, recorded/3, Key) ),
    (   var(R) -> true
    ;   R = '$record'(Id0), integer(Id0) -> Id = Id0
    ;   throw(error(type_error(db_reference, R), recorded/3))
    ),
    '$recorded'(Key, Id, T),
    K = Key,
    R = '$record'(Id).
% erase(Ref): the recorded term of Ref is gone; fails when it was erased already.
erase(R) :-
    (   var(R) -> throw(error(instantiation_error, erase/1))
    ;   R = '$record'(Id), integer(Id) -> '$record_erase'(Id)
    ;   throw(error(type_error(db_reference, R), erase/1))
    ).
'$record_erase'(Id) :-
    nb_getval(Id, '$record', Cell),
    erase(Id, '$record'),
    arg(4, Cell, Died), Died =:= 0,
    nb_getval('$recorded'(_, _, _), '$dyn', P),
    '$dyn_kill'(P, Cell).
'$record_key'(K, PI, _) :- var(K), !, throw(error(instantiation_error, PI)).
'$record_key'(K, _, K) :- atom(K), !.
'$record_key'(K, _, K) :- integer(K), !.
'$record_key'(K, _, Key) :- compound(K), !, functor(K, N, A), functor(Key, N, A).
'$record_key'(K, PI, _) :- throw(error(type_error(key, K), PI)).
'$record_ref_free'(R, _) :- var(R), !.
'$record_ref_free'(R, PI) :- throw(error(uninstantiation_error(R), PI)).
'$record_new'(Id) :-
    (   nb_getval('$record_count', N) -> true ; N = 0 ),
    Id is N + 1,
    nb_setval('$record_count', Id).

% portray_clause(Clause), portray_clause(Stream, Clause): Clause written as listing/1 writes
% one: quoted, its variables named A, B, ..., its body laid out one goal a line, a full stop.
portray_clause(C) :- '$output'(O), '$portray_any'(O, C).
portray_clause(S, C) :- '$stream'(S, portray_clause/2, text_out, O), '$portray_any'(O, C).
'$portray_any'(O, C) :-
    (   nonvar(C), C = (_ :- _) -> C1 = C ; C1 = (C :- true) ),
    \+ \+ '$portray_clause'(O, C1).
