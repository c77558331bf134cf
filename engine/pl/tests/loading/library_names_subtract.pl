% Consulted by library_names.pl, once compiled and once from its .w file: a user's subtract/3,
% defined before library(lists) is loaded, stays what this file and the top level call.
subtract(_, _, mine_sub).
:- subtract([a], [a], S), write(before_use_module(S)), nl.
:- use_module(library(lists)).
:- subtract([a], [a], S), write(after_use_module(S)), nl.
:- union([a], [b], U), write(library_union(U)), nl.
