% library(assoc): the AVL trees keep their keys ordered and their balance through long runs
% of insertions and deletions; each predicate's main modes and errors.
:- use_module(library(assoc)).

% t(Goal): Goal as it succeeded, failed(Goal) or caught(Error), variables shown as letters.
t(G) :-
    catch(( call(G) -> R = G ; R = failed(G) ), E, R = caught(E)),
    '$numbervars'(R, 0, _), writeq(R), nl.

abc(A) :- list_to_assoc([c-3, a-1, b-2], A).

case((abc(A), assoc_to_list(A, _))).
case((abc(A), assoc_to_keys(A, _))).
case((abc(A), assoc_to_values(A, _))).
case((abc(A), get_assoc(b, A, _))).
case((abc(A), get_assoc(z, A, _))).
case((abc(A), put_assoc(b, A, new, A1), put_assoc(d, A1, 4, A2), assoc_to_list(A2, _))).
case((abc(A), get_assoc(a, A, _, A1, changed), assoc_to_list(A1, _))).
case((abc(A), del_assoc(b, A, _, A1), assoc_to_list(A1, _))).
case((abc(A), del_assoc(z, A, _, _))).
case((abc(A), min_assoc(A, _, _), max_assoc(A, _, _))).
case((abc(A), del_min_assoc(A, _, _, A1), del_max_assoc(A1, _, _, A2), assoc_to_list(A2, _))).
case((empty_assoc(E), min_assoc(E, _, _))).
case((abc(A), findall(K-V, gen_assoc(K, A, V), _))).
case((abc(A), map_assoc(integer, A))).
case((abc(A), map_assoc(atom, A))).
case((abc(A), map_assoc(double, A, A1), assoc_to_values(A1, _))).
case((ord_list_to_assoc([a-1, b-2], A), is_assoc(A))).
case(is_assoc(t(a, 1, <, t, t))).
case(is_assoc(t(b, 1, =, t(c, 2, =, t, t), t))).
case(transpose_pairs([a-2, b-1, c-2], _)).
case(pairs_keys_values(_, [x, y], [1, 2])).
case((pairs_keys([a-1, b-2], _), pairs_values([a-1, b-2], _))).
case(list_to_assoc([a-1, b-2, a-3], _)).
case(list_to_assoc([a-1|_], _)).
case(list_to_assoc([a], _)).
case(ord_list_to_assoc([b-1, a-2], _)).
case(put_assoc(k, not_a_tree, v, _)).
case(get_assoc(k, _, _)).

double(X, Y) :- Y is 2 * X.

:- forall(case(G), t(G)).

% A long pseudo-random run of insertions and deletions, checked against an ordered list after
% every step; the tree must stay a valid AVL tree and no deeper than the AVL bound allows.
next(X0, X) :- X is (X0 * 97 + 31) mod 1009.

ins_ordered([], K, [K]).
ins_ordered([Y|Ys], K, L) :-
    (   K == Y -> L = [Y|Ys]
    ;   K @< Y -> L = [K, Y|Ys]
    ;   L = [Y|L1], ins_ordered(Ys, K, L1)
    ).

del_ordered([], _, []).
del_ordered([Y|Ys], K, L) :- ( K == Y -> L = Ys ; L = [Y|L1], del_ordered(Ys, K, L1) ).

run(0, _, A, Ref, A, Ref) :- !.
run(N, X0, A0, Ref0, A, Ref) :-
    next(X0, X),
    (   X mod 3 =:= 0 -> ( del_assoc(X, A0, _, A1) -> true ; A1 = A0 ), del_ordered(Ref0, X, Ref1)
    ;   put_assoc(X, A0, v(X), A1), ins_ordered(Ref0, X, Ref1)
    ),
    assoc_to_keys(A1, Keys),
    (   is_assoc(A1), Keys == Ref1 -> true ; write(broken_at(N)), nl ),
    N1 is N - 1,
    run(N1, X, A1, Ref1, A, Ref).

depth(t, 0).
depth(t(_, _, _, L, R), D) :- depth(L, DL), depth(R, DR), D is max(DL, DR) + 1.

% The least number of keys of an AVL tree of depth D.
min_keys(0, 0) :- !.
min_keys(1, 1) :- !.
min_keys(D, N) :- D1 is D - 1, D2 is D - 2, min_keys(D1, N1), min_keys(D2, N2), N is N1 + N2 + 1.

within_bound(A) :- assoc_to_keys(A, Ks), length(Ks, N), depth(A, D), min_keys(D, Min), N >= Min.

:- empty_assoc(E), run(2500, 1, E, [], A, Ref), length(Ref, N),
   ( within_bound(A) -> write(random_run(N, balanced)) ; write(random_run(N, too_deep)) ), nl.

upto(N, N, [N]) :- !.
upto(I, N, [I|Is]) :- I1 is I + 1, upto(I1, N, Is).

put_all([], A, A).
put_all([K|Ks], A0, A) :- put_assoc(K, A0, K, A1), put_all(Ks, A1, A).

del_all([], A, A).
del_all([K|Ks], A0, A) :-
    del_assoc(K, A0, K, A1),
    (   is_assoc(A1) -> true ; write(unbalanced_after_deleting(K)), nl ),
    del_all(Ks, A1, A).

% Keys in ascending order are the classic worst case of a plain search tree.
:- upto(1, 1000, Ks), empty_assoc(E), put_all(Ks, E, A), depth(A, D),
   ( is_assoc(A) -> write(ascending_inserts(depth(D))) ; write(ascending_inserts(invalid)) ), nl,
   del_all(Ks, A, A1), write(all_deleted(A1)), nl.
:- upto(1, 1000, Ks), findall(K-K, member(K, Ks), Ps), list_to_assoc(Ps, A), depth(A, D),
   ( is_assoc(A) -> write(from_list(depth(D))) ; write(from_list(invalid)) ), nl.

% Insertion and deletion leave no choicepoint, whatever rotation they make: each call of a
% pseudo-random run is checked, and the calls that left one are counted.
det_call(G, Left0, Left) :-
    nb_setval(assoc_exit, open),
    setup_call_cleanup(true, G, nb_setval(assoc_exit, closed)),
    nb_getval(assoc_exit, State), !,
    ( State == closed -> Left = Left0 ; Left is Left0 + 1 ).

det_run(0, _, _, P, D, P, D) :- !.
det_run(N, X0, A0, P0, D0, P, D) :-
    next(X0, X),
    (   X mod 3 =:= 0, get_assoc(X, A0, _)
    ->  det_call(del_assoc(X, A0, _, A1), D0, D1), P1 = P0
    ;   det_call(put_assoc(X, A0, X, A1), P0, P1), D1 = D0
    ),
    N1 is N - 1,
    det_run(N1, X, A1, P1, D1, P, D).

:- empty_assoc(E), det_run(3000, 5, E, 0, 0, P, D), write(choicepoints_left(put(P), del(D))), nl.
