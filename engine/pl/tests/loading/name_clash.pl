% A user's file may define predicates named like the library's: its own code (and the goals it
% passes to findall/3) uses its definitions, while the system's code and other files keep the
% library's. The compiler, which uses append/3 and member/2 itself, still compiles a file.
:- consult(own_lists).
:- own_test.
:- append(X, [c], [a, b, c]), write(library_append(X)), nl.
:- ( member(b, [a, b]) -> write(library_member) ; write(own_member) ), nl.
:- last([1, 2, 3], L), write(library_last(L)), nl.
:- consult(another_file).
:- another_fact(F), write(F), nl.
