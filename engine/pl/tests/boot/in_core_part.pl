% Consulted by consult_read_only.pl, which keeps its .w file from being written.
:- write(in_core_directive), nl.
in_core_fact(loaded).
