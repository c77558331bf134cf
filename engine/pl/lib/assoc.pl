% Association lists as AVL trees: keys in the standard order of terms, each key once, lookup,
% insertion and deletion in logarithmic time.
%
% A tree is t (empty) or t(Key, Value, Balance, Left, Right); Balance is < when the right
% subtree is one level deeper, = when both are as deep, > when the left one is deeper.
:- module(assoc, [empty_assoc/1, put_assoc/4, get_assoc/3, get_assoc/5, list_to_assoc/2,
                  ord_list_to_assoc/2, assoc_to_list/2, assoc_to_keys/2, assoc_to_values/2,
                  del_assoc/4, del_min_assoc/4, del_max_assoc/4, min_assoc/3, max_assoc/3,
                  gen_assoc/3, map_assoc/2, map_assoc/3, is_assoc/1, transpose_pairs/2,
                  pairs_keys_values/3, pairs_keys/2, pairs_values/2]).

empty_assoc(t).

% key_order(-Order, +A, +B): the standard order of A and B as <, = or >.
key_order(O, A, B) :- ( A == B -> O = (=) ; A @< B -> O = (<) ; O = (>) ).

% check_assoc(+Tree, +PI): the argument has the shape of a tree.
check_assoc(A, PI) :- var(A), !, throw(error(instantiation_error, PI)).
check_assoc(t, _) :- !.
check_assoc(t(_, _, _, _, _), _) :- !.
check_assoc(A, PI) :- throw(error(type_error(assoc, A), PI)).

% ---------------------------------------------------------------------------------------------
% Lookup

% get_assoc(+Key, +Assoc, ?Value)
get_assoc(K, A, V) :- check_assoc(A, get_assoc/3), get(A, K, V).

get(t(K0, V0, _, L, R), K, V) :-
    key_order(O, K, K0),
    get(O, K, V, V0, L, R).

get(=, _, V, V, _, _).
get(<, K, V, _, L, _) :- get(L, K, V).
get(>, K, V, _, _, R) :- get(R, K, V).

% get_assoc(+Key, +Assoc0, ?Value0, -Assoc, ?Value): Assoc is Assoc0 with the value of Key,
% Value0, replaced by Value.
get_assoc(K, A0, V0, A, V) :- check_assoc(A0, get_assoc/5), replace(A0, K, V0, A, V).

replace(t(K0, W0, B, L0, R0), K, V0, t(K0, W, B, L, R), V) :-
    key_order(O, K, K0),
    replace(O, K, V0, V, W0, W, L0, L, R0, R).

replace(=, _, V0, V, V0, V, L, L, R, R).
replace(<, K, V0, V, W, W, L0, L, R, R) :- replace(L0, K, V0, L, V).
replace(>, K, V0, V, W, W, L, L, R0, R) :- replace(R0, K, V0, R, V).

% min_assoc(+Assoc, -Key, -Value), max_assoc(+Assoc, -Key, -Value): the least and the
% greatest key and their values; fail on the empty tree.
min_assoc(A, K, V) :- check_assoc(A, min_assoc/3), leftmost(A, K, V).
max_assoc(A, K, V) :- check_assoc(A, max_assoc/3), rightmost(A, K, V).

leftmost(t(K0, V0, _, L, _), K, V) :- ( L == t -> K = K0, V = V0 ; leftmost(L, K, V) ).
rightmost(t(K0, V0, _, _, R), K, V) :- ( R == t -> K = K0, V = V0 ; rightmost(R, K, V) ).

% gen_assoc(?Key, +Assoc, ?Value): the pairs in ascending order of keys, on backtracking.
gen_assoc(K, A, V) :- check_assoc(A, gen_assoc/3), gen(A, K, V).

gen(t(_, _, _, L, _), K, V) :- gen(L, K, V).
gen(t(K, V, _, _, _), K, V).
gen(t(_, _, _, _, R), K, V) :- gen(R, K, V).

% ---------------------------------------------------------------------------------------------
% Insertion. ins(Tree0, Key, Value, Tree, Grew): Grew is yes when Tree is one level deeper.

% put_assoc(+Key, +Assoc0, +Value, -Assoc)
put_assoc(K, A0, V, A) :- check_assoc(A0, put_assoc/4), ins(A0, K, V, A, _).

ins(t, K, V, t(K, V, =, t, t), yes).
ins(t(K0, V0, B, L, R), K, V, T, Grew) :-
    key_order(O, K, K0),
    ins(O, K0, V0, B, L, R, K, V, T, Grew).

ins(=, K0, _, B, L, R, _, V, t(K0, V, B, L, R), no).
ins(<, K0, V0, B, L0, R, K, V, T, Grew) :-
    ins(L0, K, V, L, G),
    (   G == yes -> left_grew(B, K0, V0, L, R, T, Grew) ; T = t(K0, V0, B, L, R), Grew = no ).
ins(>, K0, V0, B, L, R0, K, V, T, Grew) :-
    ins(R0, K, V, R, G),
    (   G == yes -> right_grew(B, K0, V0, L, R, T, Grew) ; T = t(K0, V0, B, L, R), Grew = no ).

% left_grew(Balance, K, V, Left, Right, Tree, Grew): the left subtree became one deeper.
left_grew(<, K, V, L, R, t(K, V, =, L, R), no).
left_grew(=, K, V, L, R, t(K, V, >, L, R), yes).
left_grew(>, K, V, L, R, T, no) :- rotate_right(L, K, V, R, T, _).

right_grew(>, K, V, L, R, t(K, V, =, L, R), no).
right_grew(=, K, V, L, R, t(K, V, <, L, R), yes).
right_grew(<, K, V, L, R, T, no) :- rotate_left(R, K, V, L, T, _).

% rotate_right(Left, K, V, Right, Tree, Shrunk): the node K is two levels deeper on the left;
% Shrunk tells whether the rebalanced tree is one level less deep than before the rotation.
% The clauses are told apart by the balance of the deeper child, their first argument, so that
% no rotation leaves a choicepoint.
rotate_right(t(K1, V1, B1, LL, LR), K, V, R, T, Shrunk) :-
    rotate_right(B1, K1, V1, LL, LR, K, V, R, T, Shrunk).

rotate_right(>, K1, V1, LL, LR, K, V, R, t(K1, V1, =, LL, t(K, V, =, LR, R)), yes).
rotate_right(=, K1, V1, LL, LR, K, V, R, t(K1, V1, <, LL, t(K, V, >, LR, R)), no).
rotate_right(<, K1, V1, LL, t(K2, V2, B2, ML, MR), K, V, R,
             t(K2, V2, =, t(K1, V1, BL, LL, ML), t(K, V, BR, MR, R)), yes) :-
    double_balance(B2, BL, BR).

rotate_left(t(K1, V1, B1, RL, RR), K, V, L, T, Shrunk) :-
    rotate_left(B1, K1, V1, RL, RR, K, V, L, T, Shrunk).

rotate_left(<, K1, V1, RL, RR, K, V, L, t(K1, V1, =, t(K, V, =, L, RL), RR), yes).
rotate_left(=, K1, V1, RL, RR, K, V, L, t(K1, V1, >, t(K, V, <, L, RL), RR), no).
rotate_left(>, K1, V1, t(K2, V2, B2, ML, MR), RR, K, V, L,
            t(K2, V2, =, t(K, V, BL, L, ML), t(K1, V1, BR, MR, RR)), yes) :-
    double_balance(B2, BL, BR).

% double_balance(Middle, Left, Right): the balances of the two lower nodes of a double
% rotation, from the balance of the node that becomes the root.
double_balance(<, >, =).
double_balance(=, =, =).
double_balance(>, =, <).

% ---------------------------------------------------------------------------------------------
% Deletion. The Shrunk flags tell whether a subtree became one level less deep.

% del_assoc(+Key, +Assoc0, ?Value, -Assoc): fails when Key is not in Assoc0.
del_assoc(K, A0, V, A) :- check_assoc(A0, del_assoc/4), del(A0, K, V, A, _).

del(t(K0, V0, B, L, R), K, V, T, Shrunk) :-
    key_order(O, K, K0),
    del(O, K0, V0, B, L, R, K, V, T, Shrunk).

del(=, _, V, B, L, R, _, V, T, Shrunk) :- del_root(B, L, R, T, Shrunk).
del(<, K0, V0, B, L0, R, K, V, T, Shrunk) :-
    del(L0, K, V, L, S),
    left_changed(S, B, K0, V0, L, R, T, Shrunk).
del(>, K0, V0, B, L, R0, K, V, T, Shrunk) :-
    del(R0, K, V, R, S),
    right_changed(S, B, K0, V0, L, R, T, Shrunk).

% del_root: the node itself goes; its successor (the least key on the right) takes its place.
del_root(_, t, R, R, yes) :- !.
del_root(_, L, t, L, yes) :- !.
del_root(B, L, R0, T, Shrunk) :-
    del_min(R0, K, V, R, S),
    right_changed(S, B, K, V, L, R, T, Shrunk).

del_min(t(K0, V0, B, L0, R), K, V, T, Shrunk) :-
    (   L0 == t -> K = K0, V = V0, T = R, Shrunk = yes
    ;   del_min(L0, K, V, L, S),
        left_changed(S, B, K0, V0, L, R, T, Shrunk)
    ).

del_max(t(K0, V0, B, L, R0), K, V, T, Shrunk) :-
    (   R0 == t -> K = K0, V = V0, T = L, Shrunk = yes
    ;   del_max(R0, K, V, R, S),
        right_changed(S, B, K0, V0, L, R, T, Shrunk)
    ).

left_changed(no, B, K, V, L, R, t(K, V, B, L, R), no).
left_changed(yes, B, K, V, L, R, T, Shrunk) :- left_shrunk(B, K, V, L, R, T, Shrunk).

right_changed(no, B, K, V, L, R, t(K, V, B, L, R), no).
right_changed(yes, B, K, V, L, R, T, Shrunk) :- right_shrunk(B, K, V, L, R, T, Shrunk).

left_shrunk(>, K, V, L, R, t(K, V, =, L, R), yes).
left_shrunk(=, K, V, L, R, t(K, V, <, L, R), no).
left_shrunk(<, K, V, L, R, T, Shrunk) :- rotate_left(R, K, V, L, T, Shrunk).

right_shrunk(<, K, V, L, R, t(K, V, =, L, R), yes).
right_shrunk(=, K, V, L, R, t(K, V, >, L, R), no).
right_shrunk(>, K, V, L, R, T, Shrunk) :- rotate_right(L, K, V, R, T, Shrunk).

% del_min_assoc(+Assoc0, -Key, -Value, -Assoc), del_max_assoc(+Assoc0, -Key, -Value, -Assoc):
% the least (greatest) pair taken out; fail on the empty tree.
del_min_assoc(A0, K, V, A) :-
    check_assoc(A0, del_min_assoc/4), A0 \== t, del_min(A0, K, V, A, _).
del_max_assoc(A0, K, V, A) :-
    check_assoc(A0, del_max_assoc/4), A0 \== t, del_max(A0, K, V, A, _).

% ---------------------------------------------------------------------------------------------
% Conversions

% list_to_assoc(+Pairs, -Assoc): Pairs is a list of Key-Value with distinct keys.
list_to_assoc(L, A) :-
    check_pairs(L, list_to_assoc/2),
    '$keysort'(L, Sorted),
    (   strictly_ascending(Sorted) -> true
    ;   throw(error(domain_error(unique_key_pairs, L), list_to_assoc/2))
    ),
    from_sorted(Sorted, A).

% ord_list_to_assoc(+Pairs, -Assoc): Pairs already in strictly ascending order of keys.
ord_list_to_assoc(L, A) :-
    check_pairs(L, ord_list_to_assoc/2),
    (   strictly_ascending(L) -> true
    ;   throw(error(domain_error(strictly_ascending_pairs, L), ord_list_to_assoc/2))
    ),
    from_sorted(L, A).

check_pairs(L, PI) :- '$not_cyclic_list'(L, PI), check_pair_elements(L, L, PI).
check_pair_elements(L, _, PI) :- var(L), !, throw(error(instantiation_error, PI)).
check_pair_elements([], _, _) :- !.
check_pair_elements([P|Ps], L, PI) :- !,
    (   var(P) -> throw(error(instantiation_error, PI))
    ;   P = _-_ -> check_pair_elements(Ps, L, PI)
    ;   throw(error(type_error(pair, P), PI))
    ).
check_pair_elements(_, L, PI) :- throw(error(type_error(list, L), PI)).

strictly_ascending([]).
strictly_ascending([K-_|Ps]) :- ascending_from(Ps, K).

ascending_from([], _).
ascending_from([K-_|Ps], K0) :- K0 @< K, ascending_from(Ps, K).

% from_sorted(+Pairs, -Tree): a tree of the least depth over sorted pairs.
from_sorted(L, T) :- pairs_length(L, 0, N), build(N, L, T, [], _).

pairs_length([], N, N).
pairs_length([_|Ps], N0, N) :- N1 is N0 + 1, pairs_length(Ps, N1, N).

build(0, L, t, L, 0) :- !.
build(N, L0, t(K, V, B, Lt, Rt), L, H) :-
    NL is (N - 1) // 2,
    NR is N - 1 - NL,
    build(NL, L0, Lt, [K-V|L1], HL),
    build(NR, L1, Rt, L, HR),
    (   HL < HR -> B = (<) ; HL =:= HR -> B = (=) ; B = (>) ),
    H is max(HL, HR) + 1.

% assoc_to_list(+Assoc, -Pairs), assoc_to_keys(+Assoc, -Keys),
% assoc_to_values(+Assoc, -Values): in ascending order of keys.
assoc_to_list(A, L) :- check_assoc(A, assoc_to_list/2), to_list(A, L, []).
assoc_to_keys(A, L) :- check_assoc(A, assoc_to_keys/2), to_keys(A, L, []).
assoc_to_values(A, L) :- check_assoc(A, assoc_to_values/2), to_values(A, L, []).

to_list(t, L, L).
to_list(t(K, V, _, Lt, Rt), L0, L) :- to_list(Lt, L0, [K-V|L1]), to_list(Rt, L1, L).

to_keys(t, L, L).
to_keys(t(K, _, _, Lt, Rt), L0, L) :- to_keys(Lt, L0, [K|L1]), to_keys(Rt, L1, L).

to_values(t, L, L).
to_values(t(_, V, _, Lt, Rt), L0, L) :- to_values(Lt, L0, [V|L1]), to_values(Rt, L1, L).

% map_assoc(:Goal, +Assoc): Goal holds for every value.
% map_assoc(:Goal, +Assoc0, -Assoc): the same keys, each value mapped by Goal.
map_assoc(G, A) :- check_assoc(A, map_assoc/2), map1(A, G).
map_assoc(G, A0, A) :- check_assoc(A0, map_assoc/3), map2(A0, G, A).

map1(t, _).
map1(t(_, V, _, L, R), G) :- map1(L, G), call(G, V), map1(R, G).

map2(t, _, t).
map2(t(K, V0, B, L0, R0), G, t(K, V, B, L, R)) :-
    map2(L0, G, L), call(G, V0, V), map2(R0, G, R).

% is_assoc(@Term): Term is a well-formed tree: keys strictly ascending, balances right.
is_assoc(A) :- nonvar(A), well_formed(A, none, none, _).

well_formed(t, _, _, 0).
well_formed(t(K, _, B, L, R), Lo, Hi, H) :-
    nonvar(L), nonvar(R), nonvar(B),
    above(Lo, K), below(Hi, K),
    well_formed(L, Lo, key(K), HL),
    well_formed(R, key(K), Hi, HR),
    (   HL < HR -> B == (<), HR - HL =:= 1
    ;   HL =:= HR -> B == (=)
    ;   B == (>), HL - HR =:= 1
    ),
    H is max(HL, HR) + 1.

above(none, _).
above(key(Lo), K) :- Lo @< K.
below(none, _).
below(key(Hi), K) :- K @< Hi.

% ---------------------------------------------------------------------------------------------
% Pairs

% transpose_pairs(+Pairs, -Transposed): each K-V as V-K, sorted on the new keys (stable).
transpose_pairs(Ps, Ts) :-
    check_pairs(Ps, transpose_pairs/2),
    flip(Ps, Fs),
    '$keysort'(Fs, Ts).

flip([], []).
flip([K-V|Ps], [V-K|Fs]) :- flip(Ps, Fs).

% pairs_keys_values(?Pairs, ?Keys, ?Values), pairs_keys(?Pairs, ?Keys),
% pairs_values(?Pairs, ?Values); any of the lists may be the one walked, so none may be cyclic.
pairs_keys_values(Ps, Ks, Vs) :-
    '$not_cyclic_list'(Ps, pairs_keys_values/3),
    '$not_cyclic_list'(Ks, pairs_keys_values/3),
    '$not_cyclic_list'(Vs, pairs_keys_values/3),
    split_pairs(Ps, Ks, Vs).
split_pairs([], [], []).
split_pairs([K-V|Ps], [K|Ks], [V|Vs]) :- split_pairs(Ps, Ks, Vs).

pairs_keys(Ps, Ks) :-
    '$not_cyclic_list'(Ps, pairs_keys/2), '$not_cyclic_list'(Ks, pairs_keys/2),
    keys_of(Ps, Ks).
keys_of([], []).
keys_of([K-_|Ps], [K|Ks]) :- keys_of(Ps, Ks).

pairs_values(Ps, Vs) :-
    '$not_cyclic_list'(Ps, pairs_values/2), '$not_cyclic_list'(Vs, pairs_values/2),
    values_of(Ps, Vs).
values_of([], []).
values_of([_-V|Ps], [V|Vs]) :- values_of(Ps, Vs).
