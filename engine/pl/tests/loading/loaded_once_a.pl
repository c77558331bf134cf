:- assertz(loads(a)).
once_a(1).
