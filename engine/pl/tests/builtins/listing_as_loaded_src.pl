% Operators set by directives other than a bare op/3, the double_quotes flag set by the file,
% and a clause the consult refuses.
:- (true -> op(700, xfy, ~>) ; true).
a1(x ~> y ~> z).
:- X = 700, op(X, xfx, <==).
b1(a <== b).
:- ensure_loaded(listing_as_loaded_ops).
c1(a <=> b).
:- set_prolog_flag(double_quotes, atom).
s1("ab").
:- set_prolog_flag(double_quotes, codes).
s2("ab").
q(1).
q(2) :- 3.
q(3).
:- op(0, xfy, ~>), op(0, xfx, <==).
