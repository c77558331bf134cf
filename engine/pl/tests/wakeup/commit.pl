% A goal woken by a binding in the condition of a commit (if-then-else, negation, cut, soft
% cut, once/1) runs before the commit: when it fails, the condition fails. Each case freezes
% fail on X, so the answer is that of a condition that fails; the cases run as compiled clauses
% and again through call/1.

bound(1).

ite_unify(X, R)    :- ( X = 1 -> R = then ; R = else ).
ite_is(X, R)       :- ( X is 2 - 1 -> R = then ; R = else ).
ite_functor(X, R)  :- ( functor(X, f, 1) -> R = then ; R = else ).
ite_arg(X, R)      :- ( arg(1, f(a), X) -> R = then ; R = else ).
ite_univ(X, R)     :- ( X =.. [g, b] -> R = then ; R = else ).
ite_fact(X, R)     :- ( bound(X) -> R = then ; R = else ).
ite_nested(X, R)   :- ( ( X = 1, true ; X = 2 ) -> R = then ; R = else ).
neg_unify(X, R)    :- ( \+ X = 1 -> R = negated ; R = proved ).
soft_cut(X, R)     :- ( X = 1 *-> R = then ; R = else ).
cut_after_unify(X, R) :- X = 1, !, R = first.
cut_after_unify(_, second).
cut_after_call(X, R) :- bound(X), !, R = first.
cut_after_call(_, second).
% A call before the binding keeps a permanent variable live across the event point.
cut_with_live(X, R) :- bound(Y), X = Y, !, R = first(Y).
cut_with_live(_, second).

cases([ite_unify, ite_is, ite_functor, ite_arg, ite_univ, ite_fact, ite_nested, neg_unify,
       soft_cut, cut_after_unify, cut_after_call, cut_with_live]).

compiled(Case) :- freeze(X, fail), G =.. [Case, X, R], call(G), write(Case = R), nl.

meta(neg_unify)  :- freeze(X, fail), G = (\+ X = 1), ( call(G) -> R = negated ; R = proved ),
                    write(meta(neg) = R), nl.
meta(soft_cut)   :- freeze(X, fail), G = (X = 1 *-> R = then ; R = else), call(G),
                    write(meta(soft_cut) = R), nl.
meta(once)       :- freeze(X, fail), ( once(X = 1) -> R = succeeded ; R = failed ),
                    write(meta(once) = R), nl.
meta(ite_call)   :- freeze(X, fail), G = (X = 1 -> R = then ; R = else), call(G),
                    write(meta(ite_call) = R), nl.

% A woken goal that succeeds runs before the then-branch, and only once.
order :- freeze(X, write(woken(X))), ( X = 1 -> write(' then') ; write(' else') ), nl.

% An unfrozen variable is unaffected; a woken goal that succeeds keeps the then-branch.
plain :- ( ite_unify(_, R1), cut_after_unify(_, R2) ), write(plain(R1, R2)), nl,
         freeze(Y, true), ite_unify(Y, R3), write(frozen_true(Y, R3)), nl.

:- cases(Cs), ( member(C, Cs), compiled(C), fail ; true ).
:- ( member(M, [neg_unify, soft_cut, once, ite_call]), meta(M), fail ; true ).
:- order, plain.
