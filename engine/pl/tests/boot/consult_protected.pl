% A source clause that would redefine a standard built-in predicate is refused with a
% permission error naming its file and line (no overwrite question on standard input), and
% the rest of the source loads; a compiled .w file is refused whole when the loader reaches the
% protected predicate, with a permission error naming it. The built-in keeps working.
:- catch(consult(redefines_builtin), E, print_message(error, E)).
:- atom_codes(abc, L), write(L), nl.
:- ( catch(harmless, _, fail) -> write(loaded) ; write(not_loaded) ), nl.
:- toc_compile_files(['redefines_builtin.pl'], 'unchecked.w').
:- catch(consult('unchecked.w'), E, print_message(error, E)).
:- atom_codes(abc, L), write(L), nl.
