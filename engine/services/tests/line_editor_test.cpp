#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <vector>
#include <pthread.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "services/line_editor.h"
#include "gtest/gtest.h"

namespace {

// A pseudo-terminal: the editor works on the slave side; the test types on the master side and
// plays the terminal, answering cursor-position queries as if the prompt took two columns.
class line_editor_test : public ::testing::Test {
protected:
    int master = -1, slave = -1;
    line_editor editor;
    std::thread screen;
    std::atomic<bool> stop{false};
    std::mutex output_lock;
    std::string output;

    void SetUp() override {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 40;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        termios mode{};
        tcgetattr(slave, &mode);
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
        editor.input_fd = editor.output_fd = slave;
        editor_create(editor, nullptr);
        screen = std::thread([this] { play_terminal(); });
    }

    void TearDown() override {
        stop = true;
        screen.join();
        editor_destroy(editor, nullptr);
        close(master);
        close(slave);
    }

    void play_terminal() {
        size_t answered = 0;
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char chunk[512];
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> guard(output_lock);
            output.append(chunk, n);
            for (size_t at; (at = output.find("\x1b[6n", answered)) != std::string::npos;) {
                answered = at + 4;
                const char reply[] = "\x1b[5;3R";
                EXPECT_EQ(write(master, reply, sizeof reply - 1), 6);
            }
        }
    }

    void set_width(int columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master, TIOCSWINSZ, &size);
    }

    // Types `keys` and returns the line read ("<end>" at the end of input).
    std::string type(const std::string& keys) {
        EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        const char* line = editor_read_line(editor, "> ");
        return line ? line : "<end>";
    }

    // What the terminal has shown so far, once the editor's last output has arrived.
    std::string screen_output() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> guard(output_lock);
        return output;
    }
};

const std::string left = "\x1b[D", right = "\x1b[C", up = "\x1b[A", down = "\x1b[B";
const std::string home = "\x1b[H", end = "\x1b[F", insert = "\x1b[2~", del = "\x1b[3~";
const std::string ctrl_left = "\x1b[1;5D", ctrl_right = "\x1b[1;5C", backspace = "\x7f";

TEST_F(line_editor_test, EditingKeys) {
    const struct {
        std::string keys;
        const char* line;
    } cases[] = {
        {"abc" + left + "X\r", "abXc"},
        {"abc" + left + insert + "X\r", "abX"},
        {"abc" + home + backspace + "\r", "bc"},
        {"abc" + home + right + del + "\r", "ac"},
        {"abc" + backspace + backspace + "\r", "a"},
        {"abc" + home + end + "d\r", "abcd"},
        {"foo bar" + ctrl_left + "X\r", "foo Xbar"},
        {"foo bar, baz" + home + ctrl_right + "X\r", "foo Xbar, baz"},
        {"foo" + std::string("\x01\x1b[5~") + "\r", "foo"},
        {"   \r", "   "},
    };
    for (const auto& c : cases) EXPECT_EQ(type(c.keys), c.line) << c.line;
}

// The rows the terminal shows for what the editor wrote: carriage return, cursor right
// (ESC [ n C) and line feed move the cursor, other sequences are left out, characters overwrite.
std::vector<std::string> screen_rows(const std::string& written) {
    std::vector<std::string> rows(1);
    size_t column = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (c == '\x1b' && i + 1 < written.size() && written[i + 1] == '[') {
            size_t j = i + 2;
            int n = 0;
            for (; j < written.size() && !std::isalpha(static_cast<unsigned char>(written[j])); ++j)
                n = std::isdigit(static_cast<unsigned char>(written[j])) ? n * 10 + (written[j] - '0') : 0;
            if (j < written.size() && written[j] == 'C') column += n;
            i = j;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            rows.emplace_back();
            column = 0;
        } else {
            std::string& row = rows.back();
            if (row.size() <= column) row.resize(column + 1, ' ');
            row[column++] = c;
        }
    }
    for (auto& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    return rows;
}

// After deleting keys the screen shows exactly the line being edited: the redraw blanks the
// columns that the deleted characters held, also when the line was typed without a redraw.
TEST_F(line_editor_test, TheScreenShowsExactlyTheLineAfterDeletions) {
    const std::string ctrl_d = "\x04";
    const struct {
        std::string keys;
        const char* line;
    } cases[] = {
        {"X = abc" + backspace + backspace + ".\r", "X = a."},
        {"abcdef" + left + left + left + del + del + "\r", "abcf"},
        {"abcdef" + left + left + left + ctrl_d + "\r", "abcef"},
        {"abc" + home + del + "\r", "bc"},
        {"abcdef" + backspace + backspace + backspace + backspace + "\r", "ab"},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> guard(output_lock);
            output.clear();
        }
        EXPECT_EQ(type(c.keys), c.line);
        const std::vector<std::string> rows = screen_rows(screen_output());
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[rows.size() - 2], std::string("> ") + c.line) << c.line;
    }
}

// An interrupt that ends the wait for a line keeps what was typed: the next line read starts
// with it.
TEST_F(line_editor_test, AnInterruptedLineStartsTheNextLine) {
    struct sigaction quiet{};
    quiet.sa_handler = [](int) {};
    struct sigaction before{};
    sigaction(SIGUSR1, &quiet, &before);  // no restart: the wait ends with EINTR
    const pthread_t reader = pthread_self();
    std::thread interrupter([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pthread_kill(reader, SIGUSR1);
    });
    EXPECT_EQ(type("foo("), "<end>");
    interrupter.join();
    sigaction(SIGUSR1, &before, nullptr);
    EXPECT_EQ(editor.status, 3);
    EXPECT_EQ(type("bar)\r"), "foo(bar)");
    EXPECT_EQ(type("x\r"), "x");  // kept for one line only
}

TEST_F(line_editor_test, EndOfInputAndTerminalModeRestored) {
    termios before{}, after{};
    tcgetattr(slave, &before);
    EXPECT_EQ(type("\x04"), "<end>");
    tcgetattr(slave, &after);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
}

// On a terminal left in its cooked mode the answer to the cursor query only arrives once the
// editor has switched echo and line buffering off: asked before that, the answer would be held
// back, echoed as text, and the line drawn from the wrong column.
TEST_F(line_editor_test, CursorQueryAnsweredOnACookedTerminal) {
    termios mode{};
    tcgetattr(slave, &mode);
    mode.c_lflag |= ICANON | ECHO | ECHOCTL;
    mode.c_iflag |= ICRNL;
    tcsetattr(slave, TCSANOW, &mode);
    EXPECT_EQ(write(master, "ab\r", 3), 3);
    const char* line = editor_read_line(editor, "");
    EXPECT_STREQ(line, "ab");
    const std::string shown = screen_output();
    EXPECT_EQ(shown.find("^["), std::string::npos) << shown;
    EXPECT_NE(shown.find("\x1b[2Ca"), std::string::npos) << shown;
}

TEST_F(line_editor_test, HistoryRecall) {
    EXPECT_EQ(type("one\r"), "one");
    EXPECT_EQ(type("two\r"), "two");
    EXPECT_EQ(type(up + up + down + "\r"), "two");
    EXPECT_EQ(type(up + "\r"), "two");
    EXPECT_EQ(type(up + up + "\r"), "one");
    EXPECT_EQ(type(up + down + "\r"), "");
    EXPECT_EQ(type("   \r"), "   ");
    EXPECT_EQ(type("one\r"), "one");
    EXPECT_EQ(editor.history.entry(1), "one");
    EXPECT_EQ(editor.history.entry(2), "two");
    EXPECT_EQ(editor.history.entry(3), "one");
    EXPECT_EQ(type("new" + up + "\r"), "one");
    EXPECT_EQ(editor.history.entry(1), "one");
    EXPECT_EQ(editor.history.entry(2), "new");
}

// A recalled line is edited from its end: typing goes on after it, Backspace takes its last
// character, also for a line longer than the window.
TEST_F(line_editor_test, RecalledLineIsEditedFromItsEnd) {
    EXPECT_EQ(type("abc\r"), "abc");
    EXPECT_EQ(type(up + "d\r"), "abcd");
    EXPECT_EQ(type(up + backspace + backspace + "\r"), "ab");
    EXPECT_EQ(type(up + up + down + "X\r"), "abX");
    set_width(20);
    const std::string text(30, 'x');
    EXPECT_EQ(type(text + "\r"), text);
    EXPECT_EQ(type(up + "y\r"), text + "y");
}

TEST_F(line_editor_test, LongLinesScroll) {
    set_width(20);
    const std::string text(30, 'x');
    EXPECT_EQ(type(text + home + "a\r"), "a" + text);
    const std::string shown = screen_output();
    EXPECT_NE(shown.find("xx.."), std::string::npos);
    EXPECT_NE(shown.find("..xx"), std::string::npos);
}

TEST_F(line_editor_test, FileNameCompletion) {
    char pattern[] = "/tmp/textio_complete_XXXXXX";
    const std::string dir = mkdtemp(pattern);
    mkdir((dir + "/lib").c_str(), 0700);
    mkdir((dir + "/lib/vertical").c_str(), 0700);
    std::ofstream(dir + "/lib/version.pl") << "";
    std::ofstream(dir + "/lib/versions.w") << "";
    std::ofstream(dir + "/lib/verbose.txt") << "";
    EXPECT_EQ(type("consult('" + dir + "/lib/vers\t\r"), "consult('" + dir + "/lib/version.pl");
    EXPECT_EQ(type(dir + "/lib/vert\t\r"), dir + "/lib/vertical/");
    EXPECT_EQ(type(dir + "/lib/v\t\r"), dir + "/lib/ver");
    EXPECT_EQ(type(dir + "/lib/q\t\r"), dir + "/lib/q");
    std::system(("rm -rf " + dir).c_str());
}

TEST(line_editor_plain, LinesFromAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "first\nsecond\r\nlast";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    line_editor editor;
    editor.input_fd = fds[0];
    editor.output_fd = out[1];
    editor_create(editor, nullptr);
    EXPECT_STREQ(editor_read_line(editor, "? "), "first");
    EXPECT_STREQ(editor_read_line(editor, "? "), "second");
    EXPECT_STREQ(editor_read_line(editor, "? "), "last");
    EXPECT_EQ(editor_read_line(editor, "? "), nullptr);
    char prompts[16] = {};
    EXPECT_EQ(read(out[0], prompts, sizeof prompts), 8);
    EXPECT_STREQ(prompts, "? ? ? ? ");
    editor_destroy(editor, nullptr);
    close(fds[0]);
    close(out[0]);
    close(out[1]);
}

TEST(history_ring_file, SaveLoadAndBadFields) {
    char pattern[] = "/tmp/textio_history_XXXXXX";
    const int fd = mkstemp(pattern);
    close(fd);
    history_ring ring;
    ring.add("alpha");
    ring.add("beta");
    ring.save(pattern);
    history_ring loaded;
    ASSERT_TRUE(loaded.load(pattern));
    EXPECT_EQ(loaded.entry(1), "beta");
    EXPECT_EQ(loaded.entry(2), "alpha");
    EXPECT_EQ(loaded.entry(3), "");

    std::string bad = {'\x10', '\x27', '\x00', '\xb8', '\x0b', '\x00'};  // position 10000, size 3000
    bad += "old" + std::string(1, '\0') + std::string(3000, 'z');
    std::ofstream(pattern, std::ios::binary) << bad;
    history_ring capped;
    ASSERT_TRUE(capped.load(pattern));
    EXPECT_EQ(capped.write_pos, 0);
    capped.add("new");
    EXPECT_EQ(capped.entry(1), "new");
    unlink(pattern);
}

TEST(history_ring_file, WrapsAroundTheRing) {
    history_ring ring;
    for (int i = 0; i < 300; ++i) ring.add("line" + std::to_string(i));
    EXPECT_EQ(ring.entry(1), "line299");
    EXPECT_EQ(ring.entry(2), "line298");
    ring.add(std::string(1999, 'q'));
    EXPECT_EQ(ring.entry(1), std::string(1999, 'q'));
    EXPECT_EQ(ring.entry(2), "");
    ring.add(std::string(2000, 'r'));
    EXPECT_EQ(ring.entry(1), std::string(1999, 'q'));
}

}  // namespace
