% library(system): the date and time of now, in their ranges.
:- use_module(library(system)).

plausible(datime(Y, Mo, D, H, Mi, S)) :-
    integer(Y), Y >= 2000,
    Mo >= 1, Mo =< 12, D >= 1, D =< 31,
    H >= 0, H =< 23, Mi >= 0, Mi =< 59, S >= 0, S =< 60.

:- datime(T), ( plausible(T) -> write(plausible) ; write(implausible(T)) ), nl.
:- ( datime(datime(1999, _, _, _, _, _)) -> write(matched_a_past_year) ; write(no_match) ), nl.
