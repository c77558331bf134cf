% Terms as text: read_term/2,3, write_term/2,3, writeq/1,2, print/1,2, write_canonical/1,2,
% the text of a term for format/3 into an atom or a list, op/3 and current_op/3.

% ---------------------------------------------------------------------------------------------
% Reading. The reader gives the variable names only on the current input, so that is switched
% for the read. A read that fails has met a syntax error (the reader has reported it).

read_term(T, Options) :-
    '$input'(I), '$stream'(I, read_term/2, text_in, _), '$read_term'(I, T, Options, read_term/2).
read_term(S, T, Options) :- '$input_stream'(S, read_term/3, N), '$read_term'(N, T, Options, read_term/3).

'$read_term'(N, T, Options, PI) :-
    '$options'(Options, '$read_option', read_option, PI),
    '$input'(I),
    see(N),
    (   vread(T0, Names)
    ->  see(I),
        (   T0 == end_of_file -> '$stream_note_end'(N) ; true ),
        '$read_results'(Options, T0, Names),
        T = T0
    ;   see(I), '$input_interrupted' -> '$read_term'(N, T, Options, PI)
    ;   '$input_failed'(N, PI)
    ;   throw(error(syntax_error(read_term), PI))
    ).
'$read_results'([], _, _).
'$read_results'([O|Os], T, Names) :- '$read_result'(O, T, Names), '$read_results'(Os, T, Names).
'$read_result'(variable_names(V), _, Names) :- V = Names.
'$read_result'(variables(V), T, _) :- term_variables(T, Vs), V = Vs.
'$read_result'(singletons(V), T, Names) :- '$singletons'(Names, T, S), V = S.

'$read_option'(variable_names(_)).
'$read_option'(variables(_)).
'$read_option'(singletons(_)).

% The named variables that occur once in T.
'$singletons'([], _, []).
'$singletons'([N = V|Ns], T, S) :-
    '$occurrences'(T, V, 0, K),
    ( K =:= 1 -> S = [N = V|S1] ; S = S1 ),
    '$singletons'(Ns, T, S1).
'$occurrences'(T, V, K0, K) :- var(T), !, ( T == V -> K is K0 + 1 ; K = K0 ).
'$occurrences'(T, _, K, K) :- atomic(T), !.
'$occurrences'([H|T], V, K0, K) :- !, '$occurrences'(H, V, K0, K1), '$occurrences'(T, V, K1, K).
'$occurrences'(T, V, K0, K) :- T =.. [_|As], '$occurrences'(As, V, K0, K).

% '$options'(Options, Check, Domain, PI): Options is a proper list of bound options that
% call(Check, O) accepts.
'$options'(Os, Check, Domain, PI) :-
    '$not_cyclic_list'(Os, PI),
    '$option_elements'(Os, Check, Domain, PI).
'$option_elements'(Os, _, _, PI) :- var(Os), !, throw(error(instantiation_error, PI)).
'$option_elements'([], _, _, _) :- !.
'$option_elements'([O|Os], Check, Domain, PI) :- !,
    (   var(O) -> throw(error(instantiation_error, PI))
    ;   call(Check, O) -> true
    ;   throw(error(domain_error(Domain, O), PI))
    ),
    '$option_elements'(Os, Check, Domain, PI).
'$option_elements'(Os, _, _, PI) :- throw(error(type_error(list, Os), PI)).

% ---------------------------------------------------------------------------------------------
% Writing.

writeq(T) :- '$text_output'(O, writeq/1), '$write'(O, T, 1).
writeq(S, T) :- '$stream'(S, writeq/2, text_out, N), '$write_to'(N, T, 1, writeq/2).
print(T) :- writeq(T).
print(S, T) :- writeq(S, T).
write_canonical(T) :- '$text_output'(O, write_canonical/1), '$write_canonical'(O, T, write_canonical/1).
write_canonical(S, T) :- '$stream'(S, write_canonical/2, text_out, N), '$write_canonical'(N, T, write_canonical/2).
'$write_canonical'(N, T, PI) :-
    '$write_to'(N, '', 0, PI), '$plain_depth'(T, 0, Max), '$write_plain'(T, N, 1, no, 0, Max).

write_term(T, Options) :- '$text_output'(O, write_term/2), '$write_term'(O, T, Options, write_term/2).
write_term(S, T, Options) :-
    '$stream'(S, write_term/3, text_out, N), '$write_term'(N, T, Options, write_term/3).

% Quoting and the depth limit are the writer's own; without operators the term is written
% here, in canonical form.
'$write_term'(N, T, Options, PI) :-
    '$options'(Options, '$write_option', write_option, PI),
    '$write_to'(N, '', 0, PI),
    ( '$memberchk_opt'(quoted(true), Options) -> Q = 1 ; Q = 0 ),
    ( '$memberchk_opt'(max_depth(D), Options) -> true ; D = 0 ),
    (   '$memberchk_opt'(variable_names(Names), Options) -> NV = yes
    ;   '$memberchk_opt'(numbervars(false), Options) -> NV = no, Names = []
    ;   NV = yes, Names = []
    ),
    \+ \+ '$write_named'(N, T, Names, Q, NV, D, Options).
% The variables of variable_names/1 are written by their names ('$VAR'(Name) for one write).
'$write_named'(N, T, Names, Q, NV, D, Options) :-
    '$name_vars'(Names),
    (   '$memberchk_opt'(ignore_ops(true), Options)
    ->  '$plain_depth'(T, D, Max), '$write_plain'(T, N, Q, NV, 0, Max)
    ;   NV == no -> Q1 is Q + 2, '$write_depth'(N, T, Q1, D)
    ;   '$write_depth'(N, T, Q, D)
    ).
'$name_vars'([]).
'$name_vars'([Name = V|Ns]) :- ( var(V) -> V = '$VAR'(Name) ; true ), '$name_vars'(Ns).
'$memberchk_opt'(X, [Y|Ys]) :- ( X = Y -> true ; '$memberchk_opt'(X, Ys) ).

'$write_option'(quoted(B)) :- '$boolean'(B).
'$write_option'(ignore_ops(B)) :- '$boolean'(B).
'$write_option'(numbervars(B)) :- '$boolean'(B).
'$write_option'(portray(B)) :- '$boolean'(B).
'$write_option'(max_depth(D)) :- integer(D), D >= 0.
'$write_option'(variable_names(Ns)) :- '$proper_list'(Ns), '$var_name_pairs'(Ns).
'$var_name_pairs'([]).
'$var_name_pairs'([P|Ps]) :- nonvar(P), P = (Name = _), atom(Name), '$var_name_pairs'(Ps).
'$boolean'(B) :- ( B == true ; B == false ), !.

% The writer's depth limit (engine flag 5, -1 for none) is set for one write.
'$write_depth'(N, T, Q, 0) :- !, '$write'(N, T, Q).
'$write_depth'(N, T, Q, D) :-
    '$prolog_flag'(1, 5, Old),
    '$prolog_flag'(0, 5, D),
    (   '$write'(N, T, Q) -> '$prolog_flag'(0, 5, Old)
    ;   '$prolog_flag'(0, 5, Old), fail
    ).

% '$write_plain'(T, Out, Quoted, NumberVars, Depth, MaxDepth): T in functional notation,
% lists in brackets, {T} in braces; beyond MaxDepth (0: no limit) as "...". A cyclic term
% would be written without end: it stops at depth 10 (or the depth asked, if smaller) as the
% writer stops it, each list element counting as one level deeper (MaxDepth cyclic(M)).
'$plain_depth'(T, D, Max) :-
    (   acyclic_term(T) -> Max = D
    ;   D > 0, D < 10 -> Max = cyclic(D)
    ;   Max = cyclic(10)
    ).
'$depth_over'(Depth, cyclic(Max)) :- !, Depth > Max.
'$depth_over'(Depth, Max) :- Max > 0, Depth > Max.
'$tail_depth'(D, cyclic(_), D1) :- !, D1 is D + 1.
'$tail_depth'(D, _, D).
'$write_plain'(_, O, _, _, Depth, Max) :- '$depth_over'(Depth, Max), !, '$write'(O, '...', 0).
'$write_plain'(T, O, _, _, _, _) :- var(T), !, '$write'(O, T, 0).
'$write_plain'(T, O, Q, _, _, _) :- atomic(T), !, '$write'(O, T, Q).
'$write_plain'('$VAR'(K), O, _, yes, _, _) :- integer(K), K >= 0, !, '$write'(O, '$VAR'(K), 0).
'$write_plain'([H|T], O, Q, NV, D, Max) :- !,
    D1 is D + 1,
    '$write'(O, '[', 0),
    '$write_plain'(H, O, Q, NV, D1, Max),
    '$write_tail'(T, O, Q, NV, D1, Max).
'$write_plain'({X}, O, Q, NV, D, Max) :- !,
    D1 is D + 1,
    '$write'(O, '{', 0), '$write_plain'(X, O, Q, NV, D1, Max), '$write'(O, '}', 0).
'$write_plain'(T, O, Q, NV, D, Max) :-
    functor(T, Name, A),
    D1 is D + 1,
    '$write'(O, Name, Q), '$write'(O, '(', 0),
    '$write_args'(1, A, T, O, Q, NV, D1, Max),
    '$write'(O, ')', 0).
'$write_tail'(T, O, _, _, _, _) :- T == [], !, '$write'(O, ']', 0).
'$write_tail'(T, O, Q, NV, D0, Max) :- nonvar(T), T = [H|R], !,
    '$tail_depth'(D0, Max, D),
    (   Max = cyclic(_), '$depth_over'(D, Max) -> '$write'(O, '|...]', 0)
    ;   '$write'(O, ',', 0),
        '$write_plain'(H, O, Q, NV, D, Max),
        '$write_tail'(R, O, Q, NV, D, Max)
    ).
'$write_tail'(T, O, Q, NV, D, Max) :-
    '$write'(O, '|', 0), '$write_plain'(T, O, Q, NV, D, Max), '$write'(O, ']', 0).
'$write_args'(I, A, T, O, Q, NV, D, Max) :-
    arg(I, T, X),
    '$write_plain'(X, O, Q, NV, D, Max),
    (   I < A -> '$write'(O, ',', 0), I1 is I + 1, '$write_args'(I1, A, T, O, Q, NV, D, Max)
    ;   true
    ).

% ---------------------------------------------------------------------------------------------
% The text of a term as codes, as write/1 (Quoted 0) or writeq/1 (Quoted 1) writes it: the
% engine's writer makes the text, the same that it writes to a stream.

'$term_codes'(T, Q, Cs) :- Op is 6 + Q, io_utils(Op, T, A), '$atom_to_codes'(A, Cs).

% ---------------------------------------------------------------------------------------------
% Operators. The engine's table cannot be listed, so a copy of it is kept here, in the global
% variable '$op_table' (a list of op(Priority, Type, Name)) with the names the engine's table
% holds in '$op_names' (its 80 entries are never freed). Prefix and infix or postfix
% definitions of a name are independent here; the engine keeps only one type when a type of
% the other kind changes, so the other kind is defined again after each change.

op(P, T, Names) :-
    '$op_check'(P, T, Names, Ns),
    '$op_all'(Ns, P, T).

'$op_check'(P, T, Names, Ns) :-
    (   var(P) -> throw(error(instantiation_error, op/3))
    ;   var(T) -> throw(error(instantiation_error, op/3))
    ;   \+ integer(P) -> throw(error(type_error(integer, P), op/3))
    ;   ( P < 0 ; P > 1200 ) -> throw(error(domain_error(operator_priority, P), op/3))
    ;   \+ atom(T) -> throw(error(type_error(atom, T), op/3))
    ;   \+ '$op_class'(T, _) -> throw(error(domain_error(operator_specifier, T), op/3))
    ;   true
    ),
    '$op_names_list'(Names, Ns),
    '$op_check_names'(Ns, P, T).

'$op_names_list'(N, _) :- var(N), !, throw(error(instantiation_error, op/3)).
'$op_names_list'([], []) :- !.
'$op_names_list'([N|Ns], [N|Ns]) :- !,
    (   '$proper_list'(Ns) -> true
    ;   '$list_shape'(Ns, partial) -> throw(error(instantiation_error, op/3))
    ;   throw(error(type_error(list, [N|Ns]), op/3))
    ).
'$op_names_list'(N, [N]) :- atom(N), !.
'$op_names_list'(N, _) :- throw(error(type_error(list, N), op/3)).

'$op_check_names'([], _, _).
'$op_check_names'([N|Ns], P, T) :-
    (   var(N) -> throw(error(instantiation_error, op/3))
    ;   \+ atom(N) -> throw(error(type_error(atom, N), op/3))
    ;   N == (',') -> throw(error(permission_error(modify, operator, N), op/3))
    ;   N == '|', '$op_bar_allowed'(P, T) -> '$op_check_names'(Ns, P, T)
    ;   '$op_reserved'(N) -> throw(error(permission_error(create, operator, N), op/3))
    ;   P > 0, '$op_class'(T, Class), Class \== prefix, '$op_table'(Table),
        '$member'(op(_, T2, N), Table), '$op_class'(T2, C2),
        C2 \== prefix, C2 \== Class
    ->  throw(error(permission_error(create, operator, N), op/3))
    ;   '$op_check_names'(Ns, P, T)
    ).
'$op_reserved'('|').
% The bar may be an infix operator of a priority above the comma's (or none, priority 0).
'$op_bar_allowed'(P, T) :- '$op_class'(T, infix), ( P =:= 0 ; P > 1000 ), !.
'$op_reserved'('[]').
'$op_reserved'('{}').

'$op_all'([], _, _).
'$op_all'([N|Ns], P, T) :- '$op_one'(N, P, T), '$op_all'(Ns, P, T).

'$op_one'(N, P, T) :-
    '$op_table'(Table0),
    '$op_class'(T, Class),
    '$op_without'(Table0, N, Class, Table1),
    ( P > 0 -> Table = [op(P, T, N)|Table1] ; Table = Table1 ),
    '$op_engine_entry'(N),
    '$op'(P, T, N),
    '$op_redefine_others'(Table1, N, Class),
    '$op_store'('$op_table', Table).

% '$op_store'(Key, Term): a stored term must hold no variable bound after it was built (the
% binding may be on the trail, and backtracking would undo it inside the stored term): a copy
% is stored.
'$op_store'(Key, Term) :- '$copy'(Term, Copy), nb_setval(Key, Copy).

% '$op_engine_entry'(N): N has an entry in the engine's table, or one is free for it.
'$op_engine_entry'(N) :-
    (   nb_getval('$op_names', Names) -> true ; '$op_standard_names'(Names) ),
    (   '$memberchk_opt'(N, Names) -> true
    ;   '$op_count'(Names, 0, K), K >= 80 -> throw(error(resource_error(operator_table), op/3))
    ;   '$op_store'('$op_names', [N|Names])
    ).
'$op_standard_names'(Names) :- findall(N, '$std_op'(_, _, N), Ns0), '$sort'(Ns0, Names).
'$op_count'([], K, K).
'$op_count'([_|T], K0, K) :- K1 is K0 + 1, '$op_count'(T, K1, K).

'$op_without'([], _, _, []).
'$op_without'([op(P, T, M)|Os], N, Class, Rest) :-
    (   M == N, '$op_class'(T, Class) -> Rest = Rest1 ; Rest = [op(P, T, M)|Rest1] ),
    '$op_without'(Os, N, Class, Rest1).
'$op_redefine_others'([], _, _).
'$op_redefine_others'([op(P, T, M)|Os], N, Class) :-
    (   M == N, \+ '$op_class'(T, Class) -> '$op'(P, T, N) ; true ),
    '$op_redefine_others'(Os, N, Class).

'$op_class'(fx, prefix).
'$op_class'(fy, prefix).
'$op_class'(xfx, infix).
'$op_class'(xfy, infix).
'$op_class'(yfx, infix).
'$op_class'(xf, postfix).
'$op_class'(yf, postfix).

'$op_table'(T) :- nb_getval('$op_table', T0), !, T = T0.
'$op_table'(T) :- findall(op(P, Ty, N), '$std_op'(P, Ty, N), T).

'$asm'('$op'(_, _, _), [builtin_op_3(1, 2, 3), proceed]).

% '$ops_changed'(Ops): what the table holds beyond the standard one, op(0, Type, Name) for each
% standard definition taken away (first), then op(P, Type, Name) for each one added or changed.
'$ops_changed'(Ops) :-
    '$op_table'(Table),
    findall(op(0, T, N), ( '$std_op'(_, T, N), \+ '$op_defined'(Table, T, N) ), Removed),
    findall(op(P, T, N), ( '$member'(op(P, T, N), Table), \+ '$std_op'(P, T, N) ), Added),
    '$append'(Removed, Added, Ops).
'$op_defined'(Table, T, N) :-
    '$op_class'(T, C), '$member'(op(_, T2, N), Table), '$op_class'(T2, C), !.

% '$op_set_table'(Target): the table becomes Target (a list as '$op_table' holds), in the
% engine too: the definitions Target lacks are taken away, then those it holds are set.
'$op_set_table'(Target) :-
    '$op_table'(Now),
    '$ops_not_in'(Now, Target, Gone),
    '$op_set_all'(Gone, 0),
    '$op_set_all'(Target, _),
    '$op_store'('$op_table', Target).
'$ops_not_in'([], _, []).
'$ops_not_in'([op(P, T, N)|Os], Target, Out) :-
    (   '$op_defined'(Target, T, N) -> Out = Out1 ; Out = [op(P, T, N)|Out1] ),
    '$ops_not_in'(Os, Target, Out1).
% '$op_set_all'(Ops, P): each definition set, with priority P when that is bound.
'$op_set_all'([], _).
'$op_set_all'([op(P0, T, N)|Os], P) :-
    ( var(P) -> P1 = P0 ; P1 = P ),
    '$op_one'(N, P1, T),
    '$op_set_all'(Os, P).

current_op(P, T, N) :-
    (   var(P) -> true
    ;   integer(P), P >= 0, P =< 1200 -> true
    ;   throw(error(domain_error(operator_priority, P), current_op/3))
    ),
    (   var(T) -> true
    ;   atom(T), '$op_class'(T, _) -> true
    ;   throw(error(domain_error(operator_specifier, T), current_op/3))
    ),
    (   var(N) -> true
    ;   atom(N) -> true
    ;   throw(error(type_error(atom, N), current_op/3))
    ),
    '$op_table'(Table),
    '$member'(op(P, T, N), Table).

% The operators the engine starts with: the rows of engine/include/logicore/standard_operators.h,
% in their order (a test compares current_op/3 at start-up with that list).
'$std_op'(1200, xfx, (:-)).
'$std_op'(1200, xfx, (-->)).
'$std_op'(1200, fx, (:-)).
'$std_op'(1200, fx, (?-)).
'$std_op'(1150, fx, (mode)).
'$std_op'(1150, fx, (dynamic)).
'$std_op'(1150, fx, (meta_predicate)).
'$std_op'(1150, fx, (multifile)).
'$std_op'(1150, fx, (discontiguous)).
'$std_op'(1150, fx, (initialization)).
'$std_op'(1100, xfy, (;)).
'$std_op'(1050, xfy, (->)).
'$std_op'(1050, xfy, (*->)).
'$std_op'(1000, xfy, (',')).
'$std_op'(900, fy, (\+)).
'$std_op'(700, xfx, (=)).
'$std_op'(700, xfx, (\=)).
'$std_op'(700, xfx, (=>)).
'$std_op'(700, xfx, (==)).
'$std_op'(700, xfx, (\==)).
'$std_op'(700, xfx, (@<)).
'$std_op'(700, xfx, (@=<)).
'$std_op'(700, xfx, (@>)).
'$std_op'(700, xfx, (@>=)).
'$std_op'(700, xfx, (=..)).
'$std_op'(700, xfx, (is)).
'$std_op'(700, xfx, (=:=)).
'$std_op'(700, xfx, (=\=)).
'$std_op'(700, xfx, (<)).
'$std_op'(700, xfx, (=<)).
'$std_op'(700, xfx, (>)).
'$std_op'(700, xfx, (>=)).
'$std_op'(550, xfy, (:)).
'$std_op'(500, yfx, (+)).
'$std_op'(500, yfx, (-)).
'$std_op'(500, yfx, (/\)).
'$std_op'(500, yfx, (\/)).
'$std_op'(500, yfx, (xor)).
'$std_op'(400, yfx, (*)).
'$std_op'(400, yfx, (/)).
'$std_op'(400, yfx, (//)).
'$std_op'(400, yfx, (rem)).
'$std_op'(400, yfx, (mod)).
'$std_op'(400, yfx, (div)).
'$std_op'(400, yfx, (<<)).
'$std_op'(400, yfx, (>>)).
'$std_op'(200, xfx, (**)).
'$std_op'(200, xfy, (^)).
'$std_op'(200, fy, (-)).
'$std_op'(200, fy, (+)).
'$std_op'(200, fy, (\)).
'$std_op'(100, xfy, (@)).
'$std_op'(950, yf, (&)).

% ---------------------------------------------------------------------------------------------
% format/3 into text: format(atom(A), F, Args), codes(Cs), codes(Cs, Tail), chars(Cs) and
% chars(Cs, Tail). The pieces are gathered as codes in a sink instead of a stream.

'$format_sink'(S, Kind, Result) :- nonvar(S), '$format_sink_kind'(S, Kind, Result).
'$format_sink_kind'(atom(A), atom, A).
'$format_sink_kind'(codes(Cs), codes([]), Cs).
'$format_sink_kind'(codes(Cs, T), codes(T), Cs).
'$format_sink_kind'(chars(Cs), chars([]), Cs).
'$format_sink_kind'(chars(Cs, T), chars(T), Cs).

'$format_to_text'(Kind, Result, F, Args) :-
    '$format_codes'(F, Codes),
    (   '$proper_list'(Args) -> As = Args ; As = [Args] ),
    '$fmt_parse'(Codes, As, Pieces0),
    '$fmt_pieces_as_text'(Pieces0, Pieces),
    Sink = s([]),
    '$fmt_emit'(Pieces, '$sink'(Sink), 0, 0, []),
    arg(1, Sink, Rev),
    '$fmt_join'(Rev, [], Text),
    '$fmt_deliver'(Kind, Text, Result).
'$fmt_pieces_as_text'([], []).
'$fmt_pieces_as_text'([w(T, Q)|Ps], [t(Cs)|Ts]) :- !,
    '$term_codes'(T, Q, Cs), '$fmt_pieces_as_text'(Ps, Ts).
'$fmt_pieces_as_text'([P|Ps], [P|Ts]) :- '$fmt_pieces_as_text'(Ps, Ts).
'$fmt_join'([], Text, Text).
'$fmt_join'([Cs|Css], Acc, Text) :- '$append'(Cs, Acc, Acc1), '$fmt_join'(Css, Acc1, Text).
'$fmt_deliver'(atom, Text, A) :- '$fmt_no_nul'(Text), '$codes_to_atom'(Text, A0), A = A0.
'$fmt_deliver'(codes(T), Text, Cs) :- '$append'(Text, T, Cs0), Cs = Cs0.
'$fmt_deliver'(chars(T), Text, Cs) :-
    '$fmt_no_nul'(Text), '$codes_to_chars'(Text, Chs), '$append'(Chs, T, Cs0), Cs = Cs0.
% The byte 0 (written by ~c) is no character: no atom holds it.
'$fmt_no_nul'(Text) :-
    (   memberchk(0, Text) -> throw(error(representation_error(character_code), format/3)) ; true ).

% ---------------------------------------------------------------------------------------------
% writeln/1,2 and atomic_list_concat/2,3 (which also splits an atom at a separator).

writeln(T) :- write(T), nl.
writeln(S, T) :- write(S, T), nl(S).

atomic_list_concat(L, A) :-
    '$not_cyclic_list'(L, atomic_list_concat/2),
    '$atomic_list_codes'(L, [], atomic_list_concat/2, Codes),
    atom_codes(A0, Codes), A = A0.
atomic_list_concat(L, Sep, A) :-
    '$not_cyclic_list'(L, atomic_list_concat/3),
    (   var(Sep) -> throw(error(instantiation_error, atomic_list_concat/3))
    ;   \+ atomic(Sep) -> throw(error(type_error(atomic, Sep), atomic_list_concat/3))
    ;   '$proper_list'(L), \+ '$has_var'(L)
    ->  '$atomic_codes'(Sep, atomic_list_concat/3, SepCodes),
        '$atomic_list_codes'(L, SepCodes, atomic_list_concat/3, Codes),
        atom_codes(A0, Codes), A = A0
    ;   var(A) -> throw(error(instantiation_error, atomic_list_concat/3))
    ;   Sep == '' -> throw(error(domain_error(non_empty_atom, Sep), atomic_list_concat/3))
    ;   '$atomic_codes'(A, atomic_list_concat/3, Codes),
        '$atomic_codes'(Sep, atomic_list_concat/3, SepCodes),
        '$split_codes'(Codes, SepCodes, Parts),
        '$codes_atoms'(Parts, L)
    ).
'$has_var'([X|Xs]) :- ( var(X) -> true ; '$has_var'(Xs) ).
'$atomic_list_codes'(L, _, PI, _) :- var(L), !, throw(error(instantiation_error, PI)).
'$atomic_list_codes'([], _, _, []) :- !.
'$atomic_list_codes'([X|Xs], Sep, PI, Codes) :- !,
    '$atomic_codes'(X, PI, C),
    (   Xs == [] -> Codes = C
    ;   '$append'(C, Sep, C1), '$append'(C1, Rest, Codes),
        '$atomic_list_codes'(Xs, Sep, PI, Rest)
    ).
'$atomic_list_codes'(L, _, PI, _) :- throw(error(type_error(list, L), PI)).
'$atomic_codes'(X, PI, _) :- var(X), !, throw(error(instantiation_error, PI)).
'$atomic_codes'(X, _, C) :- atom(X), !, atom_codes(X, C).
'$atomic_codes'(X, _, C) :- number(X), !, number_codes(X, C).
'$atomic_codes'(X, PI, _) :- throw(error(type_error(atomic, X), PI)).
% '$split_codes'(Codes, Sep, Parts): Codes cut at each occurrence of Sep.
'$split_codes'(Codes, Sep, [Part|Parts]) :-
    '$append'(Part, Rest0, Codes), '$append'(Sep, Rest, Rest0), !,
    '$split_codes'(Rest, Sep, Parts).
'$split_codes'(Codes, _, [Codes]).
'$codes_atoms'([], []).
'$codes_atoms'([C|Cs], [A|As]) :- atom_codes(A, C), '$codes_atoms'(Cs, As).

% ---------------------------------------------------------------------------------------------
% char_type(Char, Type), code_type(Code, Type): the character classes of the 8-bit characters
% (letters of Latin-1 above 127). Types: alnum, alpha (a letter), csym (alnum or _), csymf
% (alpha or _), ascii, cntrl, digit(Weight), space (layout), white (space or tab),
% end_of_line, graph, print, punct (graph but not alnum), upper, upper(Lower), lower,
% lower(Upper), to_lower(Lower) and to_upper(Upper) (any character, with its case mapped).
% An unbound character or type enumerates (the characters are those an atom can hold, 1 to
% 255; the codes 0 to 255). code_type/2 takes a code or a character.
char_type(C, T) :-
    '$ctype_char'(C, char_type/2),
    '$ctype_check'(T, char_type/2),
    (   var(C) -> '$between'(1, 255, K) ; char_code(C, K) ),
    '$ctype_type'(T),
    '$ctype_chars'(T, T1),
    '$ctype'(T1, K),
    '$ctype_chars_back'(T, T1),
    char_code(C, K).
code_type(C, T) :-
    (   var(C) -> '$between'(0, 255, K), C = K
    ;   integer(C) -> ( C >= 0, C =< 255 -> K = C ; throw(error(representation_error(character_code), code_type/2)) )
    ;   '$char'(C) -> char_code(C, K)
    ;   throw(error(type_error(character, C), code_type/2))
    ),
    '$ctype_check'(T, code_type/2),
    '$ctype_type'(T),
    '$ctype'(T, K).
% An unbound type is each type in turn (the tests of a type commit to their first answer).
'$ctype_type'(T) :- ( var(T) -> '$ctype_name'(T) ; true ).
'$ctype_char'(C, _) :- var(C), !.
'$ctype_char'(C, _) :- '$char'(C), !.
'$ctype_char'(C, PI) :- throw(error(type_error(character, C), PI)).
'$ctype_check'(T, _) :- var(T), !.
'$ctype_check'(T, _) :- '$ctype_name'(T), !.
'$ctype_check'(T, PI) :- throw(error(domain_error(char_type, T), PI)).
% For char_type/2 the argument of upper/1, lower/1, to_lower/1, to_upper/1 is a character.
'$ctype_chars'(T, T) :- var(T), !.
'$ctype_chars'(T, T1) :- '$ctype_case'(T, T1, X, Y), !, ( var(X) -> true ; char_code(X, Y) ).
'$ctype_chars'(T, T).
'$ctype_chars_back'(T, T1) :- '$ctype_case'(T, T1, X, Y), !, ( nonvar(X) -> true ; char_code(X, Y) ).
'$ctype_chars_back'(T, T).
'$ctype_case'(upper(X), upper(Y), X, Y).
'$ctype_case'(lower(X), lower(Y), X, Y).
'$ctype_case'(to_lower(X), to_lower(Y), X, Y).
'$ctype_case'(to_upper(X), to_upper(Y), X, Y).

'$ctype_name'(alnum). '$ctype_name'(alpha). '$ctype_name'(csym). '$ctype_name'(csymf).
'$ctype_name'(ascii). '$ctype_name'(cntrl). '$ctype_name'(digit(_)). '$ctype_name'(space).
'$ctype_name'(white). '$ctype_name'(end_of_line). '$ctype_name'(graph). '$ctype_name'(print).
'$ctype_name'(punct). '$ctype_name'(upper). '$ctype_name'(upper(_)). '$ctype_name'(lower).
'$ctype_name'(lower(_)). '$ctype_name'(to_lower(_)). '$ctype_name'(to_upper(_)).

'$ctype'(alnum, K) :- ( '$ctype_letter'(K) ; '$ctype_digit'(K, _) ), !.
'$ctype'(alpha, K) :- '$ctype_letter'(K).
'$ctype'(csym, K) :- ( K =:= 0'_ ; '$ctype_letter'(K) ; '$ctype_digit'(K, _) ), !.
'$ctype'(csymf, K) :- ( K =:= 0'_ ; '$ctype_letter'(K) ), !.
'$ctype'(ascii, K) :- K < 128.
'$ctype'(cntrl, K) :- ( K < 32 ; K =:= 127 ), !.
'$ctype'(digit(W), K) :- '$ctype_digit'(K, W).
'$ctype'(space, K) :- ( K =:= 32 ; K >= 9, K =< 13 ), !.
'$ctype'(white, K) :- ( K =:= 32 ; K =:= 9 ), !.
'$ctype'(end_of_line, K) :- K >= 10, K =< 13.
'$ctype'(graph, K) :- '$ctype_graph'(K).
'$ctype'(print, K) :- ( K =:= 32 ; '$ctype_graph'(K) ), !.
'$ctype'(punct, K) :- '$ctype_graph'(K), \+ '$ctype_letter'(K), \+ '$ctype_digit'(K, _).
'$ctype'(upper, K) :- '$ctype_upper'(K, _).
'$ctype'(upper(L), K) :- '$ctype_upper'(K, L).
'$ctype'(lower, K) :- '$ctype_lower'(K, _).
'$ctype'(lower(U), K) :- '$ctype_lower'(K, U).
'$ctype'(to_lower(L), K) :- '$ctype_to_lower'(K, L0), L = L0.
'$ctype'(to_upper(U), K) :- '$ctype_to_upper'(K, U0), U = U0.

'$ctype_digit'(K, W) :- K >= 0'0, K =< 0'9, W is K - 0'0.
'$ctype_graph'(K) :- ( K > 32, K < 127 ; K >= 161 ), !.
'$ctype_letter'(K) :- ( '$ctype_upper'(K, _) ; '$ctype_lower'(K, _) ), !.
% Upper-case letters with their lower case, lower-case letters with their upper case (the two
% Latin-1 lower-case letters without an upper case, 223 and 255, map to themselves).
'$ctype_upper'(K, L) :- ( K >= 0'A, K =< 0'Z ; K >= 192, K =< 222, K =\= 215 ), !, L is K + 32.
'$ctype_lower'(K, U) :- K >= 0'a, K =< 0'z, !, U is K - 32.
'$ctype_lower'(K, U) :- K >= 223, K =< 255, K =\= 247, !, ( ( K =:= 223 ; K =:= 255 ) -> U = K ; U is K - 32 ).
'$ctype_to_lower'(K, L) :- ( '$ctype_upper'(K, L0) -> L = L0 ; L = K ).
'$ctype_to_upper'(K, U) :- ( '$ctype_lower'(K, U0) -> U = U0 ; U = K ).

% upcase_atom(Text, Upper), downcase_atom(Text, Lower): Text (an atom or a number) with its
% letters in upper (lower) case, as an atom.
upcase_atom(T, U) :- '$case_atom'(T, U, upcase_atom/2, upper).
downcase_atom(T, L) :- '$case_atom'(T, L, downcase_atom/2, lower).
'$case_atom'(T, _, PI, _) :- var(T), !, throw(error(instantiation_error, PI)).
'$case_atom'(T, _, PI, _) :- \+ atomic(T), !, throw(error(type_error(atom, T), PI)).
'$case_atom'(_, R, PI, _) :- nonvar(R), \+ atom(R), !, throw(error(type_error(atom, R), PI)).
'$case_atom'(T, R, _, Map) :-
    (   atom(T) -> atom_codes(T, Cs) ; number_codes(T, Cs) ),
    '$case_codes'(Map, Cs, Ms),
    '$codes_to_atom'(Ms, R0),
    R = R0.
% The case map of each code, without a meta-call per code.
'$case_codes'(upper, Cs, Us) :- '$upcase_codes'(Cs, Us).
'$case_codes'(lower, Cs, Ls) :- '$downcase_codes'(Cs, Ls).
'$upcase_codes'([], []).
'$upcase_codes'([C|Cs], [U|Us]) :- '$ctype_to_upper'(C, U), '$upcase_codes'(Cs, Us).
'$downcase_codes'([], []).
'$downcase_codes'([C|Cs], [L|Ls]) :- '$ctype_to_lower'(C, L), '$downcase_codes'(Cs, Ls).

% term_to_atom(Term, Atom): Atom is the text of Term written quoted; with Atom given, Term is
% the term read from it.
term_to_atom(T, A) :- var(A), !,
    (   var(T) -> throw(error(instantiation_error, term_to_atom/2)) ; true ),
    format(atom(A), '~q', [T]).
term_to_atom(T, A) :-
    (   atom(A) -> true ; throw(error(type_error(atom, A), term_to_atom/2)) ),
    '$text_term'(A, T0, term_to_atom/2),
    T = T0.

% '$text_term'(Text, T, PI): T is the first term of the atom Text, whose full stop may be left
% out; a text of layout only gives end_of_file. The text is read from a stream of its own, so
% none of it reaches the current input, and bad text raises a syntax error without a message.
'$text_term'(A, T, PI) :-
    '$atom_to_codes'(A, Cs),
    (   '$layout_codes'(Cs) -> T = end_of_file
    ;   atom_concat(A, '\n.\n', Text),
        (   '$open'(Text, 14, S) -> true ; throw(error(resource_error(streams), PI)) ),
        (   catch('$read'(S, T0), E, ( '$close'(S), throw(E) ))
        ->  '$close'(S), T = T0
        ;   '$close'(S), throw(error(syntax_error(cannot_read_term), PI))
        )
    ).
'$layout_codes'([]).
'$layout_codes'([C|Cs]) :- C =< 32, '$layout_codes'(Cs).
