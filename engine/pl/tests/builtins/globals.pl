% A global variable holds a copy of its value: later bindings, backtracking and heap collections
% leave it as it was stored, and a value built from the old one keeps all of it.

% The same through separate directives, whose bindings are undone between them.
:- nb_setval(k, [a]).
:- nb_getval(k, L), nb_setval(k, [b|L]).
:- nb_getval(k, V), write(V), nl.

% case(Steps, Expected): every step runs as a goal of its own whose bindings are then undone;
% afterwards nb_getval(k, V) must give a variant of Expected.
case([nb_setval(k, [a]), (nb_getval(k, L), nb_setval(k, [b|L]))], [b, a]).
case([nb_setval(k, [a]), garbage_collect, (nb_getval(k, L), nb_setval(k, [b|L])), garbage_collect],
     [b, a]).
case([nb_setval(k, [a]), (nb_getval(k, L), nb_setval(k, [b|L]), garbage_collect,
                          nb_getval(k, L2), nb_setval(k, [c|L2]))], [c, b, a]).
case([nb_setval(k, []), grow(6, none)], [6, 5, 4, 3, 2, 1]).
case([nb_setval(k, []), grow(6, gc)], [6, 5, 4, 3, 2, 1]).
case([nb_setval(k, g(0)), (nb_getval(k, V), nb_setval(k, h(V, V))), garbage_collect,
      (nb_getval(k, V), nb_setval(k, h(V, V)))], h(h(g(0), g(0)), h(g(0), g(0)))).
case([(nb_setval(k, f(X)), X = 1, nb_getval(k, f(Y)), var(Y))], f(_)).
case([(nb_setval(k, f(X, X, _)), garbage_collect)], f(Y, Y, _)).
case([nb_setval(k, f(_)), (nb_getval(k, f(X)), X = 1)], f(_)).
case([(nb_setval(k, [a]), nb_getval(k, V), nb_setval(k, [c]), garbage_collect, V == [a])], [c]).
case([(T = t(_), setarg(1, T, 1), nb_setval(k, T))], t(1)).

% grow(N, Gc): N times, in a failure-driven loop, the value grows by one element made from the
% old value, with a heap collection after each step when Gc is gc.
grow(N, Gc) :-
    (   between(1, N, I), nb_getval(k, L), nb_setval(k, [I|L]),
        ( Gc == gc -> garbage_collect ; true ), fail
    ;   true
    ).

run_steps([]).
run_steps([S|Ss]) :- ( \+ \+ call(S) -> run_steps(Ss) ; write(failed(S)), nl, fail ).

check(N, Steps, Expected) :-
    (   run_steps(Steps), nb_getval(k, V), variant(V, Expected) -> true
    ;   nb_getval(k, V), write(wrong(N, V)), nl
    ).

nth_case(N, Steps, Expected) :- findall(S-E, case(S, E), Cs), nth1(N, Cs, Steps-Expected).

:- forall(nth_case(N, Steps, Expected), check(N, Steps, Expected)), write(table_checked), nl.

% An attributed variable in the value: the copy has a copy of its attribute, and changing the
% original's attribute later leaves the copy's as it was.
:- put_attr(X, m, 1), nb_setval(a, f(X)), put_attr(X, m, 2), nb_getval(a, V), arg(1, V, Y),
   (   attvar(Y), get_attr(Y, m, A), A == 1 -> write(attr_copied) ; write(attr_wrong) ), nl.
:- nb_getval(a, V), arg(1, V, Y),
   (   attvar(Y), get_attr(Y, m, 1) -> write(attr_kept) ; write(attr_lost) ), nl.

% A cyclic value is copied with its cycle and survives a collection.
:- X = f(X), nb_setval(c, X).
:- garbage_collect, nb_getval(c, V), arg(1, V, W), arg(1, W, W2),
   (   W2 = f(_), V = W -> write(cycle_kept) ; write(cycle_wrong) ), nl.

% b_setval/2 keeps its value as it is: bound later, it reads back bound, also across a
% collection, and backtracking takes the value back.
:- b_setval(v, [a]), b_getval(v, L), b_setval(v, [b|L]), garbage_collect, b_getval(v, W),
   write(W), nl.
:- b_setval(w, f(Y)), garbage_collect, Y = 2, b_getval(w, W), write(W), nl.
:- b_setval(u, 1), ( b_setval(u, 2), garbage_collect, fail ; b_getval(u, W) ), write(W), nl.
