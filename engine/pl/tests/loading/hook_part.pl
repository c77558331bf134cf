% Consulted three times by reconsult.pl.
:- multifile hook/1.
:- dynamic seen/1.
hook(part(1)).
hook(part(X)) :- X = 2.
seen(part).
