:- assertz(loads(b)).
once_b(1).
