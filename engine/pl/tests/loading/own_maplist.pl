% Consulted last by library_meta_calls.pl: a user's file defining a meta-predicate of the library
% itself gets its goal arguments as written, not wrapped for resolving at run time.
maplist(C, _, _, _) :- write(own_maplist(C)), nl.
:- maplist(last, a, b, c).
:- G = last, maplist(G, a, b, c).
