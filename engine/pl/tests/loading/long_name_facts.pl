% A predicate of facts with a name longer than the 1,019 bytes a compiled file once held: the
% compiled file holds it, the facts load in clause order, and no part file stays behind.
:- length(Cs, 1100), maplist(=(0'x), Cs), atom_codes(Long, Cs),
   open('long_name_facts_kb.pl', write, S),
   format(S, 'p(1, short).~np(2, ~q).~np(3, other).~n', [Long]),
   close(S).
:- consult(long_name_facts_kb).
:- findall(X-N, ( p(X, A), atom_length(A, N) ), L), write(L), nl.
:- ( file_exists('long_name_facts_kb.w') -> write(compiled) ; write(in_memory) ), nl.
:- ( file_exists('long_name_facts_kb.w.part') -> write(part_left) ; write(no_part) ), nl.
