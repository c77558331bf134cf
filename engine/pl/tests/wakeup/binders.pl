% Goals woken by a binding run before the next goal, whichever goal bound the variable and
% whatever the next goal is. Each case freezes W = 1 on V, binds V with the binder and runs the
% observer on W, as goals of one compiled clause: t/2 after a call (a clause with a frame),
% u/4 with V and W as the clause's arguments (a clause without one), h/3 with V bound by the
% head of the clause whose body is the observer. The commit cases freeze fail on V and bind it
% before a cut: the second clause answers. Answers are those of another system.

p(1).
last_noenv(X) :- X = 1.
last_env(X) :- nop, X = 1.
nop.
:- dynamic(dyn/1).
dyn(1).

t(fact, eq) :- freeze(V, W = 1), p(V), W == 1.
t(fact, neq) :- freeze(V, W = 1), p(V), W \== 1.
t(fact, var) :- freeze(V, W = 1), p(V), var(W).
t(fact, nonvar) :- freeze(V, W = 1), p(V), nonvar(W).
t(fact, integer) :- freeze(V, W = 1), p(V), integer(W).
t(fact, arith_eq) :- freeze(V, W = 1), p(V), W =:= 1.
t(fact, is) :- freeze(V, W = 1), p(V), X is W + 1, X == 2.
t(fact, unify) :- freeze(V, W = 1), p(V), W = 2.
t(fact, not_unify) :- freeze(V, W = 1), p(V), W \= 2.
t(fact, ite) :- freeze(V, W = 1), p(V), ( W == 1 -> true ; fail ).
t(fact, neg) :- freeze(V, W = 1), p(V), \+ W \== 1.
t(fact, findall) :- freeze(V, W = 1), p(V), findall(X, X = W, [1]).
t(fact, catch) :- freeze(V, W = 1), p(V), catch(W == 1, _, fail).
t(last_noenv, eq) :- freeze(V, W = 1), last_noenv(V), W == 1.
t(last_noenv, neq) :- freeze(V, W = 1), last_noenv(V), W \== 1.
t(last_noenv, var) :- freeze(V, W = 1), last_noenv(V), var(W).
t(last_noenv, nonvar) :- freeze(V, W = 1), last_noenv(V), nonvar(W).
t(last_noenv, integer) :- freeze(V, W = 1), last_noenv(V), integer(W).
t(last_noenv, arith_eq) :- freeze(V, W = 1), last_noenv(V), W =:= 1.
t(last_noenv, is) :- freeze(V, W = 1), last_noenv(V), X is W + 1, X == 2.
t(last_noenv, unify) :- freeze(V, W = 1), last_noenv(V), W = 2.
t(last_noenv, not_unify) :- freeze(V, W = 1), last_noenv(V), W \= 2.
t(last_noenv, ite) :- freeze(V, W = 1), last_noenv(V), ( W == 1 -> true ; fail ).
t(last_noenv, neg) :- freeze(V, W = 1), last_noenv(V), \+ W \== 1.
t(last_noenv, findall) :- freeze(V, W = 1), last_noenv(V), findall(X, X = W, [1]).
t(last_noenv, catch) :- freeze(V, W = 1), last_noenv(V), catch(W == 1, _, fail).
t(last_env, eq) :- freeze(V, W = 1), last_env(V), W == 1.
t(last_env, neq) :- freeze(V, W = 1), last_env(V), W \== 1.
t(last_env, var) :- freeze(V, W = 1), last_env(V), var(W).
t(last_env, nonvar) :- freeze(V, W = 1), last_env(V), nonvar(W).
t(last_env, integer) :- freeze(V, W = 1), last_env(V), integer(W).
t(last_env, arith_eq) :- freeze(V, W = 1), last_env(V), W =:= 1.
t(last_env, is) :- freeze(V, W = 1), last_env(V), X is W + 1, X == 2.
t(last_env, unify) :- freeze(V, W = 1), last_env(V), W = 2.
t(last_env, not_unify) :- freeze(V, W = 1), last_env(V), W \= 2.
t(last_env, ite) :- freeze(V, W = 1), last_env(V), ( W == 1 -> true ; fail ).
t(last_env, neg) :- freeze(V, W = 1), last_env(V), \+ W \== 1.
t(last_env, findall) :- freeze(V, W = 1), last_env(V), findall(X, X = W, [1]).
t(last_env, catch) :- freeze(V, W = 1), last_env(V), catch(W == 1, _, fail).
t(unify, eq) :- freeze(V, W = 1), V = 1, W == 1.
t(unify, neq) :- freeze(V, W = 1), V = 1, W \== 1.
t(unify, var) :- freeze(V, W = 1), V = 1, var(W).
t(unify, nonvar) :- freeze(V, W = 1), V = 1, nonvar(W).
t(unify, integer) :- freeze(V, W = 1), V = 1, integer(W).
t(unify, arith_eq) :- freeze(V, W = 1), V = 1, W =:= 1.
t(unify, is) :- freeze(V, W = 1), V = 1, X is W + 1, X == 2.
t(unify, unify) :- freeze(V, W = 1), V = 1, W = 2.
t(unify, not_unify) :- freeze(V, W = 1), V = 1, W \= 2.
t(unify, ite) :- freeze(V, W = 1), V = 1, ( W == 1 -> true ; fail ).
t(unify, neg) :- freeze(V, W = 1), V = 1, \+ W \== 1.
t(unify, findall) :- freeze(V, W = 1), V = 1, findall(X, X = W, [1]).
t(unify, catch) :- freeze(V, W = 1), V = 1, catch(W == 1, _, fail).
t(is, eq) :- freeze(V, W = 1), V is 2 - 1, W == 1.
t(is, neq) :- freeze(V, W = 1), V is 2 - 1, W \== 1.
t(is, var) :- freeze(V, W = 1), V is 2 - 1, var(W).
t(is, nonvar) :- freeze(V, W = 1), V is 2 - 1, nonvar(W).
t(is, integer) :- freeze(V, W = 1), V is 2 - 1, integer(W).
t(is, arith_eq) :- freeze(V, W = 1), V is 2 - 1, W =:= 1.
t(is, is) :- freeze(V, W = 1), V is 2 - 1, X is W + 1, X == 2.
t(is, unify) :- freeze(V, W = 1), V is 2 - 1, W = 2.
t(is, not_unify) :- freeze(V, W = 1), V is 2 - 1, W \= 2.
t(is, ite) :- freeze(V, W = 1), V is 2 - 1, ( W == 1 -> true ; fail ).
t(is, neg) :- freeze(V, W = 1), V is 2 - 1, \+ W \== 1.
t(is, findall) :- freeze(V, W = 1), V is 2 - 1, findall(X, X = W, [1]).
t(is, catch) :- freeze(V, W = 1), V is 2 - 1, catch(W == 1, _, fail).
t(arg, eq) :- freeze(V, W = 1), arg(1, f(1), V), W == 1.
t(arg, neq) :- freeze(V, W = 1), arg(1, f(1), V), W \== 1.
t(arg, var) :- freeze(V, W = 1), arg(1, f(1), V), var(W).
t(arg, nonvar) :- freeze(V, W = 1), arg(1, f(1), V), nonvar(W).
t(arg, integer) :- freeze(V, W = 1), arg(1, f(1), V), integer(W).
t(arg, arith_eq) :- freeze(V, W = 1), arg(1, f(1), V), W =:= 1.
t(arg, is) :- freeze(V, W = 1), arg(1, f(1), V), X is W + 1, X == 2.
t(arg, unify) :- freeze(V, W = 1), arg(1, f(1), V), W = 2.
t(arg, not_unify) :- freeze(V, W = 1), arg(1, f(1), V), W \= 2.
t(arg, ite) :- freeze(V, W = 1), arg(1, f(1), V), ( W == 1 -> true ; fail ).
t(arg, neg) :- freeze(V, W = 1), arg(1, f(1), V), \+ W \== 1.
t(arg, findall) :- freeze(V, W = 1), arg(1, f(1), V), findall(X, X = W, [1]).
t(arg, catch) :- freeze(V, W = 1), arg(1, f(1), V), catch(W == 1, _, fail).
t(univ, eq) :- freeze(V, W = 1), V =.. [1], W == 1.
t(univ, neq) :- freeze(V, W = 1), V =.. [1], W \== 1.
t(univ, var) :- freeze(V, W = 1), V =.. [1], var(W).
t(univ, nonvar) :- freeze(V, W = 1), V =.. [1], nonvar(W).
t(univ, integer) :- freeze(V, W = 1), V =.. [1], integer(W).
t(univ, arith_eq) :- freeze(V, W = 1), V =.. [1], W =:= 1.
t(univ, is) :- freeze(V, W = 1), V =.. [1], X is W + 1, X == 2.
t(univ, unify) :- freeze(V, W = 1), V =.. [1], W = 2.
t(univ, not_unify) :- freeze(V, W = 1), V =.. [1], W \= 2.
t(univ, ite) :- freeze(V, W = 1), V =.. [1], ( W == 1 -> true ; fail ).
t(univ, neg) :- freeze(V, W = 1), V =.. [1], \+ W \== 1.
t(univ, findall) :- freeze(V, W = 1), V =.. [1], findall(X, X = W, [1]).
t(univ, catch) :- freeze(V, W = 1), V =.. [1], catch(W == 1, _, fail).
t(member, eq) :- freeze(V, W = 1), member(V, [1]), W == 1.
t(member, neq) :- freeze(V, W = 1), member(V, [1]), W \== 1.
t(member, var) :- freeze(V, W = 1), member(V, [1]), var(W).
t(member, nonvar) :- freeze(V, W = 1), member(V, [1]), nonvar(W).
t(member, integer) :- freeze(V, W = 1), member(V, [1]), integer(W).
t(member, arith_eq) :- freeze(V, W = 1), member(V, [1]), W =:= 1.
t(member, is) :- freeze(V, W = 1), member(V, [1]), X is W + 1, X == 2.
t(member, unify) :- freeze(V, W = 1), member(V, [1]), W = 2.
t(member, not_unify) :- freeze(V, W = 1), member(V, [1]), W \= 2.
t(member, ite) :- freeze(V, W = 1), member(V, [1]), ( W == 1 -> true ; fail ).
t(member, neg) :- freeze(V, W = 1), member(V, [1]), \+ W \== 1.
t(member, findall) :- freeze(V, W = 1), member(V, [1]), findall(X, X = W, [1]).
t(member, catch) :- freeze(V, W = 1), member(V, [1]), catch(W == 1, _, fail).
t(between, eq) :- freeze(V, W = 1), between(1, 1, V), W == 1.
t(between, neq) :- freeze(V, W = 1), between(1, 1, V), W \== 1.
t(between, var) :- freeze(V, W = 1), between(1, 1, V), var(W).
t(between, nonvar) :- freeze(V, W = 1), between(1, 1, V), nonvar(W).
t(between, integer) :- freeze(V, W = 1), between(1, 1, V), integer(W).
t(between, arith_eq) :- freeze(V, W = 1), between(1, 1, V), W =:= 1.
t(between, is) :- freeze(V, W = 1), between(1, 1, V), X is W + 1, X == 2.
t(between, unify) :- freeze(V, W = 1), between(1, 1, V), W = 2.
t(between, not_unify) :- freeze(V, W = 1), between(1, 1, V), W \= 2.
t(between, ite) :- freeze(V, W = 1), between(1, 1, V), ( W == 1 -> true ; fail ).
t(between, neg) :- freeze(V, W = 1), between(1, 1, V), \+ W \== 1.
t(between, findall) :- freeze(V, W = 1), between(1, 1, V), findall(X, X = W, [1]).
t(between, catch) :- freeze(V, W = 1), between(1, 1, V), catch(W == 1, _, fail).
t(dynamic, eq) :- freeze(V, W = 1), dyn(V), W == 1.
t(dynamic, neq) :- freeze(V, W = 1), dyn(V), W \== 1.
t(dynamic, var) :- freeze(V, W = 1), dyn(V), var(W).
t(dynamic, nonvar) :- freeze(V, W = 1), dyn(V), nonvar(W).
t(dynamic, integer) :- freeze(V, W = 1), dyn(V), integer(W).
t(dynamic, arith_eq) :- freeze(V, W = 1), dyn(V), W =:= 1.
t(dynamic, is) :- freeze(V, W = 1), dyn(V), X is W + 1, X == 2.
t(dynamic, unify) :- freeze(V, W = 1), dyn(V), W = 2.
t(dynamic, not_unify) :- freeze(V, W = 1), dyn(V), W \= 2.
t(dynamic, ite) :- freeze(V, W = 1), dyn(V), ( W == 1 -> true ; fail ).
t(dynamic, neg) :- freeze(V, W = 1), dyn(V), \+ W \== 1.
t(dynamic, findall) :- freeze(V, W = 1), dyn(V), findall(X, X = W, [1]).
t(dynamic, catch) :- freeze(V, W = 1), dyn(V), catch(W == 1, _, fail).
t(call, eq) :- freeze(V, W = 1), call(V = 1), W == 1.
t(call, neq) :- freeze(V, W = 1), call(V = 1), W \== 1.
t(call, var) :- freeze(V, W = 1), call(V = 1), var(W).
t(call, nonvar) :- freeze(V, W = 1), call(V = 1), nonvar(W).
t(call, integer) :- freeze(V, W = 1), call(V = 1), integer(W).
t(call, arith_eq) :- freeze(V, W = 1), call(V = 1), W =:= 1.
t(call, is) :- freeze(V, W = 1), call(V = 1), X is W + 1, X == 2.
t(call, unify) :- freeze(V, W = 1), call(V = 1), W = 2.
t(call, not_unify) :- freeze(V, W = 1), call(V = 1), W \= 2.
t(call, ite) :- freeze(V, W = 1), call(V = 1), ( W == 1 -> true ; fail ).
t(call, neg) :- freeze(V, W = 1), call(V = 1), \+ W \== 1.
t(call, findall) :- freeze(V, W = 1), call(V = 1), findall(X, X = W, [1]).
t(call, catch) :- freeze(V, W = 1), call(V = 1), catch(W == 1, _, fail).

u(fact, eq, V, W) :- p(V), W == 1.
u(fact, neq, V, W) :- p(V), W \== 1.
u(fact, var, V, W) :- p(V), var(W).
u(fact, nonvar, V, W) :- p(V), nonvar(W).
u(fact, integer, V, W) :- p(V), integer(W).
u(fact, arith_eq, V, W) :- p(V), W =:= 1.
u(fact, is, V, W) :- p(V), X is W + 1, X == 2.
u(fact, unify, V, W) :- p(V), W = 2.
u(fact, not_unify, V, W) :- p(V), W \= 2.
u(fact, ite, V, W) :- p(V), ( W == 1 -> true ; fail ).
u(fact, neg, V, W) :- p(V), \+ W \== 1.
u(fact, findall, V, W) :- p(V), findall(X, X = W, [1]).
u(fact, catch, V, W) :- p(V), catch(W == 1, _, fail).
u(last_noenv, eq, V, W) :- last_noenv(V), W == 1.
u(last_noenv, neq, V, W) :- last_noenv(V), W \== 1.
u(last_noenv, var, V, W) :- last_noenv(V), var(W).
u(last_noenv, nonvar, V, W) :- last_noenv(V), nonvar(W).
u(last_noenv, integer, V, W) :- last_noenv(V), integer(W).
u(last_noenv, arith_eq, V, W) :- last_noenv(V), W =:= 1.
u(last_noenv, is, V, W) :- last_noenv(V), X is W + 1, X == 2.
u(last_noenv, unify, V, W) :- last_noenv(V), W = 2.
u(last_noenv, not_unify, V, W) :- last_noenv(V), W \= 2.
u(last_noenv, ite, V, W) :- last_noenv(V), ( W == 1 -> true ; fail ).
u(last_noenv, neg, V, W) :- last_noenv(V), \+ W \== 1.
u(last_noenv, findall, V, W) :- last_noenv(V), findall(X, X = W, [1]).
u(last_noenv, catch, V, W) :- last_noenv(V), catch(W == 1, _, fail).
u(last_env, eq, V, W) :- last_env(V), W == 1.
u(last_env, neq, V, W) :- last_env(V), W \== 1.
u(last_env, var, V, W) :- last_env(V), var(W).
u(last_env, nonvar, V, W) :- last_env(V), nonvar(W).
u(last_env, integer, V, W) :- last_env(V), integer(W).
u(last_env, arith_eq, V, W) :- last_env(V), W =:= 1.
u(last_env, is, V, W) :- last_env(V), X is W + 1, X == 2.
u(last_env, unify, V, W) :- last_env(V), W = 2.
u(last_env, not_unify, V, W) :- last_env(V), W \= 2.
u(last_env, ite, V, W) :- last_env(V), ( W == 1 -> true ; fail ).
u(last_env, neg, V, W) :- last_env(V), \+ W \== 1.
u(last_env, findall, V, W) :- last_env(V), findall(X, X = W, [1]).
u(last_env, catch, V, W) :- last_env(V), catch(W == 1, _, fail).
u(unify, eq, V, W) :- V = 1, W == 1.
u(unify, neq, V, W) :- V = 1, W \== 1.
u(unify, var, V, W) :- V = 1, var(W).
u(unify, nonvar, V, W) :- V = 1, nonvar(W).
u(unify, integer, V, W) :- V = 1, integer(W).
u(unify, arith_eq, V, W) :- V = 1, W =:= 1.
u(unify, is, V, W) :- V = 1, X is W + 1, X == 2.
u(unify, unify, V, W) :- V = 1, W = 2.
u(unify, not_unify, V, W) :- V = 1, W \= 2.
u(unify, ite, V, W) :- V = 1, ( W == 1 -> true ; fail ).
u(unify, neg, V, W) :- V = 1, \+ W \== 1.
u(unify, findall, V, W) :- V = 1, findall(X, X = W, [1]).
u(unify, catch, V, W) :- V = 1, catch(W == 1, _, fail).
u(is, eq, V, W) :- V is 2 - 1, W == 1.
u(is, neq, V, W) :- V is 2 - 1, W \== 1.
u(is, var, V, W) :- V is 2 - 1, var(W).
u(is, nonvar, V, W) :- V is 2 - 1, nonvar(W).
u(is, integer, V, W) :- V is 2 - 1, integer(W).
u(is, arith_eq, V, W) :- V is 2 - 1, W =:= 1.
u(is, is, V, W) :- V is 2 - 1, X is W + 1, X == 2.
u(is, unify, V, W) :- V is 2 - 1, W = 2.
u(is, not_unify, V, W) :- V is 2 - 1, W \= 2.
u(is, ite, V, W) :- V is 2 - 1, ( W == 1 -> true ; fail ).
u(is, neg, V, W) :- V is 2 - 1, \+ W \== 1.
u(is, findall, V, W) :- V is 2 - 1, findall(X, X = W, [1]).
u(is, catch, V, W) :- V is 2 - 1, catch(W == 1, _, fail).
u(arg, eq, V, W) :- arg(1, f(1), V), W == 1.
u(arg, neq, V, W) :- arg(1, f(1), V), W \== 1.
u(arg, var, V, W) :- arg(1, f(1), V), var(W).
u(arg, nonvar, V, W) :- arg(1, f(1), V), nonvar(W).
u(arg, integer, V, W) :- arg(1, f(1), V), integer(W).
u(arg, arith_eq, V, W) :- arg(1, f(1), V), W =:= 1.
u(arg, is, V, W) :- arg(1, f(1), V), X is W + 1, X == 2.
u(arg, unify, V, W) :- arg(1, f(1), V), W = 2.
u(arg, not_unify, V, W) :- arg(1, f(1), V), W \= 2.
u(arg, ite, V, W) :- arg(1, f(1), V), ( W == 1 -> true ; fail ).
u(arg, neg, V, W) :- arg(1, f(1), V), \+ W \== 1.
u(arg, findall, V, W) :- arg(1, f(1), V), findall(X, X = W, [1]).
u(arg, catch, V, W) :- arg(1, f(1), V), catch(W == 1, _, fail).
u(univ, eq, V, W) :- V =.. [1], W == 1.
u(univ, neq, V, W) :- V =.. [1], W \== 1.
u(univ, var, V, W) :- V =.. [1], var(W).
u(univ, nonvar, V, W) :- V =.. [1], nonvar(W).
u(univ, integer, V, W) :- V =.. [1], integer(W).
u(univ, arith_eq, V, W) :- V =.. [1], W =:= 1.
u(univ, is, V, W) :- V =.. [1], X is W + 1, X == 2.
u(univ, unify, V, W) :- V =.. [1], W = 2.
u(univ, not_unify, V, W) :- V =.. [1], W \= 2.
u(univ, ite, V, W) :- V =.. [1], ( W == 1 -> true ; fail ).
u(univ, neg, V, W) :- V =.. [1], \+ W \== 1.
u(univ, findall, V, W) :- V =.. [1], findall(X, X = W, [1]).
u(univ, catch, V, W) :- V =.. [1], catch(W == 1, _, fail).
u(member, eq, V, W) :- member(V, [1]), W == 1.
u(member, neq, V, W) :- member(V, [1]), W \== 1.
u(member, var, V, W) :- member(V, [1]), var(W).
u(member, nonvar, V, W) :- member(V, [1]), nonvar(W).
u(member, integer, V, W) :- member(V, [1]), integer(W).
u(member, arith_eq, V, W) :- member(V, [1]), W =:= 1.
u(member, is, V, W) :- member(V, [1]), X is W + 1, X == 2.
u(member, unify, V, W) :- member(V, [1]), W = 2.
u(member, not_unify, V, W) :- member(V, [1]), W \= 2.
u(member, ite, V, W) :- member(V, [1]), ( W == 1 -> true ; fail ).
u(member, neg, V, W) :- member(V, [1]), \+ W \== 1.
u(member, findall, V, W) :- member(V, [1]), findall(X, X = W, [1]).
u(member, catch, V, W) :- member(V, [1]), catch(W == 1, _, fail).
u(between, eq, V, W) :- between(1, 1, V), W == 1.
u(between, neq, V, W) :- between(1, 1, V), W \== 1.
u(between, var, V, W) :- between(1, 1, V), var(W).
u(between, nonvar, V, W) :- between(1, 1, V), nonvar(W).
u(between, integer, V, W) :- between(1, 1, V), integer(W).
u(between, arith_eq, V, W) :- between(1, 1, V), W =:= 1.
u(between, is, V, W) :- between(1, 1, V), X is W + 1, X == 2.
u(between, unify, V, W) :- between(1, 1, V), W = 2.
u(between, not_unify, V, W) :- between(1, 1, V), W \= 2.
u(between, ite, V, W) :- between(1, 1, V), ( W == 1 -> true ; fail ).
u(between, neg, V, W) :- between(1, 1, V), \+ W \== 1.
u(between, findall, V, W) :- between(1, 1, V), findall(X, X = W, [1]).
u(between, catch, V, W) :- between(1, 1, V), catch(W == 1, _, fail).
u(dynamic, eq, V, W) :- dyn(V), W == 1.
u(dynamic, neq, V, W) :- dyn(V), W \== 1.
u(dynamic, var, V, W) :- dyn(V), var(W).
u(dynamic, nonvar, V, W) :- dyn(V), nonvar(W).
u(dynamic, integer, V, W) :- dyn(V), integer(W).
u(dynamic, arith_eq, V, W) :- dyn(V), W =:= 1.
u(dynamic, is, V, W) :- dyn(V), X is W + 1, X == 2.
u(dynamic, unify, V, W) :- dyn(V), W = 2.
u(dynamic, not_unify, V, W) :- dyn(V), W \= 2.
u(dynamic, ite, V, W) :- dyn(V), ( W == 1 -> true ; fail ).
u(dynamic, neg, V, W) :- dyn(V), \+ W \== 1.
u(dynamic, findall, V, W) :- dyn(V), findall(X, X = W, [1]).
u(dynamic, catch, V, W) :- dyn(V), catch(W == 1, _, fail).
u(call, eq, V, W) :- call(V = 1), W == 1.
u(call, neq, V, W) :- call(V = 1), W \== 1.
u(call, var, V, W) :- call(V = 1), var(W).
u(call, nonvar, V, W) :- call(V = 1), nonvar(W).
u(call, integer, V, W) :- call(V = 1), integer(W).
u(call, arith_eq, V, W) :- call(V = 1), W =:= 1.
u(call, is, V, W) :- call(V = 1), X is W + 1, X == 2.
u(call, unify, V, W) :- call(V = 1), W = 2.
u(call, not_unify, V, W) :- call(V = 1), W \= 2.
u(call, ite, V, W) :- call(V = 1), ( W == 1 -> true ; fail ).
u(call, neg, V, W) :- call(V = 1), \+ W \== 1.
u(call, findall, V, W) :- call(V = 1), findall(X, X = W, [1]).
u(call, catch, V, W) :- call(V = 1), catch(W == 1, _, fail).

h(eq, 1, W) :- W == 1.
h(neq, 1, W) :- W \== 1.
h(var, 1, W) :- var(W).
h(nonvar, 1, W) :- nonvar(W).
h(integer, 1, W) :- integer(W).
h(arith_eq, 1, W) :- W =:= 1.
h(is, 1, W) :- X is W + 1, X == 2.
h(unify, 1, W) :- W = 2.
h(not_unify, 1, W) :- W \= 2.
h(ite, 1, W) :- ( W == 1 -> true ; fail ).
h(neg, 1, W) :- \+ W \== 1.
h(findall, 1, W) :- findall(X, X = W, [1]).
h(catch, 1, W) :- catch(W == 1, _, fail).

c(fact, R) :- freeze(V, fail), p(V), !, R = first.
c(fact, second).
c(last_noenv, R) :- freeze(V, fail), last_noenv(V), !, R = first.
c(last_noenv, second).
c(last_env, R) :- freeze(V, fail), last_env(V), !, R = first.
c(last_env, second).
c(unify, R) :- freeze(V, fail), V = 1, !, R = first.
c(unify, second).
c(is, R) :- freeze(V, fail), V is 2 - 1, !, R = first.
c(is, second).
c(arg, R) :- freeze(V, fail), arg(1, f(1), V), !, R = first.
c(arg, second).
c(univ, R) :- freeze(V, fail), V =.. [1], !, R = first.
c(univ, second).
c(member, R) :- freeze(V, fail), member(V, [1]), !, R = first.
c(member, second).
c(between, R) :- freeze(V, fail), between(1, 1, V), !, R = first.
c(between, second).
c(dynamic, R) :- freeze(V, fail), dyn(V), !, R = first.
c(dynamic, second).
c(call, R) :- freeze(V, fail), call(V = 1), !, R = first.
c(call, second).

binders([fact, last_noenv, last_env, unify, is, arg, univ, member, between, dynamic, call]).
observers([eq, neq, var, nonvar, integer, arith_eq, is, unify, not_unify, ite, neg, findall, catch]).

answer(G, R) :- ( catch(G, E, (R = E)) -> ( var(R) -> R = yes ; true ) ; R = no ).

row(Label, B, Goal) :-
    observers(Os),
    findall(R, ( member(O, Os), call(Goal, B, O, G), answer(G, R) ), Rs),
    write(Label), write(' '), write(B), write(': '), write(Rs), nl.

in_frame(B, O, t(B, O)).
no_frame(B, O, (freeze(V, W = 1), u(B, O, V, W))).
by_head(_, O, (freeze(V, W = 1), h(O, V, W))).

:- observers(Os), write(Os), nl.
:- binders(Bs), forall(member(B, Bs), row(t, B, in_frame)).
:- binders(Bs), forall(member(B, Bs), row(u, B, no_frame)).
:- row(h, head, by_head).
:- binders(Bs), findall(R, ( member(B, Bs), c(B, R) ), Rs), write('commit: '), write(Rs), nl.
