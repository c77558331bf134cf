// $sockets/5: stream sockets for the logic-program side, and the socket streams that connected
// sockets become.
//
// A socket is named by a handle, a number that the engine gives to no other socket while it
// runs (never the descriptor, which the system hands out again once closed). The engine keeps
// the sockets it made or accepted under their handles, each with its descriptor and the stream
// slot it feeds, if any. Closing a socket by operation 2 closes its stream too, as close/1
// would; closing the stream first closes its socket, and its handle then names nothing.
//
// An operation that the system refuses (a refused connection, an unknown host, a port in use)
// fails and keeps why: last_socket_failure() gives it to the library, which raises it. So do
// a handle that names no open socket (cause SOCKET_NOT_OPEN) and an address of the other
// family (SOCKET_WRONG_FAMILY).
#include "services/sockets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/interned_symbols.h"
#include "platform/sockets.h"
#include "services/builtin_args.h"
#include "services/services_state.h"
#include "services/stream_builtins.h"
#include "services/stream_slots.h"

namespace {

constexpr int NO_STREAM = 0;

struct socket_record {
    int fd = -1;
    socket_domain domain = socket_domain::internet;
    int stream = NO_STREAM;        // slot number of its stream
    bool connect_waiting = false;  // an interrupt ended the wait of its connect
};

struct sockets_state {
    // Open sockets of the engine by handle; the next handle to give.
    std::map<int, socket_record> open_sockets;
    int next_handle = 1;
    // The symbol slot that keeps the host atom native code is using, and the machine it
    // belongs to.
    int32_t host_slot = -1;
    machine *host_slot_machine = nullptr;
    // Why the last operation failed, when the system refused it.
    bool failed = false;
    socket_failure failure;
};
sockets_state state;

void take_host_slot(machine *m) {
    if (m->symbol_slot_free == -1) expand_symbol_refs(m);
    state.host_slot = m->symbol_slot_free;
    m->symbol_slot_free = static_cast<int32_t>(m->symbol_slots[state.host_slot]);
    m->symbol_slots[state.host_slot] = nil_atom;
    state.host_slot_machine = m;
}

void keep_host_atom(machine *m, term_cell atom) {
    if (state.host_slot < 0 || state.host_slot_machine != m) take_host_slot(m);
    m->symbol_slots[state.host_slot] = atom;
}

term_cell arg(machine *m, int k) { return deref(m->A[k]); }

// The operation fails because the system refused it.
int refused(const socket_failure &why) {
    state.failed = true;
    state.failure = why;
    return 0;
}
int refused(int error) { return refused(platform_socket_failure(error)); }

// The open socket a handle argument names; null (the operation to fail) for anything else,
// noting that a small integer names no socket.
socket_record *named_socket(term_cell t) {
    if (!is_int(t)) return nullptr;
    const auto found = state.open_sockets.find(int_value(t));
    if (found != state.open_sockets.end()) return &found->second;
    refused(socket_failure{SOCKET_NOT_OPEN, ""});
    return nullptr;
}

// Keeps a new socket under a handle of its own: the handle, or 0 when every handle that a
// small integer can hold has been given.
int keep_socket(int fd, socket_domain domain) {
    if (state.next_handle == SMALL_INT_MAX) return 0;
    const int handle = state.next_handle++;
    state.open_sockets[handle] = socket_record{fd, domain, NO_STREAM, false};
    return handle;
}

void forget_socket(int fd) {
    for (auto at = state.open_sockets.begin(); at != state.open_sockets.end(); ++at)
        if (at->second.fd == fd) {
            state.open_sockets.erase(at);
            return;
        }
}

int bind_output(machine *m, term_cell var, term_cell value) {
    if (!is_unbound(var)) return var == value ? 1 : 0;
    bind_variable(m, cell_ptr(var), value);
    return 1;
}

// A bound stream argument can only be the number of the new stream.
bool may_name_stream(term_cell t) { return is_unbound(t) || is_int(t); }

// --- socket streams ----------------------------------------------------------------------------

// A receive that an interrupt ends gives an end of input that is none: the read fails, the
// interrupt is served, and the read is made again.
int read_socket(stream_slot *slot) {
    if (slot->fd < 0) return 0;
    const int count = platform_socket_receive(slot->fd, slot->read_pos, input_area_size, &sigint_flag);
    return count == SOCKET_INTERRUPTED ? interrupted_refill() : count;
}

// Text that cannot be sent (the peer has closed, or an interrupt ended a wait for it) is an
// output failure of the stream: the next flush or close raises an I/O error.
void write_socket(stream_slot *slot) {
    const char *text = slot->write_buffer + 1;
    if (slot->write_pos <= text) return;
    if (slot->fd < 0 ||
        platform_socket_send(slot->fd, text, static_cast<size_t>(slot->write_pos - text), &sigint_flag) != 0)
        note_output_failure(*slot);
}

// A wait that an interrupt ended: the operation fails saying so; the library serves the
// interrupt and asks again.
int interrupted_wait() {
    services_state.input_interrupted = true;
    return 0;
}

void close_socket_stream(stream_slot *slot) {
    flush_slot(*slot);
    free_write_buffer(*slot);
    free_input_buffer(*slot);
    if (slot->fd >= 0) {
        platform_socket_close(slot->fd);
        forget_socket(slot->fd);
    }
    slot->read_callback = nullptr;
    slot->write_callback = nullptr;
    slot->close_callback = nullptr;
    slot->file = nullptr;
    slot->fd = -1;
    slot->kind = STREAM_FREE;
}

bool is_socket_stream(const stream_slot &slot) {
    return slot.kind == STREAM_CALLBACK && slot.read_callback == read_socket;
}

// Binds the stream argument to the new stream's number; a stream argument bound to another
// value fails the operation, which then closes the stream it made and its socket.
int bind_stream_or_close(machine *m, term_cell stream, int number) {
    if (bind_output(m, stream, make_int(number))) return 1;
    close_socket_stream(&m->slots[number]);
    return 0;
}

// A stream slot reading and writing the socket: its number, or 0 when no slot is free (which
// the caller raises).
int make_socket_stream(machine *m, socket_record &socket) {
    const int fd = socket.fd;
    const int number = take_free_slot(m);
    if (number == 0) return 0;
    stream_slot &slot = m->slots[number];
    allocatefilebuffer(slot, fd);
    alloc_write_buffer(slot);
    slot.read_callback = read_socket;
    slot.write_callback = write_socket;
    slot.close_callback = close_socket_stream;
    slot.kind = STREAM_CALLBACK;
    slot.name = atom_number_of(interned_atom_cell(interned_atom_id::gen_cp));
    socket.stream = number;
    return number;
}

// --- the operations ----------------------------------------------------------------------------

int create_socket(machine *m) {
    const term_cell domain = arg(m, 1), result = arg(m, 2);
    if (!is_int(domain) || !is_unbound(result)) return 0;
    if (int_value(domain) != 0 && int_value(domain) != 1) {
        std::fputs("sockets b_socket_i: shouldn't happen!\n", stderr);
        return 0;
    }
    const socket_domain family = int_value(domain) == 0 ? socket_domain::local : socket_domain::internet;
    int error = 0;
    const int fd = platform_socket_open(family, error);
    if (fd < 0) return refused(error);
    const int handle = keep_socket(fd, family);
    if (handle == 0) {
        platform_socket_close(fd);
        return refused(socket_failure{SOCKET_HANDLES_SPENT, ""});
    }
    bind_variable(m, cell_ptr(result), make_int(handle));
    return 1;
}

// Closes the socket and the stream made on it; A2, when unbound, receives the number of the
// stream closed, for the library to raise what could not be sent.
int close_socket(machine *m) {
    const term_cell handle = arg(m, 1);
    const socket_record *socket = named_socket(handle);
    if (socket == nullptr) return 0;
    const int fd = socket->fd, number = socket->stream;
    if (number != NO_STREAM && is_socket_stream(m->slots[number]) && m->slots[number].fd == fd) {
        close_stream_slot(m, number);  // closes the socket too
        if (is_unbound(arg(m, 2))) bind_variable(m, cell_ptr(arg(m, 2)), make_int(number));
        return 1;
    }
    state.open_sockets.erase(int_value(handle));
    platform_socket_close(fd);
    return 1;
}

// The socket, when it is of the family; null otherwise, noting an address of the other family.
socket_record *socket_of_family(term_cell handle, socket_domain family) {
    socket_record *socket = named_socket(handle);
    if (socket == nullptr || socket->domain == family) return socket;
    refused(socket_failure{SOCKET_WRONG_FAMILY, ""});
    return nullptr;
}

int bind_socket(machine *m) {
    const term_cell port = arg(m, 2);
    const socket_record *socket = socket_of_family(arg(m, 1), socket_domain::internet);
    if (socket == nullptr || !is_int(port)) return 0;
    int bound_port = 0;
    const int error = platform_socket_bind(socket->fd, int_value(port), bound_port);
    if (error != 0) return refused(error);
    const term_cell result = arg(m, 3);
    if (!is_unbound(result)) return 0;
    bind_variable(m, cell_ptr(result), make_int(bound_port));
    return 1;
}

int bind_local_socket(machine *m) {
    const term_cell path = arg(m, 2);
    const socket_record *socket = socket_of_family(arg(m, 1), socket_domain::local);
    if (socket == nullptr || !is_atom(path)) return 0;
    const int error = platform_socket_bind_path(socket->fd, atom_cell_name(path));
    return error == 0 ? 1 : refused(error);
}

// Ends a connect, whose outcome is error: a connected socket becomes a stream, bound to the
// stream argument.
int end_connect(machine *m, socket_record &socket, int error, term_cell stream) {
    socket.connect_waiting = error == SOCKET_INTERRUPTED;
    if (error == SOCKET_INTERRUPTED) return interrupted_wait();
    if (error != 0) return refused(error);
    const int number = make_socket_stream(m, socket);
    if (number == 0) return refused(socket_failure{SOCKET_STREAMS_SPENT, ""});
    return bind_stream_or_close(m, stream, number);
}

// A socket with a stream is connected: a second connect is refused before the system is asked.
bool connected(const socket_record &socket) { return socket.stream != NO_STREAM; }

int connect_socket(machine *m) {
    const term_cell host = arg(m, 2), port = arg(m, 3);
    socket_record *socket = socket_of_family(arg(m, 1), socket_domain::internet);
    if (socket == nullptr || !is_atom(host)) return 0;
    keep_host_atom(m, host);
    if (!is_int(port) || !may_name_stream(arg(m, 4))) return 0;
    if (connected(*socket)) return refused(EISCONN);
    uint32_t address = 0;
    const int lookup = platform_lookup_ipv4(atom_cell_name(host), address);
    if (lookup != 0) return refused(platform_lookup_failure(lookup));
    const int error =
        platform_socket_connect(socket->fd, address, int_value(port), socket->connect_waiting, &sigint_flag);
    return end_connect(m, *socket, error, arg(m, 4));
}

int connect_local_socket(machine *m) {
    const term_cell path = arg(m, 2);
    socket_record *socket = socket_of_family(arg(m, 1), socket_domain::local);
    if (socket == nullptr || !is_atom(path) || !may_name_stream(arg(m, 3))) return 0;
    if (connected(*socket)) return refused(EISCONN);
    const int error =
        platform_socket_connect_path(socket->fd, atom_cell_name(path), socket->connect_waiting, &sigint_flag);
    return end_connect(m, *socket, error, arg(m, 3));
}

int listen_socket(machine *m) {
    const term_cell backlog = arg(m, 2);
    const socket_record *socket = named_socket(arg(m, 1));
    if (socket == nullptr || !is_int(backlog) || int_value(backlog) < 1) return 0;
    const int error = platform_socket_listen(socket->fd, int_value(backlog));
    return error == 0 ? 1 : refused(error);
}

int accept_socket(machine *m) {
    const socket_record *socket = named_socket(arg(m, 1));
    if (socket == nullptr || !may_name_stream(arg(m, 3))) return 0;
    std::string peer;
    int error = 0;
    const int fd = platform_socket_accept(socket->fd, peer, error, &sigint_flag);
    if (fd == SOCKET_INTERRUPTED) return interrupted_wait();
    if (fd < 0) return refused(error);
    const term_cell peer_atom = atom_cell(0, peer.c_str());
    keep_host_atom(m, peer_atom);
    const term_cell client = arg(m, 2);
    if (!is_unbound(client) && client != peer_atom) {
        platform_socket_close(fd);
        return 0;
    }
    const int handle = keep_socket(fd, socket->domain);
    const int number = handle == 0 ? 0 : make_socket_stream(m, state.open_sockets[handle]);
    if (number == 0) {
        if (handle != 0) state.open_sockets.erase(handle);
        platform_socket_close(fd);
        return refused(socket_failure{handle == 0 ? SOCKET_HANDLES_SPENT : SOCKET_STREAMS_SPENT, ""});
    }
    if (!bind_stream_or_close(m, arg(m, 3), number)) return 0;
    return bind_output(m, client, peer_atom);
}

}  // namespace

int b_dollar_sockets_5(machine *m) {
    services_state.input_interrupted = false;
    state.failed = false;
    const term_cell op = arg(m, 5);
    if (!is_int(op)) return 0;
    switch (int_value(op)) {
    case 0: take_host_slot(m); return 1;
    case 1: return create_socket(m);
    case 2: return close_socket(m);
    case 3: return bind_local_socket(m);
    case 4: return bind_socket(m);
    case 5: return connect_local_socket(m);
    case 6: return connect_socket(m);
    case 7: return listen_socket(m);
    case 8: return accept_socket(m);
    default: return 0;
    }
}

void reset_sockets_state() {
    for (const auto &[handle, socket] : state.open_sockets)
        if (socket.stream == NO_STREAM) platform_socket_close(socket.fd);
    state = sockets_state{};
}

bool is_engine_socket(int fd) {
    for (const auto &[handle, socket] : state.open_sockets)
        if (socket.fd == fd) return true;
    return false;
}

int socket_descriptor(int handle) {
    const auto found = state.open_sockets.find(handle);
    return found == state.open_sockets.end() ? -1 : found->second.fd;
}

const socket_failure *last_socket_failure() { return state.failed ? &state.failure : nullptr; }
