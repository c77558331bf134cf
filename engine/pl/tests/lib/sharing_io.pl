% library(sharing_io): a term whose printed form is exponential in its size is written once per
% repeated subterm and read back with that sharing restored; other terms read back unchanged.
:- use_module(library(sharing_io)).

% doubled(N, T): f(T0, T0) nested N times; its printed tree has 2^N leaves.
doubled(0, leaf) :- !.
doubled(N, f(T, T)) :- N1 is N - 1, doubled(N1, T).

% The written form: each repeated subterm defined once, before the terms that use it.
:- doubled(3, T), open('small.txt', write, S), write_shared(S, T), close(S),
   open('small.txt', read, R), read(R, Text), close(R),
   '$numbervars'(Text, 0, _), writeq(Text), nl.

:- doubled(60, T), open('shared.txt', write, S),
   write_shared(S, T),
   write_shared(S, [1, 2, 3]),
   write_shared(S, g(X, h(X), h(X), _)),
   write_shared(S, k('$shared'([], a))),
   close(S).
% The deep term comes back as a chain of 60 shared levels: both arguments of each level are
% the same term (checked by identity, without walking the 2^60 leaves).
same_levels(leaf, 0).
same_levels(f(A, B), N) :- A == B, same_levels(A, N0), N is N0 + 1.
:- open('shared.txt', read, S),
   read_shared(S, T1), read_shared(S, T2), read_shared(S, T3), read_shared(S, T4),
   read_shared(S, T5),
   close(S),
   ( same_levels(T1, N) -> write(levels(N)) ; write(not_shared) ), nl,
   R = [T2, T3, T4, T5], '$numbervars'(R, 0, _), writeq(R), nl.

% A long list (deep on its tail side) and its copy in one term.
upto(N, N, [N]) :- !.
upto(I, N, [I|Is]) :- I1 is I + 1, upto(I1, N, Is).
:- upto(1, 20000, L), open('list.txt', write, S), write_shared(S, x(L, L)), close(S),
   open('list.txt', read, R), read_shared(R, x(A, B)), close(R),
   ( A == L, B == L -> write(long_list_ok) ; write(long_list_differs) ), nl.

% A term that is not in the shared form is taken as it is; a malformed definition is an error.
:- open('plain.txt', write, S), write(S, 'p(1).\n'), write(S, '\'$shared\'([a], b).\n'), close(S),
   open('plain.txt', read, R), read_shared(R, P),
   catch(read_shared(R, _), E, true), close(R),
   writeq(P), nl, writeq(E), nl.

% The current streams: a shared term on the standard input (this test's input) comes back
% with its sharing, and is written again on the current output.
:- read_shared(T), T = pair(A, B), ( A == B -> write(input_shared) ; write(input_not_shared) ), nl,
   open('current.txt', write, S), set_output(S), write_shared(T), set_output(user_output),
   close(S),
   open('current.txt', read, R), read(R, Text), close(R),
   '$numbervars'(Text, 0, _), writeq(Text), nl.
