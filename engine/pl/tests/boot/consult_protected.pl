% Consulting a file that would redefine a built-in predicate is refused with a permission
% error before anything of it is loaded (no overwrite question on standard input); the
% built-in keeps working and the file's other predicates are not there.
:- catch(consult(redefines_builtin), E, print_message(error, E)).
:- atom_codes(abc, L), write(L), nl.
:- ( callable(harmless) -> write(loaded) ; write(not_loaded) ), nl.
