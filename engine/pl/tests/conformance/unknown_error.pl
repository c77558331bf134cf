% The conformance suite run with the flag unknown set to error, and the flag put back after:
% loading and running it calls no undefined predicate, so the output is the suite's own but
% for the one case that asks for the flag's default value.
:- set_prolog_flag(unknown, error).
:- consult(conformance).
:- set_prolog_flag(unknown, warning), current_prolog_flag(unknown, F), write(unknown = F), nl.
