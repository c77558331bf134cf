% A tail-recursive loop of 90,000 insertions into one tree under a 16 MB heap: insertion leaves
% no choicepoint, so each old tree is garbage once the next is built and the loop runs in the
% space of the last tree and a few more.
:- use_module(library(assoc)).

build(N, N, A, A) :- !.
build(I, N, A0, A) :-
    K is (I * 7919) mod 100003,
    put_assoc(K, A0, I, A1),
    I1 is I + 1,
    build(I1, N, A1, A).

:- empty_assoc(E), build(0, 90000, E, A), assoc_to_keys(A, Ks), length(Ks, N),
   ( is_assoc(A) -> write(built(N)) ; write(invalid(N)) ), nl.
