% The socket library within one process on the loopback address and on a local path: a
% listening socket, a client that connects to it (the kernel completes the connection before the
% accept), terms both ways through the two streams, the errors of misuse, the errors of calls the
% system refuses, handles that name one socket only, socket_close/1 closing the stream made on
% the socket, and writing to a peer that has closed.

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
    % Closing the stream closed its socket: the handle names nothing now.
    catch(socket_close(C), E, true),
    (   E = error(existence_error(socket, C), socket_close/1) -> writeq(socket_closed) ; writeq(E) ), nl,
    errors(S, Port),
    refused(Port),
    second_connect(S, Port),
    stale_handle(S, Port),
    local_path,
    close_with_socket(S, Port),
    bound_stream(S, Port),
    closed_peer(S, Port),
    full_table(Port),
    socket_close(S).

% With every stream slot taken, a connect has no stream to give: resource_error(streams), and
% nothing written beside it.
full_table(Port) :-
    open_all(Files),
    socket('AF_INET', C),
    catch(socket_connect(C, 'AF_INET'('127.0.0.1', Port), _), E, true),
    forall(member(F, Files), close(F)),
    socket_close(C),
    writeq(E), nl.
open_all(Fs) :-
    (   catch(open('sockets.pl', read, F), _, fail) -> Fs = [F|Fs1], open_all(Fs1) ; Fs = [] ).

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
    open_streams(Open), writeq(open(Open)), nl.

flush_until_error(Out, K, E) :-
    K > 0,
    catch(( write(Out, 'a line of text to nowhere'), nl(Out), flush_output(Out) ), E0, true),
    (   nonvar(E0) -> E = E0
    ;   K1 is K - 1, flush_until_error(Out, K1, E)
    ).

errors(S, Port) :-
    socket('AF_INET', D),
    forall(thrown(D, G), ( catch(G, E, true), writeq(E), nl )),
    catch(socket_connect(D, 'AF_INET'('nosuchhost.invalid', 80), fd(_)), E0, true),
    (   E0 = error(socket_error(Cause, Text), socket_connect/3), atom(Cause), atom(Text)
    ->  writeq(no_host)
    ;   writeq(E0)
    ),
    nl,
    % A connection from another address than the one asked for is taken and closed.
    socket_connect(D, 'AF_INET'(localhost, Port), fd(Out)),
    ( socket_accept(S, '10.0.0.1', fd(_)) -> writeq(accepted) ; writeq(no_accept) ), nl,
    read(Out, T), writeq(T), nl,
    close(Out).

% Misuse: the standard error terms with the predicate as context. D is an open socket, neither
% bound nor connected, that none of these calls touches.
thrown(_, socket(_, _)).
thrown(_, socket(foo, _)).
thrown(_, socket(1, _)).
thrown(_, socket('AF_INET', 5)).
thrown(_, socket_close(_)).
thrown(_, socket_close(foo)).
thrown(_, socket_close(12345)).
thrown(_, socket_bind(_, 'AF_INET'(_, _))).
thrown(D, socket_bind(D, _)).
thrown(D, socket_bind(D, elsewhere)).
thrown(D, socket_bind(D, 'AF_INET'(_, 70000))).
thrown(D, socket_bind(D, 'AF_INET'(_, -1))).
thrown(D, socket_bind(D, 'AF_INET'(_, http))).
thrown(D, socket_bind(D, 'AF_UNIX'(_))).
thrown(D, socket_bind(D, 'AF_UNIX'(7))).
thrown(D, socket_bind(D, 'AF_UNIX'('/tmp/never_made_by_this_test'))).
thrown(_, socket_bind(12345, 'AF_INET'(_, _))).
thrown(_, socket_connect(_, 'AF_INET'(localhost, 1), fd(_))).
thrown(D, socket_connect(D, _, fd(_))).
thrown(D, socket_connect(D, elsewhere, fd(_))).
thrown(D, socket_connect(D, 'AF_INET'(_, 80), fd(_))).
thrown(D, socket_connect(D, 'AF_INET'(3, 80), fd(_))).
thrown(D, socket_connect(D, 'AF_INET'(localhost, _), fd(_))).
thrown(D, socket_connect(D, 'AF_INET'(localhost, 65536), fd(_))).
thrown(D, socket_connect(D, 'AF_INET'(localhost, 80), stream)).
thrown(D, socket_connect(D, 'AF_INET'(localhost, 80), fd(x))).
thrown(D, socket_connect(D, 'AF_UNIX'('/tmp/never_made_by_this_test'), fd(_))).
thrown(_, socket_connect(12345, 'AF_INET'(localhost, 80), fd(_))).
thrown(_, socket_listen(_, 5)).
thrown(D, socket_listen(D, _)).
thrown(D, socket_listen(D, 0)).
thrown(D, socket_listen(D, five)).
thrown(_, socket_listen(12345, 5)).
thrown(D, socket_accept(D, _, stream)).
thrown(D, socket_accept(D, 3, fd(_))).
thrown(_, socket_accept(12345, _, fd(_))).
thrown(_, socket_accept(12345, fd(_))).
thrown(_, sockets:socket_select(_, _, _, _, _)).

% A second connect of a connected socket is refused and makes no stream: the first stream
% goes on working, and once it is closed (its socket with it) the socket is gone.
second_connect(S, Port) :-
    socket('AF_INET', C),
    socket_connect(C, 'AF_INET'('127.0.0.1', Port), fd(Out)),
    socket_accept(S, _, fd(In)),
    catch(socket_connect(C, 'AF_INET'('127.0.0.1', Port), fd(Out2)), E, true),
    (   E = error(socket_error(eisconn, _), socket_connect/3), var(Out2) -> writeq(second_connect_refused)
    ;   writeq(E-Out2)
    ),
    nl,
    open_streams(Open), length(Open, K), writeq(streams(K)), nl,
    writeq(Out, ping), write(Out, '.'), nl(Out), flush_output(Out),
    read(In, Ping), writeq(Ping), nl,
    close(Out),
    catch(socket_connect(C, 'AF_INET'('127.0.0.1', Port), fd(_)), E2, true),
    (   E2 = error(existence_error(socket, C), socket_connect/3) -> writeq(closed_socket) ; writeq(E2) ), nl,
    close(In).

% A closed socket's handle names no newer socket, though the newer one has its descriptor:
% closing the old handle raises and leaves the newer socket working.
stale_handle(S, Port) :-
    socket('AF_INET', Old),
    socket_connect(Old, 'AF_INET'('127.0.0.1', Port), fd(Out)),
    socket_accept(S, _, fd(In)),
    close(Out), close(In),
    socket('AF_INET', New),
    ( New \== Old -> writeq(new_handle) ; writeq(same_handle) ), nl,
    catch(socket_close(Old), E, true),
    (   E = error(existence_error(socket, Old), socket_close/1) -> writeq(stale_close_refused) ; writeq(E) ), nl,
    socket_connect(New, 'AF_INET'('127.0.0.1', Port), fd(Out2)),
    socket_accept(S, _, fd(In2)),
    writeq(Out2, still(open)), write(Out2, '.'), nl(Out2), close(Out2),
    read(In2, T), writeq(T), nl,
    close(In2),
    catch(socket_close(New), E2, true),
    (   E2 = error(existence_error(socket, New), socket_close/1) -> writeq(closed_with_its_stream) ; writeq(E2) ),
    nl.

% A local-domain server on a path in a fresh directory: the client is unnamed ('').
local_path :-
    getpid(Pid),
    atomic_list_concat(['/tmp/plurn_sockets_test_', Pid], Path),
    ( file_exists(Path) -> io_utils(2, Path, _) ; true ),
    socket('AF_UNIX', S),
    socket_bind(S, 'AF_UNIX'(Path)),
    socket_listen(S, 5),
    socket('AF_UNIX', C),
    socket_connect(C, 'AF_UNIX'(Path), Stream),
    Stream = fd(Out),
    socket_accept(S, Client, fd(In)),
    writeq(local_client(Client)), nl,
    writeq(Out, over(path)), write(Out, '.'), nl(Out), flush_output(Out),
    read(In, T), writeq(T), nl,
    writeq(In, back), write(In, '.'), nl(In), close(In),
    read(Out, T2), read(Out, T3), writeq([T2, T3]), nl,
    close(Out),
    catch(socket_bind(C, 'AF_INET'(_, _)), E, true),
    (   E = error(existence_error(socket, C), socket_bind/2) -> writeq(client_closed) ; writeq(E) ), nl,
    socket('AF_UNIX', Again),
    catch(socket_bind(Again, 'AF_UNIX'(Path)), E2, true),
    (   E2 = error(socket_error(eaddrinuse, _), socket_bind/2) -> writeq(path_in_use) ; writeq(E2) ), nl,
    socket_close(Again),
    socket_close(S),
    io_utils(2, Path, _).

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
    open_streams(Open), writeq(open_after_clients(Open)), nl,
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

% A stream argument bound to another number fails the connect and the accept, and the stream
% each made is closed: the accepted connection ends, and no stream is left open. One that is no
% number is refused before anything is accepted.
bound_stream(S, Port) :-
    socket('AF_INET', C),
    ( socket_connect(C, 'AF_INET'(localhost, Port), fd(99)) -> writeq(connected) ; writeq(no_connect) ), nl,
    socket('AF_INET', D),
    socket_connect(D, 'AF_INET'(localhost, Port), fd(Out)),
    catch(socket_accept(S, _, fd(foo)), E, ( writeq(E), nl )),
    % The connections of C (closed already) and D, in turn.
    ( socket_accept(S, _, fd(99)) -> writeq(accepted) ; writeq(no_accept) ), nl,
    ( socket_accept(S, _, fd(99)) -> writeq(accepted) ; writeq(no_accept) ), nl,
    read(Out, T), writeq(T), nl,
    close(Out),
    open_streams(Open), writeq(open(Open)), nl.

% The streams open beside the standard ones (a socket stream has no mode).
open_streams(Open) :- findall(N, ( stream_property(N, type(_)), N > 2 ), Open).
