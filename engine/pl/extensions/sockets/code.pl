% Stream sockets over IPv4. A socket is named by its number; a connected socket (the client's
% after socket_connect/3, the new one after socket_accept/2,3) is a stream, fd(N) giving its
% stream number for the ordinary stream predicates. A call the system refuses (a refused
% connection, an unknown host, a port in use) raises error(socket_error(Cause, Text), Pred),
% Cause the error's name (econnrefused, eai_noname ...) and Text the system's words for it;
% other failures throw an atom saying what failed. socket_close/1 closes the socket's stream too.
% A connect or an accept whose wait an interrupt ended fails saying so: the interrupt is served
% (at the next call) and the wait taken up again.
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

socket(Domain, _) :- var(Domain), !, throw('Free first arg for socket/2').
socket('AF_UNIX', Socket) :- socket_i(0, Socket), !.
socket('AF_INET', Socket) :- socket_i(1, Socket), !.
socket(_, _) :- refused(socket/2), throw('Creating socket failed').

% Closing the socket closes the stream made on it; text that could not be sent is an I/O error,
% as at close/1.
socket_close(Socket) :-
    socket_close_i(Socket, Stream),
    (   integer(Stream) -> '$output_written'(Stream, socket_close/1) ; true ).

% refused(Pred): raises why the system refused the last operation; succeeds when it refused
% nothing (the operation failed on its arguments).
refused(Pred) :-
    '$prolog_flag'(1, 12, Cause),
    (   Cause == none -> true
    ;   '$prolog_flag'(1, 13, Text), throw(error(socket_error(Cause, Text), Pred))
    ).

% A port left unbound is chosen by the system and returned; a host left unbound becomes the
% value of HOSTNAME, or localhost.
socket_bind(Socket, _) :- var(Socket), !, throw('Free first arg for socket_bind/2').
socket_bind(_, Address) :- var(Address), !, throw('Free second arg for socket_bind/2').
socket_bind(Socket, 'AF_UNIX'(Path)) :- socket_bind_un(Socket, Path), !.
socket_bind(Socket, 'AF_INET'(Host, Port)) :-
    (   var(Port) -> socket_bind_in(Socket, 0, Port) ; socket_bind_in(Socket, Port, _) ),
    !,
    (   nonvar(Host) -> true
    ;   getenv('HOSTNAME', Name) -> Host = Name
    ;   Host = localhost
    ).
socket_bind(_, _) :- refused(socket_bind/2), throw('socket_bind/2 failed').

socket_connect(Socket, _, _) :- var(Socket), !, throw('Free first arg for socket_connect/2').
socket_connect(_, Address, _) :- var(Address), !, throw('Free second arg for socket_connect/2').
socket_connect(Socket, 'AF_UNIX'(Path), Stream) :- !, socket_connect_un(Socket, Path, Stream).
socket_connect(Socket, 'AF_INET'(Host, Port), fd(Stream)) :-
    (   socket_connect_in(Socket, Host, Port, S0) -> true
    ;   '$input_interrupted' -> socket_connect(Socket, 'AF_INET'(Host, Port), fd(S0))
    ;   refused(socket_connect/3), fail
    ),
    !,
    new_stream(S0, Stream).

socket_listen(Socket, Backlog) :- socket_listen_i(Socket, Backlog), !.
socket_listen(_, _) :- refused(socket_listen/2), throw('socket_listen/2  failed').

socket_accept(Socket, Client, fd(Stream)) :-
    (   socket_accept_i(Socket, Client, S0) -> true
    ;   '$input_interrupted' -> socket_accept(Socket, Client, fd(S0))
    ;   refused(socket_accept/3), throw('socket_accept/3  failed')
    ),
    !,
    new_stream(S0, Stream).

% The new stream's number for the caller's stream argument: one bound to another value fails
% the call, as a unification does, and the stream (with its connection) is closed again.
new_stream(S0, Stream) :- ( Stream = S0 -> true ; '$close'(S0), fail ).
socket_accept(_, _, _) :- throw('socket_accept/3  failed').

socket_accept(Socket, Stream) :- socket_accept(Socket, _, Stream).

current_host(Host) :- host_name(Host).

hostname_address(_, _) :- throw('hostname_address/6 has no implementation yet').
socket_buffering(_, _, _, _) :- throw('socket_buffering/4 has no implementation yet').
socket_select(_, _, _, _, _) :- throw('socket_select/5 has no implementation yet').
socket_select(_, _, _, _, _, _) :- throw('socket_select/6 has no implementation yet').
