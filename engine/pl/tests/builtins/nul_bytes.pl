% NUL bytes are data: a file is read to its last byte whatever bytes it holds, and only a read
% that returns nothing ends it. Each file is written with put_byte/2 and read back with
% get_byte/2 and peek_byte/2 (binary) and get_code/2 (text); sizes around the input buffer's
% 4096 bytes meet a refill that returns one NUL byte alone.

% write_file(Name, Bytes) and read_bytes(Name, Bytes): byte lists to and from a file.
write_file(F, Bs) :- open(F, write, S, [type(binary)]), put_all(Bs, S), close(S).
put_all([], _).
put_all([B|Bs], S) :- put_byte(S, B), put_all(Bs, S).
read_bytes(F, Bs) :- open(F, read, S, [type(binary)]), get_all(S, Bs), close(S).
get_all(S, Bs) :-
    peek_byte(S, P), get_byte(S, B),
    (   P =\= B -> Bs = [peek_differs(P, B)]
    ;   B =:= -1 -> Bs = []
    ;   Bs = [B|Bs1], get_all(S, Bs1)
    ).
read_codes(F, N) :- open(F, read, S), count_codes(S, 0, N), close(S).
count_codes(S, N0, N) :-
    get_code(S, C),
    (   C =:= -1 -> N = N0 ; N1 is N0 + 1, count_codes(S, N1, N) ).

% same(N, X): a list of N X's.
same(0, _, []) :- !.
same(N, X, [X|Xs]) :- N1 is N - 1, same(N1, X, Xs).

round_trip(Name, Bs) :-
    write_file('nul.bin', Bs), read_bytes('nul.bin', Back), read_codes('nul.bin', NC),
    length(Bs, N), length(Back, NB),
    (   Back == Bs, NC =:= N -> write(Name-N)
    ;   write(lost(Name, wrote(N), read(NB), codes(NC)))
    ),
    nl.

% A NUL at each position of a short file, and a file of NUL bytes only.
nul_at(K, N, Bs) :- K1 is N - K - 1, same(K, 0'a, A), same(K1, 0'b, B), append(A, [0|B], Bs).
every_position(N) :-
    (   between(0, N, K), K < N, nul_at(K, N, Bs), write_file('nul.bin', Bs),
        read_bytes('nul.bin', Back), Back \== Bs
    ->  write(lost_at(K)), nl
    ;   write(every_position(N)), nl
    ).

:- round_trip(one_nul, [0]).
:- round_trip(two_nuls, [0, 0]).
:- every_position(12).
:- same(4096, 0'a, A), append(A, [0], Bs), round_trip(nul_after_4096, Bs).
:- same(4095, 0'a, A), append(A, [0, 0'z], Bs), round_trip(nul_at_4095, Bs).
:- same(8192, 0'a, A), append(A, [0], Bs), round_trip(nul_after_8192, Bs).
:- same(4097, 0, Bs), round_trip(nuls_4097, Bs).

% The byte 0 written to a text stream: put_code/2 and format's ~c write it, as get_code/2 reads
% it. get_char/2 and peek_char/2 at it raise naming themselves (an atom cannot hold it); the
% peek leaves the byte for the get.
text_nul :-
    open('nul.txt', write, W), put_code(W, 0), format(W, '~c~2c', [0, 0]), put_code(W, 0'z), close(W),
    read_bytes('nul.txt', Bs), writeq(text_nul(Bs)), nl,
    open('nul.txt', read, R),
    forall(member(G, [peek_char(R, _), get_char(R, _)]), ( catch(G, E, true), writeq(E), nl )),
    close(R),
    % Into text: codes hold the byte, an atom or characters cannot.
    format(codes(Cs), 'a~cb', [0]), writeq(Cs), nl,
    forall(member(G, [format(atom(_), '~c', [0]), format(chars(_), '~c', [0])]),
           ( catch(G, E, true), writeq(E), nl )).
:- text_nul.
