% listing/1 of a static predicate reads the clauses again from the file consulted last that
% defines it, under the operators in force when that consult began and the file's own op/3
% directives as they come, and writes them under the operators of the moment; the read is
% silent, so the messages of a consult are not repeated, and the operators are as before after
% it. A reused compiled file and a module's own predicates are listed too.

:- consult(listing_loaded_ops), consult(listing_loaded_bad).
:- write('-- after the consults'), nl.
:- listing(q/1), listing(r/1), listing(t/1), listing(g/2), listing(no_such).
:- q(X), write_canonical(X), nl.

% Loaded again from its reused compiled file.
:- consult(listing_loaded_ops), listing(q/1).

% Another file defines q/1, then the first one is loaded again.
:- open('listing_loaded_new.pl', write, S), write(S, 'q(new).\n'), close(S),
   consult(listing_loaded_new), listing(q/1),
   consult(listing_loaded_ops), listing(q/1).

:- consult(listing_loaded_mod), listing(lp/1), listing(lq/1).

% A file read under an operator defined before its consult and taken away after it.
:- op(700, xfx, ~~~),
   open('listing_loaded_top.pl', write, S), write(S, 's(a ~~~ b).\n'), close(S),
   consult(listing_loaded_top), op(0, xfx, ~~~),
   findall(op(P, T, N), current_op(P, T, N), Before),
   listing(s/1),
   findall(op(P, T, N), current_op(P, T, N), After),
   (   After == Before -> write('operators as before') ; write(changed(Before, After)) ), nl.

% An included file's clauses and operators, the operator taken away after the consult.
:- consult(listing_loaded_inc), op(0, xfx, <~>), listing(u/1).
