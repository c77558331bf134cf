% How the engine reads each source (cases/cN.pl) and what preproc wrote for it (cases/cN.gen),
% running the op/3 goals of directives as they are read, each file from the operator table
% the engine starts with. One line "RESULT N Outcome" per case, Outcome one of
%   same        both read, as the same terms
%   differs     both read, as different terms (the two readings follow)
%   refused     the engine refuses the source or an op/3 goal of it
%   missing     preproc wrote no file
%   unreadable  the engine refuses what preproc wrote
% The engine's own messages go to the same output; only the RESULT lines count.

:- dynamic start_op/3.

remember_operators :-
    forall(current_op(P, T, N), assertz(start_op(P, T, N))).

% The operator table back as the engine started: the names defined since go, the standard
% ones come back (',' and '|' cannot be changed and are left alone).
restore_operators :-
    forall(( current_op(_, T, N), \+ start_op(_, T, N), N \== (','), N \== '|' ),
           catch(op(0, T, N), _, true)),
    forall(( start_op(P, T, N), N \== (','), N \== '|' ), catch(op(P, T, N), _, true)).

compare_cases(N) :-
    remember_operators,
    between(0, N, I), I < N,
    compare_case(I),
    fail.
compare_cases(_).

compare_case(I) :-
    format(atom(In), 'cases/c~w.pl', [I]),
    format(atom(Out), 'cases/c~w.gen', [I]),
    (   \+ read_all(In, _) -> Outcome = refused
    ;   \+ present(Out) -> Outcome = missing
    ;   \+ read_all(Out, _) -> Outcome = unreadable
    ;   read_all(In, A), read_all(Out, B), same_terms(A, B) -> Outcome = same
    ;   Outcome = differs
    ),
    format('RESULT ~w ~w~n', [I, Outcome]),
    (   Outcome == differs
    ->  read_all(In, A1), read_all(Out, B1),
        format('ENGINE ~q~nOUTPUT ~q~n', [A1, B1])
    ;   true
    ).

present(File) :- catch(open(File, read, S), _, fail), close(S).

% read_all(+File, -Terms): every term of the file, read from the starting operator table with
% the op/3 goals of its directives run; fails at a syntax error or a refused op/3 goal.
read_all(File, Terms) :-
    restore_operators,
    open(File, read, S),
    catch(read_terms(S, Terms0), _, Terms0 = refused),
    close(S),
    restore_operators,
    Terms0 \== refused,
    Terms = Terms0.

read_terms(S, Terms) :-
    read(S, T),
    (   T == end_of_file -> Terms = []
    ;   run_operators(T), Terms = [T|Rest], read_terms(S, Rest)
    ).

run_operators((:- Goals)) :- !, run_goals(Goals).
run_operators(_).

run_goals(G) :- var(G), !.
run_goals((A, B)) :- !, run_goals(A), run_goals(B).
run_goals(op(P, T, N)) :- !, op(P, T, N).
run_goals(_).

same_terms(A, B) :- \+ \+ ( numbervars(A, 0, _), numbervars(B, 0, _), A == B ).
