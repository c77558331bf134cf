// Stream sockets for the engine's socket built-in: IPv4 and local-domain (path) stream sockets
// over the Berkeley interface. Sends never raise
// SIGPIPE and complete unless the connection fails. Every wait (connect, accept, receive, a send
// that the peer holds up) also ends when the SIGINT handler sets the flag it is given: the call
// then returns SOCKET_INTERRUPTED, and calling it again resumes the wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class socket_domain { local, internet };

// What a call whose wait an interrupt ended returns (no error number or count is negative).
constexpr int SOCKET_INTERRUPTED = -2;

// Why a socket call failed: the error's name in lower case (econnrefused, eai_noname ...) and
// the system's text for it.
struct socket_failure {
    std::string cause;
    std::string text;
};
// The failure of an error number (errno).
socket_failure platform_socket_failure(int error);
// The failure of a host-name lookup, from the code platform_lookup_ipv4 returned.
socket_failure platform_lookup_failure(int code);

// A new stream socket of the domain (protocol 0), or -1 with error set.
int platform_socket_open(socket_domain domain, int &error);
void platform_socket_close(int fd);

// Binds the socket to the port (0: any free port) on every local address; bound_port receives
// the port it got. 0, or the error number of the failed bind or of reading the port back.
int platform_socket_bind(int fd, int port, int &bound_port);
// Puts the socket into listening mode: 0, or the error number of the refusal.
int platform_socket_listen(int fd, int backlog);

// The IPv4 address (network byte order) of a host name or dotted address: 0, or the resolver's
// code of the failure (for platform_lookup_failure).
int platform_lookup_ipv4(const char *host, uint32_t &address);
// Binds a local-domain socket to a path, which it creates: 0, or the error number of the
// refusal (ENAMETOOLONG for a path the address cannot hold, ENOENT for the empty path).
int platform_socket_bind_path(int fd, const char *path);

// Connects to the address and port; 0, the error number of the failure, or SOCKET_INTERRUPTED
// (the connect goes on; calling again with resuming set waits for its end). A socket that is
// connected already is refused with EISCONN, unless resuming: that connect has then ended well.
int platform_socket_connect(int fd, uint32_t address, int port, bool resuming, volatile int *interrupt_flag);
// The same for a local-domain socket and the path a listening socket is bound to.
int platform_socket_connect_path(int fd, const char *path, bool resuming, volatile int *interrupt_flag);
// Waits for one connection: the new socket, -1 (error then holds the accept's error number, or
// EAFNOSUPPORT when the peer's address is of another family) or SOCKET_INTERRUPTED. peer
// receives the peer's dotted address, or the path of a local-domain peer ("" when it has none).
int platform_socket_accept(int fd, std::string &peer, int &error, volatile int *interrupt_flag);

// One receive of at most max bytes: the count, 0 when the peer has closed, -1 on error,
// SOCKET_INTERRUPTED when nothing had come before the interrupt.
int platform_socket_receive(int fd, char *buffer, int max, volatile int *interrupt_flag);
// Sends every byte: 0, the error number of a failed connection (EPIPE, ECONNRESET ...), or
// SOCKET_INTERRUPTED when an interrupt ended a wait for the peer (the rest is not sent).
int platform_socket_send(int fd, const char *bytes, size_t length, volatile int *interrupt_flag);
