% A user's definition of a library name wins wherever the call stands: in closures handed to
% meta-predicates, in clauses asserted or dynamic, qualified with user:, after the library that
% holds the name is loaded. Each file is first compiled by a run of its own (which writes its
% .w file), then consulted here, where the .w files are reused; last the top level's goals
% (library_names.in).
:- shell('touch -d 2001-01-01 library_names_*.pl && for f in calls autoload subtract; do /proc/$PPID/exe --batch library_names_$f.pl </dev/null; done', _).
:- write('-- reused'), nl.
:- consult(library_names_calls).
:- consult(library_names_autoload).
:- consult(library_names_subtract).
