% Atoms of N characters: from a code list (atom_codes/2) and a character list (atom_chars/2),
% their length, their codes back, upcase_atom/2, format(atom(_)), sub_atom/5 with a result of
% N - 2 characters, and atom_concat/3 splitting off a known prefix. Prints the lengths (size 0,
% the start-up run of the timing script, prints nothing more).
scale(0) :- !, write([]), nl.
scale(N) :-
    letters(0, N, Cs),
    atom_codes(A, Cs),
    atom_length(A, L),
    atom_codes(A, Back),
    upcase_atom(A, U),
    atom_chars(A, Chs),
    atom_chars(B, Chs),
    format(atom(F), '~a', [A]),
    sub_atom(U, 1, _, 1, S),
    atom_concat(abc, Rest, A),
    atom_length(U, LU), atom_length(B, LB), atom_length(F, LF), atom_length(S, LS),
    atom_length(Rest, LR), length(Back, LBack),
    write([L, LBack, LU, LB, LF, LS, LR]), nl.

% The codes of a, b, c, ... z, a, b, ...: N of them.
letters(N, N, []) :- !.
letters(I, N, [C|Cs]) :- C is 0'a + I mod 26, J is I + 1, letters(J, N, Cs).
