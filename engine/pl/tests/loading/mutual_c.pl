c(1).
:- consult(mutual_d).
c(2).
