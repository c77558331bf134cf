% Files that load each other: a file whose loading has begun is not loaded again, by
% ensure_loaded/1 (which succeeds, as it does for a file loaded before) nor by consult/1 (which
% warns): each loads once, whole, compiled from source and then from the compiled files. A file
% is known by what it is, whatever name reaches it ('../mutual_kb/a' from the folder beside it,
% './mutual_self' from itself).
:- consult(mutual_a).
:- findall(X, p(X), P), findall(X, q(X), Q), findall(X, r(X), R), write(res(P, Q, R)), nl.
:- consult(mutual_a).
:- findall(X, p(X), P), findall(X, q(X), Q), findall(X, r(X), R), write(res(P, Q, R)), nl.
:- consult(mutual_c).
:- findall(X, c(X), C), findall(X, d(X), D), write(res(C, D)), nl.
:- consult('mutual_kb/a').
:- findall(X, p2(X), P), findall(X, r2(X), R), write(res(P, R)), nl.
:- consult('mutual_kb/a').
:- findall(X, p2(X), P), findall(X, r2(X), R), write(res(P, R)), nl.
:- ensure_loaded(mutual_self), ensure_loaded('./mutual_self'), findall(X, s(X), S), write(S), nl.
