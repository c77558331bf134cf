:- assertz(loads(c)).
once_c(1).
