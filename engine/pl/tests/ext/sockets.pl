% The socket library within one process on the loopback address: a listening socket, a client
% that connects to it (the kernel completes the connection before the accept), terms both ways
% through the two streams, the library's errors, the errors of calls the system refuses,
% socket_close/1 closing the stream made on the socket, and writing to a peer that has closed.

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
    refused(Port),
    close_with_socket(S, Port),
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
    nl,
    % The same through socket_close/1, which closes the stream all the same.
    socket('AF_INET', D),
    socket_connect(D, 'AF_INET'('127.0.0.1', Port), fd(Out2)),
    socket_accept(S, _, fd(In2)),
    close(In2),
    ( flush_until_error(Out2, 1000, _) -> true ; true ),
    write(Out2, more),
    catch(socket_close(D), E3, true),
    (   E3 = error(system_error(io_error(write, Out2)), socket_close/1) -> writeq(socket_close_error)
    ;   writeq(E3)
    ),
    nl,
    findall(N, ( stream_property(N, mode(_)), N > 2 ), Open), writeq(open(Open)), nl.

flush_until_error(Out, K, E) :-
    K > 0,
    catch(( write(Out, 'a line of text to nowhere'), nl(Out), flush_output(Out) ), E0, true),
    (   nonvar(E0) -> E = E0
    ;   K1 is K - 1, flush_until_error(Out, K1, E)
    ).

errors(S, Port) :-
    forall(thrown(G), ( catch(G, E, true), writeq(E), nl )),
    socket('AF_INET', D),
    catch(socket_connect(D, 'AF_INET'('nosuchhost.invalid', 80), fd(_)), E0, true),
    (   E0 = error(socket_error(Cause, Text), socket_connect/3), atom(Cause), atom(Text)
    ->  writeq(no_host)
    ;   writeq(E0)
    ),
    nl,
    ( socket_connect(D, 'AF_UNIX'('/tmp/x'), _) -> writeq(connected) ; writeq(no_unix) ), nl,
    ( socket_bind(D, 'AF_UNIX'('/tmp/x')) -> writeq(unix_bound) ; writeq(no_bind) ), nl,
    ( socket_connect(D, elsewhere, fd(_)) -> writeq(connected) ; writeq(no_address) ), nl,
    % A connection from another address than the one asked for is taken and closed.
    socket_connect(D, 'AF_INET'(localhost, Port), fd(Out)),
    catch(socket_accept(S, '10.0.0.1', fd(_)), E, ( writeq(E), nl )),
    read(Out, T), writeq(T), nl,
    close(Out).

% Calls the system refuses raise socket_error(Cause, Text) naming the call: a connection to a
% port where nobody listens (the port of a socket bound but not listening), a bind to a port in
% use, an accept on a socket that does not listen. The process goes on.
refused(Port) :-
    socket('AF_INET', Idle), socket_bind(Idle, 'AF_INET'(_, Free)),
    forall(refusal(Free, Port, G),
           ( socket('AF_INET', S), catch(call(G, S), E, true), socket_close(S), shape(E) )),
    socket_close(Idle).
refusal(Free, _, connect(Free)).
refusal(_, Port, bind(Port)).
refusal(_, _, accept).
connect(Free, S) :- socket_connect(S, 'AF_INET'('127.0.0.1', Free), fd(_)).
bind(Port, S) :- socket_bind(S, 'AF_INET'(_, Port)).
accept(S) :- socket_accept(S, _, fd(_)).
shape(error(socket_error(Cause, Text), Pred)) :- atom(Text), !, writeq(Pred-Cause), nl.
shape(E) :- writeq(unexpected(E)), nl.

% socket_close/1 closes the stream made on the socket: 300 connections (more than there are
% stream slots) closed by socket_close/1 alone leave no stream open, the closed stream can no
% longer be used, and text still buffered is sent before the close.
close_with_socket(L, Port) :-
    connections(300, L, Port),
    findall(N, ( stream_property(N, mode(_)), N > 2 ), Open), writeq(open_after_clients(Open)), nl,
    socket('AF_INET', S),
    socket_connect(S, 'AF_INET'('127.0.0.1', Port), fd(Out)),
    socket_accept(L, _, fd(In)),
    write(Out, 'last(words).'), nl(Out), write(Out, 'unflushed(text).'),
    socket_close(S),
    catch(write(Out, more), E, true),
    (   E = error(existence_error(stream, Out), write/2) -> writeq(stream_closed) ; writeq(E) ), nl,
    read(In, T1), read(In, T2), read(In, T3), writeq([T1, T2, T3]), nl,
    close(In).
connections(0, _, _) :- !.
connections(K, L, Port) :-
    socket('AF_INET', S),
    socket_connect(S, 'AF_INET'('127.0.0.1', Port), fd(Out)),
    socket_accept(L, _, fd(In)),
    writeq(In, n(K)), write(In, '.'), nl(In), close(In),
    read(Out, T),
    (   T == n(K) -> true ; writeq(lost(K, T)), nl ),
    socket_close(S),
    K1 is K - 1,
    connections(K1, L, Port).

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
