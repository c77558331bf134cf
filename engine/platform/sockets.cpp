// Stream sockets over the Berkeley interface.
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/signals.h"

namespace {

// The address is taken already in network byte order; the port is cut to its low 16 bits and
// byte-swapped, so port 70000 becomes 4464.
sockaddr_in ipv4_address(uint32_t address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    a.sin_addr.s_addr = address;
    return a;
}

// Puts the descriptor into non-blocking mode (or back); the old status flags, or -1.
int set_nonblocking(int fd, bool on) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    // The flags read before the change are returned, so the caller can put them back exactly with
    // F_SETFL.
    fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
    return flags;
}

// The local-domain address of a path: false when the path is empty or too long to hold.
bool local_address(const char *path, sockaddr_un &a, int &error) {
    a = sockaddr_un{};
    a.sun_family = AF_UNIX;
    const size_t length = std::strlen(path);
    // The path must leave room for a terminating NUL in the zeroed sun_path: with its usual 108
    // bytes on Linux, a 107-character path fits and a 108-character one gets ENAMETOOLONG.
    error = length == 0 ? ENOENT : length >= sizeof a.sun_path ? ENAMETOOLONG : 0;
    if (error != 0) return false;
    std::memcpy(a.sun_path, path, length);
    return true;
}

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// The outcome of a connect in progress, once it has ended: 0 or its error number.
int connect_result(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR yields the connect's pending error, 0 on success; errno covers a failure of
    // getsockopt itself.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

std::string lower_case(const char *text) {
    std::string s(text);
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

socket_failure platform_socket_failure(int error) {
    // glibc's strerrorname_np gives the symbolic name, such as ECONNREFUSED, or null for an
    // unknown number, which becomes errno_ and the number, as errno_9999.
    const char *name = strerrorname_np(error);
    return {name != nullptr ? lower_case(name) : "errno_" + std::to_string(error), std::strerror(error)};
}

socket_failure platform_lookup_failure(int code) {
    // EAI_SYSTEM means the resolver left the real cause in errno.
    if (code == EAI_SYSTEM) return platform_socket_failure(errno);
    const char *name = "eai_fail";
    switch (code) {
    case EAI_NONAME: name = "eai_noname"; break;
    case EAI_AGAIN: name = "eai_again"; break;
    case EAI_FAMILY: name = "eai_family"; break;
    case EAI_MEMORY: name = "eai_memory"; break;
#ifdef EAI_NODATA
    case EAI_NODATA: name = "eai_nodata"; break;
#endif
    default: break;
    }
    return {name, gai_strerror(code)};
}

int platform_socket_open(socket_domain domain, int &error) {
    const int fd = socket(domain == socket_domain::local ? AF_UNIX : AF_INET, SOCK_STREAM, 0);
    error = fd < 0 ? errno : 0;
    return fd;
}

void platform_socket_close(int fd) { close(fd); }

int platform_socket_bind(int fd, int port, int &bound_port) {
    // INADDR_ANY binds every local address; the port is read back with getsockname because a
    // requested port 0 leaves the choice to the kernel.
    sockaddr_in a = ipv4_address(htonl(INADDR_ANY), port);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return errno;
    socklen_t length = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) != 0) return errno;
    bound_port = ntohs(a.sin_port);
    return 0;
}

int platform_socket_listen(int fd, int backlog) { return listen(fd, backlog) == 0 ? 0 : errno; }

int platform_lookup_ipv4(const char *host, uint32_t &address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int code = getaddrinfo(host, nullptr, &hints, &found);
    if (code != 0) return code;
    if (found == nullptr) return EAI_NONAME;
    // Only the first result is used; the lookup's list is freed after its address is copied.
    address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return 0;
}

namespace {

int connect_address(int fd, const sockaddr *a, socklen_t length, bool resuming, volatile int *interrupt_flag) {
    // Non-blocking mode makes connect return EINPROGRESS instead of waiting, so the wait can also
    // watch the interrupt flag.
    const int flags = set_nonblocking(fd, true);
    if (flags < 0) return errno;
    int result = 0;
    if (connect(fd, a, length) != 0) result = errno;
    // In progress (EALREADY: a connect that an interrupt left waiting before): wait for its end.
    while (result == EINPROGRESS || result == EALREADY || result == EINTR) {
        // Each pass waits for writability; SO_ERROR then gives 0 or the final error, ending the
        // loop.
        const wait_outcome waited = platform_wait_for_descriptor(fd, true, interrupt_flag);
        if (waited == wait_outcome::interrupted) {
            // The connect is left running; a later call with resuming set gets EALREADY while it
            // goes on, or EISCONN once it has finished.
            result = SOCKET_INTERRUPTED;
            break;
        }
        result = waited == wait_outcome::ready ? connect_result(fd) : errno;
    }
    // Connected already: the end of the connect an interrupt left waiting, or a second connect.
    if (result == EISCONN && resuming) result = 0;
    // The flags read first are restored on every outcome, so the caller's descriptor keeps its
    // blocking mode.
    fcntl(fd, F_SETFL, flags);
    return result;
}

}  // namespace

int platform_socket_connect(int fd, uint32_t address, int port, bool resuming, volatile int *interrupt_flag) {
    const sockaddr_in a = ipv4_address(address, port);
    return connect_address(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a, resuming, interrupt_flag);
}

int platform_socket_connect_path(int fd, const char *path, bool resuming, volatile int *interrupt_flag) {
    sockaddr_un a;
    int error = 0;
    if (!local_address(path, a, error)) return error;
    return connect_address(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a, resuming, interrupt_flag);
}

int platform_socket_bind_path(int fd, const char *path) {
    sockaddr_un a;
    int error = 0;
    if (!local_address(path, a, error)) return error;
    return bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 ? 0 : errno;
}

int platform_socket_accept(int fd, std::string &peer, int &error, volatile int *interrupt_flag) {
    sockaddr_storage a{};
    error = 0;
    // The listening socket is made non-blocking so accept returns at once and the interrupt can
    // end the wait between tries.
    const int flags = set_nonblocking(fd, true);
    if (flags < 0) {
        error = errno;
        return -1;
    }
    int connection = -1;
    for (;;) {
        socklen_t length = sizeof a;
        connection = accept(fd, reinterpret_cast<sockaddr *>(&a), &length);
        if (connection >= 0) break;
        if (errno == EINTR) continue;
        if (!would_block(errno)) {
            error = errno;
            break;
        }
        const wait_outcome waited = platform_wait_for_descriptor(fd, false, interrupt_flag);
        // An interrupt marks the result, a failed wait records errno, and either leaves the loop.
        if (waited == wait_outcome::interrupted) connection = SOCKET_INTERRUPTED;
        if (waited == wait_outcome::failed) error = errno;
        if (waited != wait_outcome::ready) break;
    }
    fcntl(fd, F_SETFL, flags);
    if (connection == SOCKET_INTERRUPTED) return SOCKET_INTERRUPTED;
    if (connection < 0) return -1;
    if (a.ss_family == AF_UNIX) {
        // An unnamed peer has an address of the family alone.
        const auto &local = reinterpret_cast<const sockaddr_un &>(a);
        // strnlen bounds the path because a name filling sun_path has no terminating NUL.
        peer = std::string(local.sun_path, strnlen(local.sun_path, sizeof local.sun_path));
        return connection;
    }
    if (a.ss_family != AF_INET) {
        close(connection);
        error = EAFNOSUPPORT;
        return -1;
    }
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(&a)->sin_addr, text, sizeof text);
    peer = text;
    return connection;
}

int platform_socket_receive(int fd, char *buffer, int max, volatile int *interrupt_flag) {
    for (;;) {
        // MSG_DONTWAIT makes only this call non-blocking, so the descriptor's flags need no
        // restoring; a wait and a retry follow when nothing is there yet.
        const ssize_t count = recv(fd, buffer, static_cast<size_t>(max), MSG_DONTWAIT);
        if (count >= 0) return static_cast<int>(count);
        if (errno == EINTR) continue;
        if (!would_block(errno)) return -1;
        const wait_outcome waited = platform_wait_for_descriptor(fd, false, interrupt_flag);
        if (waited == wait_outcome::interrupted) return SOCKET_INTERRUPTED;
        if (waited == wait_outcome::failed) return -1;
    }
}

int platform_socket_send(int fd, const char *bytes, size_t length, volatile int *interrupt_flag) {
    while (length > 0) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE; a partial send advances
        // the pointer, so 10000 bytes of which 6000 go leave 4000 for the next pass.
        const ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes += sent;
            length -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        // A send of no bytes for a non-empty rest is reported as EPIPE.
        if (sent == 0 || !would_block(errno)) return sent == 0 ? EPIPE : errno;
        const wait_outcome waited = platform_wait_for_descriptor(fd, true, interrupt_flag);
        if (waited == wait_outcome::interrupted) return SOCKET_INTERRUPTED;
        if (waited == wait_outcome::failed) return errno;
    }
    return 0;
}
