% First-argument indexing of tables whose first arguments mix keys and variables (from none to
% half of the rows): every key, a key no row has and an unbound argument find the rows that
% match, in the order of the source, whether the table is of facts only or has a rule. Each
% table is written, consulted, then asked: the count of answers and a checksum of their order
% for all keys, and the answers to a few keys in full.
table(Name, Rows, Percent, Rule) :-
    member(Rows-Percent, [200-0, 200-10, 200-30, 200-50, 3000-0, 3000-10, 3000-30, 3000-50]),
    member(Rule, [facts, rule]),
    format(atom(Name), 't~w_~w_~w', [Rows, Percent, Rule]).

% The key of a row: a variable in Percent rows of a hundred, spread; else one of a third as many
% keys as rows, of every kind (atoms, integers, floats, structures, lists).
row_key(Row, Rows, Percent, Key) :-
    (   (Row * 7919) mod 100 < Percent -> true
    ;   K is Row mod (Rows // 3 + 1),
        key_of_kind(K, Key)
    ).

key_of_kind(K, Key) :-
    Kind is K mod 5,
    (   Kind =:= 0 -> number_codes(K, Ds), atom_codes(Key, [0'k|Ds])
    ;   Kind =:= 1 -> Key = K
    ;   Kind =:= 2 -> Key is K + 0.5
    ;   Kind =:= 3 -> Key = g(K)
    ;   Key = [K]
    ).

write_tables(File) :-
    open(File, write, S),
    forall(table(Name, Rows, Percent, Rule),
           ( forall(between(1, Rows, Row),
                    ( row_key(Row, Rows, Percent, Key), format(S, '~w(~q, ~w).~n', [Name, Key, Row]) )),
             (   Rule == rule -> format(S, '~w(X, 0) :- X == rule.~n', [Name]) ; true ) )),
    close(S).

% The keys asked for: each key a table can have, one it has not, and an unbound argument.
asked_key(Rows, Key) :-
    Last is Rows // 3,
    (   between(0, Last, K), key_of_kind(K, Key)
    ;   Key = nokey
    ;   Key = rule
    ;   Key = var
    ).

ask(Name, Rows) :-
    findall(N-C, ( asked_key(Rows, Key), answers(Name, Key, Is), length(Is, N), checksum(Is, 1, 0, C) ),
            Pairs),
    sums(Pairs, 0, 0, Count, Sum),
    format('~w ~w ~w~n', [Name, Count, Sum]),
    forall(member(Key, [k0, 1, g(3), var]), ( answers(Name, Key, Is), take(12, Is, Shown), format('~w ~w~n', [Key, Shown]) )).

answers(Name, Key, Is) :-
    ( Key == var -> true ; A = Key ),
    G =.. [Name, A, I],
    findall(I, G, Is).

checksum([], _, C, C).
checksum([I|Is], P, C0, C) :- C1 is (C0 + P * I) mod 1000003, P1 is P + 1, checksum(Is, P1, C1, C).

sums([], N, C, N, C).
sums([K-D|Ps], N0, C0, N, C) :- N1 is N0 + K, C1 is (C0 * 31 + D) mod 1000003, sums(Ps, N1, C1, N, C).

take(0, _, []) :- !.
take(_, [], []) :- !.
take(N, [X|Xs], [X|Ys]) :- N1 is N - 1, take(N1, Xs, Ys).

:- write_tables('mixed_key_index_kb.pl').
:- consult(mixed_key_index_kb).
:- forall(table(Name, Rows, _, _), ask(Name, Rows)).
