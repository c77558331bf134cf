% Consulted by script_main.pl: adds a clause to the multifile hook/1.
:- multifile hook/1.
hook(there).
