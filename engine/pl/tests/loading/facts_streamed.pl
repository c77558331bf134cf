% A file of facts is compiled one predicate at a time: 40,000 facts interleaved over 400
% predicates load within a heap limit (facts_streamed.args) far below what the whole file's
% compiled code needs at once. Predicates of facts keep their clause order and their
% first-argument index, whatever the kinds of the keys.
:- open('facts_streamed_kb.pl', write, S),
   (   between(0, 399, P), format(S, ':- discontiguous(kb~w/3).~n', [P]), fail ; true ),
   (   between(0, 39999, I), P is I mod 400, K is I mod 7, J is I * 3,
       format(S, 'kb~w(~w, a~w, ~w).~n', [P, I, K, J]), fail
   ;   true
   ),
   write(S, 'mixed(1, a). mixed(_, b). mixed(1, c). mixed(g(1), d). mixed([], e).'), nl(S),
   write(S, 'mixed(2.5, f). mixed(\'\', g). mixed(-3, h). mixed(g(2), i). mixed([x], j).'), nl(S),
   write(S, 'mixed(1, k). mixed(s, l). mixed(h, m). mixed(1.5e3, n).'), nl(S),
   close(S).
:- consult(facts_streamed_kb).
:- findall(I-J, kb399(I, a3, J), L), length(L, N), L = [First|_], last(L, Last),
   write(N-First-Last), nl.
:- findall(P, ( between(0, 399, P), atom_codes(kb, KCs), number_codes(P, Ds),
                append(KCs, Ds, Cs), atom_codes(F, Cs), G =.. [F, _, _, _],
                findall(x, G, Xs), length(Xs, 100) ), Ps), length(Ps, NP), write(NP), nl.
:- kb17(39617, K, J), write(K-J), nl.
:- ( kb17(39618, _, _) -> write(wrong) ; write(none) ), nl.
:- findall(B, mixed(_, B), L), write(L), nl.
:- findall(A, ( mixed(A, _), nonvar(A) ), L), write(L), nl.
:- findall(B, mixed(1, B), L), write(L), nl.
:- findall(B, mixed(g(_), B), L), write(L), nl.
:- findall(B, mixed([], B), L), write(L), nl.
:- findall(B, mixed([_|_], B), L), write(L), nl.
:- findall(B, mixed(2.5, B), L), write(L), nl.
:- findall(B, mixed(h, B), L), write(L), nl.
:- findall(B, mixed(nothing, B), L), write(L), nl.
