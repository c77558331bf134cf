// Stream sockets for the logic-program side: $sockets/5 and the socket streams.
#pragma once

#include "logicore/logicore.h"
#include "platform/sockets.h"

// $sockets(A1, A2, A3, A4, Op) with its arguments in the registers A1..A5 themselves; Op 0 start,
// 1 create (A2 receives the socket's handle), 2 close (with its stream; A2, when unbound,
// receives the stream's number), 3 bind a local-domain socket to a path, 4 bind, 5 connect a
// local-domain socket to a path, 6 connect, 7 listen, 8 accept. 1, or 0 to fail.
int b_dollar_sockets_5(machine *m);

// The causes of last_socket_failure() that are no refusal of the system: a handle that names
// no open socket, an address of the other family than the socket's, no handle left to give, no
// free slot in the stream table for the socket's stream.
inline constexpr const char *SOCKET_NOT_OPEN = "$no_socket";
inline constexpr const char *SOCKET_WRONG_FAMILY = "$wrong_family";
inline constexpr const char *SOCKET_HANDLES_SPENT = "$no_handle";
inline constexpr const char *SOCKET_STREAMS_SPENT = "$no_stream";

// True while fd is a socket that the engine made or accepted and has not closed.
bool is_engine_socket(int fd);
// The descriptor of the open socket with that handle, or -1.
int socket_descriptor(int handle);
// Closes the sockets that no stream holds (a stream closes its own) and forgets every socket
// and the host atom's slot: the sockets as at start-up.
void reset_sockets_state();
// Why the last operation failed, when the system refused it (a refused connection, an unknown
// host ...); null when it succeeded or failed on its arguments.
const socket_failure *last_socket_failure();
