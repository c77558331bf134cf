% listing/1 of a static predicate shows the clauses the program runs, as they were read when
% their file was loaded, written under the operators of the moment; it never reads the files
% again, so the messages of a consult are not repeated. The file loaded last that defines a
% predicate holds its code, also when a compiled file is reused; a module's own predicates are
% listed too.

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
