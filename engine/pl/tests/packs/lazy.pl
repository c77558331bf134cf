% Lazy packs that outgrow their flock index (more than 20 tables) and its areas (more than
% 1,000 words) while branches are compiled as they first run; a collection between runs.

rec(I, J) :- nb_getval(count, N), N1 is N + 1 + I * 0 + J * 0, nb_setval(count, N1).

% Thirty branches X = I, each with forty leaves X + J < 45, rec(I, J).
% (Built without findall/3, which would copy the shared variable X.)
tree((X = X, T)) :- upto(0, 29, Is), branches(Is, X, Bs), disj(Bs, T).
branches([], _, []).
branches([I|Is], X, [(X = I, T)|Bs]) :- upto(0, 39, Js), leaves(Js, I, X, Ls), disj(Ls, T), branches(Is, X, Bs).
leaves([], _, _, []).
leaves([J|Js], I, X, [(S is X + J, S < 45, rec(I, J))|Ls]) :- leaves(Js, I, X, Ls).
disj([B], B) :- !.
disj([B|Bs], (B ; T)) :- disj(Bs, T).
upto(L, H, []) :- L > H, !.
upto(L, H, [L|T]) :- L1 is L + 1, upto(L1, H, T).

count(P, N) :- nb_setval(count, 0), ( call(P) ; true ), nb_getval(count, N).
garbage :- length(L, 3000), gcheap(doit, 0), L = [_|_].

run(Name, Jit) :-
    nb_setval(jit_packs, Jit), tree(T), compile_pack((Name :- T), lazy),
    count(Name, N1), garbage, count(Name, N2), cf_size(Name, S),
    write(Name - Jit - N1 - N2), nl,
    ( S > 1000 -> write(compiled), nl ; write(size(S)), nl ).

% By call/1: the leaves whose I + J < 45.
:- findall(x, ( between(0, 29, I), between(0, 39, J), I + J < 45 ), L), length(L, N), write(alone(N)), nl.
:- run(whole_branches, no).
:- run(one_level, yes).
