z :- '$helper'(A), write(A), nl.
'$helper'(hidden).
u :- list_to_assoc([a-1], t(a,1,=,t,t)), ord_union([a], [b], [a,b]), atom_length(abc, 3).
