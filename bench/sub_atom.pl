% sub_atom/5 on an atom of N characters (a, b, ..., z, a, ...): every place of a given
% one-character Sub, every one-character piece, every piece of 1,000 characters, and the last
% three characters found by After; then every piece of an atom of 600 characters. Prints the
% counts (size 0, the start-up run of the timing script, prints nothing more).
scale(0) :- !, write([]), nl.
scale(N) :-
    letters(0, N, Cs),
    atom_codes(A, Cs),
    count(sub_atom(A, _, 1, _, b), Bs),
    count(sub_atom(A, _, 1, _, _), Ones),
    count(sub_atom(A, _, 1000, _, _), Thousands),
    sub_atom(A, _, 3, 0, Last),
    letters(0, 600, Ds),
    atom_codes(D, Ds),
    count(sub_atom(D, _, _, _, _), All),
    write([Bs, Ones, Thousands, Last, All]), nl.

count(G, N) :- findall(x, G, L), length(L, N).

% The codes of a, b, c, ... z, a, b, ...: N of them.
letters(N, N, []) :- !.
letters(I, N, [C|Cs]) :- C is 0'a + I mod 26, J is I + 1, letters(J, N, Cs).
