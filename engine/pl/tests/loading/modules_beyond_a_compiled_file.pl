% A file whose clauses name more modules than a compiled file holds (1,024): it says so, its
% code is loaded from memory, whole, and no compiled file nor part of one stays behind.
:- open('many_modules_kb.pl', write, S),
   forall(between(0, 1029, I), format(S, 'm~d:p(~d).~n', [I, I])),
   format(S, ':- m1029:p(X), write(seen(X)), nl.~n', []),
   close(S).
:- consult(many_modules_kb).
:- findall(I, ( between(0, 1029, I), number_codes(I, Cs), atom_codes(M, [0'm|Cs]), M:p(I) ), L),
   length(L, N), write(loaded(N)), nl.
:- ( file_exists('many_modules_kb.w') -> write(compiled) ; write(in_memory) ), nl.
:- ( file_exists('many_modules_kb.w.part') -> write(part_left) ; write(no_part) ), nl.
