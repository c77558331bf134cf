% The socket library within one process on the loopback address: a listening socket, a client
% that connects to it (the kernel completes the connection before the accept), terms both ways
% through the two streams, the library's errors, and writing to a peer that has closed.

:- initialization(main).

main :-
    socket('AF_INET', S),
    socket_bind(S, 'AF_INET'(Host, Port)),
    ( getenv('HOSTNAME', Name) -> Expected = Name ; Expected = localhost ),
    ( Host == Expected -> writeq(host_ok) ; writeq(host(Host)) ), nl,
    ( integer(Port), Port >= 1, Port =< 65535 -> writeq(port_ok) ; writeq(port(Port)) ), nl,
    socket_listen(S, 5),
    socket('AF_INET', C),
    socket_connect(C, 'AF_INET'('127.0.0.1', Port), fd(Out)),
    socket_accept(S, Client, fd(In)),
    writeq(client(Client)), nl,
    ( In >= 3, Out >= 3, In =\= Out -> writeq(streams_ok) ; writeq(In/Out) ), nl,
    writeq(In, hello(world)), write(In, '.'), nl(In), flush_output(In),
    read(Out, Greeting), writeq(Greeting), nl,
    write(Out, 'foo(bar).'), nl(Out),
    close(Out),
    read(In, T1), read(In, T2), writeq([T1, T2]), nl,
    close(In),
    socket_close(C),
    errors(S, Port),
    bound_stream(S, Port),
    closed_peer(S, Port),
    socket_close(S).

% Writing to a peer that has closed its end: a flush soon raises an I/O error naming the
% stream (the first sends may still be taken by the system), a close with text left raises it
% too, and the process lives on.
closed_peer(S, Port) :-
    socket('AF_INET', C),
    socket_connect(C, 'AF_INET'('127.0.0.1', Port), fd(Out)),
    socket_accept(S, _, fd(In)),
    close(In),
    (   flush_until_error(Out, 1000, E), E = error(system_error(io_error(write, Out)), flush_output/1)
    ->  writeq(flush_error)
    ;   writeq(no_flush_error)
    ),
    nl,
    write(Out, more),
    catch(close(Out), E2, true),
    (   E2 = error(system_error(io_error(write, Out)), close/1) -> writeq(close_error) ; writeq(E2) ),
    nl.

flush_until_error(Out, K, E) :-
    K > 0,
    catch(( write(Out, 'a line of text to nowhere'), nl(Out), flush_output(Out) ), E0, true),
    (   nonvar(E0) -> E = E0
    ;   K1 is K - 1, flush_until_error(Out, K1, E)
    ).

errors(S, Port) :-
    forall(thrown(G), ( catch(G, E, true), writeq(E), nl )),
    socket('AF_INET', D),
    ( socket_connect(D, 'AF_INET'('nosuchhost.invalid', 80), fd(_)) -> writeq(connected) ; writeq(no_host) ), nl,
    ( socket_connect(D, 'AF_UNIX'('/tmp/x'), _) -> writeq(connected) ; writeq(no_unix) ), nl,
    ( socket_bind(D, 'AF_UNIX'('/tmp/x')) -> writeq(unix_bound) ; writeq(no_bind) ), nl,
    ( socket_connect(D, elsewhere, fd(_)) -> writeq(connected) ; writeq(no_address) ), nl,
    % A connection from another address than the one asked for is taken and closed.
    socket_connect(D, 'AF_INET'(localhost, Port), fd(Out)),
    catch(socket_accept(S, '10.0.0.1', fd(_)), E, ( writeq(E), nl )),
    read(Out, T), writeq(T), nl,
    close(Out).

% A stream argument bound to another value fails the connect and the accept, and the stream
% each made is closed: the accepted connection ends, and no stream is left open.
bound_stream(S, Port) :-
    socket('AF_INET', C),
    ( socket_connect(C, 'AF_INET'(localhost, Port), fd(99)) -> writeq(connected) ; writeq(no_connect) ), nl,
    socket('AF_INET', D),
    socket_connect(D, 'AF_INET'(localhost, Port), fd(Out)),
    ( socket_accept(S, _, fd(99)) -> writeq(accepted) ; writeq(no_accept) ), nl,
    ( socket_accept(S, _, fd(foo)) -> writeq(accepted) ; writeq(no_accept) ), nl,
    read(Out, T), writeq(T), nl,
    close(Out),
    findall(N, ( stream_property(N, mode(_)), N > 2 ), Open), writeq(open(Open)), nl.

thrown(socket(_, _)).
thrown(socket(foo, _)).
thrown(socket_bind(_, 'AF_INET'(_, _))).
thrown(socket_bind(1, _)).
thrown(socket_bind(1, elsewhere)).
thrown(socket_connect(_, 'AF_INET'(localhost, 1), fd(_))).
thrown(socket_connect(1, _, fd(_))).
thrown(socket_listen(1, 0)).
thrown(socket_accept(1, _, stream)).
thrown(sockets:socket_select(_, _, _, _, _)).
