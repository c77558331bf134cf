% Consulted by library_names.pl, once compiled and once from its .w file: a user's subtract/3
% stays the user's after a call of union/3 has loaded library(lists) on its own.
subtract(_, _, mine_sub).
:- union([a], [b], U), write(autoloaded_union(U)), nl.
:- subtract([a], [a], S), write(after_autoload(S)), nl.
