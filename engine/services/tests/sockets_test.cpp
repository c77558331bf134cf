// $sockets/5 and socket streams, against peers forked on 127.0.0.1. Every wait is bounded:
// the peers give up after their own time-outs, and an alarm ends a test process that blocks.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "emulator/tests/engine_harness.h"
#include "logicore/utilities.h"
#include "services/builtin_args.h"
#include "services/char_classes.h"
#include "services/operators.h"
#include "services/reader.h"
#include "services/services_state.h"
#include "services/sockets.h"
#include "services/stream_builtins.h"
#include "services/stream_slots.h"

namespace {

constexpr int PEER_SECONDS = 10;
constexpr int TEST_SECONDS = 30;

void bound_waits(int fd) {
    timeval limit{PEER_SECONDS, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A peer that connects to the port: 0 when connected, else -1.
int peer_connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    bound_waits(fd);
    sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) _exit(3);
    return fd;
}

// Everything the peer receives until the end of the connection (or its time-out).
std::string receive_all(int fd, bool *timed_out = nullptr) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && timed_out != nullptr) *timed_out = true;
        if (n <= 0) return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// A listening socket of the test's own on a free loopback port.
int listen_here(int &port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    port = ntohs(a.sin_port);
    listen(fd, 4);
    return fd;
}

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

class Sockets : public engine_test {
protected:
    uint32_t *instruction = nullptr;
    pid_t peer = -1;

    void SetUp() override {
        engine_test::SetUp();
        init_char_classes();
        reset_operators();
        init_standard_streams(m);
        instruction = static_cast<uint32_t *>(arena_calloc(64));
        alarm(TEST_SECONDS);
        ASSERT_EQ(sockets(0), 1);
    }
    void TearDown() override {
        for (int i = 3; i < STREAM_SLOTS; ++i)
            if (m->slots[i].kind != STREAM_FREE) close_stream(i);
        free_write_buffer(m->slots[0]);
        free_write_buffer(m->slots[1]);
        free_input_buffer(m->slots[2]);
        reset_sockets_state();
        alarm(0);
        arena_free(instruction);
        engine_test::TearDown();
    }

    int sockets(int op, term_cell a1 = 0, term_cell a2 = 0, term_cell a3 = 0, term_cell a4 = 0) {
        m->A[1] = a1 ? a1 : nil_atom;
        m->A[2] = a2 ? a2 : nil_atom;
        m->A[3] = a3 ? a3 : nil_atom;
        m->A[4] = a4 ? a4 : nil_atom;
        m->A[5] = make_int(op);
        return b_dollar_sockets_5(m);
    }
    int sockets_raw(term_cell op) {
        m->A[5] = op;
        return b_dollar_sockets_5(m);
    }

    int new_socket() {
        const term_cell s = var();
        EXPECT_EQ(sockets(1, make_int(1), s), 1);
        return int_value(deref(s));
    }
    // A socket of the engine bound to a free port and listening.
    int server(int &port) {
        const int s = new_socket();
        const term_cell p = var();
        EXPECT_EQ(sockets(4, make_int(s), make_int(0), p), 1);
        port = int_value(deref(p));
        EXPECT_EQ(sockets(7, make_int(s), make_int(5)), 1);
        return s;
    }

    void close_stream(int n) {
        auto *operands = reinterpret_cast<uint8_t *>(instruction);
        m->A[1] = make_int(n);
        operands[4] = 1;
        m->saved_P = instruction;
        b_dollar_close_1(m);
    }
    void write_stream(int n, const std::string &text) {
        append_to_slot(m->slots[n], text.data(), text.size());
        flush_slot(m->slots[n]);
    }
    std::string read_term_text(int n) {
        const term_cell t = deref(read_term_from_slot(m->slots[n], m));
        if (is_atom(t)) return atom_cell_name(t);
        if (!is_structure(t)) return "?";
        return std::string(functab[header_functor(*cell_ptr(t))].name) + "(" +
               atom_cell_name(deref(cell_ptr(t)[1])) + ")";
    }

    // Every byte of the stream up to its end, as get_byte/2 reads them: -2 stands for a read
    // that failed.
    std::string read_bytes(int n) {
        std::string bytes;
        for (;;) {
            const int c = peek_slot_code(m->slots[n], m);
            if (last_read_failed()) return bytes + "<failed>";
            if (c < 0) return bytes;
            get_slot_char(m->slots[n]);
            bytes.push_back(static_cast<char>(c));
        }
    }
    // Connects a new socket of the engine to a peer that accepts on a fresh port and runs body
    // with the connection; the stream's number.
    template <typename F>
    int connect_to_peer(F body) {
        int port = 0;
        const int listener = listen_here(port);
        fork_peer([listener, body] {
            const int fd = accept(listener, nullptr, nullptr);
            bound_waits(fd);
            return body(fd);
        });
        close(listener);
        const term_cell stream = var();
        EXPECT_EQ(sockets(6, make_int(new_socket()), atom("127.0.0.1"), make_int(port), stream), 1);
        return int_value(deref(stream));
    }

    // Forks a peer running body; its exit status is what wait_peer gives back.
    template <typename F>
    void fork_peer(F body) {
        std::fflush(nullptr);
        peer = fork();
        if (peer == 0) {
            alarm(PEER_SECONDS);
            _exit(body());
        }
    }
    int wait_peer() {
        int status = 0;
        waitpid(peer, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    }
};

TEST_F(Sockets, BindToPortZeroGivesTheChosenPort) {
    const int s = new_socket();
    const term_cell port = var();
    ASSERT_EQ(sockets(4, make_int(s), make_int(0), port), 1);
    EXPECT_GE(int_value(deref(port)), 1);
    EXPECT_LE(int_value(deref(port)), 65535);
    // A bound third argument fails after the bind.
    const int t = new_socket();
    EXPECT_EQ(sockets(4, make_int(t), make_int(0), make_int(1)), 0);
    EXPECT_EQ(last_socket_failure(), nullptr);  // failed on its argument: nothing refused
    // Bound already: the system refuses, and the failure says why, printing nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sockets(4, make_int(t), make_int(0), var()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(last_socket_failure(), nullptr);
    EXPECT_EQ(last_socket_failure()->cause, "einval");
    // The next operation starts with no failure kept.
    EXPECT_EQ(sockets(7, make_int(t), make_int(0)), 0);
    EXPECT_EQ(last_socket_failure(), nullptr);
}

TEST_F(Sockets, RefusedCallsFailAndLeaveNoDescriptor) {
    const int s = new_socket();
    EXPECT_EQ(sockets_raw(make_int(9)), 0);
    EXPECT_EQ(sockets_raw(make_int(-1)), 0);
    EXPECT_EQ(sockets_raw(atom("connect")), 0);
    EXPECT_EQ(sockets(7, make_int(s), make_int(0)), 0);
    EXPECT_EQ(sockets(7, make_int(s), atom("five")), 0);
    EXPECT_EQ(sockets(4, atom("s"), make_int(0), var()), 0);
    // A bound output: no socket is made.
    const int probe = dup(0);
    close(probe);
    EXPECT_EQ(sockets(1, make_int(1), make_int(7)), 0);
    const int after = dup(0);
    EXPECT_EQ(after, probe);
    close(after);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sockets(1, make_int(2), var()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sockets b_socket_i: shouldn't happen!\n");
}

// Each family's address on a socket of the other family is refused before the system is asked.
TEST_F(Sockets, AnAddressOfTheOtherFamilyIsRefused) {
    const int internet = new_socket();
    const term_cell local = var();
    ASSERT_EQ(sockets(1, make_int(0), local), 1);
    const std::string path = "/tmp/sockets_test_never_made_" + std::to_string(getpid());
    for (const int op : {3, 5}) {
        EXPECT_EQ(sockets(op, make_int(internet), atom(path.c_str()), var()), 0) << op;
        ASSERT_NE(last_socket_failure(), nullptr);
        EXPECT_EQ(last_socket_failure()->cause, SOCKET_WRONG_FAMILY);
    }
    EXPECT_EQ(sockets(4, deref(local), make_int(0), var()), 0);
    EXPECT_EQ(last_socket_failure()->cause, SOCKET_WRONG_FAMILY);
    EXPECT_EQ(sockets(6, deref(local), atom("127.0.0.1"), make_int(1), var()), 0);
    EXPECT_EQ(last_socket_failure()->cause, SOCKET_WRONG_FAMILY);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// A number that is no open socket's handle (a descriptor of the process, a closed socket's
// handle) names nothing: every operation fails saying so and touches no descriptor.
TEST_F(Sockets, ANumberThatNamesNoSocketIsLeftAlone) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int closed = new_socket();
    ASSERT_EQ(sockets(2, make_int(closed)), 1);
    for (const int handle : {fds[0], fds[1], closed, 12345, -1}) {
        const term_cell h = make_int(handle);
        const std::function<int()> operations[] = {
            [&] { return sockets(7, h, make_int(5)); },
            [&] { return sockets(4, h, make_int(0), var()); },
            [&] { return sockets(8, h, var(), var()); },
            [&] { return sockets(6, h, atom("127.0.0.1"), make_int(1), var()); },
            [&] { return sockets(3, h, atom("/tmp/x")); },
            [&] { return sockets(5, h, atom("/tmp/x"), var()); },
            [&] { return sockets(2, h); }};
        for (const auto &operation : operations) {
            EXPECT_EQ(operation(), 0) << handle;
            ASSERT_NE(last_socket_failure(), nullptr);
            EXPECT_EQ(last_socket_failure()->cause, SOCKET_NOT_OPEN);
        }
    }
    EXPECT_TRUE(descriptor_open(fds[0]));
    EXPECT_TRUE(descriptor_open(fds[1]));
    close(fds[0]);
    close(fds[1]);
}

// A handle names one socket for its whole life: a new socket that gets a closed one's
// descriptor gets another handle, and the old handle cannot close it.
TEST_F(Sockets, AHandleIsNeverGivenTwice) {
    const int first = new_socket();
    const int descriptor = socket_descriptor(first);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(sockets(2, make_int(first)), 1);
    const int second = new_socket();
    EXPECT_EQ(socket_descriptor(second), descriptor);
    EXPECT_NE(second, first);
    EXPECT_EQ(sockets(2, make_int(first)), 0);
    EXPECT_TRUE(descriptor_open(descriptor));
    EXPECT_EQ(socket_descriptor(second), descriptor);
}

TEST_F(Sockets, ResetClosesTheSocketsNoStreamHolds) {
    const int fd = socket_descriptor(new_socket());
    ASSERT_TRUE(is_engine_socket(fd));
    reset_sockets_state();
    EXPECT_FALSE(is_engine_socket(fd));
    EXPECT_FALSE(descriptor_open(fd));
}

// An unknown host and a refused connection fail quietly, keeping why for the library to raise.
TEST_F(Sockets, UnknownHostAndRefusedConnection) {
    const int s = new_socket();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sockets(6, make_int(s), atom("nosuchhost.invalid"), make_int(80), var()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(last_socket_failure(), nullptr);
    EXPECT_EQ(last_socket_failure()->cause.rfind("eai_", 0), 0u) << last_socket_failure()->cause;
    EXPECT_FALSE(last_socket_failure()->text.empty());
    int port = 0;
    close(listen_here(port));  // a port nobody listens on now
    testing::internal::CaptureStderr();
    EXPECT_EQ(sockets(6, make_int(s), atom("127.0.0.1"), make_int(port), var()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(last_socket_failure(), nullptr);
    EXPECT_EQ(last_socket_failure()->cause, "econnrefused");
    EXPECT_EQ(last_socket_failure()->text, "Connection refused");
}

TEST_F(Sockets, AcceptedConnectionIsAStreamBothWays) {
    int port = 0;
    const int s = server(port);
    fork_peer([port] {
        const int fd = peer_connect(port);
        const char *text = "foo(bar).\n";
        send(fd, text, std::strlen(text), 0);
        shutdown(fd, SHUT_WR);
        return receive_all(fd) == "hello" ? 0 : 1;
    });
    const term_cell client = var(), stream = var();
    ASSERT_EQ(sockets(8, make_int(s), client, stream), 1);
    EXPECT_EQ(deref(client), atom("127.0.0.1"));
    const int n = int_value(deref(stream));
    EXPECT_GE(n, 3);
    EXPECT_EQ(read_term_text(n), "foo(bar)");
    EXPECT_EQ(read_term_text(n), "end_of_file");
    write_stream(n, "hello");
    close_stream(n);
    EXPECT_EQ(m->slots[n].kind, STREAM_FREE);
    EXPECT_EQ(wait_peer(), 0);
}

TEST_F(Sockets, AcceptFromAnotherClientIsRefusedAndClosed) {
    int port = 0;
    const int s = server(port);
    fork_peer([port] {
        const int fd = peer_connect(port);
        bool timed_out = false;
        receive_all(fd, &timed_out);
        return timed_out ? 1 : 0;  // the end of the connection, not the time-out
    });
    EXPECT_EQ(sockets(8, make_int(s), atom("10.0.0.1"), var()), 0);
    EXPECT_EQ(wait_peer(), 0);
    for (int i = 3; i < STREAM_SLOTS; ++i) EXPECT_EQ(m->slots[i].kind, STREAM_FREE);
}

TEST_F(Sockets, AMegabyteArrivesWhole) {
    int port = 0;
    const int listener = listen_here(port);
    const std::string megabyte(1 << 20, 'z');
    fork_peer([listener, &megabyte] {
        const int fd = accept(listener, nullptr, nullptr);
        bound_waits(fd);
        return receive_all(fd) == megabyte ? 0 : 1;
    });
    close(listener);
    const int s = new_socket();
    const term_cell stream = var();
    ASSERT_EQ(sockets(6, make_int(s), atom("localhost"), make_int(port), stream), 1);
    const int n = int_value(deref(stream));
    for (size_t done = 0; done < megabyte.size(); done += 1000)
        append_to_slot(m->slots[n], megabyte.data() + done, std::min<size_t>(1000, megabyte.size() - done));
    close_stream(n);
    EXPECT_EQ(wait_peer(), 0);
}

TEST_F(Sockets, WritingToAClosedPeerIsAnOutputFailureAndDoesNotKillTheProcess) {
    int port = 0;
    const int listener = listen_here(port);
    fork_peer([listener] {
        close(accept(listener, nullptr, nullptr));
        return 0;
    });
    close(listener);
    const int s = new_socket();
    const term_cell stream = var();
    ASSERT_EQ(sockets(6, make_int(s), atom("127.0.0.1"), make_int(port), stream), 1);
    EXPECT_EQ(wait_peer(), 0);
    const int n = int_value(deref(stream));
    for (int i = 0; i < 20; ++i) write_stream(n, std::string(10000, 'x'));
    int32_t name = 0;
    EXPECT_TRUE(take_output_failure(m->slots[n], &name));
    EXPECT_EQ(read_term_text(n), "end_of_file");
    close_stream(n);
}

TEST_F(Sockets, AnInterruptEndsAnAcceptThatCanBeMadeAgain) {
    int port = 0;
    const int s = server(port);
    sigint_flag = 1;
    EXPECT_EQ(sockets(8, make_int(s), var(), var()), 0);
    EXPECT_TRUE(services_state.input_interrupted);
    sigint_flag = 0;
    fork_peer([port] {
        close(peer_connect(port));
        return 0;
    });
    const term_cell stream = var();
    ASSERT_EQ(sockets(8, make_int(s), var(), stream), 1);
    EXPECT_FALSE(services_state.input_interrupted);
    close_stream(int_value(deref(stream)));
    EXPECT_EQ(wait_peer(), 0);
}

// A listener whose queue is full (backlog 0 and one connection waiting) leaves a connect
// waiting; once the test accepts that one, the connect's next try gets in.
TEST_F(Sockets, AnInterruptEndsAConnectThatIsTakenUpAgain) {
    int port = 0;
    const int listener = listen_here(port);
    listen(listener, 0);
    const int filler = socket(AF_INET, SOCK_STREAM, 0);
    fcntl(filler, F_SETFL, O_NONBLOCK);
    sockaddr_in a = loopback(port);
    connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a);
    pollfd queued{filler, POLLOUT, 0};
    ASSERT_EQ(poll(&queued, 1, PEER_SECONDS * 1000), 1);
    const int s = new_socket();
    sigint_flag = 1;
    EXPECT_EQ(sockets(6, make_int(s), atom("127.0.0.1"), make_int(port), var()), 0);
    EXPECT_TRUE(services_state.input_interrupted);
    sigint_flag = 0;
    close(accept(listener, nullptr, nullptr));
    const term_cell stream = var();
    ASSERT_EQ(sockets(6, make_int(s), atom("127.0.0.1"), make_int(port), stream), 1);
    close_stream(int_value(deref(stream)));
    close(filler);
    close(listener);
}

// The peer sends the first line of a clause, waits for a byte, then sends the rest.
TEST_F(Sockets, AnInterruptedTermReadGivesBackWhatItReadAndTheNextReadHasItAll) {
    int port = 0;
    const int listener = listen_here(port);
    fork_peer([listener] {
        const int fd = accept(listener, nullptr, nullptr);
        bound_waits(fd);
        send(fd, "foo(\n", 5, 0);
        char go = 0;
        if (recv(fd, &go, 1, 0) != 1) return 1;
        send(fd, "bar).\n", 6, 0);
        close(fd);
        return 0;
    });
    close(listener);
    const int s = new_socket();
    const term_cell stream = var();
    ASSERT_EQ(sockets(6, make_int(s), atom("127.0.0.1"), make_int(port), stream), 1);
    const int n = int_value(deref(stream));
    pollfd first{m->slots[n].fd, POLLIN, 0};
    ASSERT_EQ(poll(&first, 1, PEER_SECONDS * 1000), 1);
    sigint_flag = 1;
    EXPECT_EQ(read_term_from_slot(m->slots[n], m), 0u);
    EXPECT_TRUE(services_state.input_interrupted);
    EXPECT_EQ(m->slots[n].line, 1);
    sigint_flag = 0;
    write_stream(n, "x");
    EXPECT_EQ(read_term_text(n), "foo(bar)");
    EXPECT_EQ(m->slots[n].line, 3);
    close_stream(n);
    EXPECT_EQ(wait_peer(), 0);
}

// The peer reads nothing until the test lets it go: the send waits for room, and an interrupt
// ends that wait as an output failure of the stream.
TEST_F(Sockets, AnInterruptEndsASendThatThePeerHoldsUpAsAnOutputFailure) {
    int port = 0;
    const int listener = listen_here(port);
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    fork_peer([listener, release] {
        const int fd = accept(listener, nullptr, nullptr);
        char go = 0;
        close(release[1]);
        const ssize_t got = read(release[0], &go, 1);
        close(fd);
        return got == 0 ? 0 : 1;
    });
    close(listener);
    close(release[0]);
    const int s = new_socket();
    const term_cell stream = var();
    ASSERT_EQ(sockets(6, make_int(s), atom("127.0.0.1"), make_int(port), stream), 1);
    const int n = int_value(deref(stream));
    sigint_flag = 1;
    const std::string megabyte(1 << 20, 'y');
    for (int i = 0; i < 32; ++i) write_stream(n, megabyte);
    sigint_flag = 0;
    int32_t name = 0;
    EXPECT_TRUE(take_output_failure(m->slots[n], &name));
    close(release[1]);
    close_stream(n);
    EXPECT_EQ(wait_peer(), 0);
}

// Closing the socket closes the stream made on it: the buffered text is sent, the slot is free
// again and its number given back; a second close spares the file that took the old number.
TEST_F(Sockets, ClosingTheSocketClosesItsStreamAndNothingClosesTwice) {
    int port = 0;
    const int listener = listen_here(port);
    fork_peer([listener] {
        const int fd = accept(listener, nullptr, nullptr);
        bound_waits(fd);
        return receive_all(fd) == "bye" ? 0 : 1;
    });
    close(listener);
    const int s = new_socket();
    const term_cell stream = var();
    ASSERT_EQ(sockets(6, make_int(s), atom("127.0.0.1"), make_int(port), stream), 1);
    const int n = int_value(deref(stream));
    const int fd = socket_descriptor(s);
    append_to_slot(m->slots[n], "bye", 3);
    const term_cell closed = var();
    EXPECT_EQ(sockets(2, make_int(s), closed), 1);
    EXPECT_EQ(deref(closed), make_int(n));
    EXPECT_EQ(m->slots[n].kind, STREAM_FREE);
    EXPECT_FALSE(is_engine_socket(fd));
    const int newer = open("/dev/null", O_RDONLY);  // takes the socket's old descriptor
    EXPECT_EQ(newer, fd);
    EXPECT_EQ(sockets(2, make_int(s), var()), 0);
    EXPECT_EQ(last_socket_failure()->cause, SOCKET_NOT_OPEN);
    EXPECT_TRUE(descriptor_open(newer));
    close(newer);
    EXPECT_EQ(wait_peer(), 0);
}

// A client that closes only its socket can connect for ever: more connections than there are
// stream slots leave none taken.
TEST_F(Sockets, ClosingSocketsAloneGivesEverySlotBack) {
    int port = 0;
    const int s = server(port);
    for (int k = 0; k < STREAM_SLOTS + 20; ++k) {
        const int c = new_socket();
        const term_cell out = var(), in = var();
        ASSERT_EQ(sockets(6, make_int(c), atom("127.0.0.1"), make_int(port), out), 1) << k;
        ASSERT_EQ(sockets(8, make_int(s), var(), in), 1) << k;
        close_stream(int_value(deref(in)));
        ASSERT_EQ(sockets(2, make_int(c)), 1);
    }
    for (int i = 3; i < STREAM_SLOTS; ++i) EXPECT_EQ(m->slots[i].kind, STREAM_FREE) << i;
}

TEST_F(Sockets, ClosingTheStreamClosesTheSocketOnce) {
    int port = 0;
    const int listener = listen_here(port);
    fork_peer([listener] {
        const int fd = accept(listener, nullptr, nullptr);
        bound_waits(fd);
        return receive_all(fd) == "bye" ? 0 : 1;
    });
    close(listener);
    const int s = new_socket();
    const term_cell stream = var();
    ASSERT_EQ(sockets(6, make_int(s), atom("127.0.0.1"), make_int(port), stream), 1);
    const int n = int_value(deref(stream));
    const int fd = socket_descriptor(s);
    append_to_slot(m->slots[n], "bye", 3);  // still buffered: the close flushes it
    close_stream(n);
    EXPECT_FALSE(is_engine_socket(fd));
    const int newer = open("/dev/null", O_RDONLY);
    EXPECT_EQ(newer, fd);
    EXPECT_EQ(sockets(2, make_int(s)), 0);  // the handle names nothing now: the newer file is spared
    EXPECT_TRUE(descriptor_open(newer));
    close(newer);
    EXPECT_EQ(wait_peer(), 0);
}

// NUL bytes are data: a peer that sends its bytes one at a time, so that each refill gets one
// byte, NUL bytes among them, is read to the last byte; only the end of the connection ends
// the stream.
TEST_F(Sockets, BytesSentOneAtATimeArriveWholeNulBytesIncluded) {
    static const std::string sent("ab\0cd\0\0e\0", 9);
    const int n = connect_to_peer([](int fd) {
        for (const char c : sent) {
            send(fd, &c, 1, 0);
            usleep(20000);
        }
        close(fd);
        return 0;
    });
    EXPECT_EQ(read_bytes(n), sent);
    EXPECT_EQ(read_term_text(n), "end_of_file");
    close_stream(n);
    EXPECT_EQ(wait_peer(), 0);
}

// A peer's side: sends text, waits for one byte from the reader, then resets the connection
// (a close with a zero linger time). 0 when it got that far.
int send_then_reset(int fd, const std::string &text) {
    send(fd, text.data(), text.size(), 0);
    char go = 0;
    if (recv(fd, &go, 1, 0) != 1) return 1;
    const linger abortive{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    close(fd);
    return 0;
}

// A peer that resets the connection (a close with a zero linger time) mid-stream: the read
// fails and says so, naming the stream for the I/O error, instead of reading as the end.
TEST_F(Sockets, AResetConnectionIsAReadFailureNotAnEnd) {
    const int n = connect_to_peer([](int fd) { return send_then_reset(fd, "ab"); });
    const int c = peek_slot_code(m->slots[n], m);
    EXPECT_EQ(c, 'a');
    write_stream(n, "x");  // the peer resets once "ab" has arrived
    EXPECT_EQ(read_bytes(n), "ab<failed>");
    int32_t name = 0;
    EXPECT_TRUE(take_input_failure(m->slots[n], &name));
    EXPECT_FALSE(take_input_failure(m->slots[n], &name));  // reported once
    close_stream(n);
    EXPECT_EQ(wait_peer(), 0);
}

TEST_F(Sockets, ATermReadCutShortByAResetFailsWithoutAnEndOfFile) {
    const int n = connect_to_peer([](int fd) { return send_then_reset(fd, "foo("); });
    pollfd first{m->slots[n].fd, POLLIN, 0};
    ASSERT_EQ(poll(&first, 1, PEER_SECONDS * 1000), 1);
    write_stream(n, "x");
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_term_from_slot(m->slots[n], m), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no syntax error is reported
    EXPECT_TRUE(last_read_failed());
    int32_t name = 0;
    EXPECT_TRUE(take_input_failure(m->slots[n], &name));
    close_stream(n);
    EXPECT_EQ(wait_peer(), 0);
}

// A stream argument bound to another value fails the connect or the accept as a unification
// would, and what the call opened is closed again: the peer sees the connection end, and no
// stream slot stays taken. A bound argument that is the new stream's number succeeds.
TEST_F(Sockets, ABoundStreamArgumentFailsAndClosesWhatWasOpened) {
    const auto peer_sees_the_end = [](int fd) {
        bool timed_out = false;
        receive_all(fd, &timed_out);
        return timed_out ? 1 : 0;
    };
    const auto no_stream_open = [this] {
        for (int i = 3; i < STREAM_SLOTS; ++i)
            if (m->slots[i].kind != STREAM_FREE) return false;
        return true;
    };
    int port = 0;
    const int listener = listen_here(port);
    fork_peer([listener, peer_sees_the_end] {
        const int fd = accept(listener, nullptr, nullptr);
        bound_waits(fd);
        return peer_sees_the_end(fd);
    });
    close(listener);
    const int s = new_socket();
    EXPECT_EQ(sockets(6, make_int(s), atom("127.0.0.1"), make_int(port), make_int(99)), 0);
    EXPECT_TRUE(no_stream_open());
    EXPECT_EQ(wait_peer(), 0);

    const int server_socket = server(port);
    for (const term_cell bound : {make_int(99), atom("x")}) {
        fork_peer([port, peer_sees_the_end] { return peer_sees_the_end(peer_connect(port)); });
        EXPECT_EQ(sockets(8, make_int(server_socket), var(), bound), 0);
        if (bound == atom("x")) {  // refused before the accept: the peer is taken by the next one
            const term_cell stream = var();
            ASSERT_EQ(sockets(8, make_int(server_socket), var(), stream), 1);
            close_stream(int_value(deref(stream)));
        }
        EXPECT_TRUE(no_stream_open());
        EXPECT_EQ(wait_peer(), 0);
    }
    fork_peer([port] {
        close(peer_connect(port));
        return 0;
    });
    ASSERT_EQ(sockets(8, make_int(server_socket), var(), make_int(3)), 1);  // the first free slot
    EXPECT_EQ(m->slots[3].kind, STREAM_CALLBACK);
    close_stream(3);
    EXPECT_EQ(wait_peer(), 0);
}

// A connected socket connects no second time: the connect is refused and makes no stream, so
// that no two streams share a descriptor. An interrupted connect, taken up again, is no second
// connect (AnInterruptEndsAConnectThatIsTakenUpAgain).
TEST_F(Sockets, ASecondConnectIsRefusedAndMakesNoStream) {
    int port = 0;
    const int s = server(port);
    const int c = new_socket();
    const term_cell out = var(), in = var();
    ASSERT_EQ(sockets(6, make_int(c), atom("127.0.0.1"), make_int(port), out), 1);
    ASSERT_EQ(sockets(8, make_int(s), var(), in), 1);
    for (const term_cell host : {atom("127.0.0.1"), atom("nosuchhost.invalid")}) {
        EXPECT_EQ(sockets(6, make_int(c), host, make_int(port), var()), 0);
        ASSERT_NE(last_socket_failure(), nullptr);
        EXPECT_EQ(last_socket_failure()->cause, "eisconn");
    }
    int open_streams = 0;
    for (int i = 3; i < STREAM_SLOTS; ++i) open_streams += m->slots[i].kind != STREAM_FREE;
    EXPECT_EQ(open_streams, 2);
    // The first stream still works both ways.
    write_stream(int_value(deref(out)), "ping.\n");
    EXPECT_EQ(read_term_text(int_value(deref(in))), "ping");
    close_stream(int_value(deref(in)));
    close_stream(int_value(deref(out)));
}

// Local-domain sockets on a path: a bind makes the file, a connect to it is accepted, with the
// unnamed client as '', and the two streams carry text both ways.
TEST_F(Sockets, LocalDomainSocketsOnAPath) {
    char directory[] = "/tmp/sockets_test_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/server";
    const term_cell server_socket = var(), client_socket = var();
    ASSERT_EQ(sockets(1, make_int(0), server_socket), 1);
    ASSERT_EQ(sockets(3, deref(server_socket), atom(path.c_str())), 1);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    // The path is taken: a second bind to it is refused.
    const term_cell other = var();
    ASSERT_EQ(sockets(1, make_int(0), other), 1);
    EXPECT_EQ(sockets(3, deref(other), atom(path.c_str())), 0);
    EXPECT_EQ(last_socket_failure()->cause, "eaddrinuse");
    ASSERT_EQ(sockets(7, deref(server_socket), make_int(5)), 1);
    ASSERT_EQ(sockets(1, make_int(0), client_socket), 1);
    const term_cell out = var(), in = var(), client = var();
    ASSERT_EQ(sockets(5, deref(client_socket), atom(path.c_str()), out), 1);
    EXPECT_EQ(sockets(5, deref(client_socket), atom(path.c_str()), var()), 0);
    EXPECT_EQ(last_socket_failure()->cause, "eisconn");
    ASSERT_EQ(sockets(8, deref(server_socket), client, in), 1);
    EXPECT_EQ(deref(client), atom(""));
    write_stream(int_value(deref(out)), "hello(server).\n");
    EXPECT_EQ(read_term_text(int_value(deref(in))), "hello(server)");
    write_stream(int_value(deref(in)), "hello(client).\n");
    EXPECT_EQ(read_term_text(int_value(deref(out))), "hello(client)");
    close_stream(int_value(deref(out)));
    EXPECT_EQ(read_term_text(int_value(deref(in))), "end_of_file");
    close_stream(int_value(deref(in)));
    // Paths the address cannot hold, and a path where nobody listens.
    const std::string nobody = std::string(directory) + "/nobody";
    const std::string long_path = std::string(directory) + "/" + std::string(200, 'p');
    const std::pair<std::string, const char *> refusals[] = {{"", "enoent"}, {long_path, "enametoolong"}, {nobody, "enoent"}};
    for (const auto &[where, cause] : refusals) {
        const term_cell s = var();
        ASSERT_EQ(sockets(1, make_int(0), s), 1);
        EXPECT_EQ(sockets(5, deref(s), atom(where.c_str()), var()), 0) << where;
        ASSERT_NE(last_socket_failure(), nullptr);
        EXPECT_EQ(last_socket_failure()->cause, cause) << where;
        if (where == nobody) continue;
        EXPECT_EQ(sockets(3, deref(s), atom(where.c_str())), 0) << where;
        EXPECT_EQ(last_socket_failure()->cause, cause) << where;
    }
    unlink(path.c_str());
    rmdir(directory);
}

}  // namespace
