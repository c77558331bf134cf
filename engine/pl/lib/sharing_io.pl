% Reading and writing terms with shared subterms. A term in which the same compound subterm
% occurs many times (a graph of terms, or a term built by repeated sharing, whose printed
% form can be exponentially larger than the term) is written with each repeated subterm
% once: write_shared/2 writes '$shared'(Definitions, Root), where Definitions is a list of
% V = T, each V a variable that stands for its T in the later definitions and in Root.
% read_shared/2 reads such a term back and rebuilds it, every repeated subterm being one
% shared term again. Subterms are taken as repeated when they are identical (==).
:- module(sharing_io, [write_shared/1, write_shared/2, read_shared/1, read_shared/2]).

% write_shared(+Term), write_shared(+Stream, +Term): Term quoted, a full stop and a newline.
write_shared(T) :- current_output(S), write_shared(S, T).
write_shared(S, T) :-
    count(T, t, Table),
    rebuild(T, Table, Root, Defs, []),
    writeq(S, '$shared'(Defs, Root)),
    write(S, '.\n').

% read_shared(-Term), read_shared(+Stream, -Term): the next term; a term written by
% write_shared/2 is rebuilt, any other term (end_of_file included) is taken as it is.
read_shared(T) :- current_input(S), read_shared(S, T).
read_shared(S, T) :-
    read(S, T0),
    (   nonvar(T0), T0 = '$shared'(Defs, Root), '$proper_list'(Defs) -> bind(Defs), T = Root
    ;   T = T0
    ).

bind([]).
bind([D|Ds]) :-
    (   nonvar(D), D = (V = X), var(V) -> V = X
    ;   throw(error(domain_error(shared_definition, D), read_shared/2))
    ),
    bind(Ds).

% ---------------------------------------------------------------------------------------------
% count(Term, Table0, Table): every compound subterm is entered with the number of times it
% occurs; a subterm met again is counted but not walked again.
count(T, Tb0, Tb) :-
    (   compound_term(T)
    ->  enter(Tb0, T, Tb1, _, Found),
        (   Found == yes -> Tb = Tb1 ; T =.. [_|Args], count_args(Args, Tb1, Tb) )
    ;   Tb = Tb0
    ).

count_args([], Tb, Tb).
count_args([A|As], Tb0, Tb) :- count(A, Tb0, Tb1), count_args(As, Tb1, Tb).

compound_term(T) :- '$structure'(T), !.
compound_term(T) :- nonvar(T), T = [_|_].

% rebuild(Term, Table, Out, Defs0, Defs): Out is Term with each repeated subterm replaced by
% its variable; the first visit of such a subterm adds its definition (after those of its own
% subterms).
rebuild(T, Tb, Out, D0, D) :-
    (   compound_term(T)
    ->  lookup(Tb, T, e(C, V, Done)),
        (   C =:= 1 -> rebuild_args(T, Tb, Out, D0, D)
        ;   Done == yes -> Out = V, D0 = D
        ;   Done = yes, rebuild_args(T, Tb, X, D0, [V = X|D]), Out = V
        )
    ;   Out = T, D0 = D
    ).

rebuild_args(T, Tb, Out, D0, D) :-
    T =.. [F|Args],
    rebuild_list(Args, Tb, Args1, D0, D),
    Out =.. [F|Args1].

rebuild_list([], _, [], D, D).
rebuild_list([A|As], Tb, [B|Bs], D0, D) :-
    rebuild(A, Tb, B, D0, D1),
    rebuild_list(As, Tb, Bs, D1, D).

% ---------------------------------------------------------------------------------------------
% The table: an AVL tree t(Key, e(Count, Var, Done), Balance, Left, Right) in the standard
% order of the keys; Balance < when the right side is deeper, > when the left side is.

lookup(t(K, E0, _, L, R), T, E) :-
    (   T == K -> E = E0
    ;   T @< K -> lookup(L, T, E)
    ;   lookup(R, T, E)
    ).

% enter(Tree0, Key, Tree, Grew, Found): Key counted once more, or entered with count 1.
enter(t, K, t(K, e(1, _, _), =, t, t), yes, no).
enter(t(K0, E0, B, L, R), K, T, Grew, Found) :-
    (   K == K0
    ->  E0 = e(C, V, D), C1 is C + 1,
        T = t(K0, e(C1, V, D), B, L, R), Grew = no, Found = yes
    ;   K @< K0
    ->  enter(L, K, L1, G, Found),
        (   G == yes -> left_grew(B, K0, E0, L1, R, T, Grew) ; T = t(K0, E0, B, L1, R), Grew = no )
    ;   enter(R, K, R1, G, Found),
        (   G == yes -> right_grew(B, K0, E0, L, R1, T, Grew) ; T = t(K0, E0, B, L, R1), Grew = no )
    ).

left_grew(<, K, E, L, R, t(K, E, =, L, R), no).
left_grew(=, K, E, L, R, t(K, E, >, L, R), yes).
left_grew(>, K, E, t(K1, E1, B1, LL, LR), R, T, no) :-
    (   B1 == (>)
    ->  T = t(K1, E1, =, LL, t(K, E, =, LR, R))
    ;   LR = t(K2, E2, B2, ML, MR),
        double_balance(B2, BL, BR),
        T = t(K2, E2, =, t(K1, E1, BL, LL, ML), t(K, E, BR, MR, R))
    ).

right_grew(>, K, E, L, R, t(K, E, =, L, R), no).
right_grew(=, K, E, L, R, t(K, E, <, L, R), yes).
right_grew(<, K, E, L, t(K1, E1, B1, RL, RR), T, no) :-
    (   B1 == (<)
    ->  T = t(K1, E1, =, t(K, E, =, L, RL), RR)
    ;   RL = t(K2, E2, B2, ML, MR),
        double_balance(B2, BL, BR),
        T = t(K2, E2, =, t(K, E, BL, L, ML), t(K1, E1, BR, MR, RR))
    ).

double_balance(<, >, =).
double_balance(=, =, =).
double_balance(>, =, <).
