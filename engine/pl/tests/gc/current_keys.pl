% current_key_i/3 under a tiny heap (see current_keys.args) while lists of varying length are
% held: the heap is collected or grown when the key list does not fit, so every call answers
% with every pair, whatever the heap holds at the moment of the call.

:- forall(between(1, 200, I), ( number_codes(I, Cs), atom_codes(K, [0'f|Cs]), nb_setval(K, x, I) )).
:- nb_setval(g(a, b, c), z, 1).
:- forall(between(1, 50, I), ( number_codes(I, Cs), atom_codes(K, [0'k|Cs]), nb_setval(K, y, I) )).

calls(0, Bad, Bad) :- !.
calls(N, Bad0, Bad) :-
    L is N * 37 mod 211 + 1,
    numlist(1, L, Held),
    (   current_key_i(_, x, Xs), length(Xs, 400),
        current_key_i(_, y, Ys), length(Ys, 100),
        current_key_i(_, z, Zs), Zs = [g(_, _, _), z]
    ->  Bad1 = Bad0
    ;   Bad1 is Bad0 + 1
    ),
    length(Held, L),
    N1 is N - 1,
    calls(N1, Bad1, Bad).

:- calls(3000, 0, Bad), write(failed_calls(Bad)), nl.
:- halt.
