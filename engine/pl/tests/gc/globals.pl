% nb_setval/2,3 copies its value onto the heap; when the heap is short the copy collects it
% first. Values the caller still holds (in its variables and in the arguments of the call) and
% the values stored before survive, and each stored value reads back whole.

% grow(N): N times, in a failure-driven loop, the stored list gets one more element made from
% the old list, so that every copy is bigger than the last.
grow(N) :-
    (   between(1, N, I), nb_getval(k, L), nb_setval(k, [I-f(I, [I])|L]), fail
    ;   true
    ).

% keep(N, Acc, Out): a list built across N calls of nb_setval/3 whose values are as big as it is.
keep(0, Acc, Acc) :- !.
keep(N, Acc, Out) :-
    nb_setval(held, N, g(Acc, Acc)),
    M is N - 1,
    keep(M, [N-h(N)|Acc], Out).

expected_list(0, []) :- !.
expected_list(N, [N-f(N, [N])|T]) :- M is N - 1, expected_list(M, T).

:- nb_setval(k, []), grow(60), nb_getval(k, V), expected_list(60, E),
   ( V == E -> write(grown) ; write(grow_wrong) ), nl.

:- keep(40, [], Out), length(Out, Len), Out = [First|_], last(Out, Last),
   write(Len-First-Last), nl,
   nb_getval(held, 1, g(A, B)), length(A, LA), ( A == B -> write(held(LA)) ; write(held_wrong) ), nl.
