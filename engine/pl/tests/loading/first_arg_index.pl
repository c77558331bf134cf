% First-argument indexing of a consulted predicate whose clauses mix every kind of key (atoms,
% small integers, floats, structures, lists, variables, keys met again later): each call
% pattern finds exactly the clauses that match, in the order of the source.
m(a, 1). m(X, 2) :- X \== zz. m(f(x), 3). m([1], 4). m(1.5, 5). m(b, 6). m(a, 7). m(2, 8).
m(f(y), 9). m(g(1, 2), 10). m([], 11). m(_, 12). m(1, 13). m(1.0, 14). m(1, 15). m(f(z), 16).
m(-0.0, 17). m([2|_], 18). m(b, 19).
% Only constants and lists: structures find nothing.
n(a, 1). n([], 2). n([x], 3). n(b, 4). n(a, 5). n(7, 6).
% One key for many clauses, then another.
o(k, 1). o(k, 2). o(k, 3). o(j, 4).

% show(Name, Keys): the clauses found for each key; the key var stands for an unbound argument.
show(Name, Keys) :-
    forall(member(K, Keys),
           ( ( K == var -> true ; A = K ), G =.. [Name, A, N],
             findall(N, G, Ns), Shown =.. [Name, K], write(Shown = Ns), nl )).

:- show(m, [a, b, c, 1, 2, 1.0, 1.5, f(x), f(w), g(1, 2), g(1, 3), [], [1], [2, 3], zz, var]).
:- show(n, [a, b, [], [x], f(a), 7, var]).
:- show(o, [k, j, i, var]).
