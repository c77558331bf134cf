% Compile time of long branches: a flock pack, an adpack and a pack compiled in place of two
% branches whose first has N goals, and a plain clause of N body goals compiled by the
% compiler (toc_compile_terms/2), for N = 1,000 to 32,000 doubling. The goals are calls
% (step(X, Y1), step(X, Y2), ...: the clause's variable X and one of their own), or negations
% of such calls, each of which the compiler makes a predicate of its own. Each line: what,
% goals, N, processor seconds (statistics(cputime, _)). All should grow about linearly in N.
%
% usage: plurn bench/long_branches.pl   (prints the table and halts)
%
% (Chained variables, step(X0, X1), step(X1, X2), ..., are a permanent variable a call, and
% more than 3,048 of them live at one call are more than a call's active-variables word names.)

sizes([1000, 2000, 4000, 8000, 16000, 32000]).

step(X, Y) :- Y is X + 1.

goal(call, X, step(X, _)).
goal(negation, X, \+ step(X, _)).

goals(Form, N, X, G) :- goals(Form, 1, N, X, G).
goals(Form, N, N, X, G) :- !, goal(Form, X, G).
goals(Form, I, N, X, (G, Gs)) :- goal(Form, X, G), I1 is I + 1, goals(Form, I1, N, X, Gs).

time(What, Form, N, Goal) :-
    garbage_collect,
    statistics(cputime, T0),
    call(Goal),
    statistics(cputime, T1),
    Seconds is T1 - T0,
    format("~w~t~8|~w~t~18|~d~t~26|~3f~n", [What, Form, N, Seconds]).

pack(Kind, Form, N) :-
    goals(Form, N, X, G),
    number_codes(N, Cs), atom_codes(A, Cs),
    atomic_list_concat([long_, Kind, '_', Form, A], Name),
    Head =.. [Name, X],
    time(Kind, Form, N, compile_pack((Head :- (G ; true)), Kind)).

plain_clause(Form, N) :-
    goals(Form, N, X, G),
    time(clause, Form, N, toc_compile_terms([(long_clause(X) :- G)], _)).

:- sizes(Ns),
   forall(( member(Form, [call, negation]), member(K, [flock, adpack, cf]), member(N, Ns) ), pack(K, Form, N)),
   forall(( member(Form, [call, negation]), member(N, Ns) ), plain_clause(Form, N)),
   halt.
