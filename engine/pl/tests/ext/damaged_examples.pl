% Example files damaged after they were written, and code lists that jump nowhere: the load of
% such an example fails with a message, the example installed before stays (whichever set it
% came from), the session goes on.

:- initialization(main).

preds([p(_)]).

main :-
    preds(Preds),
    Examples = [[p(a)], [p(b), p(c)], [p(d)]],
    write_examples(cut, Preds, Examples),
    read_file('cut.ew', Codes), read_file('cut.kbj', Index), offsets(Index, [_, Second, Third]),
    Last is Third + 8, length(Front, Last), append(Front, _, Codes),
    write_file('cut.ew', Front),                                    % example 3 truncated
    use_examples(S-Preds, file(cut)),
    use_example(S, 1), show(S),
    try(S, 3), show(S),
    try(S, 2), show(S),
    write_examples(flip, Preds, Examples),
    Middle is (Second + Third) // 2,
    flip(Codes, Middle, Flipped), write_file('flip.ew', Flipped),  % a byte of example 2 changed
    use_examples(F-Preds, file(flip)),
    use_example(F, 3), show(F),
    try(F, 2), show(F),
    create_example_set(T, Preds),
    load_code(T, [h(p(_), 0), i(27, 1, e), i(159), i(361)]), show(T),
    load_code(T, [h(p(_), 0), i(133, 7), i(361)]), show(T),
    load_code(T, [h(p(_), 0), i(27, 1, f), i(361)]), show(T),
    % Another set's example installed before a failed load stays installed.
    write_examples(good, Preds, [[p(g)], [p(h), p(i)]]),
    use_examples(G-Preds, file(good)),
    use_example(G, 2), show(G),
    try(S, 3), show(G), current_example(S, CS), writeq(cut_set_at(CS)), nl,
    try(F, 2), show(G),
    load_code(T, [h(p(_), 0), i(133, 7), i(361)]), show(G),
    use_example(G, 1), show(G),
    writeq(alive), nl.

try(S, E) :- ( use_example(S, E) -> writeq(used(E)) ; writeq(not_used(E)) ), nl.
load_code(S, Code) :- ( example_load_code(S, 1, Code) -> writeq(loaded) ; writeq(refused) ), nl.
show(S) :- current_example(S, C), findall(X, p(X), Xs), writeq(C-Xs), nl.

read_file(F, Codes) :- open(F, read, In), read_codes(In, Codes), close(In).
read_codes(In, Codes) :- get_code(In, C), ( C == -1 -> Codes = [] ; Codes = [C|Cs], read_codes(In, Cs) ).
write_file(F, Codes) :- open(F, write, Out), forall(member(C, Codes), put_code(Out, C)), close(Out).

% The offsets of a .kbj index (the count first).
offsets(Codes, Offsets) :- lines(Codes, [_|Lines]), findall(O, ( member(L, Lines), L \== [], number_codes(O, L) ), Offsets).
lines(Codes, [Line|Lines]) :-
    (   append(Line, [0'\n|Rest], Codes) -> lines(Rest, Lines) ; Line = Codes, Lines = [] ).

% The byte at K becomes a letter (another one if it was that letter): no number, separator or
% name of the section stays what it was.
flip(Codes, K, Flipped) :-
    length(Front, K), append(Front, [C|Back], Codes),
    (   C == 0'x -> D = 0'y ; D = 0'x ),
    append(Front, [D|Back], Flipped).
