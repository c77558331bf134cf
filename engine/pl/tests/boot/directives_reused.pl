% A source with directives between its clauses is consulted by another run first (which
% compiles it and writes its .w file, newer than the source), then here, where the .w file is
% reused: both loads give the directives the same program, in the order of the source.
:- shell('touch -d 2001-01-01 directives_reused_part.pl && /proc/$PPID/exe --batch directives_reused_part.pl </dev/null', _).
:- write('-- reused'), nl.
:- consult(directives_reused_part).
