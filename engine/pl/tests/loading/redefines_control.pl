% Consulted by refused.pl.
true :- fail.
catch(_, _, _).
','(_, _).
call(_).
atom_length(_, 0).
after_refused(loaded).
split(1).
other(_).
split(2).
kept(X) :- Y = 1.
p(X) :- 3.
kept(2) :- X is foo + 1, write(X).
:- fail.
:- X is foo + 1, write(X).
