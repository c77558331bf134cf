% Stream sockets over IPv4 and on local paths. A socket is named by its handle, a number that
% names no other socket while the engine runs; once the socket is closed its handle raises
% existence_error(socket, S). A connected socket (the client's after socket_connect/3, the new one
% after socket_accept/2,3) is a stream, fd(N) giving its stream number for the ordinary stream
% predicates. Arguments of the wrong kind raise the standard errors with the predicate as their
% context, as the stream predicates do. A call the system refuses (a refused connection, an
% unknown host, a port in use, a second connect) raises error(socket_error(Cause, Text), Pred),
% Cause the error's name (econnrefused, eai_noname ...) and Text the system's words for it.
% socket_close/1 closes the socket's stream too. A connect or an accept whose wait an interrupt
% ended fails saying so: the interrupt is served (at the next call) and the wait taken up again.
:- module(sockets, [socket/2, socket_close/1, socket_bind/2, socket_connect/3,
                    socket_listen/2, socket_accept/2, socket_accept/3]).

:- assertz('$lib_loaded'(sockets)).
% '$lib_loaded'/1 is the system's own: listing/0 leaves it out.
:- '$note_system_triples'(['$lib_loaded', 1, user]).
:- init_sockets.

% The engine's operations: arguments in the first registers, [] in the unused ones up to the
% fourth, the operation number in the fifth.
init_sockets :- '$sockets'([], [], [], [], 0).
socket_i(Domain, Socket) :- '$sockets'(Domain, Socket, [], [], 1).
socket_close_i(Socket, Stream) :- '$sockets'(Socket, Stream, [], [], 2).
socket_bind_un(Socket, Path) :- '$sockets'(Socket, Path, [], [], 3).
socket_bind_in(Socket, Port, Bound) :- '$sockets'(Socket, Port, Bound, [], 4).
socket_connect_un(Socket, Path, Stream) :- '$sockets'(Socket, Path, Stream, [], 5).
socket_connect_in(Socket, Host, Port, Stream) :- '$sockets'(Socket, Host, Port, Stream, 6).
socket_listen_i(Socket, Backlog) :- '$sockets'(Socket, Backlog, [], [], 7).
socket_accept_i(Socket, Client, Stream) :- '$sockets'(Socket, Client, Stream, [], 8).

socket(Domain, Socket) :-
    must_be(atom, Domain, socket/2),
    (   domain_number(Domain, N) -> true ; throw(error(domain_error(socket_domain, Domain), socket/2)) ),
    (   var(Socket) -> true ; throw(error(uninstantiation_error(Socket), socket/2)) ),
    (   socket_i(N, Socket) -> true ; refused(socket/2, Socket, Domain), fail ).

domain_number('AF_UNIX', 0).
domain_number('AF_INET', 1).

% Closing the socket closes the stream made on it; text that could not be sent is an I/O error,
% as at close/1.
socket_close(Socket) :-
    must_be(integer, Socket, socket_close/1),
    (   socket_close_i(Socket, Stream) -> true ; refused(socket_close/1, Socket, []), fail ),
    (   integer(Stream) -> '$output_written'(Stream, socket_close/1) ; true ).

% refused(Pred, Socket, Address): raises why the last operation failed: the socket named no open
% socket, the address was of the other family, or the system refused it; succeeds when nothing
% was refused (the operation failed as a unification does).
refused(Pred, Socket, Address) :-
    '$prolog_flag'(1, 12, Cause),
    (   Cause == none -> true
    ;   Cause == '$no_socket' -> throw(error(existence_error(socket, Socket), Pred))
    ;   Cause == '$wrong_family' ->
        (   Address = 'AF_UNIX'(_) -> Family = 'AF_INET' ; Family = 'AF_UNIX' ),
        throw(error(domain_error(Family, Address), Pred))
    ;   Cause == '$no_handle' -> throw(error(resource_error(socket_handles), Pred))
    ;   Cause == '$no_stream' -> throw(error(resource_error(streams), Pred))
    ;   '$prolog_flag'(1, 13, Text), throw(error(socket_error(Cause, Text), Pred))
    ).

% must_be(Kind, X, Pred): X is an argument of that kind, else the standard error.
must_be(_, X, Pred) :- var(X), !, throw(error(instantiation_error, Pred)).
must_be(atom, X, Pred) :- !, ( atom(X) -> true ; throw(error(type_error(atom, X), Pred)) ).
must_be(integer, X, Pred) :- !, ( integer(X) -> true ; throw(error(type_error(integer, X), Pred)) ).
must_be(port, X, Pred) :- !,
    must_be(integer, X, Pred),
    (   X >= 0, X =< 65535 -> true ; throw(error(domain_error(port, X), Pred)) ).
must_be(backlog, X, Pred) :-
    must_be(integer, X, Pred),
    (   X >= 1 -> true ; throw(error(domain_error(positive_integer, X), Pred)) ).

% The address a socket is bound or connected to: 'AF_INET'(Host, Port) or 'AF_UNIX'(Path).
address_of_bind(Address, Pred) :- var(Address), !, throw(error(instantiation_error, Pred)).
address_of_bind('AF_INET'(_, Port), Pred) :- !, ( var(Port) -> true ; must_be(port, Port, Pred) ).
address_of_bind(Address, Pred) :- address(Address, Pred).
address(Address, Pred) :- var(Address), !, throw(error(instantiation_error, Pred)).
address('AF_INET'(Host, Port), Pred) :- !, must_be(atom, Host, Pred), must_be(port, Port, Pred).
address('AF_UNIX'(Path), Pred) :- !, must_be(atom, Path, Pred).
address(Address, Pred) :- throw(error(domain_error(socket_address, Address), Pred)).

% The stream argument: unbound, or fd(N) with N unbound or an integer.
stream_argument(Stream, _) :- var(Stream), !.
stream_argument(fd(N), Pred) :- !, ( var(N) -> true ; must_be(integer, N, Pred) ).
stream_argument(Stream, Pred) :- throw(error(domain_error(socket_stream, Stream), Pred)).

% A port left unbound is chosen by the system and returned; a host left unbound becomes the
% value of HOSTNAME, or localhost. A path names the file the socket is bound to, which the bind
% creates; it stays until deleted.
socket_bind(Socket, Address) :-
    must_be(integer, Socket, socket_bind/2),
    address_of_bind(Address, socket_bind/2),
    (   bind_address(Address, Socket) -> true ; refused(socket_bind/2, Socket, Address), fail ).

bind_address('AF_UNIX'(Path), Socket) :- socket_bind_un(Socket, Path).
bind_address('AF_INET'(Host, Port), Socket) :-
    (   var(Port) -> socket_bind_in(Socket, 0, Port) ; socket_bind_in(Socket, Port, _) ),
    (   nonvar(Host) -> true
    ;   getenv('HOSTNAME', Name) -> Host = Name
    ;   Host = localhost
    ).

% Stream, when unbound, becomes fd(N).
socket_connect(Socket, Address, Stream) :-
    Pred = socket_connect/3,
    must_be(integer, Socket, Pred),
    address(Address, Pred),
    stream_argument(Stream, Pred),
    Stream = fd(S),
    connect_address(Socket, Address, S0),
    new_stream(S0, S).

connect_address(Socket, Address, S0) :-
    (   connect_i(Address, Socket, S0) -> true
    ;   '$input_interrupted' -> connect_address(Socket, Address, S0)
    ;   refused(socket_connect/3, Socket, Address), fail
    ).
connect_i('AF_INET'(Host, Port), Socket, S0) :- socket_connect_in(Socket, Host, Port, S0).
connect_i('AF_UNIX'(Path), Socket, S0) :- socket_connect_un(Socket, Path, S0).

socket_listen(Socket, Backlog) :-
    must_be(integer, Socket, socket_listen/2),
    must_be(backlog, Backlog, socket_listen/2),
    (   socket_listen_i(Socket, Backlog) -> true ; refused(socket_listen/2, Socket, []), fail ).

% Client is the peer's dotted address, or the path of a local-domain peer ('' when it has none);
% a bound Client that is another address fails the call, and the connection taken is closed.
% Stream, when unbound, becomes fd(N).
socket_accept(Socket, Client, Stream) :- accept_as(Socket, Client, Stream, socket_accept/3).

socket_accept(Socket, Stream) :- accept_as(Socket, _, Stream, socket_accept/2).

accept_as(Socket, Client, Stream, Pred) :-
    must_be(integer, Socket, Pred),
    (   var(Client) -> true ; must_be(atom, Client, Pred) ),
    stream_argument(Stream, Pred),
    Stream = fd(S),
    accept_connection(Socket, Client, S0, Pred),
    new_stream(S0, S).

accept_connection(Socket, Client, S0, Pred) :-
    (   socket_accept_i(Socket, Client, S0) -> true
    ;   '$input_interrupted' -> accept_connection(Socket, Client, S0, Pred)
    ;   refused(Pred, Socket, []), fail
    ).

% The new stream's number for the caller's stream argument: one bound to another value fails
% the call, as a unification does, and the stream (with its connection) is closed again.
new_stream(S0, Stream) :- ( Stream = S0 -> true ; '$close'(S0), fail ).

current_host(Host) :- host_name(Host).

hostname_address(_, _) :- throw('hostname_address/6 has no implementation yet').
socket_buffering(_, _, _, _) :- throw('socket_buffering/4 has no implementation yet').
socket_select(_, _, _, _, _) :- throw('socket_select/5 has no implementation yet').
socket_select(_, _, _, _, _, _) :- throw('socket_select/6 has no implementation yet').
