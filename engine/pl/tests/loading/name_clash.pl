% A user's file may define predicates named like the library's: then its definitions are what
% every user file (consulted before or after it) and the top level call, while the system's
% code keeps the library's: the compiler, which uses append/3 and member/2 itself, still
% compiles a file. A library predicate that no user file defines stays the library's.
:- consult(own_lists).
:- own_test.
:- append(a, b, Z), write(this_file(Z)), nl.
:- ( member(q, own(q)) -> write(this_file(own_member)) ; write(this_file(library_member)) ), nl.
:- findall(X, member(X, own(r)), L), write(this_file(L)), nl.
:- consult(another_file).
:- another_fact(F), write(F), nl.
:- another_append(Z), write(another_file(Z)), nl.
:- msort([b, a], L), write(L), nl.
