% Wide structures built by functor/3 one after the other in one clause, with no call between
% them, in the smallest heap (see wide_terms.args): the clause must make room for all of them
% before it builds the first.

wide(0) :- !.
wide(N) :-
    functor(A, f, 255), functor(B, g, 255), functor(C, h, 255), functor(D, i, 255),
    functor(E, j, 255), functor(F, k, 255), functor(G, l, 255), functor(H, m, 255),
    functor(A2, f, 255), functor(B2, g, 255), functor(C2, h, 255), functor(D2, i, 255),
    functor(E2, j, 255), functor(F2, k, 255), functor(G2, l, 255), functor(H2, m, 255),
    arg(255, A, N), arg(1, H, N), arg(7, B, C), arg(9, D, E), arg(3, F, G),
    arg(255, A2, N), arg(1, H2, N), arg(7, B2, C2), arg(9, D2, E2), arg(3, F2, G2),
    N1 is N - 1, wide(N1).

:- wide(2000), write(wide(2000)), nl.
:- halt.
