% Consulted with debugger entries by the loader_goals cases: a directive that calls the file's
% own predicates, and an included file with a directive of its own.
p(X) :- q(X).
q(1).
:- p(1), write(loaded), nl.
:- include(loaded_part).
