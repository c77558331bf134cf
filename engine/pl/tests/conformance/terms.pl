% Unification, comparison, type tests and term inspection.
:- discontiguous terms_case/2.

terms_case(a = a, true).
terms_case(a = b, fail).
terms_case(X = f(Y), [X = f(Y)]).
terms_case(f(X, b) = f(a, Y), [X = a, Y = b]).
terms_case(f(X, X) = f(a, b), fail).
terms_case(f(a) \= f(b), true).
terms_case(_X \= a, fail).
terms_case(f(X, Y) == f(X, Y), true).
terms_case(_X == _Y, fail).
terms_case(_X \== _Y, true).
terms_case(1 @< a, true).
terms_case(1.0 @< 1, true).
terms_case(a @< f(a), true).
terms_case(f(b) @< g(a), true).
terms_case(f(a, b) @< g(a), fail).
terms_case(_X @< 1, true).
terms_case(compare(O, 1, 1.0), [O = (>)]).
terms_case(compare(O, f(a), f(a)), [O = (=)]).
terms_case(compare(O, a, b), [O = (<)]).
terms_case(compare(foo, a, b), error(domain_error(order, foo))).
terms_case(compare(1, a, b), error(type_error(atom, 1))).
terms_case(compare(<, a, b), true).
terms_case(compare(=, a, b), fail).
terms_case(compare(f(_), a, b), error(type_error(atom, f(_)))).
% The order is checked before the terms are compared, also when it could not match anyway.
terms_case(compare(foo, a, a), error(domain_error(order, foo))).
% Called from a clause (the instruction in its body), with a frozen order variable.
terms_case(order_of(O, b, a), [O = (>)]).
terms_case(order_of(<, b, a), fail).
terms_case(order_of(less, b, a), error(domain_error(order, less))).
terms_case((freeze(O, W = woken), order_of(O, 1, 2)), [O = (<), W = woken]).

% Type tests.
terms_case(var(_), true).
terms_case(var(a), fail).
terms_case(nonvar(f(_)), true).
terms_case(atom([]), true).
terms_case(atom('x y'), true).
terms_case(atom(1), fail).
terms_case(atom("ab"), fail).
terms_case(integer(-3), true).
terms_case(integer(3.0), fail).
terms_case(float(3.0), true).
terms_case(number(0.5), true).
terms_case(atomic(a), true).
terms_case(atomic(f(a)), fail).
terms_case(compound(f(a)), true).
terms_case(compound(a), fail).
terms_case(compound([a]), true).
terms_case(compound([]), fail).
terms_case(compound(_), fail).
terms_case(is_list([a|b]), fail).
terms_case(is_list([a|_]), fail).
terms_case(is_list([]), true).
terms_case(is_list([a, b]), true).
terms_case(ground(f(a, [b])), true).
terms_case(ground(f(a, _)), fail).
terms_case(callable(terms_case(_, _)), true).
terms_case(callable(no_such_predicate_here), true).
terms_case(callable((a, 1)), true).
terms_case(callable([a]), true).
terms_case(callable(3), fail).
terms_case(callable(_), fail).

% functor/3, arg/3, =../2, copy_term/2, term_variables/2.
terms_case(functor(f(a, b), N, A), [N = f, A = 2]).
terms_case(functor([x], N, A), [N = '.', A = 2]).
terms_case(functor(7, N, A), [N = 7, A = 0]).
terms_case(functor(T, foo, 3), [T = foo(_, _, _)]).
terms_case(functor(T, foo, 0), [T = foo]).
terms_case(functor(T, 1.5, 0), [T = 1.5]).
terms_case(functor(_, _, 2), error(instantiation_error)).
terms_case(functor(_, foo, _), error(instantiation_error)).
terms_case(functor(_, foo, a), error(type_error(integer, a))).
terms_case(functor(_, foo(a), 1), error(type_error(atomic, foo(a)))).
% The largest arity is 255.
terms_case(functor(_, foo, -1), error(domain_error(not_less_than_zero, -1))).
terms_case(functor(_, foo, 256), error(representation_error(max_arity))).
% A name that is atomic but no atom takes no arguments.
terms_case(functor(_, 1.5, 1), error(type_error(atom, 1.5))).
terms_case(functor(_, 7, 2), error(type_error(atom, 7))).
terms_case(functor(F, 1.5, 0), [F = 1.5]).
terms_case(arg(1, f(a, b), X), [X = a]).
terms_case(arg(2, [h|t], X), [X = t]).
terms_case(arg(0, f(a), _), fail).
terms_case(arg(3, f(a, b), _), fail).
terms_case(arg(_, f(a), _), error(instantiation_error)).
terms_case(arg(a, f(a), _), error(type_error(integer, a))).
terms_case(arg(1, a, _), error(type_error(compound, a))).
terms_case(arg(0, 3, _), error(type_error(compound, 3))).
terms_case(arg(1, [a|b], X), [X = a]).
terms_case(arg(3, f(a, b), _), fail).
terms_case(arg(1, _, _), error(instantiation_error)).
terms_case(f(a, B) =.. L, [L = [f, a, B]]).
terms_case(T =.. [foo, a], [T = foo(a)]).
terms_case(T =.. [foo], [T = foo]).
terms_case(T =.. [1.5], [T = 1.5]).
terms_case(T =.. ['.', a, b], [T = [a|b]]).
terms_case(a =.. L, [L = [a]]).
terms_case(_ =.. _, error(instantiation_error)).
terms_case(_ =.. [foo|_], error(instantiation_error)).
terms_case(_ =.. [foo|bar], error(type_error(list, [foo|bar]))).
% A bound term is taken apart first, then its list unified.
terms_case(a =.. [], fail).
terms_case(f(a) =.. [f, b], fail).
terms_case(f(a) =.. [f|b], error(type_error(list, [f|b]))).
terms_case(_ =.. [], error(domain_error(non_empty_list, []))).
terms_case(_ =.. [f(a)], error(type_error(atomic, f(a)))).
terms_case(_ =.. [f(a), b], error(type_error(atom, f(a)))).
terms_case(_ =.. [1, b], error(type_error(atom, 1))).
terms_case(_ =.. [_, b], error(instantiation_error)).
terms_case((L = [a, b|L], f(a) =.. L), error(type_error(list, _))).
terms_case((L = [f|L], _ =.. L), error(type_error(list, _))).
terms_case((length(L, 300), _ =.. [f|L]), error(representation_error(max_arity))).
terms_case((length(L, 300), append(L, foo, I), _ =.. [f|I]), error(type_error(list, _))).
% The same built-ins called from a clause, where each is one instruction.
terms_case(in_clause(functor(T, foo, 2)), [T = foo(_, _)]).
terms_case(in_clause(functor(f(a), g, x)), fail).
terms_case(in_clause(functor(_, _, 2)), error(instantiation_error)).
terms_case(in_clause(functor(_, foo, -1)), error(domain_error(not_less_than_zero, -1))).
terms_case(in_clause(functor(_, 1, 300)), error(representation_error(max_arity))).
terms_case(in_clause(functor(_, 1.5, 1)), error(type_error(atom, 1.5))).
terms_case(in_clause(functor(_, foo(a), -1)), error(type_error(atomic, foo(a)))).
terms_case(in_clause(arg(2, f(a, b), X)), [X = b]).
terms_case(in_clause(arg(1, _, _)), error(instantiation_error)).
terms_case(in_clause(arg(1, [], _)), error(type_error(compound, []))).
terms_case(in_clause(arg(a, 3, _)), error(type_error(integer, a))).
terms_case(in_clause(f(a, B) =.. L), [L = [f, a, B]]).
terms_case(in_clause(a =.. []), fail).
terms_case(in_clause(a =.. [a|b]), error(type_error(list, [a|b]))).
terms_case(in_clause(_ =.. [foo|_]), error(instantiation_error)).
terms_case(in_clause(callable([a])), true).
terms_case((freeze(X, true), in_clause(callable(X))), fail).
% arg/3 raises an instantiation error on an unbound term and a domain error on a negative index,
% whether called through call/1 or call/N or compiled in a clause.
terms_case(call(arg(1, _, a)), error(instantiation_error)).
terms_case(call(arg(-3, foo(a, b), _)), error(domain_error(not_less_than_zero, -3))).
terms_case(call(arg, -3, foo(a, b), _), error(domain_error(not_less_than_zero, -3))).
terms_case(in_clause(arg(1, _, a)), error(instantiation_error)).
terms_case(in_clause(arg(-3, foo(a, b), _)), error(domain_error(not_less_than_zero, -3))).
terms_case(arg(-1, [a|b], _), error(domain_error(not_less_than_zero, -1))).
terms_case(arg(-1, a, _), error(type_error(compound, a))).
% A built-in raises the same error term through call/N as compiled in a clause.
terms_case(call(arg, a, f(a), _), error(type_error(integer, a))).
terms_case(call(arg(1), a, _), error(type_error(compound, a))).
terms_case(call(functor, _, foo, -1), error(domain_error(not_less_than_zero, -1))).
terms_case(call(functor(_), 1.5, 1), error(type_error(atom, 1.5))).
terms_case(call(=.., _, [f(a), b]), error(type_error(atom, f(a)))).
terms_case(call(atom_length, 1, _), error(type_error(atom, 1))).
terms_case(in_clause(atom_length(1, _)), error(type_error(atom, 1))).
terms_case(call(atom_length(a), -1), error(domain_error(not_less_than_zero, -1))).
terms_case(in_clause(atom_length(a, -1)), error(domain_error(not_less_than_zero, -1))).
terms_case(copy_term(f(X, _Y, X), C), [C = f(A, _B, A)]).
terms_case((copy_term(f(X), f(Y)), X == Y), fail).
terms_case(copy_term(a, C), [C = a]).
% The frozen goal goes with the copy, with its own copies of the goal's variables.
terms_case((freeze(V, W = woken), copy_term(g(V)-W, g(C)-W1), C = 1), [W = _, W1 = woken]).
terms_case((freeze(V, fail), copy_term(V, C), C = 1), fail).
terms_case((freeze(V, true), copy_term(f(V, V), f(A, B)), A == B, attvar(A)), true).
% A goal frozen on one variable that names another goes with the copy of that other variable;
% two thousand frozen variables, each met twice, keep their sharing in the copy.
terms_case((freeze(X, Y = 1), freeze(Y, true), copy_term(X-Y, CX-CY), frozen(CX, G), G = (Z = 1), Z == CY,
            attvar(CY), Y \== CY), true).
terms_case((frozen_list(2000, Vs), copy_term(Vs-Vs, C1-C2), C1 == C2, distinct_fresh(C1, Vs)), true).
% A frozen variable met only in another one's goal keeps its goal in the copy; a goal that names
% its own variable names the copy; the goals of two frozen variables made one keep their order;
% a variable with other attributes alone copies as a plain one.
terms_case((freeze(X, Y = 1), freeze(Y, W = woken), copy_term(X-W, C-CW), C = go, var(W)), [CW = woken]).
terms_case((freeze(X, g(X)), copy_term(X, C), frozen(C, G), G = g(C1), C1 == C, C \== X), true).
terms_case((freeze(A, W = [a|W1]), freeze(B, W1 = [b]), A = B, copy_term(A-W, C-CW), C = 1), [CW = [a, b]]).
% Two frozen variables made one run the goals frozen first first, whichever side each is on.
terms_case((freeze(A, first(F, a)), freeze(B, first(F, b)), B = A, A = 1), [F = a]).
terms_case((freeze(A, first(F, a)), freeze(B, first(F, b)), f(B) = f(A), A = 1), [F = a]).
terms_case((freeze(B, first(F, b)), freeze(A, first(F, a)), A = B, A = 1), [F = b]).
terms_case((put_attr(X, m, 1), copy_term(f(X, X), f(C, D)), C == D, \+ attvar(C)), true).
% A cyclic term holding a frozen variable copies as a rational tree with the goal, as a term,
% as a list and as a thrown ball.
terms_case((X = f(X, V), freeze(V, W = woken), copy_term(X-W, C-CW), C = f(C1, CV), C1 == C, CV = 1, var(W)),
           [CW = woken]).
terms_case((L = [a, V|L], freeze(V, W = woken), copy_term(L-W, C-CW), C = [a, CV|T], T == C, CV = 1, var(W)),
           [CW = woken]).
terms_case((X = f(X, V), freeze(V, W = woken), catch(throw(X-W), B-BW, true), B = f(B1, BV), B1 == B, BV = 1,
            var(W)), [BW = woken]).
% A plain variable unified with an attributed one is bound to it: the attributes stay, and
% nothing is woken until the attributed variable gets a value.
terms_case((put_attr(X, m, 1), f(Y) = f(X), attvar(Y), get_attr(Y, m, A)), [A = 1]).
terms_case((put_attr(X, m, 1), [X] = [Y], in_clause(attvar(Y))), true).
terms_case((put_attr(X, m, 1), \+ \+ (g(X) = g(Y), attvar(Y))), true).
terms_case((findall(X, put_attr(X, m, 1), [Y]), get_attr(Y, m, A)), [A = 1]).
terms_case((freeze(X, W = woken), f(Y) = f(X), var(W), Y = 1), [W = woken]).
terms_case(term_variables(f(X, g(Y, X), _Z), Vs), [Vs = [X, Y, _]]).
terms_case(term_variables(a, Vs), [Vs = []]).
terms_case((term_variables([B, A, B], Vs), Vs == [B, A]), true).
% The order of first appearance, not the order in which the variables were made; a frozen
% variable counts as a variable; a bound tail is walked.
terms_case((length(L, 3), reverse(L, R), term_variables(f(R, L), Vs), Vs == R), true).
terms_case((freeze(F, true), term_variables(g(Y, F, Y, 1.5, "ab"), Vs), Vs == [Y, F]), true).

% Sorting.
terms_case(sort([c, a, b, a], L), [L = [a, b, c]]).
terms_case(sort([f(X), 1, a, 2.0, "s"], L), [L = [2.0, 1, a, f(X), [115]]]).
terms_case(msort([c, a, b, a], L), [L = [a, a, b, c]]).
terms_case(sort([], L), [L = []]).
terms_case(sort([b, a], [a, b]), true).
terms_case(sort([b, a], [b, a]), fail).
terms_case(sort(_, _), error(instantiation_error)).
terms_case(sort([a|_], _), error(instantiation_error)).
terms_case(sort([a|b], _), error(type_error(list, [a|b]))).
terms_case(sort([a], [a|b]), error(type_error(list, [a|b]))).
terms_case(keysort([b-1, a-2, b-0, a-1], L), [L = [a-2, a-1, b-1, b-0]]).
terms_case(keysort([a-1, x], _), error(type_error(pair, x))).
terms_case(keysort([a-1, _], _), error(instantiation_error)).
terms_case(keysort([a-1], [x]), error(type_error(pair, x))).
terms_case(predsort(compare, [c, a, b, a], L), [L = [a, b, c]]).
terms_case(predsort(by_second, [f(1, b), f(2, a)], L), [L = [f(2, a), f(1, b)]]).

order_of(O, A, B) :- compare(O, A, B).
in_clause(functor(T, N, A)) :- functor(T, N, A).
in_clause(arg(N, T, X)) :- arg(N, T, X).
in_clause(T =.. L) :- T =.. L.
in_clause(callable(X)) :- callable(X).
in_clause(atom_length(A, L)) :- atom_length(A, L).
in_clause(attvar(X)) :- attvar(X).
first(F, X) :- ( var(F) -> F = X ; true ).
by_second(O, A, B) :- arg(2, A, X), arg(2, B, Y), compare(O, X, Y).
frozen_list(0, []) :- !.
frozen_list(N, [V|Vs]) :- freeze(V, true), N1 is N - 1, frozen_list(N1, Vs).
% Every copy is a frozen variable of its own, none of them an original.
distinct_fresh(Cs, Vs) :-
    term_variables(Cs, Us), length(Us, N), length(Cs, N),
    \+ ( member(C, Cs), \+ attvar(C) ),
    term_variables(Cs-Vs, All), length(All, M), M =:= 2 * N.

% unify_with_occurs_check/2, subsumes_term/2, numbervars/3.
terms_case(unify_with_occurs_check(X, f(X)), fail).
terms_case(unify_with_occurs_check(f(X, Y), f(Y, a)), [X = a, Y = a]).
terms_case(unify_with_occurs_check(f(X, g(X)), f(Y, Y)), fail).
terms_case(unify_with_occurs_check([A|B], [1, 2]), [A = 1, B = [2]]).
terms_case(subsumes_term(f(_), f(a)), true).
terms_case(subsumes_term(f(a), f(_)), fail).
terms_case(subsumes_term(f(Z, Z), f(_, _)), fail).
terms_case(subsumes_term(g(W), g(W)), true).
terms_case((subsumes_term(f(X), f(a)), var(X)), true).
terms_case((T = f(_, _), numbervars(T, 0, E)), [T = f('$VAR'(0), '$VAR'(1)), E = 2]).
terms_case(numbervars(f(_), a, _), error(type_error(integer, a))).
