s(1).
:- write(loading_self), nl.
:- ensure_loaded('./mutual_self').
s(2).
