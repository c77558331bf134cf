% The program the debugger sessions trace, loaded with debugger entries by each case.
app([], L, L).
app([H|T], L, [H|R]) :- app(T, L, R).

nrev([], []).
nrev([H|T], R) :- nrev(T, RT), app(RT, [H], R).

p(X) :- q(X).
q(1).
q(2).

r(X) :- X > 1, throw(too_big(X)).

first(X) :- q(X), !.
