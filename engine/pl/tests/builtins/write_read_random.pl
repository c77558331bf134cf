% Random terms written with writeq/1 and read back give the same term (up to the names of
% their variables): every operator class, operator atoms as operands and as functors, signs
% and negative numbers, curly and list terms, atoms that need quotes. Each term goes through
% a file (writeq/2, then read/2) and through term_to_atom/2. A term that does not come back
% is printed with the text it was written as.

:- op(200, xf, fact).
:- op(250, yf, ++).
:- op(650, fx, qq).
:- op(300, xfx, ~>).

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

% leaf(K, T): the atoms, numbers and variables terms are built from.
leaf(a). leaf('B'). leaf('hello world'). leaf([]). leaf('{}'). leaf('[]'). leaf(-). leaf(+).
leaf(\+). leaf(is). leaf(','). leaf('|'). leaf(;). leaf(!). leaf('`'). leaf('a''b'). leaf('').
leaf('.'). leaf('/*'). leaf(mod). leaf(^). leaf(dynamic). leaf(fact). leaf(&). leaf(:-).
leaf(++). leaf(qq). leaf(~>). leaf(*). leaf('\n'). leaf(-1). leaf(0). leaf(7). leaf(-3).
leaf(134217727). leaf(-134217728). leaf(1.5). leaf(-2.25). leaf(1.0e10). leaf(-0.5).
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

write_all([], _).
write_all([T|Ts], Out) :- writeq(Out, T), write(Out, ' .'), nl(Out), write_all(Ts, Out).

% Every term read back from the file, then every term through term_to_atom/2.
check_file([], _, Bad, Bad).
check_file([T|Ts], In, Bad0, Bad) :-
    catch(read(In, R), E, R = error(E)),
    (   variant(R, T) -> Bad1 = Bad0
    ;   write('file: '), writeq(T), write('  read back as '), write_canonical(R), nl,
        Bad1 is Bad0 + 1
    ),
    check_file(Ts, In, Bad1, Bad).
check_atoms([], Bad, Bad).
check_atoms([T|Ts], Bad0, Bad) :- var(T), !, check_atoms(Ts, Bad0, Bad).
check_atoms([T|Ts], Bad0, Bad) :-
    term_to_atom(T, A),
    catch(term_to_atom(R, A), E, R = error(E)),
    (   variant(R, T) -> Bad1 = Bad0
    ;   write('term_to_atom: '), write(A), write('  read back as '), write_canonical(R), nl,
        Bad1 is Bad0 + 1
    ),
    check_atoms(Ts, Bad1, Bad).

run :-
    terms(3000, 4242, Ts),
    open('terms.txt', write, Out), write_all(Ts, Out), close(Out),
    open('terms.txt', read, In), check_file(Ts, In, 0, Bad1), close(In),
    check_atoms(Ts, Bad1, Bad),
    (   Bad =:= 0 -> write('random terms: all read back') ; write('random terms: some differ') ),
    nl.

:- run.
