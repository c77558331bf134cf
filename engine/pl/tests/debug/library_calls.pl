% A traced predicate's calls of library predicates show the library's goals, as written in the
% source (the user's calls reach them through the user's module).
:- load_debug_on, consult(joined), load_debug_off.
