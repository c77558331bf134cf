% A consulted source is compiled to the .w file beside it; consulting that .w file loads it
% directly (load_file/2) and runs its directives again.
:- consult(compiled_part).
:- consult('compiled_part.w').
:- w_fact(X), write(X), nl.
