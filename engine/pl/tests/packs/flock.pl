% Flock packs written as instruction lists: the order in which branches run, the removal of
% succeeded branches, nested tables, and the choicepoint the pack fails back to.

log(X) :- write(X), nl.

% A branch: label L, log(N), then flock_success (ok) or fail.
branch(L, N, How, [i(362, L), Put, i(72, log(_)), i(193, 1, 0, 0), End]) :-
    put(N, Put),
    end(How, End).
end(ok, i(182)).
end(no, i(157)).
put(N, i(86, 1, N)) :- integer(N).
put(A, i(28, 1, A)) :- atom(A).

table(Labels, [i(180, 0), i(193, 1, 0, 0)|Fills]) :- fills(Labels, Fills).
fills([], []).
fills([L|Ls], [i(179, L)|Fs]) :- fills(Ls, Fs).

concat([], []).
concat([L|Ls], R) :- concat(Ls, R0), append(L, R0, R).

load_pack(Name, Tables, Words, Body) :-
    append([h(Name, 0), i(178, Tables, Words, 0)|Body], [i(361)], Code),
    load_in_core(Code).

% Three branches, only the first succeeds: it is not run again, the last one moves into its
% slot and runs next.
make_three :-
    table([1, 2, 3], T), branch(1, 0, ok, B0), branch(2, 1, no, B1), branch(3, 2, no, B2),
    concat([T, B0, B1, B2], Body),
    load_pack(three, 1, 3, Body).

% An outer table of two branches; the first leads to an inner table whose branches both
% succeed, so the first outer branch goes as well; the second outer branch then succeeds and
% the emptied outer table fails back to where the pack started.
make_nested :-
    table([1, 2], Outer),
    Inner = [i(362, 1), i(28, 1, inner), i(72, log(_)), i(193, 1, 0, 0)|InnerTable],
    table([3, 4], InnerTable),
    branch(2, outer2, ok, B2), branch(3, in1, ok, B3), branch(4, in2, ok, B4),
    concat([Outer, Inner, B2, B3, B4], Body),
    load_pack(nested, 2, 4, Body).

% A pack whose tables are not sized (flock_start 0 0) and a table entry with no target (-1):
% that branch fails, the others run.
make_unsized :-
    table([1, -1, 2], T), branch(1, a, no, B1), branch(2, b, ok, B2),
    concat([T, B1, B2], Body),
    load_pack(unsized, 0, 0, Body).

run(P) :- write(run(P)), nl, ( call(P) ; write(after(P)), nl ), fail.
run(_).

:- load_in_core([h(filler, 0), i(159), i(361)]).
:- make_three, make_nested, make_unsized.
:- run(three).
:- run(three).
:- run(nested).
:- run(unsized).
% The code collector slides the packs down over a dropped block: their tables follow.
:- load_in_core([h(filler, 0), i(157), i(361)]), gccode, run(three), run(nested).
:- info_pack(log(_)).
:- info_pack(undefined_one).
:- info_pack(3).
