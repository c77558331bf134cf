% A source whose compiled file cannot be written beside it (here a directory stands in the
% way) is loaded from memory, with a warning; its directives run as they are read.
:- shell('mkdir -p in_core_part.w', _).
:- consult(in_core_part).
:- in_core_fact(X), write(X), nl.
