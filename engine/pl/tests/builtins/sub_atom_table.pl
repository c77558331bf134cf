% sub_atom/5 over a table of modes: every solution, in the order they come, or the error. The
% expected output is what another Prolog system gives for the same table, but for three cases
% where that system accepts a number for an atom and this one raises the standard's type error
% (sub_atom(12, ...), a Sub of 1).
sa_case(sub_atom(abc, B, L, A, S), B-L-A-S).
sa_case(sub_atom('', B, L, A, S), B-L-A-S).
sa_case(sub_atom(abracadabra, B, L, A, abra), B-L-A).
sa_case(sub_atom(abracadabra, B, 1, A, a), B-A).
sa_case(sub_atom(abracadabra, B, L, A, ''), B-L-A).
sa_case(sub_atom(aaaa, B, L, A, aa), B-L-A).
sa_case(sub_atom(abcde, 1, L, A, S), L-A-S).
sa_case(sub_atom(abcde, B, 2, A, S), B-A-S).
sa_case(sub_atom(abcde, B, L, 2, S), B-L-S).
sa_case(sub_atom(abcde, B, 2, 1, S), B-S).
sa_case(sub_atom(abcde, 2, L, 1, S), L-S).
sa_case(sub_atom(abcde, 2, 2, A, S), A-S).
sa_case(sub_atom(abcde, 5, L, A, S), L-A-S).
sa_case(sub_atom(abcde, 6, _, _, _), none).
sa_case(sub_atom(abcde, B, 6, _, _), B).
sa_case(sub_atom(abcde, _, 3, 3, _), none).
sa_case(sub_atom(abcde, 1, 3, 1, bcd), yes).
sa_case(sub_atom(abcde, 1, 3, 1, bce), yes).
sa_case(sub_atom(abcde, 1, L, A, cd), L-A).
sa_case(sub_atom(abcde, B, L, 1, cd), B-L).
sa_case(sub_atom(abcde, B, 3, A, cd), B-A).
sa_case(sub_atom(abcde, B, L, A, abcdef), B-L-A).
sa_case((sub_atom('h\xe9\llo w\xf6\rld', B, 1, A, S), atom_codes(S, Cs)), B-A-Cs).
sa_case(sub_atom('h\xe9\llo w\xf6\rld', B, L, A, '\xf6\'), B-L-A).
sa_case(sub_atom(_, _, _, _, _), none).
sa_case(sub_atom(f(a), _, _, _, _), none).
sa_case(sub_atom(12, _, _, _, _), none).
sa_case(sub_atom(abc, a, _, _, _), none).
sa_case(sub_atom(abc, _, 1.0, _, _), none).
sa_case(sub_atom(abc, _, _, x, _), none).
sa_case(sub_atom(abc, _, _, _, 1), none).
sa_case(sub_atom(abc, _, _, _, f(x)), none).
sa_case(sub_atom(abc, -1, _, _, _), none).
sa_case(sub_atom(abc, _, -2, _, _), none).
sa_case(sub_atom(abc, _, _, -3, _), none).
sa_case(sub_atom(abc, a, _, _, 1), none).

sa_run(G, T) :-
    catch(( findall(T, G, Ts), R = Ts ), error(E, _), R = error(E)),
    writeq(R), nl.

:- forall(sa_case(G, T), sa_run(G, T)).
