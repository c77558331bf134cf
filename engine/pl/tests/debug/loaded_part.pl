r(included).
:- r(included), \+ q(2), write(included), nl.
