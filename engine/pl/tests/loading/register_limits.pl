% Clauses that need more registers than the machine has, consulted from a source written here
% (its lines are long): wide heads with many nested terms, or beside a wide call, 248 arguments
% and a cut, hundreds of variables live at once or shared with an if-then-else, a sum of 300
% terms. Each one loads and answers as the same clauses do when asserted (those run through the
% interpreter of dynamic predicates), from the source and from its compiled file: with every
% argument free, and with the arguments of its first answer. A unification of a
% variable met nowhere else needs no register, nor does a constant: five lists of 50 distinct
% floats load in a directive as in a clause body or head. A directive with 300 variables, each
% met twice, runs between the directives around it.
:- initialization(main).
:- dynamic count/1, ran/1.

count(0).
inc :- retract(count(N)), N1 is N + 1, assertz(count(N1)).
sums(A, B, C, D, E) :-
    maplist(sum_list, [A, B, C, D, E], Ss), assertz(ran(sums(Ss))).

main :-
    open('many_registers.pl', write, S),
    write(S, ':- assertz(ran(before)).'), nl(S),
    write(S, 'h :- inc'),
    forall(between(0, 299, I), format(S, ', _ = ~d, ~d = _, _ = f(_, ~d)', [I, I, I])),
    write(S, ', inc.'), nl(S),
    floats(Fs),
    format(S, ':- sums(~q, ~q, ~q, ~q, ~q).~n', Fs),
    format(S, 'body :- sums(~q, ~q, ~q, ~q, ~q).~n', Fs),
    format(S, 'head(~q, ~q, ~q, ~q, ~q).~n', Fs),
    length(Vs, 300),
    format(S, ':- X = ~q, X = ~q, assertz(ran(directive)).~n', [Vs, Vs]),
    write(S, ':- assertz(ran(after)).'), nl(S),
    forall(shape(Name, Cs), write_twins(S, Name, Cs)),
    write(S, 'q229'), write_args(S, 229), write(S, '.'), nl(S),
    close(S),
    consult(many_registers),
    ( h -> count(C), writeq(h(C)) ; writeq(h_failed) ), nl,
    body,
    floats(Fs),
    H =.. [head|Fs],
    ( call(H) -> writeq(head_matches) ; writeq(head_fails) ), nl,
    findall(R, ran(R), Rs),
    forall(member(R, Rs), ( writeq(R), nl )),
    compare_shapes(source),
    forall(shape(Name, [C1|_]), drop_twin(Name, C1)),
    consult('many_registers.w'),
    compare_shapes(compiled_file).

floats(Fs) :- findall(L, ( between(0, 4, I), findall(F, ( between(1, 50, J), F is I * 50 + J + 0.5 ), L) ), Fs).

% shape(Name, Clauses): the clauses of Name, their heads named s.
shape(fact229, [S]) :-
    numlist(1, 228, As), g_terms(0, 24, Gs), T =.. [f|Gs],
    append(As, [T], Args), S =.. [s|Args].
shape(args200_terms55, [S]) :-
    numlist(1, 199, As), g_terms(1, 55, Gs), T =.. [f|Gs],
    append(As, [T], Args), S =.. [s|Args].
shape(head40_call229, [(s(T) :- Q)]) :-
    g_terms(0, 39, Gs), T =.. [f|Gs], numlist(1, 229, Qs), Q =.. [q229|Qs].
shape(head70_call229, [(s(T) :- Q)]) :-
    g_terms(0, 69, Gs), T =.. [f|Gs], numlist(1, 229, Qs), Q =.. [q229|Qs].
shape(shared248, [s(F, G)]) :-
    length(Xs, 248), F =.. [f|Xs], G =.. [g|Xs].
shape(dead300, [(s(R) :- Body)]) :-
    findall(_ = f(A, A), between(1, 300, _), Gs),
    append(Gs, [R = done], Goals), conj(Goals, Body).
shape(live300, [(s(A, B) :- A = Xs, B = Ys)]) :-
    length(Xs, 300), reverse(Xs, Ys).
shape(ite300, [(s(L, M) :- L = Xs, ( L = [a|_] -> M = Ys ; M = none ))]) :-
    length(Xs, 300), reverse(Xs, Ys).
shape(sum300, [(s(R) :- X = 2, R is E)]) :-
    length(Ts, 300), maplist(=(X), Ts), sum_expr(Ts, E).
shape(cut248, [(S1 :- Y = 3, !, Z is Y * 2, X1 = g(Y, Z, [X2, X3])), S2]) :-
    length(Xs, 247), Xs = [X1, X2, X3|_],
    append(Xs, [f(Y, Z)], Args1), S1 =.. [s|Args1],
    length(Ws, 247), append(Ws, [f(_, none)], Args2), S2 =.. [s|Args2].
shape(nested248, [(S :- !, T = [X2])]) :-
    length(Xs, 247), Xs = [X1, X2|_],
    append(Xs, [[f(1.5, X1), g(2.5, [h(X2)])|T]], Args), S =.. [s|Args].
shape(built248, [(S :- !, X1 = Gs)]) :-
    length(Xs, 247), Xs = [X1|_], g_terms(1, 70, Gs),
    append(Xs, [[k(X1)|Gs]], Args), S =.. [s|Args].

g_terms(From, To, Gs) :- findall(g(I), between(From, To, I), Gs).

conj([G], G) :- !.
conj([G|Gs], (G, B)) :- conj(Gs, B).

sum_expr([T], T) :- !.
sum_expr([T|Ts], E + T) :- sum_expr(Ts, E).

% drop_twin: the dynamic twin's clauses go before the compiled file adds them again.
drop_twin(Name, C) :- clause_head(C, H), functor(H, _, A), atom_concat(d_, Name, D), abolish(D/A).

% write_twins: the clauses as the static Name and as the dynamic d_Name.
write_twins(S, Name, Cs) :-
    atom_concat(d_, Name, D),
    Cs = [C|_], clause_head(C, H), functor(H, _, A),
    format(S, ':- dynamic(~q/~d).~n', [D, A]),
    forall(member(C1, Cs), ( renamed(C1, Name, C2), writeq(S, C2), write(S, '.'), nl(S) )),
    forall(member(C1, Cs), ( renamed(C1, D, C2), writeq(S, C2), write(S, '.'), nl(S) )).

clause_head((H :- _), H) :- !.
clause_head(H, H).

renamed((H :- B), N, (H1 :- B)) :- !, renamed(H, N, H1).
renamed(H, N, H1) :- H =.. [_|As], H1 =.. [N|As].

write_args(S, N) :- write(S, '(_'), forall(between(2, N, _), write(S, ',_')), write(S, ')').

% compare_shapes(+From): each shape's answers against its twin's, with free arguments and with
% the arguments of the first answer (its variables bound to z).
compare_shapes(From) :-
    forall(shape(Name, [C|_]),
           ( clause_head(C, H), functor(H, _, A), atom_concat(d_, Name, D),
             answers(Name, A, D, free, N1, Same1),
             answers(Name, A, D, first, N2, Same2),
             writeq(From-Name-[N1, Same1, N2, Same2]), nl )).

answers(Name, A, D, How, N, Same) :-
    functor(G, Name, A), G =.. [_|Args], GD =.. [D|Args],
    bound_args(How, G),
    findall(G, G, L1), findall(G, GD, L2),
    length(L1, N),
    ( variant(L1, L2) -> Same = same ; Same = differs(L1, L2) ).

bound_args(free, _).
bound_args(first, G) :- ( findall(G, G, [G1|_]) -> term_variables(G1, Vs), maplist(=(z), Vs), G = G1 ; true ).
