% If-then-else nested 1,000 deep, as a learned model written as a program nests it, compiles in
% a moment (its cost once grew with the cube of the depth) and runs each branch: nested in the
% else branches, with conditions that jump or that call a predicate, and nested in the then
% branches. The sources are written here, as they are long. Beside them, branches that share
% variables with the condition, with the goals around them or with each other.
:- initialization(main).

main :-
    Depth = 1000,
    open('deep_source.pl', write, S),
    else_nest(Depth, jump, Jumps), format(S, 'jumps(X, C) :- ~w.~n', [Jumps]),
    else_nest(Depth, call, Calls), format(S, 'calls(X, C) :- ~w.~n', [Calls]),
    then_nest(Depth, Thens), format(S, 'thens(X, C) :- ~w.~n', [Thens]),
    write(S, 'is_above(X, I) :- X > I.'), nl(S),
    forall(shared(K, R, B), portray_clause(S, (case(K, R) :- B))),
    close(S),
    consult(deep_source),
    forall(member(X, [1, 500, 1000, 1001]),
           ( jumps(X, C1), calls(X, C2), thens(X, C3), write(X-[C1, C2, C3]), nl )),
    forall(shared(K, _, _), ( findall(R, case(K, R), L), write(K-L), nl )).

% ( X =:= 1 -> C = c(1) ; ( X =:= 2 -> C = c(2) ; ... C = none ) ), or with is_above(I, X)
% standing for X < I.
else_nest(D, Kind, Body) :- else_nest(1, D, Kind, Body).
else_nest(I, D, _, 'C = none') :- I > D, !.
else_nest(I, D, Kind, ( Cond -> 'C' = c(I) ; Rest )) :-
    cond(Kind, I, Cond),
    I1 is I + 1,
    else_nest(I1, D, Kind, Rest).

cond(jump, I, 'X' =:= I).
cond(call, I, is_above(J, 'X')) :- J is I + 1.

% ( X > 0 -> ( X > 1 -> ... ; C = t(1) ) ; C = t(0) ): C = t(min(X, D)).
then_nest(D, Body) :- then_nest(0, D, Body).
then_nest(D, D, 'C' = t(D)) :- !.
then_nest(I, D, ( 'X' > I -> Then ; 'C' = t(I) )) :-
    I1 is I + 1,
    then_nest(I1, D, Then).

% Variables the condition binds for its then branch, a variable both branches bind for the
% goal after them, one each branch has alone, a cut inside the condition, and a disjunction
% inside a branch over a variable of the condition; case(Name, R) :- Body gives R.
shared(bound_by_condition, R, ( member(X-Y, [1-a, 2-b]), ( X > 1 -> R = Y ; R = none(Y) ) )).
shared(bound_by_both, R, ( ( member(X, [1, 2]) -> Y = X ; Y = 0 ), R = Y-X )).
shared(own_in_each, R, ( member(X, [1, 2]), ( X > 1 -> Z = big, R = Z ; Z = small, R = Z ) )).
shared(cut_in_condition, R, ( member(X, [1, 2, 3]), ( ( member(Y, [2, 3]), Y >= X, ! ) -> R = X-Y ; R = none ) )).
shared(disjunction_in_then, R, ( member(X, [0, 1]), ( member(Y, [X, 5]) -> ( R = Y ; R = Y-Y ) ; R = none ) )).
shared(called_in_else, R, ( member(X, [0, 1]), ( X > 0 -> R = X ; is_above(1, X), R = below(X) ) )).
