% The five-houses puzzle: who keeps the zebra and who drinks water.

bench(N) :- zebra_repeat(N), zebra_answer(Zebra, Water, Houses),
    write(zebra(Zebra)), nl, write(water(Water)), nl, zebra_write(Houses).

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
zebra_repeat(N) :- zebra_count(1, N), \+ \+ zebra_answer(_, _, _), fail.
zebra_repeat(_).

zebra_count(I, N) :- I =< N.
zebra_count(I, N) :- I < N, J is I + 1, zebra_count(J, N).

zebra_write([]).
zebra_write([H|Hs]) :- write(H), nl, zebra_write(Hs).

% house(Colour, Nation, Pet, Drink, Smoke)
zebra_answer(Zebra, Water, Hs) :-
    Hs = [house(_, norwegian, _, _, _), _, house(_, _, _, milk, _), _, _],
    zebra_member(house(red, english, _, _, _), Hs),
    zebra_member(house(_, spanish, dog, _, _), Hs),
    zebra_member(house(green, _, _, coffee, _), Hs),
    zebra_member(house(_, ukrainian, _, tea, _), Hs),
    zebra_right_of(house(green, _, _, _, _), house(ivory, _, _, _, _), Hs),
    zebra_member(house(_, _, snails, _, winston), Hs),
    zebra_member(house(yellow, _, _, _, kools), Hs),
    zebra_next_to(house(_, _, _, _, chesterfield), house(_, _, fox, _, _), Hs),
    zebra_next_to(house(_, _, _, _, kools), house(_, _, horse, _, _), Hs),
    zebra_member(house(_, _, _, orange_juice, lucky), Hs),
    zebra_member(house(_, japanese, _, _, parliament), Hs),
    zebra_next_to(house(_, norwegian, _, _, _), house(blue, _, _, _, _), Hs),
    zebra_member(house(_, Zebra, zebra, _, _), Hs),
    zebra_member(house(_, Water, _, water, _), Hs).

zebra_member(X, [X|_]).
zebra_member(X, [_|T]) :- zebra_member(X, T).

zebra_right_of(R, L, [L, R|_]).
zebra_right_of(R, L, [_|T]) :- zebra_right_of(R, L, T).

zebra_next_to(A, B, Hs) :- zebra_right_of(A, B, Hs).
zebra_next_to(A, B, Hs) :- zebra_right_of(B, A, Hs).
