% Compressed streams: what is written through one reads back the same, past the growth of the
% code width and a reset of the dictionary; the file holds the header as plain text and then
% only bytes 32 to 159; append mode keeps what the file holds; a compressed layer on an open
% stream; write mode empties the file first; file names are expanded.

:- initialization(main).

main :-
    roundtrip,
    append_mode,
    layer_on_open_stream,
    write_replaces,
    forall(member(F, ['compressed_1.z', 'compressed_2.z', 'compressed_3.z']),
           io_utils(2, F, [])).

% 6000 terms, mostly unlike one another: far more than the 32768 codes of one dictionary.
roundtrip :-
    F = 'compressed_1.z',
    open_compressed(F, write, S, 'HEAD\n'),
    write_items(S, 1, 6000),
    close(S),
    open_compressed(F, read, In, 'HEAD\n'),
    read_items(In, 1, Count),
    close(In),
    write(roundtrip(Count)), nl,
    open(F, read, Raw),
    header_text(Raw, H),
    body_bytes(Raw, 0, Bytes, Low, High),
    close(Raw),
    writeq(header(H)), nl,
    Large is Bytes // 10000,
    write(body(Low, High, Large)), nl.

write_items(_, N, Max) :- N > Max, !.
write_items(S, N, Max) :-
    item(N, T), writeq(S, T), write(S, '.\n'),
    N1 is N + 1,
    write_items(S, N1, Max).

item(N, item(N, K, 'a quoted atom', [N, M], 1.5)) :- K is N * 7919 mod 10007, M is -N.

read_items(In, N, Count) :-
    read(In, T),
    read_item(T, In, N, Count).

read_item(end_of_file, _, N, Count) :- !, Count is N - 1.
read_item(T, In, N, Count) :- item(N, T), !, N1 is N + 1, read_items(In, N1, Count).
read_item(T, _, N, N) :- write(mismatch(N, T)), nl.

header_text(Raw, H) :-
    get_code(Raw, C1), get_code(Raw, C2), get_code(Raw, C3), get_code(Raw, C4),
    get_code(Raw, C5),
    atom_codes(H, [C1, C2, C3, C4, C5]).

% The number of bytes after the header, and the lowest and highest of them.
body_bytes(Raw, N, Bytes, Low, High) :-
    get_code(Raw, C),
    body_byte(C, Raw, N, Bytes, Low, High).

body_byte(-1, _, N, N, 255, 0) :- !.
body_byte(C, Raw, N, Bytes, Low, High) :-
    N1 is N + 1,
    body_bytes(Raw, N1, Bytes, L0, H0),
    Low is min(C, L0),
    High is max(C, H0).

% Plain text first, then a compressed section appended behind it: reading with the whole
% prefix as the header finds the section.
append_mode :-
    F = 'compressed_2.z',
    open(F, write, S0), write(S0, 'plain text\n'), close(S0),
    open_compressed(F, append, S1, 'SECTION\n'),
    writeq(S1, appended(one, [2, 3])), write(S1, '.\n'),
    close(S1),
    open_compressed(F, read, In, 'plain text\nSECTION\n'),
    read(In, T), read(In, End),
    close(In),
    write(T-End), nl.

% A compressed layer put on an open output stream: closing the stream ends the layer and
% leaves the stream open for plain text.
layer_on_open_stream :-
    F = 'compressed_3.z',
    open(F, write, S),
    write(S, 'lead\n'),
    open_compressed(_, write, S, 'LAYER\n'),
    writeq(S, layered('x y', 42)), write(S, '.\n'),
    close(S),
    close(S),
    open_compressed(F, read, In, 'lead\nLAYER\n'),
    read(In, T),
    close(In),
    writeq(T), nl.

write_replaces :-
    F = 'compressed_2.z',
    open_compressed(F, write, S, 'NEW\n'),
    write(S, fresh), write(S, '.\n'),
    close(S),
    open_compressed('$PWD/compressed_2.z', read, In, 'NEW\n'),
    read(In, T),
    close(In),
    writeq(T), nl.
