% A user's file defining a library name (last/2) reaches its own definition from goals nested in
% control constructs inside meta arguments, compiled and through call/1: first when another run
% compiles nested_meta_part.pl and writes its .w file, then here, where the .w file is reused;
% last the top level's goals (nested_meta_calls.in).
:- shell('touch -d 2001-01-01 nested_meta_part.pl && /proc/$PPID/exe --batch nested_meta_part.pl </dev/null', _).
:- write('-- reused'), nl.
:- consult(nested_meta_part).
