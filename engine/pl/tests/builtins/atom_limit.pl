% An atom is at most 134,217,727 characters long (its length is a small integer): a longer one
% is refused where it would be made, with representation_error(max_atom_length), and nothing
% is made. Taking a long atom apart into codes asks the heap for more than it may hold:
% resource_error; sub_atom/5 cuts its piece from the text and needs no such room.
doubled(0, A, A) :- !.
doubled(N, A0, A) :- atom_concat(A0, A0, A1), N1 is N - 1, doubled(N1, A1, A).

show(Name, G) :- catch((G -> R = yes ; R = no), error(E, _), R = E), write(Name = R), nl.

% 2^26 characters: twice that is one more than an atom may hold.
:- doubled(26, a, A), nb_setval(long, A), atom_length(A, L), write(L), nl.
:- nb_getval(long, A), show(concat, atom_concat(A, A, _)).
:- nb_getval(long, A), show(term_to_atom, term_to_atom(A-A, _)).
:- nb_getval(long, A), show(codes, atom_codes(A, _)).
:- nb_getval(long, A), show(sub_atom, sub_atom(A, 0, 1, _, _)).
:- nb_getval(long, A), show(concat_shorter, (atom_concat(A, b, B), atom_length(B, 67108865))).
