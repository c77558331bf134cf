// Console line editor: reads standard input lines on a terminal with cursor and word movement,
// insert and overwrite, horizontal scrolling, a history ring and file-name completion.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "logicore/machine.h"
#include "platform/terminal.h"

constexpr int history_ring_size = 2000;

// Lines one after the other, each followed by a NUL, wrapping at the end; the write position is
// the NUL after the newest line. Entry 1 is the newest line.
struct history_ring {
    std::vector<char> ring = std::vector<char>(history_ring_size + 10, 0);
    int write_pos = 0;
    int browse = 0;

    void add(const std::string& text);
    std::string entry(int k) const;
    bool load(const char* path);
    void save(const char* path) const;
};

struct line_editor {
    int input_fd = 0;
    int output_fd = 1;
    std::unique_ptr<terminal> term;
    history_ring history;
    int drawn_width = 0;
    int status = 0;  // 0 editing, 1 line entered, 2 end of input, 3 interrupted
    int cursor = 0;
    int start_column = 0;
    int scroll_offset = 0;
    bool changed = false;
    bool just_added = false;  // the line being browsed from was just put into the history
    int width = 80;
    std::string line;
    bool insert_mode = true;
    std::string plain_input;  // bytes read ahead when the input is no terminal
    std::string interrupted_line;  // typed when an interrupt ended the wait; starts the next line
};

// Readies the editor; loads the history from `path` when one is given.
void editor_create(line_editor& editor, const char* path);
// Saves the history to `path` when one is given.
void editor_destroy(line_editor& editor, const char* path);
// Reads one line after showing `prompt`; null at the end of input, and null with `status` 3
// when an interrupt arrived while the line was being typed (the text typed so far starts the
// next line read).
const char* editor_read_line(line_editor& editor, const char* prompt);
// One key typed on the terminal, read in raw mode that is left at once: its character code, 10
// for Enter, -1 at the end of input, interrupted_key when an interrupt ended the wait. False
// (nothing read) when the input is no terminal.
// With `fresh`, a key typed before the pending interrupt does not count: such keys stay queued,
// in front of what is typed after the one read, for the next read.
constexpr int interrupted_key = -2;
bool editor_read_key(line_editor& editor, int* code, bool fresh = false);
// $single_key(Code): editor_read_key on the active editor (interrupted_key when an interrupt
// ended the wait); fails when it is off or the input is no terminal. Defined as a predicate of
// the engine at start-up.
int b_single_key_1(machine* m);
// $fresh_key(Code): the same with a key typed after the interrupt being served (the Ctrl-C
// menu's answer, which a key typed before it must not give).
int b_fresh_key_1(machine* m);
// $drop_typed_input: after an abort, the text typed on the terminal for the abandoned query
// (the part of it a read had taken, given back when an interrupt cut the read short, the line
// being typed, and keys typed ahead) is dropped. Nothing is dropped when standard input is no
// terminal.
int b_drop_typed_input_0(machine* m);
// $line_answer(Code): the answer to a question asked while standard input is no terminal (or
// the editor is off): the first byte of the next whole line read from the descriptor itself,
// after what the input stream has already read ahead (left there for its reader); 10 for an
// empty line, -1 at the end of the input. Defined as a predicate of the engine at start-up.
int b_line_answer_1(machine* m);
