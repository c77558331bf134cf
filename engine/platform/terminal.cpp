// Terminal access through termios and ANSI escape sequences.
#include "platform/terminal.h"

#include "platform/signals.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The saved mode of the terminal currently in raw mode, for restoring from exit and signals.
struct saved_mode {
    bool active = false;
    int fd = -1;
    termios mode{};
};
saved_mode saved;

void restore_saved_mode() {
    if (saved.active) tcsetattr(saved.fd, TCSAFLUSH, &saved.mode);
    saved.active = false;
}

void install_restorers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(restore_saved_mode);
    platform_on_ending_signal(restore_saved_mode);  // a signal that ends the process restores it first
}

}  // namespace

terminal::~terminal() { leave_raw_mode(); }

bool terminal::is_terminal(int fd) { return isatty(fd) != 0; }

bool terminal::enter_raw_mode() {
    if (raw_) return true;
    termios mode{};
    if (tcgetattr(input_fd_, &mode) != 0) return false;
    install_restorers();
    saved.fd = input_fd_;
    saved.mode = mode;
    saved.active = true;
    mode.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    mode.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(input_fd_, TCSADRAIN, &mode) != 0) {
        saved.active = false;
        return false;
    }
    raw_ = true;
    return true;
}

void terminal::leave_raw_mode() {
    if (!raw_) return;
    if (saved.active && saved.fd == input_fd_) {
        tcsetattr(input_fd_, TCSADRAIN, &saved.mode);
        saved.active = false;
    }
    raw_ = false;
}

// Reads what is available into the queue; false on timeout, end or error (errno tells).
bool terminal::fill(int timeout_ms) {
    pollfd p{input_fd_, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready <= 0) {
        if (ready == 0) errno = ETIMEDOUT;
        return false;
    }
    char chunk[256];
    ssize_t count = ::read(input_fd_, chunk, sizeof chunk);
    if (count <= 0) {
        if (count == 0) errno = 0;
        return false;
    }
    pending_.append(chunk, count);
    // The handler of an interrupt that came during the read has run by now.
    if (interrupt_flag_ == nullptr || *interrupt_flag_ == 0) typed_before_ = pending_.size();
    return true;
}

// The next byte, or -1 (errno set) when none arrives within the timeout (-1: wait).
int terminal::next_byte(int timeout_ms) {
    if (pending_.empty() && !fill(timeout_ms)) return -1;
    int c = static_cast<unsigned char>(pending_[0]);
    pending_.erase(0, 1);
    last_byte_before_ = typed_before_ > 0;
    if (last_byte_before_) --typed_before_;
    return c;
}

std::string terminal::take_typed_ahead() {
    std::string bytes = pending_.substr(0, typed_before_);
    pending_.erase(0, typed_before_);
    typed_before_ = 0;
    return bytes;
}

void terminal::put_back(const std::string& bytes) { requeue(bytes, bytes.size()); }

// Puts bytes taken from the front back there, `ahead` of them typed before the pending interrupt
// (a prefix of them). In front of bytes typed before it, all of them were.
void terminal::requeue(const std::string& bytes, size_t ahead) {
    pending_.insert(0, bytes);
    typed_before_ = typed_before_ > 0 ? typed_before_ + bytes.size() : ahead;
}

namespace {

key_event make_key(key kind, int modifier = 1) {
    key_event event;
    event.kind = kind;
    // xterm modifier parameter: 1 + (shift 1, alt 2, ctrl 4)
    event.alt = ((modifier - 1) & 2) != 0;
    event.ctrl = ((modifier - 1) & 4) != 0;
    return event;
}

key final_letter_key(int c) {
    switch (c) {
        case 'A': return key::up;
        case 'B': return key::down;
        case 'C': return key::right;
        case 'D': return key::left;
        case 'H': return key::home;
        case 'F': return key::end;
        default: return key::none;
    }
}

key tilde_key(int number) {
    switch (number) {
        case 1:
        case 7: return key::home;
        case 4:
        case 8: return key::end;
        case 2: return key::insert;
        case 3: return key::erase;
        default: return key::none;
    }
}

}  // namespace

key_event terminal::decode_escape() {
    constexpr int follow_ms = 50;
    int c = next_byte(follow_ms);
    if (c == '[' || c == 'O') {
        int params[2] = {0, 1};
        int count = 0;
        int b = next_byte(follow_ms);
        while (b >= 0 && ((b >= '0' && b <= '9') || b == ';')) {
            if (b == ';') {
                count = 1;
                params[1] = 0;
            } else {
                params[count] = params[count] * 10 + (b - '0');
            }
            b = next_byte(follow_ms);
        }
        if (b == '~') return make_key(tilde_key(params[0]), params[1]);
        return make_key(final_letter_key(b), params[1]);
    }
    // Alt pressed with a letter (ESC b, ESC f) moves by words like Ctrl with the arrows.
    if (c == 'b' || c == 'f') {
        key_event event = make_key(c == 'b' ? key::left : key::right);
        event.ctrl = true;
        return event;
    }
    return make_key(key::none);
}

key_event terminal::read_key(const volatile int* interrupt_flag) {
    const bool got_input = !pending_.empty() || fill(-1);
    if (interrupt_flag != nullptr && *interrupt_flag) return make_key(key::interrupted);
    int c = got_input ? next_byte(-1) : -1;
    if (c < 0) {
        if (errno == EINTR) return make_key(key::interrupted);
        return make_key(errno == 0 ? key::closed : key::failed);
    }
    switch (c) {
        case 27: return decode_escape();
        case 127:
        case 8: return make_key(key::backspace);
        case 9: return make_key(key::tab);
        case 10:
        case 13: return make_key(key::enter);
        case 4: return make_key(key::end_of_input);
        default: break;
    }
    key_event event = make_key(c < 32 ? key::none : key::character);
    event.code = c;
    return event;
}

int terminal::cursor_column(int fallback) {
    write("\x1b[6n");
    // The answer is ESC [ row ; column R. Keys typed ahead of it, escape sequences included,
    // stay queued in their order (and those typed before an interrupt known as such).
    std::string before;
    size_t before_ahead = 0;  // how many of them were typed before the pending interrupt
    constexpr int answer_ms = 150;
    auto take = [&](size_t& ahead) {
        const int c = next_byte(answer_ms);
        if (c >= 0 && last_byte_before_) ++ahead;
        return c;
    };
    for (;;) {
        size_t sequence_ahead = 0;
        int c = take(sequence_ahead);
        if (c < 0) break;
        std::string sequence(1, static_cast<char>(c));
        int b = c == 27 ? take(sequence_ahead) : -1;
        if (c == 27 && b == '[') {
            sequence.push_back('[');
            while ((b = take(sequence_ahead)) >= 0 && ((b >= '0' && b <= '9') || b == ';'))
                sequence.push_back(static_cast<char>(b));
            int row = 0, column = 0;
            if (b == 'R' && std::sscanf(sequence.c_str(), "\x1b[%d;%d", &row, &column) == 2) {
                requeue(before, before_ahead);
                return column > 0 ? column - 1 : 0;
            }
            if (b == 27) {  // the start of the next sequence
                const bool ahead = last_byte_before_;
                requeue(std::string(1, static_cast<char>(b)), ahead ? 1 : 0);
                sequence_ahead -= ahead;
                b = -1;
            }
        }
        if (b >= 0) sequence.push_back(static_cast<char>(b));
        before += sequence;
        before_ahead += sequence_ahead;
    }
    requeue(before, before_ahead);
    return fallback;
}

int terminal::width() const {
    winsize size{};
    if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void terminal::write(const std::string& text) const {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(output_fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
    }
}

void terminal::move_to_column(int column) const {
    std::string text = "\r";
    if (column > 0) text += "\x1b[" + std::to_string(column) + "C";
    write(text);
}
