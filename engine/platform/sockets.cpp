// Stream sockets over the Berkeley interface.
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

sockaddr_in ipv4_address(uint32_t address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    a.sin_addr.s_addr = address;
    return a;
}

// A connect interrupted by a signal goes on in the background: wait for its end.
int finish_interrupted_connect(int fd) {
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do ready = poll(&p, 1, -1);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) return errno;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

}  // namespace

int platform_socket_open(socket_domain domain) {
    return socket(domain == socket_domain::local ? AF_UNIX : AF_INET, SOCK_STREAM, 0);
}

void platform_socket_close(int fd) { close(fd); }

bind_outcome platform_socket_bind(int fd, int port, int &bound_port) {
    sockaddr_in a = ipv4_address(htonl(INADDR_ANY), port);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return bind_outcome::bind_failed;
    socklen_t length = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) != 0) return bind_outcome::name_failed;
    bound_port = ntohs(a.sin_port);
    return bind_outcome::bound;
}

bool platform_socket_listen(int fd, int backlog) { return listen(fd, backlog) == 0; }

bool platform_lookup_ipv4(const char *host, uint32_t &address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

int platform_socket_connect(int fd, uint32_t address, int port) {
    sockaddr_in a = ipv4_address(address, port);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) return 0;
    if (errno == EINTR) return finish_interrupted_connect(fd);
    return errno;
}

int platform_socket_accept(int fd, std::string &peer) {
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    int connection;
    do connection = accept(fd, reinterpret_cast<sockaddr *>(&a), &length);
    while (connection < 0 && errno == EINTR);
    if (connection < 0) return -1;
    if (a.ss_family != AF_INET) {
        close(connection);
        return -1;
    }
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(&a)->sin_addr, text, sizeof text);
    peer = text;
    return connection;
}

int platform_socket_receive(int fd, char *buffer, int max) {
    ssize_t count;
    do count = recv(fd, buffer, static_cast<size_t>(max), 0);
    while (count < 0 && errno == EINTR);
    return static_cast<int>(count);
}

bool platform_socket_send(int fd, const char *bytes, size_t length) {
    while (length > 0) {
        const ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}
