% N new atoms made from text.
scale(N) :- atoms_make(0, N), atom_codes(A, "a_1"), atom_length(A, L), write(L), nl.

atoms_make(I, N) :- I >= N, !.
atoms_make(I, N) :- number_codes(I, Cs), atom_codes(_, [0'a, 0'_|Cs]), J is I + 1, atoms_make(J, N).
