% Random terms written with writeq/1 and read back give the same term (up to the names of
% their variables): every operator class, operator atoms as operands and as functors, signs
% and negative numbers, curly and list terms, atoms that need quotes, operator names that
% need quotes, a name that is a prefix and an infix operator, one that is a prefix and a
% postfix operator. Each term goes through a file (writeq/2 and write_canonical/2, then
% read/2), through term_to_atom/2 and through ~q of format/3 into an atom. A term that does
% not come back is printed with the text it was written as.

:- op(200, xf, fact).
:- op(250, yf, ++).
:- op(650, fx, qq).
:- op(300, xfx, ~>).
:- op(700, xfx, 'x y').
:- op(700, xfx, '').
:- op(199, fx, foo), op(700, xfx, foo).
:- op(200, xf, \).

% name_arity(Name, Arity): names taken for compounds.
name_arity(f, 1). name_arity(g, 2). name_arity(h, 3).
name_arity(-, 1). name_arity(+, 1). name_arity(\+, 1). name_arity(\, 1). name_arity(qq, 1).
name_arity(:-, 1). name_arity(dynamic, 1). name_arity(?-, 1).
name_arity(fact, 1). name_arity(++, 1). name_arity(&, 1).
name_arity(-, 2). name_arity(+, 2). name_arity(*, 2). name_arity(^, 2). name_arity(**, 2). name_arity(mod, 2).
name_arity(=, 2). name_arity(is, 2). name_arity(~>, 2). name_arity(:, 2). name_arity(',', 2). name_arity(;, 2).
name_arity(->, 2). name_arity(:-, 2). name_arity('|', 2). name_arity(@, 2). name_arity(<, 2).
name_arity('{}', 1). name_arity('{}', 2). name_arity('[]', 1). name_arity('[]', 2). name_arity('.', 1).
name_arity('hello world', 2). name_arity('A', 1). name_arity('`', 1).
name_arity('x y', 2). name_arity('', 2). name_arity(foo, 1). name_arity(foo, 2).

% leaf(K, T): the atoms, numbers and variables terms are built from.
leaf(a). leaf('B'). leaf('hello world'). leaf([]). leaf('{}'). leaf('[]'). leaf(-). leaf(+).
leaf(\+). leaf(is). leaf(','). leaf('|'). leaf(;). leaf(!). leaf('`'). leaf('a''b'). leaf('').
leaf('.'). leaf('/*'). leaf(mod). leaf(^). leaf(dynamic). leaf(fact). leaf(&). leaf(:-).
leaf(++). leaf(qq). leaf(~>). leaf(*). leaf('\n'). leaf(-1). leaf(0). leaf(7). leaf(-3).
leaf(134217727). leaf(-134217728). leaf(1.5). leaf(-2.25). leaf(1.0e10). leaf(-0.5).
leaf('x y'). leaf(foo). leaf(\).
leaf(_). leaf(_).

% The generator: a small linear congruential sequence, the same on every run.
next(S0, S, K, N) :- S is (S0 * 75 + 74) mod 65537, K is S mod N.

pick(Goal, S0, S, X) :-
    findall(Y, call(Goal, Y), Ys),
    length(Ys, N),
    next(S0, S, K, N),
    nth0(K, Ys, X).

leaf_term(T) :- leaf(T).
functor_pair(N/A) :- name_arity(N, A).

% term(Depth, S0, S, T): a random term no deeper than Depth.
term(0, S0, S, T) :- !, pick(leaf_term, S0, S, T).
term(D, S0, S, T) :-
    next(S0, S1, K, 10),
    (   K < 3 -> pick(leaf_term, S1, S, T)
    ;   K < 4 -> D1 is D - 1, term(D1, S1, S2, H), term(D1, S2, S3, R), list_tail(D1, S3, S, R, Tail), T = [H|Tail]
    ;   K < 5 -> D1 is D - 1, term(D1, S1, S, X), T = {X}
    ;   pick(functor_pair, S1, S2, N/A),
        D1 is D - 1,
        args(A, D1, S2, S, Args),
        T =.. [N|Args]
    ).
list_tail(D, S0, S, R, Tail) :-
    next(S0, S1, K, 3),
    (   K =:= 0 -> S = S1, Tail = [R]
    ;   K =:= 1 -> S = S1, Tail = [R|R]
    ;   term(D, S1, S, X), Tail = [R, X]
    ).
args(0, _, S, S, []) :- !.
args(A, D, S0, S, [X|Xs]) :- term(D, S0, S1, X), A1 is A - 1, args(A1, D, S1, S, Xs).

terms(0, _, []) :- !.
terms(N, S0, [T|Ts]) :- term(4, S0, S, T), N1 is N - 1, terms(N1, S, Ts).

write_all([], _, _).
write_all([T|Ts], W, Out) :- write_one(W, Out, T), write(Out, ' .'), nl(Out), write_all(Ts, W, Out).
write_one(writeq, Out, T) :- writeq(Out, T).
write_one(write_canonical, Out, T) :- write_canonical(Out, T).

% Every term read back from the file.
check_file([], _, _, Bad, Bad).
check_file([T|Ts], W, In, Bad0, Bad) :-
    catch(read(In, R), E, R = error(E)),
    (   variant(R, T) -> Bad1 = Bad0
    ;   write(W), write(': '), writeq(T), write('  read back as '), write_canonical(R), nl,
        Bad1 is Bad0 + 1
    ),
    check_file(Ts, W, In, Bad1, Bad).
check_through_file(Ts, W, Bad0, Bad) :-
    open('terms.txt', write, Out), write_all(Ts, W, Out), close(Out),
    open('terms.txt', read, In), check_file(Ts, W, In, Bad0, Bad), close(In).

% Every term through an atom and term_to_atom/2.
check_atoms([], _, Bad, Bad).
check_atoms([T|Ts], W, Bad0, Bad) :- var(T), !, check_atoms(Ts, W, Bad0, Bad).
check_atoms([T|Ts], W, Bad0, Bad) :-
    atom_text(W, T, A),
    catch(term_to_atom(R, A), E, R = error(E)),
    (   variant(R, T) -> Bad1 = Bad0
    ;   write(W), write(': '), write(A), write('  read back as '), write_canonical(R), nl,
        Bad1 is Bad0 + 1
    ),
    check_atoms(Ts, W, Bad1, Bad).
atom_text(term_to_atom, T, A) :- term_to_atom(T, A).
atom_text(format_q, T, A) :- format(atom(A), "~q", [T]).

run :-
    terms(3000, 4242, Ts),
    check_through_file(Ts, writeq, 0, Bad1),
    check_through_file(Ts, write_canonical, Bad1, Bad2),
    check_atoms(Ts, term_to_atom, Bad2, Bad3),
    check_atoms(Ts, format_q, Bad3, Bad),
    (   Bad =:= 0 -> write('random terms: all read back') ; write('random terms: some differ') ),
    nl.

:- run.
