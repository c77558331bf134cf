p(1). p(2).
:- consult(mutual_b).
q(1). q(2).
