% Checks a text-mode compiled-code section against the rules the loader relies on:
% well-formed tables, operands of the right kind for every opcode, registers within 1..249,
% every label defined once, a live-variable word after each call (and only there), and live
% words that mark only permanent variables created earlier in the clause.
%
% w_check_file(+File, -Problems): Problems lists what is wrong (empty when all is well).

w_check_file(File, Problems) :-
    open(File, read, S, [encoding(iso_latin_1)]),
    read_stream_codes(S, Codes),
    close(S),
    catch(( parse_section(Codes, Sec) -> R = Sec ; R = unreadable ), wbad(Why), R = syntax(Why)),
    (   R = sec(_, _, _) -> check_section(R, Problems) ; Problems = [R] ).

read_stream_codes(S, Codes) :-
    get_code(S, C),
    (   C =:= -1 -> Codes = [] ; Codes = [C|Cs], read_stream_codes(S, Cs) ).

% ---- tokens

skip_ws([C|Cs], R) :- ( C =:= 0' ; C =:= 0'\n ), !, skip_ws(Cs, R).
skip_ws(Cs, Cs).

word(Cs0, W, Cs) :-
    skip_ws(Cs0, Cs1),
    word_codes(Cs1, WC, Cs),
    (   WC == [] -> throw(wbad(end_of_text)) ; true ),
    atom_codes(W, WC).

word_codes([C|Cs], [C|Ws], R) :- C =\= 0' , C =\= 0'\n, !, word_codes(Cs, Ws, R).
word_codes(Cs, [], Cs).

int(Cs0, I, Cs) :-
    word(Cs0, W, Cs),
    atom_codes(W, WC),
    (   catch(number_codes(I, WC), _, fail), integer(I) -> true ; throw(wbad(not_an_integer(W))) ).

float_tok(Cs0, F, Cs) :-
    word(Cs0, W, Cs),
    atom_codes(W, WC),
    (   catch(number_codes(F, WC), _, fail) -> true ; throw(wbad(not_a_float(W))) ).

name(Cs0, Name, Cs) :-
    int(Cs0, Len, [_Sep|Cs1]),
    length(NC, Len),
    (   append(NC, Cs, Cs1) -> atom_codes(Name, NC) ; throw(wbad(short_name)) ).

% ---- section

parse_section(Cs0, sec(Mods, Syms, Preds)) :-
    int(Cs0, 214, Cs1), int(Cs1, Mode, Cs2),
    (   Mode =:= 1 -> true ; throw(wbad(mode(Mode))) ),
    int(Cs2, NM, Cs3), modules(NM, Cs3, Mods, Cs4),
    int(Cs4, NS, Cs5), symbols(NS, Cs5, Syms, Cs6),
    int(Cs6, NP, Cs7), preds(NP, Cs7, Syms, Preds, Cs8),
    (   Cs8 = [0' , 0'\n] -> true ; throw(wbad(trailer)) ).

modules(0, Cs, [], Cs) :- !.
modules(N, Cs0, [I-Name|Ms], Cs) :-
    int(Cs0, I, Cs1), name(Cs1, Name, Cs2),
    N1 is N - 1, modules(N1, Cs2, Ms, Cs).

symbols(0, Cs, [], Cs) :- !.
symbols(N, Cs0, [s(M, A, Name)|Ss], Cs) :-
    int(Cs0, M, Cs1), int(Cs1, A, Cs2), name(Cs2, Name, Cs3),
    N1 is N - 1, symbols(N1, Cs3, Ss, Cs).

preds(0, Cs, _, [], Cs) :- !.
preds(N, Cs0, Syms, [p(SI, Instrs)|Ps], Cs) :-
    int(Cs0, SI, Cs1), int(Cs1, _, Cs2),
    instrs(Cs2, Syms, Instrs, Cs3),
    N1 is N - 1, preds(N1, Cs3, Syms, Ps, Cs).

instrs(Cs0, Syms, [I|Is], Cs) :-
    int(Cs0, Op, Cs1),
    (   instr_shape(Op, Shape) -> true ; throw(wbad(opcode(Op))) ),
    operands(Shape, Op, Cs1, Ops, Cs2),
    I = i(Op, Ops),
    (   Op =:= 361 -> Is = [], Cs = Cs2 ; instrs(Cs2, Syms, Is, Cs) ).

operands(yvars, _, Cs0, [C|Ps], Cs) :- !, int(Cs0, C, Cs1), Np is 2 * C, ints(Np, Cs1, Ps, Cs).
operands(arglabel, _, Cs0, [K, Key, L], Cs) :- !,
    word(Cs0, K, Cs1),
    (   K == c -> int(Cs1, Key, Cs2), Key = Key
    ;   K == s -> int(Cs1, Key, Cs2)
    ;   K == i -> int(Cs1, Key, Cs2)
    ;   K == f -> float_tok(Cs1, Key, Cs2)
    ;   K == l -> word(Cs1, Key, Cs2)
    ;   throw(wbad(arglabel(K)))
    ),
    int(Cs2, L, Cs).
operands(Shape, Op, _, _, _) :- \+ is_list(Shape), !, throw(wbad(not_emitted(Op, Shape))).
operands([], _, Cs, [], Cs).
operands([K|Ks], Op, Cs0, [V|Vs], Cs) :-
    (   K == d -> float_tok(Cs0, V, Cs1)
    ;   K == t -> throw(wbad(term_operand(Op)))
    ;   int(Cs0, V, Cs1)
    ),
    operands(Ks, Op, Cs1, Vs, Cs).

ints(0, Cs, [], Cs) :- !.
ints(N, Cs0, [I|Is], Cs) :- int(Cs0, I, Cs1), N1 is N - 1, ints(N1, Cs1, Is, Cs).

% ---- rules

check_section(sec(Mods, Syms, Preds), Problems) :-
    findall(P, section_problem(Mods, Syms, Preds, P), Problems).

section_problem(Mods, Syms, _, bad_module_index(M)) :-
    member(s(M, _, _), Syms), \+ memberchk(M-_, Mods).
section_problem(_, Syms, Preds, P) :-
    member(p(SI, Instrs), Preds),
    (   \+ nth0(SI, Syms, _) -> P = bad_pred_symbol(SI)
    ;   nth0(SI, Syms, s(_, A, N)), pred_problem(Instrs, Syms, P0), P = in(N/A, P0)
    ).

pred_problem(Instrs, _, missing_end) :- \+ append(_, [i(361, [])], Instrs).
pred_problem(Instrs, _, early_end) :- append(Front, [_], Instrs), memberchk(i(361, _), Front).
pred_problem(Instrs, _, not_for_compiler(Op)) :- member(i(Op, _), Instrs), loader_only(Op).
pred_problem(Instrs, Syms, P) :- member(i(Op, Ops), Instrs), operand_problem(Op, Ops, Syms, P).
pred_problem(Instrs, _, P) :- label_problem(Instrs, P).
pred_problem(Instrs, _, P) :- yvar_word_problem(Instrs, P).
pred_problem(Instrs, _, P) :- switch_problem(Instrs, P).
pred_problem(Instrs, _, P) :- frame_problem(Instrs, P).
pred_problem(Instrs, _, saved_registers_differ(Ns)) :-
    findall(N, ( member(i(Op, [N|_]), Instrs), memberchk(Op, [98, 99, 100, 101, 103, 116]) ), Ns0),
    sort(Ns0, Ns), Ns = [_, _|_].

% Opcodes only the loader or the engine produces, or that a file cannot carry.
loader_only(Op) :- memberchk(Op, [74, 75, 76, 80, 83, 84, 124, 164, 165, 166, 167, 168, 169, 170,
                                   171, 172, 173, 174, 175, 194, 195, 196, 197, 220, 221,
                                   342, 343, 365]).
loader_only(Op) :- Op >= 102, Op =< 120, Op =\= 103, Op =\= 116.
loader_only(Op) :- Op >= 202, Op =< 217.
loader_only(222).
loader_only(224).

operand_problem(Op, Ops, Syms, P) :-
    instr_shape(Op, Shape), is_list(Shape),
    nth1(I, Shape, K0), nth1(I, Ops, V),
    (   K0 == r, I =:= 1, count_operand(Op) -> K = count ; K = K0 ),
    kind_problem(K, V, Syms, P0),
    P = operand(Op, I, P0).

operand_problem(364, [K, Key, _], Syms, arglabel(P)) :-
    (   K == c -> kind_problem(a, Key, Syms, P)
    ;   K == s -> kind_problem(f, Key, Syms, P)
    ;   K == l -> Key \== l, P = list_word(Key)
    ).

kind_problem(r, V, _, register(V)) :- \+ ( V >= 1, V =< 249 ).
kind_problem(count, V, _, count(V)) :- \+ ( V >= 0, V =< 249 ).
kind_problem(y, V, _, slot(V)) :- \+ ( V >= 0, V =< 32767 ).
kind_problem(a, V, Syms, not_an_atom(V)) :- \+ nth0(V, Syms, s(_, 0, _)).
kind_problem(f, V, Syms, not_a_functor(V)) :- \+ ( nth0(V, Syms, s(_, A, _)), A >= 1 ).
kind_problem(p, V, Syms, no_symbol(V)) :- \+ nth0(V, Syms, _).
kind_problem(n, V, _, out_of_range(V)) :- \+ ( V >= -2147483648, V =< 2147483647 ).

% The R operand of the clause-choice instructions and of check_free_heap_head is a count of
% saved or live registers, 0 included.
count_operand(Op) :- memberchk(Op, [98, 99, 100, 101, 103, 116, 176]).

label_problem(Instrs, defined_twice(L)) :-
    findall(L0, member(i(362, [L0]), Instrs), Ds), msort(Ds, S), append(_, [L, L|_], S).
label_problem(Instrs, label_number(L)) :- member(i(362, [L]), Instrs), L < 1.
label_problem(Instrs, undefined_label(L)) :-
    member(i(Op, Ops), Instrs), used_label(Op, Ops, L), L >= 0,
    \+ memberchk(i(362, [L]), Instrs).

used_label(364, [_, _, L], L) :- !.
used_label(363, [L, _, _], L) :- !.
used_label(Op, Ops, L) :- Op =\= 362, instr_shape(Op, Shape), is_list(Shape),
    nth1(I, Shape, l), nth1(I, Ops, L).

% After call, dummy_call, trymeorelse and the wake checks comes one live-variable word, and
% nowhere else; after trymeorelse it must be an immediate word (count 1); after the word of
% wake_check_frame comes wake_restore.
yvar_word_problem(Instrs, missing_live_word(Op)) :-
    append(_, [i(Op, _), Next|_], Instrs), live_word_op(Op), Next \= i(193, _).
yvar_word_problem(Instrs, stray_live_word) :-
    append(Front, [i(193, _)|_], Instrs),
    \+ ( append(_, [i(Op, _)], Front), live_word_op(Op) ).
yvar_word_problem(Instrs, missing_wake_restore) :-
    append(_, [i(374, _), i(193, _), Next|_], Instrs), Next \= i(375, _).
yvar_word_problem(Instrs, side_table_after_trymeorelse) :-
    append(_, [i(131, _), i(193, [C|_])|_], Instrs), C =\= 1.
yvar_word_problem(Instrs, bad_mask(G-M)) :-
    member(i(193, [_|Ps]), Instrs), pairs_of(Ps, Pairs), member(G-M, Pairs),
    \+ ( G >= 0, G < 128, M >= 0, M < 16777216 ).

live_word_op(Op) :- memberchk(Op, [72, 73, 131, 373, 374]).

pairs_of([], []).
pairs_of([G, M|Ps], [G-M|Qs]) :- pairs_of(Ps, Qs).

% cases n, then n arglabel entries, then switchonbound with the same n.
switch_problem(Instrs, switch_shape) :-
    append(_, [i(363, [_, _, N])|Rest], Instrs),
    \+ ( length(Es, N), append(Es, [i(125, [_, N, _, _])|_], Rest),
         forall(member(E, Es), E = i(364, _)) ).

% Straight-line check of each clause's frame: a slot is used only inside the frame, a live
% word marks only slots the clause has created, and a call happens only with a frame or as
% the clause's last step.
frame_problem(Instrs, P) :-
    clause_runs(Instrs, Runs),
    member(Run, Runs),
    run_problem(Run, none, [], P).

clause_runs(Instrs, Runs) :- split_runs(Instrs, [], Runs).

split_runs([], Cur, [Run]) :- reverse(Cur, Run).
split_runs([I|Is], Cur, Runs) :-
    (   clause_start(I) -> reverse(Cur, Run), Runs = [Run|Runs1], split_runs(Is, [], Runs1)
    ;   split_runs(Is, [I|Cur], Runs)
    ).

clause_start(i(Op, _)) :- memberchk(Op, [101, 103, 116, 98, 99, 100, 121, 122, 123, 125, 361]).

run_problem([], _, _, _) :- fail.
run_problem([i(Op, Ops)|Is], Frame, Init, P) :-
    (   Op =:= 45 -> Ops = [K], run_problem(Is, K, [], P)
    ;   slot_use(Op, Ops, Ys, _), member(Y, Ys), \+ in_frame(Y, Frame) -> P = slot_outside_frame(Op, Y)
    ;   Op =:= 193, Ops = [_|Ps], pairs_of(Ps, Pairs), member(G-M, Pairs),
        between(0, 23, B), M /\ (1 << B) =\= 0, Y is G * 24 + B + 2, \+ memberchk(Y, Init)
    ->  P = live_word_marks_uncreated(Y)
    ;   Op =:= 72, Frame == none -> P = call_without_frame
    ;   Op =:= 373, Frame == none -> P = wake_check_without_frame
    ;   Op =:= 374, Frame \== none -> P = frame_of_its_own_in_a_frame
    ;   slot_use(Op, Ops, _, Creates) -> append(Creates, Init, Init1), run_problem(Is, Frame, Init1, P)
    ;   run_problem(Is, Frame, Init, P)
    ).

in_frame(Y, K) :- integer(K), Y >= 2, Y < K.

% slot_use(Op, Operands, SlotsUsed, SlotsCreated)
slot_use(Op, [Y, _], [Y], [Y]) :- memberchk(Op, [0, 3]), !.
slot_use(Op, [Y, _], [Y], []) :- memberchk(Op, [1, 2, 37, 38, 88, 89, 93, 94, 95, 96]), !.
slot_use(4, [A, B], [A, B], []) :- !.
slot_use(5, [A, B], [A, B], [B]) :- !.
slot_use(Op, [Y], [Y], [Y]) :- memberchk(Op, [39, 41, 43, 49]), !.
slot_use(Op, [Y], [Y], []) :- memberchk(Op, [40, 42, 44, 46, 47]), !.
slot_use(Op, [Y, _, _], [Y], []) :- memberchk(Op, [90, 97]), !.
