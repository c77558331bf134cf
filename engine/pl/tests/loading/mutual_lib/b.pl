r2(1).
:- ensure_loaded('../mutual_kb/a').
r2(2).
