% A script: initialization(main, main) runs main after the file is loaded and ends the run
% with status 0 (the top level never starts, so the query on the input stays unread). The
% clauses of a multifile predicate accumulate over the files that load them; a predicate
% declared discontiguous draws no warning.
:- initialization(main, main).
:- multifile hook/1.
hook(here).
:- discontiguous part/1.
part(1).
between_parts.
part(2).
main :-
    consult(more_hooks),
    findall(X, hook(X), Hooks), write(Hooks), nl,
    findall(Y, part(Y), Parts), write(Parts), nl.
:- write(loaded), nl.
