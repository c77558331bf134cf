% Code compiled in place on the heap (a small heap, see cf.args, so that collections run
% while blocks live): sizes, listings, calls, a flock pack whose branches collect the heap,
% redefinition, and lists the in-place compiler refuses.

log(X) :- write(X), nl.
show(A, B, C) :- write(show(A, B, C)), nl.
collect :- gcheap(doit, 0).
garbage :- length(L, 1500), collect, L = [_|_].
try(G) :- catch(G, error(E, _), ( functor(E, F, _), write(error(F)), nl )).

% One instruction, which fails outside a pack: a block whose code cannot run off its end.
:- cf_load([h(empty, 0), i(182), i(361)]), cf_size(empty, S), write(size(S)), nl, \+ empty.
:- cf_size(log(_), S), write(code_zone(S)), nl.
:- cf_size(nothing_here, S), write(undefined(S)), nl.
% Loading again keeps one cf_tab entry; the old block becomes garbage.
:- cf_load([h(empty, 0), i(182), i(361)]), cf_size(empty, S), write(size(S)), nl.

% A head, a frame, a call and a last call; the head's variable is shared by the goals.
:- cf_load([h(s(_), 0), i(210, s(X)), i(45, 3), i(202, log(got(X))), i(193, 1, 0, 0),
            i(206, log(done)), i(361)]),
   ( s(42), fail ; garbage, s(foo(bar)), fail ; true ), cf_size(s(_), N), write(size(N)), nl.

% Arithmetic tests: 1 < 2 holds, 1 > 2 does not.
:- cf_load([h(u, 0), i(45, 3), i(216, 1 < 2), i(202, log(smaller)), i(193, 1, 0, 0),
            i(215, 1 > 2), i(206, log(greater)), i(361)]),
   ( u ; write(u_failed), nl ).

% A disjunction inside a block: both alternatives, then the rest of the clause.
:- cf_load([h(w, 0), i(45, 3), i(131, 1), i(193, 1, 0, 0), i(202, log(first)), i(193, 1, 0, 0),
            i(133, 2), i(362, 1), i(160), i(202, log(second)), i(193, 1, 0, 0),
            i(362, 2), i(206, log(after)), i(361)]),
   ( w, fail ; true ).

% Registers set from an integer, a float and a list survive collections that move the block.
:- cf_load([h(regs, 0), i(45, 3), i(205, collect), i(193, 1, 0, 0), i(211, [x, y], 2),
            i(211, 2.5, 1), i(211, 7, 3), i(209, show(_, _, _)), i(361)]),
   garbage, regs, garbage, regs.

% A test that branches inside its block still does after a collection has moved the block.
:- cf_load([h(small(_), 0), i(210, small(X)), i(45, 3), i(205, collect), i(193, 1, 0, 0),
            i(211, X, 1), i(150, 1, 10, 1), i(206, log(small(X))), i(362, 1), i(206, log(big(X))),
            i(361)]),
   ( small(5), fail ; garbage, small(50), fail ; true ).

% A flock pack compiled in place: each branch collects the heap; the second one fails.
:- cf_load([h(pk, 0), i(178, 1, 3, 0), i(180, 0), i(193, 1, 0, 0), i(179, 1), i(179, 2), i(179, 3),
            i(362, 1), i(205, collect), i(193, 1, 0, 0), i(203, log(b(0, f(x)))), i(193, 1, 0, 0), i(182),
            i(362, 2), i(205, collect), i(193, 1, 0, 0), i(203, log([a, 2.5])), i(193, 1, 0, 0), i(217, a = b),
            i(362, 3), i(205, collect), i(193, 1, 0, 0), i(203, log(third)), i(193, 1, 0, 0), i(182),
            i(361)]),
   cf_size(pk, N), write(size(N)), nl,
   ( pk ; true ), garbage, ( pk ; true ).

% Backtracking into a predicate that was redefined meanwhile, after a collection.
:- cf_load([h(q, 0), i(45, 3), i(131, 1), i(193, 1, 0, 0), i(206, log(q1)),
            i(362, 1), i(160), i(206, log(q2)), i(361)]).
:- ( q, cf_load([h(q, 0), i(45, 3), i(206, log(new_q)), i(361)]), garbage, fail ; true ), q.

% Refused lists: a message and an error; the session goes on.
:- try(cf_load([h(bad, 0), i(212, x), i(361), i(58)])).
:- try(cf_load([h(bad, 0), i(212, x)])).
:- try(cf_load([h(bad, 0), i(133, 7), i(361)])).
:- try(cf_load([h(bad, 0), i(72, x), i(361)])).
:- try(cf_load([h(bad, 0), i(211, x, 250), i(361)])).
:- try(cf_load([h(bad, 0), i(202, x), i(361)])).
:- try(cf_load(foo)).
:- try(cf_load_incr([i(212, x), i(361)])).
:- try(cf_load_incr([i(180, 0), i(193, 1, 0, 0), i(361)])).
:- try(cf_size(3, _)).
:- cf_size(bad, S), write(bad(S)), nl.
:- write(alive), nl.
