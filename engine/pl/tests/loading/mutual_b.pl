r(1).
:- ensure_loaded(mutual_a).
r(2).
