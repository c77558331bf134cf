% Consulted by consult_compiled_file.pl, first as a source, then as its compiled .w file.
:- write(directive_ran), nl.
w_fact(from_w).
