p2(1).
:- ensure_loaded('../mutual_lib/b').
p2(2).
