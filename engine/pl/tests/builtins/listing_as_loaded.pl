% listing/1 of a static predicate shows its clauses as they were loaded: read under the
% operators and the double_quotes flag in force at each place of the file, whatever directive
% set them; without the clauses its consult refused; the clauses typed on the standard input
% too; and a file that is gone or has changed since its consult is named as what cannot be shown.

:- consult(listing_as_loaded_src).
:- write('-- after the consult'), nl.
:- listing(a1/1), listing(b1/1), listing(c1/1), listing(s1/1), listing(s2/1), listing(q/1).

% Loaded again from its reused compiled file, which keeps what listing needs.
:- consult(listing_as_loaded_src), listing(s1/1), listing(q/1).

% A source replaced, then moved away, after its consult.
:- open('listing_as_loaded_tmp.pl', write, S), write(S, 'v(1).\n'), close(S),
   consult(listing_as_loaded_tmp), listing(v/1),
   open('listing_as_loaded_tmp.pl', write, S2), write(S2, 'v(2).\nv(3).\n'), close(S2),
   listing(v/1),
   io_utils(1, 'listing_as_loaded_tmp.pl', 'listing_as_loaded_moved.pl'), listing(v/1).

% A file whose included file has changed since its consult.
:- open('listing_as_loaded_inc.pl', write, S), write(S, 'i(1).\n'), close(S),
   open('listing_as_loaded_main.pl', write, S2),
   write(S2, ':- include(listing_as_loaded_inc).\nj(1).\n'), close(S2),
   consult(listing_as_loaded_main), listing(i/1),
   open('listing_as_loaded_inc.pl', append, S3), write(S3, 'i(2).\n'), close(S3),
   listing(i/1).

% The declaration of a dynamic predicate reads back when dynamic is a user's prefix operator.
:- op(100, fx, dynamic), assertz(d(1)),
   tell('listing_as_loaded_d.txt'), listing(d/1), told,
   open('listing_as_loaded_d.txt', read, S), read(S, T1), read(S, T2), close(S),
   write_canonical([T1, T2]), nl,
   op(1150, fx, dynamic).

% Clauses typed on the standard input.
:- [user], listing(w/1).
