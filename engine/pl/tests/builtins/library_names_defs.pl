append(x, y, z).
last(a, b).
partition(p, l, i, e).
% A call of a library predicate the file does not define.
uses_member(X) :- member(X, [1]), reverse([1, 2], _).
