// Runs a program on a pseudo-terminal and types the lines of a session file into it.
//
// usage: pty_session SESSION PROGRAM [ARGS...]
//
// The program's console line editor asks the terminal for the cursor position (ESC [ 6 n) each
// time it starts reading a line: that is when the next session line is typed, after the query
// is answered from the text shown so far. A line "key:K" types the key K alone (Enter for
// "key:"), typed ahead with the line before it, since a single key is read without a query;
// a line "<ctrl-c>" types the interrupt character and "<ctrl-d>" the end of input alone; in a
// line, "<up>" types the Up arrow key, "<left>" the Left arrow key, "<backspace>" Backspace and
// "<ctrl-d>" Ctrl-D. A line "<ctrl-c>@TEXT" types the interrupt character (and the key lines
// after it) once TEXT shows after what was typed last: an interrupt while the program waits
// for a single key, which asks no query. Once the session is used up,
// each query is answered with Ctrl-D (twice: once more for a single key read next), and a
// program that waits for a single key without asking is sent Ctrl-D after a short quiet spell.
// The transcript goes to standard output, cleaned for comparison: terminal control
// sequences and carriage returns removed, everything before the first top-level prompt
// dropped, and variable names _123 renumbered _G1, _G2, ... in order of appearance within
// each query. The exit status is the program's; 2 for a usage error, 3 when the program makes
// no progress.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int step_timeout_ms = 20000;
// Once the session is used up, a program quiet this long may be waiting for a single key.
constexpr int idle_key_ms = 300;
constexpr int max_idle_keys = 20;
const std::string cursor_query = "\x1b[6n";
// How long a program that shows the text an interrupt waits for is given to settle.
constexpr int settle_ms = 200;

// The text as a terminal shows it: escape sequences (ESC [ parameters letter) and carriage
// returns removed.
std::string shown_text(const std::string& raw)
{
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
            size_t j = i + 2;
            while (j < raw.size() && !std::isalpha(static_cast<unsigned char>(raw[j])))
                ++j;
            i = j;
        } else if (raw[i] != '\r') {
            text += raw[i];
        }
    }
    return text;
}

size_t current_column(const std::string& raw)
{
    const std::string text = shown_text(raw);
    const size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text.size() : text.size() - newline - 1;
}

bool write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

const std::string key_prefix = "key:";

bool is_key_line(const std::string& line) { return line.compare(0, key_prefix.size(), key_prefix) == 0; }

// The line with its key names replaced by what the keys type.
std::string with_keys(std::string line)
{
    const std::pair<std::string, std::string> keys[] = {{"<up>", "\x1b[A"},
                                                        {"<left>", "\x1b[D"},
                                                        {"<backspace>", "\x7f"},
                                                        {"<ctrl-d>", "\x04"}};
    for (const auto& [name, bytes] : keys)
        for (size_t at; (at = line.find(name)) != std::string::npos;)
            line.replace(at, name.size(), bytes);
    return line;
}

// What a session line types: the line and Enter; "key:K" the key K alone ("key:" Enter alone);
// "<ctrl-c>" the interrupt character, "<ctrl-d>" the end of input.
std::string typed_text(const std::string& line)
{
    if (line == "<ctrl-c>")
        return "\x03";
    if (line == "<ctrl-d>")
        return "\x04";
    if (is_key_line(line)) {
        const std::string key = line.substr(key_prefix.size());
        return key.empty() ? "\r" : key;
    }
    return with_keys(line) + "\r";
}

const std::string interrupt_at_prefix = "<ctrl-c>@";

bool is_interrupt_at_line(const std::string& line)
{
    return line.compare(0, interrupt_at_prefix.size(), interrupt_at_prefix) == 0;
}

// Where in the raw output the last typing happened.
size_t typed_at = 0;

// The key lines after the line just typed.
std::string following_keys(const std::vector<std::string>& lines, size_t& next_line)
{
    std::string keys;
    while (next_line < lines.size() && is_key_line(lines[next_line]))
        keys += typed_text(lines[next_line++]);
    return keys;
}

// Types the interrupt of a "<ctrl-c>@TEXT" line that is next, once TEXT has shown.
void answer_interrupt_at(int fd, const std::string& raw, std::vector<std::string>& lines, size_t& next_line)
{
    if (next_line >= lines.size() || !is_interrupt_at_line(lines[next_line]))
        return;
    const std::string text = lines[next_line].substr(interrupt_at_prefix.size());
    if (shown_text(raw.substr(typed_at)).find(text) == std::string::npos)
        return;
    ++next_line;
    // A moment for the program to settle into its wait (the terminal in raw mode), so that the
    // terminal does not echo the keys typed ahead.
    usleep(settle_ms * 1000);
    write_all(fd, "\x03" + following_keys(lines, next_line));
    typed_at = raw.size();
}

// Answers every cursor query found in raw from `seen` on, typing the next session line after
// each (or Ctrl-D when none is left), together with the key lines that follow it: single keys
// are read without a cursor query, so they are typed ahead and wait in the input.
void answer_queries(int fd, const std::string& raw, size_t& seen, std::vector<std::string>& lines,
                    size_t& next_line)
{
    for (size_t at; (at = raw.find(cursor_query, seen)) != std::string::npos;) {
        seen = at + cursor_query.size();
        std::string reply = "\x1b[1;" + std::to_string(current_column(raw.substr(0, at)) + 1) + "R";
        if (next_line < lines.size()) {
            reply += typed_text(lines[next_line++]);
            reply += following_keys(lines, next_line);
        } else {
            // Ctrl-D ends the line asked for, and one more waits for a single key the program
            // may read before it asks again (a key read sends no query).
            reply += "\x04\x04";
        }
        write_all(fd, reply);
        typed_at = raw.size();
    }
}

bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// _123 (a whole name of an underscore and digits) becomes _G1, _G2, ... by first appearance,
// counted afresh from each top-level prompt: the engine's names are heap addresses, which
// other queries may reuse.
std::string renumber_variables(const std::string& text)
{
    std::map<std::string, std::string> names;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "?- ") == 0 && (i == 0 || text[i - 1] == '\n'))
            names.clear();
        size_t j = i + 1;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
            ++j;
        const bool variable = text[i] == '_' && j > i + 1 && (i == 0 || !is_name_char(text[i - 1])) &&
                              (j == text.size() || !is_name_char(text[j]));
        if (!variable) {
            out += text[i++];
            continue;
        }
        const std::string name = text.substr(i, j - i);
        auto found = names.find(name);
        if (found == names.end())
            found = names.emplace(name, "_G" + std::to_string(names.size() + 1)).first;
        out += found->second;
        i = j;
    }
    return out;
}

std::string transcript(const std::string& raw)
{
    std::string text = shown_text(raw);
    const size_t start = text.find("?- ");
    if (start != std::string::npos)
        text.erase(0, start);
    return renumber_variables(text);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pty_session SESSION PROGRAM [ARGS...]\n");
        return 2;
    }
    std::ifstream session(argv[1]);
    if (!session) {
        std::fprintf(stderr, "pty_session: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(session, line);)
        lines.push_back(line);

    winsize size{};
    size.ws_row = 24;
    size.ws_col = 200;
    int fd = -1;
    const pid_t child = forkpty(&fd, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("pty_session: forkpty");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("pty_session: exec");
        _exit(127);
    }
    std::string raw;
    size_t seen = 0, next_line = 0;
    int idle_keys = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const bool used_up = next_line >= lines.size() && idle_keys < max_idle_keys;
        const int ready = poll(&p, 1, used_up ? idle_key_ms : step_timeout_ms);
        if (ready == 0 && used_up) {
            ++idle_keys;
            write_all(fd, "\x04");
            continue;
        }
        if (ready == 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            std::cout << transcript(raw) << "\npty_session: no progress within "
                      << step_timeout_ms / 1000 << "s\n";
            return 3;
        }
        char chunk[4096];
        const ssize_t n = ready < 0 ? -1 : read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;  // the program has ended (the pty reports an error once it is closed)
        raw.append(chunk, static_cast<size_t>(n));
        answer_queries(fd, raw, seen, lines, next_line);
        answer_interrupt_at(fd, raw, lines, next_line);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::cout << transcript(raw);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
