// Terminal access for the line editor: raw mode, key decoding, cursor position and width,
// through termios and ANSI escape sequences.
#pragma once

#include <cstddef>
#include <string>

enum class key : int {
    none,
    character,  // `code` holds the byte
    left,
    right,
    up,
    down,
    home,
    end,
    insert,
    erase,      // the Delete key
    backspace,
    tab,
    enter,
    end_of_input,  // Ctrl+D
    closed,        // the terminal gave no more input
    failed,        // reading the terminal failed
    interrupted,   // a signal arrived while waiting for a key
};

struct key_event {
    key kind = key::none;
    int code = 0;
    bool ctrl = false;
    bool alt = false;
};

// A terminal on two descriptors (input and output) with a small queue of bytes read ahead. With
// an interrupt flag, the queue knows which of its bytes were typed before the last interrupt:
// those read while the flag was clear (an interrupt key empties the terminal's own queue, so no
// read holds bytes from both sides of it).
class terminal {
public:
    terminal(int input_fd, int output_fd, const volatile int* interrupt_flag = nullptr)
        : input_fd_(input_fd), output_fd_(output_fd), interrupt_flag_(interrupt_flag) {}
    ~terminal();

    static bool is_terminal(int fd);

    // Switches the input to raw mode (no echo, no line buffering; signals stay on). The mode is
    // restored by leave_raw_mode, at process exit, and on SIGINT when nothing else handles it.
    bool enter_raw_mode();
    void leave_raw_mode();

    // The next key. With `interrupt_flag`, a set flag makes it key::interrupted (also when it
    // was set while the wait for input ended with input), and what was typed stays queued for
    // the next read.
    key_event read_key(const volatile int* interrupt_flag = nullptr);
    // The bytes read ahead before the last interrupt (all of them when none came while they were
    // read), taken out of the queue; put_back puts such bytes in front of it again.
    std::string take_typed_ahead();
    void put_back(const std::string& bytes);
    // Column (0-based) of the cursor, asked from the terminal; `fallback` when it does not answer.
    int cursor_column(int fallback);
    // Width of the window in columns (80 when unknown).
    int width() const;

    void write(const std::string& text) const;
    // Moves the cursor to `column` of the current row.
    void move_to_column(int column) const;

private:
    int input_fd_;
    int output_fd_;
    const volatile int* interrupt_flag_;
    std::string pending_;  // bytes read but not yet decoded
    size_t typed_before_ = 0;  // the bytes at the front of pending_ read while the flag was clear
    bool last_byte_before_ = false;  // whether the byte next_byte gave last was one of those
    bool raw_ = false;

    bool fill(int timeout_ms);
    void requeue(const std::string& bytes, size_t ahead);
    int next_byte(int timeout_ms);
    key_event decode_escape();
};
