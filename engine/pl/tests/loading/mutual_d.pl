d(1).
:- consult(mutual_c).
d(2).
