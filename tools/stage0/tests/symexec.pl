% Runs the code of one compiled clause on symbolic terms and gives back the clause it
% implements: the head arguments as the get instructions shape them and the goals the body
% calls, with the registers and slots they are called with. Registers hold nothing after a
% call, and a slot read after a call must be marked in that call's live word or written
% since, so a clobbered register or a wrong live word shows as an error or a different clause.
%
% sym_clause(+Code, +NHeadRegs, -Args, -Goals): Goals as call(Sym, Args), bi(Op, Args),
% test(Name, [X, Y]), cut(B), curcp(V).

sym_clause(Code, N, Args, Goals) :-
    length(Args, N),
    regs_from(Args, 1, Regs),
    run(Code, m(Regs, [], [], none, [], 0, []), Goals).

regs_from([], _, []).
regs_from([A|As], I, [I-A|Rs]) :- I1 is I + 1, regs_from(As, I1, Rs).

% machine: m(Regs, Slots, Stream, Safe, Pending, Cursor, Cells)
%   Stream: argument terms still to be unified by unify instructions (read or write alike)
%   Safe: none before the first call, else the slots that may be read
%   Cells: Pos-Var of heap cells laid out by the build instructions; Pending: Pos-Kind-Var

run([], _, []) :- !.
run([ins(Name, Ops)|Is], M0, Goals) :-
    step(Name, Ops, M0, M, Goals, Goals1, Next),
    (   Next == stop -> Goals1 = [] ; run(Is, M, Goals1) ).

reg(M, R, T) :- M = m(Regs, _, _, _, _, _, _), ( memberchk(R-T0, Regs) -> T = T0 ; throw(sym(clobbered_register(R))) ).
set_reg(m(Rs, Y, S, F, P, C, Cs), R, T, m([R-T|Rs1], Y, S, F, P, C, Cs)) :- del_key(Rs, R, Rs1).
slot(M, Y, T) :-
    M = m(_, Ys, _, Safe, _, _, _),
    (   Safe \== none, \+ memberchk(Y, Safe) -> throw(sym(slot_not_live(Y))) ; true ),
    (   memberchk(Y-T0, Ys) -> T = T0 ; throw(sym(unset_slot(Y))) ).
set_slot(m(R, Ys, S, Safe, P, C, Cs), Y, T, m(R, [Y-T|Ys1], S, Safe1, P, C, Cs)) :-
    del_key(Ys, Y, Ys1),
    (   Safe == none -> Safe1 = none ; Safe1 = [Y|Safe] ).

del_key([], _, []).
del_key([K-V|L], K0, L1) :- ( K == K0 -> L1 = L2 ; L1 = [K-V|L2] ), del_key(L, K0, L2).

stream_next(m(R, Y, [T|S], F, P, C, Cs), T, m(R, Y, S, F, P, C, Cs)).
set_stream(m(R, Y, _, F, P, C, Cs), S, m(R, Y, S, F, P, C, Cs)).

% write one cell at the cursor: its term is the laid-out cell there, if any
cell(M0, T, M) :-
    M0 = m(R, Y, S, F, P, C, Cs),
    open_pending(C, P, Cs, P1, Cs1),
    (   memberchk(C-V, Cs1) -> T = V ; true ),
    C1 is C + 1,
    M = m(R, Y, S, F, P1, C1, Cs1).

% a pending list pair starts at position Q: its two cells become the head and tail
open_pending(Q, P, Cs, P1, Cs1) :-
    (   select(Q-list-V, P, P1)
    ->  V = [H|T], Q1 is Q + 1, Cs1 = [Q-H, Q1-T|Cs]
    ;   P1 = P, Cs1 = Cs
    ).

skip_cells(m(R, Y, S, F, P, C, Cs), N, m(R, Y, S, F, P, C1, Cs)) :- C1 is C + N.
pend(m(R, Y, S, F, P, C, Cs), Q, K, V, m(R, Y, S, F, [Q-K-V|P], C, Cs)).
place(m(R, Y, S, F, P, C, Cs), Args, m(R, Y, S, F, P, C, Cs1)) :- place_cells(Args, C, Cs, Cs1).

place_cells([], _, Cs, Cs).
place_cells([A|As], Q, Cs, [Q-A|Cs1]) :- Q1 is Q + 1, place_cells(As, Q1, Cs, Cs1).

fresh_struct(F, T, Args) :- F = sym(_, N, A), functor(T0, N, A), T0 =.. [_|Args], T = s(F, Args).

% ---- the instructions the compiler emits
step(allocate, _, M, M, G, G, go).
step(getpvar, [Y, R], M0, M, G, G, go) :- reg(M0, R, T), set_slot(M0, Y, T, M).
step(getpval, [Y, R], M, M, G, G, go) :- reg(M, R, T), slot(M, Y, U), T = U.
step(putpval, [Y, R], M0, M, G, G, go) :- slot(M0, Y, T), set_reg(M0, R, T, M).
step(putpvar, [Y, R], M0, M, G, G, go) :- cell(M0, V, M1), set_slot(M1, Y, V, M2), set_reg(M2, R, V, M).
step(gettval, [A, B], M, M, G, G, go) :- reg(M, A, T), reg(M, B, U), T = U.
step(movreg, [A, B], M0, M, G, G, go) :- reg(M0, A, T), set_reg(M0, B, T, M).
step(get_atom, [R, A], M, M, G, G, go) :- reg(M, R, T), T = A.
step(get_int, [R, I], M, M, G, G, go) :- reg(M, R, T), T = I.
step(get_float, [R, F], M, M, G, G, go) :- reg(M, R, T), T = F.
step(put_atom, [R, A], M0, M, G, G, go) :- set_reg(M0, R, A, M).
step(put_int, [R, I], M0, M, G, G, go) :- set_reg(M0, R, I, M).
step(put_float, [R, F], M0, M, G, G, go) :- skip_cells(M0, 3, M1), set_reg(M1, R, F, M).
step(get_structure, [R, F], M0, M, G, G, go) :-
    reg(M0, R, T), fresh_struct(F, T, Args), set_stream(M0, Args, M).
step(getlist, [R], M0, M, G, G, go) :- reg(M0, R, T), T = [H|Tl], set_stream(M0, [H, Tl], M).
step(unitvar, [R], M0, M, G, G, go) :- stream_next(M0, T, M1), set_reg(M1, R, T, M).
step(unitval, [R], M0, M, G, G, go) :- stream_next(M0, T, M1), reg(M1, R, U), T = U, M = M1.
step(unipvar, [Y], M0, M, G, G, go) :- stream_next(M0, T, M1), set_slot(M1, Y, T, M).
step(unipval, [Y], M0, M, G, G, go) :- stream_next(M0, T, M1), slot(M1, Y, U), T = U, M = M1.
step(uni_void, [], M0, M, G, G, go) :- stream_next(M0, _, M).
step(unify_atom, [A], M0, M, G, G, go) :- stream_next(M0, T, M), T = A.
step(unify_int, [I], M0, M, G, G, go) :- stream_next(M0, T, M), T = I.
step(unify_list, [], M0, M, G, G, go) :- stream_next(M0, T, M1), T = [H|Tl], set_stream(M1, [H, Tl], M).
step(unify_structure, [F], M0, M, G, G, go) :-
    stream_next(M0, T, M1), fresh_struct(F, T, Args), set_stream(M1, Args, M).
step(put_structure, [R, F], M0, M, G, G, go) :-
    fresh_struct(F, T, Args), skip_cells(M0, 1, M1), place(M1, Args, M2), set_reg(M2, R, T, M).
step(putlist, [R], M0, M, G, G, go) :-
    M0 = m(_, _, _, _, _, C, _), T = [H|Tl], place(M0, [H, Tl], M1), set_reg(M1, R, T, M),
    _ = C.
step(set_functor, [F], M0, M, G, G, go) :-
    M0 = m(R, Y, S, Fl, P, C, Cs),
    (   select(C-struct-V, P, P1) -> true ; P1 = P ),
    cell(m(R, Y, S, Fl, P1, C, Cs), T, M1), fresh_struct(F, T, Args), T = V, place(M1, Args, M).
step(bldtvar, [R], M0, M, G, G, go) :- cell(M0, T, M1), set_reg(M1, R, T, M).
step(bldtval, [R], M0, M, G, G, go) :- reg(M0, R, U), cell(M0, T, M), T = U.
step(bldpvar, [Y], M0, M, G, G, go) :- cell(M0, T, M1), set_slot(M1, Y, T, M).
step(bldpval, [Y], M0, M, G, G, go) :- slot(M0, Y, U), cell(M0, T, M), T = U.
step(build_atom, [A], M0, M, G, G, go) :- cell(M0, T, M), T = A.
step(build_int, [I], M0, M, G, G, go) :- cell(M0, T, M), T = I.
step(set_void, [], M0, M, G, G, go) :- cell(M0, _, M).
step(set_struct, [N], M0, M, G, G, go) :- M0 = m(_, _, _, _, _, C, _), Q is C + N, cell(M0, T, M1), pend(M1, Q, struct, T, M).
step(build_list, [N], M0, M, G, G, go) :- M0 = m(_, _, _, _, _, C, _), Q is C + N, cell(M0, T, M1), pend(M1, Q, list, T, M).
step(set_float, [N], M0, M, G, G, go) :- M0 = m(_, _, _, _, _, C, _), Q is C + N, cell(M0, T, M1), pend(M1, Q, float, T, M).
step(bld_float, [F], M0, M, G, G, go) :-
    M0 = m(R, Y, S, Fl, P, C, Cs),
    (   select(C-float-V, P, P1) -> V = F ; P1 = P ),
    C1 is C + 3, M = m(R, Y, S, Fl, P1, C1, Cs).
step(gettbreg, [R], M0, M, [curcp(V)|G], G, go) :- set_reg(M0, R, V, M).
step(getpbreg, [Y], M0, M, [curcp(V)|G], G, go) :- set_slot(M0, Y, V, M).
step(puttbreg, [R], M, M, [cut(T)|G], G, go) :- reg(M, R, T).
step(putpbreg, [Y], M, M, [cut(T)|G], G, go) :- slot(M, Y, T).
step(call, [Sym], M0, m([], Y, S, Safe, P, C, Cs), [call(Sym, Args)|G], G, go) :-
    call_args(Sym, M0, Args), M0 = m(_, Y, S, _, P, C, Cs), Safe = pending_mask.
step(active_yvar, Pairs, m(R, Y, S, pending_mask, P, C, Cs), m(R, Y, S, Safe, P, C, Cs), G, G, go) :-
    findall(Slot, ( member(Gp-Mask, Pairs), between(0, 23, B), Mask /\ (1 << B) =\= 0,
                    Slot is Gp * 24 + B + 2 ), Safe).
% An event point (woken goals run there) calls no goal of the clause but overwrites the
% registers like a call.
step(dummy_call, [_], m(_, Y, S, _, P, C, Cs), m([], Y, S, pending_mask, P, C, Cs), G, G, go).
% A wake check (woken goals may run there) keeps the registers its mask names and the slots its
% live word names; one with a frame of its own leaves the clause's slots as they were.
step(wake_check, [Mask], m(R0, Y, S, _, P, C, Cs), m(R, Y, S, pending_mask, P, C, Cs), G, G, go) :-
    kept_registers(R0, Mask, R).
step(wake_check_frame, [Mask], m(R0, Y, S, Safe, P, C, Cs), M, G, G, go) :-
    kept_registers(R0, Mask, R), M = m(R, Y, S, pending_frame(Safe), P, C, Cs).
step(active_yvar, _, m(R, Y, S, pending_frame(Safe), P, C, Cs), m(R, Y, S, Safe, P, C, Cs), G, G, go).
step(wake_restore, [], M, M, G, G, go).
step(execute, [Sym], M, M, [call(Sym, Args)|G], G, stop) :- call_args(Sym, M, Args).
step(deallex, [Sym], M, M, [call(Sym, Args)|G], G, stop) :- call_args(Sym, M, Args).
step(proceed, [], M, M, G, G, stop).
step(dealloc_proceed, [], M, M, G, G, stop).
step(fail, [], M, M, [fail|G], G, stop).
step(check_free_heap_head, _, M, M, G, G, go).
step(check_free_heap_body, _, M, M, G, G, go).
step(Name, [A, B, _], M, M, [test(Name, [T, U])|G], G, go) :-
    sub_atom(Name, 0, _, _, test_term_), !, reg(M, A, T), reg(M, B, U).
step(Name, Regs, M, M, [bi(Op, Args)|G], G, go) :-
    sub_atom(Name, 0, _, _, builtin_), !, opcode(Name, Op), regs_terms(Regs, M, Args).
step(Name, Ops, _, _, _, _, _) :- throw(sym(not_modelled(Name, Ops))).

kept_registers([], _, []).
kept_registers([N-T|Rs], Mask, Kept) :-
    (   N =< 31, Mask /\ (1 << (N - 1)) =\= 0 -> Kept = [N-T|Kept1] ; Kept = Kept1 ),
    kept_registers(Rs, Mask, Kept1).

call_args(sym(_, _, A), M, Args) :- numlist_from(1, A, Rs), regs_terms(Rs, M, Args).

regs_terms([], _, []).
regs_terms([R|Rs], M, [T|Ts]) :- reg(M, R, T), regs_terms(Rs, M, Ts).

% ---- the clause a flat source clause should compile to, in the same terms

expected_clause(Sym, Args, Goals, clause(ArgsN, GoalsN)) :-
    classify_goals(Goals, Sym, Classes),
    \+ ( member(C, Classes), unmodelled(C) ),
    unify_all(Classes, Rest),
    norm_list(Args, ArgsN),
    expected_goals(Rest, GoalsN).

% the body's unifications are done by the head and body instructions: do them first
unify_all([], []).
unify_all([unify(X, Y)|Cs], Rest) :- !, X = Y, unify_all(Cs, Rest).
unify_all([C|Cs], [C|Rest]) :- unify_all(Cs, Rest).

unmodelled(atest(_, _, _)).
unmodelled(is(_, _)).
unmodelled(ite(_, _, _)).

expected_goals([], []).
expected_goals([lastbi(Op, As, heaptest)|Cs], [bi(Op, Ns), call(sym(user, true, 0), [])|Gs]) :- !,
    norm_list(As, Ns), expected_goals(Cs, Gs).
expected_goals([C|Cs], [G|Gs]) :- expected_goal(C, G), expected_goals(Cs, Gs).

expected_goal(call(Sym, As), call(Sym, Ns)) :- norm_list(As, Ns).
expected_goal(bi(Op, As), bi(Op, Ns)) :- norm_list(As, Ns).
expected_goal(lastbi(Op, As, _), bi(Op, Ns)) :- norm_list(As, Ns).
expected_goal(ttest(Op, X, Y), test(Name, Ns)) :-
    term_test(Op, Name, Swap), norm(X, XN), norm(Y, YN),
    ( Swap == yes -> Ns = [YN, XN] ; Ns = [XN, YN] ).
expected_goal(cut(V), cut(N)) :- norm(V, N).
expected_goal(curcp(V), curcp(N)) :- norm(V, N).
expected_goal(fail, fail).

norm(T, T) :- var(T), !.
norm(T, S) :- atom(T), !, atom_sym(T, S).
norm(T, T) :- integer(T), !.
norm(T, f(T)) :- float(T), !.
norm([H|T], [HN|TN]) :- !, norm(H, HN), norm(T, TN).
norm(T, s(Sym, Ns)) :- compound_sym(T, Sym, As), norm_list(As, Ns).

norm_list([], []).
norm_list([T|Ts], [N|Ns]) :- norm(T, N), norm_list(Ts, Ns).

% check_clause(+Sym, +HasCut, +FlatClause, -Result): ok, skipped, or what went wrong.
check_clause(Sym, HasCut, fc(Args0, Cut0, Goals0), Result) :-
    copy_term(fc(Args0, Cut0, Goals0), fc(EArgs, ECut, EGoals)),
    (   HasCut == yes -> append(Args0, [Cut0], Args1), append(EArgs, [ECut], EArgs1)
    ;   Args1 = Args0, EArgs1 = EArgs
    ),
    (   \+ expected_clause(Sym, EArgs1, EGoals, _) -> Result = skipped
    ;   expected_clause(Sym, EArgs1, EGoals, Expected),
        compile_clause(Sym, Args1, Goals0, Code),
        length(Args1, N),
        catch(( sym_clause(Code, N, SArgs, SGoals) -> Got = clause(SArgs, SGoals) ; Got = failed ),
              sym(Why), Got = error(Why)),
        (   Got =@= Expected -> Result = ok ; Result = differs(Sym, Expected, Got) )
    ).
