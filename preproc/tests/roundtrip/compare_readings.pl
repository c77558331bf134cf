% How the engine reads each generated clause (cases/cN.pl) and what preproc wrote for it
% (cases/cN.gen): one line "RESULT N Outcome" per case, Outcome one of
%   same            both read, as the same terms (variables renamed, true conjuncts dropped)
%   differs         both read, as different terms (the two readings follow on two lines)
%   input_refused   the engine refuses the clause itself, and what preproc wrote, if anything,
%                   reads
%   both_refused    the engine refuses the clause and what preproc wrote for it
%   output_missing  preproc wrote no file
%   output_refused  the engine refuses what preproc wrote
% The engine's own syntax messages go to the same output; only the RESULT lines count.

compare_cases(N) :-
    between(0, N, I), I < N,
    compare_case(I),
    fail.
compare_cases(_).

compare_case(I) :-
    format(atom(In), 'cases/c~w.pl', [I]),
    format(atom(Out), 'cases/c~w.gen', [I]),
    (   \+ read_all(In, _), present(Out), \+ read_all(Out, _) -> Outcome = both_refused
    ;   \+ read_all(In, _) -> Outcome = input_refused
    ;   \+ present(Out) -> Outcome = output_missing
    ;   \+ read_all(Out, _) -> Outcome = output_refused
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

% read_all(+File, -Terms): every term of the file; fails at a syntax error.
read_all(File, Terms) :-
    open(File, read, S),
    catch(read_terms(S, Terms0), error(syntax_error(_), _), Terms0 = refused),
    close(S),
    Terms0 \== refused,
    Terms = Terms0.

read_terms(S, Terms) :-
    read(S, T),
    (   T == end_of_file -> Terms = []
    ;   Terms = [T|Rest], read_terms(S, Rest)
    ).

same_terms(A, B) :-
    normal(A, NA), normal(B, NB),
    \+ \+ ( numbervars(NA, 0, _), numbervars(NB, 0, _), NA == NB ).

% A clause with its true conjuncts dropped, in the body and inside its control constructs.
normal(V, V) :- var(V), !.
normal([], []) :- !.
normal([C|Cs], [N|Ns]) :- !, normal_clause(C, N), normal(Cs, Ns).

normal_clause(C, C) :- var(C), !.
normal_clause((H :- B), (H :- NB)) :- !, body(B, NB).
normal_clause((:- B), (:- NB)) :- !, body(B, NB).
normal_clause(C, C).

body(G, G) :- var(G), !.
body((A, B), G) :- !,
    body(A, NA), body(B, NB),
    (   NA == true -> G = NB
    ;   NB == true -> G = NA
    ;   G = (NA, NB)
    ).
body((A ; B), (NA ; NB)) :- !, body(A, NA), body(B, NB).
body((A -> B), (NA -> NB)) :- !, body(A, NA), body(B, NB).
body('*->'(A, B), '*->'(NA, NB)) :- !, body(A, NA), body(B, NB).
body(\+ A, \+ NA) :- !, body(A, NA).
body(G, G).
