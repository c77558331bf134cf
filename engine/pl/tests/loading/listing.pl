% listing/0,1 show the static predicates of consulted files, as they were read, beside the
% dynamic ones; a library name the file defines is listed too. A file consulted again lists
% its new clauses.
:- dynamic count/1.
count(0).
grand(X, Z) :- parent(X, Y), ( parent(Y, Z) -> true ; fail ).
parent(a, b).
parent(b, c).
last(_, mine).
:- listing(grand/2).
:- listing(last).
:- listing.
:- open('changed.pl', write, S), write(S, 'changed(1).\n'), close(S), consult(changed).
:- open('changed.pl', write, S), write(S, 'changed(2).\nchanged(3).\n'), close(S), consult(changed).
:- listing(changed/1).
