% The call/1 side of the property test on another Prolog system (its output is what
% property.expected lists as alone(...)).
collect.
:- include(property_core).
run(0, _) :- !.
run(K, S0) :- case(S0, _, Alone, S), write(alone(Alone)), nl, K1 is K - 1, run(K1, S).
:- facts(30, 7, S), run(40, S), halt.
