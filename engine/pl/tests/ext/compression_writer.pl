% The process-wide compressed writer on the current output: the text of atoms, integers and
% floats reads back through a compressed input stream (whose first character, the newline the
% encoder starts with, is checked by the opening); errors for what it cannot write.

:- initialization(main).

main :-
    F = 'compression_writer.z',
    telling(Old),
    tell(F),
    write('plain header|'),
    start_compression,
    forall(member(X, ['t(', abc, ',', -42, ',', 2.5, ').\n']), write_atomic_compressed(X)),
    stop_compression,
    told,
    tell(Old),
    open_compressed(F, read, S, 'plain header|'),
    read(S, T),
    close(S),
    writeq(T), nl,
    try(write_atomic_compressed(_)),
    try(write_atomic_compressed(f(x))),
    io_utils(2, F, []).

try(G) :- catch(G, error(E, C), ( writeq(error(E, C)), nl )).
