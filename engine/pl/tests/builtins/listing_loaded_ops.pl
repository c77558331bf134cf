% Clauses read under operators that the file changes afterwards.
:- op(200, yfx, ^).
q(2^3^4).
:- op(700, xfx, ===).
r(a === b).
r(- (1)).
g --> [x], g.
g --> [].
:- op(0, xfx, ===).
:- op(200, xfy, ^).
