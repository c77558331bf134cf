% Programs whose clauses keep permanent variables live across calls, branch through
% disjunctions and if-then-else, call built-ins, collect with findall/3, assert clauses and
% build big terms in deep recursion. Run with the smallest heap (see workload.args): the
% collections this forces must not change a single answer.

:- dynamic seen/2.

% Deep recursion building a big term, with the input list live across the inner call.
tree(0, leaf) :- !.
tree(D, node(L, D, R)) :- D1 is D - 1, tree(D1, L), tree(D1, R).

tree_sum(leaf, 0).
tree_sum(node(L, V, R), S) :- tree_sum(L, SL), tree_sum(R, SR), S is SL + V + SR.

% Permanent variables (Xs, Ys, N) live across several calls and a disjunction.
walk(Xs, Ys, N) :-
    length(Xs, N),
    reverse_acc(Xs, [], Ys),
    (   N > 100 -> Kind = long ; Kind = short ),
    (   Kind == long, last_of(Ys, _) ; Kind == short ),
    !.

reverse_acc([], A, A).
reverse_acc([X|Xs], A, R) :- reverse_acc(Xs, [X|A], R).

last_of([X], X) :- !.
last_of([_|Xs], X) :- last_of(Xs, X).

range(I, N, []) :- I > N, !.
range(I, N, [I|T]) :- J is I + 1, range(J, N, T).

% if-then-else with built-ins on both branches and a term kept across the test.
classify([], [], []).
classify([X|Xs], Evens, Odds) :-
    (   X mod 2 =:= 0
    ->  Evens = [e(X, Sq)|Es], Sq is X * X, classify(Xs, Es, Odds)
    ;   Odds = [o(X)|Os], classify(Xs, Evens, Os)
    ).

% findall over a generator whose solutions are compound terms.
pairs(N, Ps) :- findall(p(I, J), (member_range(I, 1, N), member_range(J, I, N)), Ps).

member_range(I, I, N) :- I =< N.
member_range(I, L, N) :- L < N, L1 is L + 1, member_range(I, L1, N).

% assert inside a loop, keeping the asserted terms big.
remember(0) :- !.
remember(N) :- range(1, N, L), assertz(seen(N, L)), M is N - 1, remember(M).

sum_list_([], S, S).
sum_list_([X|Xs], S0, S) :- S1 is S0 + X, sum_list_(Xs, S1, S).

checksum(S) :- findall(T, (seen(_, L), sum_list_(L, 0, T)), Ts), sum_list_(Ts, 0, S).

:- tree(12, T), tree_sum(T, S), write(tree_sum(S)), nl.
:- range(1, 3000, L), walk(L, R, N), R = [First|_], write(walk(N, First)), nl.
:- range(1, 2000, L), classify(L, E, O), length(E, NE), length(O, NO),
   last_of(E, LE), write(classify(NE, NO, LE)), nl.
:- pairs(60, Ps), length(Ps, N), last_of(Ps, P), write(pairs(N, P)), nl.
:- remember(150), checksum(S), write(checksum(S)), nl.
:- atom_codes(A, "collected"), atom_codes(A, Cs), length(Cs, Len), write(atom(A, Len)), nl.
:- halt.
