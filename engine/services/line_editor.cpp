// Console line editor. The line is drawn on the terminal row where the prompt left the cursor,
// scrolled horizontally when it is longer than the window; ".." marks text hidden on either side.
#include "services/line_editor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "logicore/unify.h"
#include "logicore/utilities.h"
#include "platform/dirsearch.h"
#include "services/services_state.h"
#include "services/stream_slots.h"
#include "platform/process.h"

// --- history ring ------------------------------------------------------------------------------

void history_ring::add(const std::string& text) {
    // The text needs its length plus one cells including the separating NUL. A line of
    // history_ring_size characters or more would overrun itself, so it is not stored.
    if (text.size() >= history_ring_size) return;
    // The NUL at the old write position ends the previous newest line; the characters of the new
    // line start one cell past it.
    ring[write_pos] = 0;
    int pos = write_pos;
    for (char c : text) {
        pos = (pos + 1) % history_ring_size;
        ring[pos] = c;
    }
    write_pos = (pos + 1) % history_ring_size;
    // Cells from the new write position up to the next NUL hold the tail of an older line that was
    // partly overwritten. Clearing them removes that tail, so entry() never returns a cut line,
    // and it leaves a NUL at write_pos.
    for (int i = write_pos; ring[i] != 0; i = (i + 1) % history_ring_size) ring[i] = 0;
}

// Walks backward from write_pos, skipping NULs and then a run of characters, and counts runs until
// the k-th. It returns empty for k <= 0, on coming back around to write_pos, or once the walk is
// longer than the ring, so it always ends.
std::string history_ring::entry(int k) const {
    if (k <= 0) return "";
    const auto back = [](int i) { return (i + history_ring_size - 1) % history_ring_size; };
    int pos = write_pos;
    int walked = 0;
    for (int found = 0;;) {
        while (ring[back(pos)] == 0) {
            pos = back(pos);
            if (pos == write_pos || ++walked > history_ring_size) return "";
        }
        // end is one past the run's last character. For example, with a ring ending in NUL a b NUL
        // and write_pos on the last NUL, the run is a b and entry(1) is "ab".
        const int end = pos;
        while (ring[back(pos)] != 0) {
            pos = back(pos);
            if (pos == write_pos || ++walked > history_ring_size) return "";
        }
        if (++found == k) {
            std::string text;
            for (int i = pos; i != end; i = (i + 1) % history_ring_size) text.push_back(ring[i]);
            return text;
        }
    }
}

namespace {

// Reads a little-endian 24-bit number, or -1 when fewer than 3 bytes remain.
int read_3_bytes(FILE* file) {
    unsigned char bytes[3] = {0, 0, 0};
    if (std::fread(bytes, 1, 3, file) != 3) return -1;
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16;
}

// Writes the low 24 bits, lowest byte first, to match read_3_bytes.
void write_3_bytes(FILE* file, int value) {
    const unsigned char bytes[3] = {static_cast<unsigned char>(value & 0xFF),
                                    static_cast<unsigned char>((value >> 8) & 0xFF),
                                    static_cast<unsigned char>((value >> 16) & 0xFF)};
    std::fwrite(bytes, 1, 3, file);
}

}  // namespace

// The file holds a 3-byte write position, a 3-byte ring size and then the ring's bytes. It returns
// false only when the file cannot be opened or the header is short. A short body still loads, and
// the ring is cleared first, so cells that were not read stay NUL.
bool history_ring::load(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    const int position = read_3_bytes(file);
    int size = read_3_bytes(file);
    if (position < 0 || size < 0) {
        std::fclose(file);
        return false;
    }
    size = std::min(size, history_ring_size);
    std::fill(ring.begin(), ring.end(), 0);
    const size_t got = std::fread(ring.data(), 1, size, file);
    std::fclose(file);
    (void)got;
    // A stored position outside the ring would index past it: start from 0 instead.
    write_pos = position < history_ring_size ? position : 0;
    // A NUL is forced at the write position so that the ring's rule holds whatever the file
    // contained.
    ring[write_pos] = 0;
    return true;
}

// Writes the whole ring, used or not. If the path cannot be opened, nothing is written and nothing
// is reported.
void history_ring::save(const char* path) const {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return;
    write_3_bytes(file, write_pos);
    write_3_bytes(file, history_ring_size);
    std::fwrite(ring.data(), 1, history_ring_size, file);
    std::fclose(file);
}

// --- drawing -----------------------------------------------------------------------------------

namespace {

int length_of(const line_editor& e) { return static_cast<int>(e.line.size()); }

// Gives the index one past the last character drawn. For example, with width 80, start_column 10,
// no scroll and a 100-character line, 70 columns are free, so the result is 68: characters 0 to 67
// are drawn, followed by "..".
int visible_end(const line_editor& e) {
    const int available = e.width - e.start_column - (e.scroll_offset ? 2 : 0);
    if (available < length_of(e) - e.scroll_offset) return available - 2 + e.scroll_offset;
    return length_of(e);
}

// Gives the first cursor index past the drawable area. When the line is longer than the area, two
// columns are kept for the trailing "..", so with the numbers above a cursor at 68 is already past
// it.
int cursor_limit(const line_editor& e) {
    const int limit =
        e.width - e.start_column + (e.scroll_offset ? e.scroll_offset - 2 : 0);
    return limit < length_of(e) ? limit - 2 : limit;
}

// When scrolled, the leading ".." takes two columns, so the character at scroll_offset is drawn at
// start_column + 2.
void place_cursor(const line_editor& e) {
    e.term->move_to_column(e.start_column + e.cursor -
                           (e.scroll_offset ? e.scroll_offset - 2 : 0));
}

// Blanks cover what an earlier, longer drawing left past the new end: the drawn width is the
// widest the line has been drawn since it started, typed character by character or redrawn.
void redraw(line_editor& e) {
    // Only the left edge is fixed here; scrolling to the right is done by move_cursor.
    if (e.cursor < e.scroll_offset) e.scroll_offset = e.cursor;
    std::string text;
    if (e.scroll_offset) text += "..";
    const int end = visible_end(e);
    text += e.line.substr(e.scroll_offset, std::max(0, end - e.scroll_offset));
    if (end != length_of(e)) text += "..";
    e.drawn_width = std::max(e.drawn_width, static_cast<int>(text.size()));
    // Pads with spaces up to drawn_width but never past the window's right edge. For example, a
    // line drawn 30 wide and now 25 wide gets 5 blanks.
    text.resize(std::min(e.drawn_width, std::max(0, e.width - e.start_column)), ' ');
    e.term->move_to_column(e.start_column);
    e.term->write(text);
    place_cursor(e);
}

// After clamping, a cursor left of the view scrolls the view to the cursor. A cursor at or past
// the limit scrolls right by enough to bring it inside. For example, with the limit at 68 and the
// cursor at 68, scroll_offset goes 0, then 2, then 3; it starts at 2 for the columns the leading
// ".." takes.
void move_cursor(line_editor& e, int delta) {
    e.cursor = std::clamp(e.cursor + delta, 0, length_of(e));
    const int limit = cursor_limit(e);
    if (e.cursor < e.scroll_offset) {
        e.scroll_offset = e.cursor;
        redraw(e);
    } else if (e.cursor >= limit) {
        if (e.scroll_offset == 0) e.scroll_offset = 2;
        e.scroll_offset += 1 + (e.cursor - limit);
        redraw(e);
    }
    place_cursor(e);
}

void draw_char_at_cursor(line_editor& e) {
    const int column = e.cursor + e.start_column - e.scroll_offset + (e.scroll_offset ? 2 : 0);
    // A column past the window is not drawn; the following move_cursor redraws the line if it
    // scrolls.
    if (column >= e.width) return;
    e.drawn_width = std::max(e.drawn_width, column - e.start_column + 1);
    e.term->move_to_column(column);
    e.term->write(std::string(1, e.line[e.cursor]));
}

void put_char(line_editor& e, char c) {
    // In insert mode a blank is inserted first and the line redrawn so that the rest shifts right;
    // c then overwrites that blank. At the end of the line c is appended in either mode.
    if (e.insert_mode && e.cursor < length_of(e)) {
        e.line.insert(e.line.begin() + e.cursor, ' ');
        redraw(e);
    }
    if (e.cursor == length_of(e))
        e.line.push_back(c);
    else
        e.line[e.cursor] = c;
    draw_char_at_cursor(e);
    move_cursor(e, 1);
    e.changed = true;
}

void delete_at_cursor(line_editor& e) {
    if (e.cursor >= length_of(e)) return;
    e.line.erase(e.cursor, 1);
    redraw(e);
    // A move of zero re-clamps the cursor and the scroll now that the line is shorter.
    move_cursor(e, 0);
    e.changed = true;
}

bool is_word_separator(char c) { return c == ' ' || std::strchr(",?;.:/!()", c) != nullptr; }

// Skips separators, then a word, then separators, so it lands on the next word's start. For
// example, in "foo(bar, baz)" the cursor goes from 0 to 4.
int next_word(const line_editor& e) {
    int p = e.cursor;
    const int n = length_of(e);
    while (p < n && is_word_separator(e.line[p])) ++p;
    while (p < n && !is_word_separator(e.line[p])) ++p;
    while (p < n && is_word_separator(e.line[p])) ++p;
    return p;
}

// Goes to the start of the current or previous word; in "foo(bar, baz)" the cursor goes from 9 to
// 4.
int previous_word(const line_editor& e) {
    int p = e.cursor;
    while (p > 0 && is_word_separator(e.line[p - 1])) --p;
    while (p > 0 && !is_word_separator(e.line[p - 1])) --p;
    return p;
}

// Shifts the view without changing the text, then pulls the cursor into the range now visible.
void scroll_view(line_editor& e, int delta) {
    e.scroll_offset = std::clamp(e.scroll_offset + delta, 0, std::max(0, length_of(e)));
    redraw(e);
    e.cursor = std::clamp(e.cursor, e.scroll_offset, std::max(e.scroll_offset, visible_end(e)));
    place_cursor(e);
}

bool only_spaces(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

// Adds a finished or abandoned line to the history unless it adds nothing new.
bool remember_line(line_editor& e) {
    // Skipping blank lines and repeats of the newest entry keeps repeated commands from filling
    // the ring.
    if (only_spaces(e.line) || e.line == e.history.entry(1)) return false;
    e.history.add(e.line);
    return true;
}

void recall(line_editor& e, int direction) {
    history_ring& h = e.history;
    // An edited line is stored first and becomes entry 1. Going up then jumps to 2, the line
    // before it, and going down goes to 0, an empty line.
    const bool added = e.changed && remember_line(e);
    if (direction > 0)
        h.browse = added ? 2 : h.browse + 1;
    else
        h.browse = added ? 0 : std::max(0, h.browse - 1);
    e.line = h.entry(h.browse);
    // Past the oldest entry, entry() comes back empty and browsing starts again from 0.
    if (e.line.empty()) h.browse = 0;
    e.cursor = 0;
    e.scroll_offset = 0;
    e.changed = false;
    redraw(e);
    move_cursor(e, length_of(e));  // at the end of the recalled line, ready to go on typing
}

bool hidden_extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = name.substr(dot + 1);
    for (const char* hidden : {"w", "ew", "kbi", "kbj", "dw"})
        if (extension == hidden) return true;
    return false;
}

// The word is the text before the cursor back to a space or quote, split at its last slash into a
// directory and a prefix. The names that match add their longest common prefix. For example,
// prefix lo with loader.c and logic.c adds nothing, and with only a directory logs it adds gs/.
void complete_file_name(line_editor& e) {
    int start = 0;
    for (int i = e.cursor - 1; i >= 0; --i)
        if (e.line[i] == ' ' || e.line[i] == '\'') {
            start = i + 1;
            break;
        }
    const std::string word = e.line.substr(start, e.cursor - start);
    if (word.empty()) return;
    const size_t slash = word.rfind('/');
    std::string directory = ".";
    std::string prefix = word;
    if (slash != std::string::npos) {
        // A slash at 0 means the root directory.
        directory = slash == 0 ? "/" : word.substr(0, std::min<size_t>(slash, 2048));
        prefix = word.substr(slash + 1);
    }
    std::string kept;
    int candidates = 0;
    bool kept_is_directory = false;
    for (const directory_entry& entry : list_directory(directory)) {
        const std::string& name = entry.name;
        if (hidden_extension(name) || name.size() < prefix.size() || name.size() > 2047 ||
            name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (candidates++ == 0) {
            kept = name;
            kept_is_directory = entry.is_directory;
            continue;
        }
        size_t common = 0;
        while (common < kept.size() && common < name.size() && kept[common] == name[common])
            ++common;
        kept.resize(common);
    }
    if (candidates == 0) return;
    // The characters are typed through put_char, so insert mode and scrolling apply to them.
    for (size_t i = prefix.size(); i < kept.size(); ++i) put_char(e, kept[i]);
    if (candidates == 1 && kept_is_directory) put_char(e, '/');
}

void handle_key(line_editor& e, const key_event& k) {
    switch (k.kind) {
        case key::left:
        case key::right: {
            const int direction = k.kind == key::left ? -1 : 1;
            // Ctrl moves by words. Alt shifts the view by one column, Left adding one to
            // scroll_offset.
            if (k.ctrl)
                move_cursor(e, (direction < 0 ? previous_word(e) : next_word(e)) - e.cursor);
            else if (k.alt)
                scroll_view(e, -direction);
            else
                move_cursor(e, direction);
            break;
        }
        case key::home: move_cursor(e, -e.cursor); break;
        case key::end: move_cursor(e, length_of(e) - e.cursor); break;
        case key::up: recall(e, 1); break;
        case key::down: recall(e, -1); break;
        case key::insert: e.insert_mode = !e.insert_mode; break;
        case key::erase: delete_at_cursor(e); break;
        case key::backspace:
            // Moves onto the character before the cursor and then deletes it.
            move_cursor(e, -1);
            delete_at_cursor(e);
            break;
        case key::tab: complete_file_name(e); break;
        case key::enter:
            // Going back to column start redraws a scrolled line from its beginning before the
            // newline is written.
            move_cursor(e, -e.cursor);
            e.status = 1;
            break;
        case key::end_of_input:
            // Ctrl+D ends the input only on an empty line; on a line with text it deletes the
            // character at the cursor, so that nothing typed is lost by it.
            if (length_of(e) == 0)
                e.status = 2;
            else
                delete_at_cursor(e);
            break;
        case key::closed: e.status = 2; break;
        case key::interrupted:
            // An interrupt ends the wait for the line; the reader is told, so that the interrupt
            // is served at once rather than after the next line. The text typed so far starts
            // the next line the editor reads, unless an abort drops it.
            e.interrupted_line = e.line;
            e.status = 3;
            break;
        case key::failed:
            e.term->leave_raw_mode();
            std::printf("Error: %s\n", std::strerror(errno));
            engine_exit(1);
        case key::character: put_char(e, static_cast<char>(k.code)); break;
        default: break;
    }
}

// Resets all per-line state. drawn_width is 0 because nothing of this line has been drawn yet.
void start_line(line_editor& e, int prompt_column) {
    e.start_column = e.term->cursor_column(prompt_column);
    e.width = e.term->width();
    e.drawn_width = 0;
    e.status = 0;
    e.changed = false;
    e.cursor = 0;
    e.scroll_offset = 0;
    e.insert_mode = true;
    e.line.clear();
    e.line.reserve(50);
}

// Reads a line from an input that is no terminal; false at its end.
bool read_plain_line(line_editor& e) {
    // Buffers reads in plain_input, so bytes after a newline wait for the next call. A trailing
    // carriage return is dropped and EINTR is retried. For example, "a\r\nb" then end of input
    // gives "a", then "b", then false.
    for (;;) {
        const size_t newline = e.plain_input.find('\n');
        if (newline != std::string::npos) {
            e.line = e.plain_input.substr(0, newline);
            e.plain_input.erase(0, newline + 1);
            if (!e.line.empty() && e.line.back() == '\r') e.line.pop_back();
            return true;
        }
        char chunk[4096];
        const ssize_t count = ::read(e.input_fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            e.line = e.plain_input;
            e.plain_input.clear();
            return !e.line.empty();
        }
        e.plain_input.append(chunk, count);
    }
}

}  // namespace

void editor_create(line_editor& editor, const char* path) {
    // The ring is replaced before loading, so a failed load leaves the history empty.
    editor.history = history_ring{};
    editor.term = std::make_unique<terminal>(editor.input_fd, editor.output_fd, &sigint_flag);
    editor.line.clear();
    if (path != nullptr) editor.history.load(path);
}

void editor_destroy(line_editor& editor, const char* path) {
    if (path != nullptr) editor.history.save(path);
    editor.term.reset();
    editor.line.clear();
}

const char* editor_read_line(line_editor& editor, const char* prompt) {
    if (!editor.term) editor_create(editor, nullptr);
    editor.history.browse = 0;
    std::fflush(stdout);
    editor.term->write(prompt);
    // Without a terminal the prompt is still written, but there is no editing and no history.
    if (!terminal::is_terminal(editor.input_fd))
        return read_plain_line(editor) ? editor.line.c_str() : nullptr;
    // Raw mode first: the terminal's answer to the cursor query must reach the editor at once,
    // neither held back by line buffering nor echoed.
    editor.term->enter_raw_mode();
    // Only the prompt's text after its last newline lies on the cursor's row.
    const char* last_line = std::strrchr(prompt, '\n');
    start_line(editor, static_cast<int>(std::strlen(last_line ? last_line + 1 : prompt)));
    // std::exchange empties interrupted_line while its characters are replayed, so they are typed
    // only once.
    for (const char c : std::exchange(editor.interrupted_line, std::string())) put_char(editor, c);
    // An interrupt that came while the terminal was asked for the cursor ended that wait only.
    while (editor.status == 0) {
        if (sigint_flag) {
            handle_key(editor, key_event{key::interrupted});
            break;
        }
        handle_key(editor, editor.term->read_key());
    }
    editor.term->leave_raw_mode();
    editor.term->write("\n");
    // An interrupted line is not put into the history; it is kept in interrupted_line.
    if (editor.status == 3) return nullptr;
    // A line that ended at end of input is still remembered, although null is returned.
    remember_line(editor);
    return editor.status == 2 ? nullptr : editor.line.c_str();
}

bool editor_read_key(line_editor& editor, int* code, bool fresh) {
    if (!terminal::is_terminal(editor.input_fd)) return false;
    if (!editor.term) editor_create(editor, nullptr);
    std::fflush(stdout);
    if (!editor.term->enter_raw_mode()) return false;
    // With fresh, keys already typed are set aside before the wait and put back after it, so the
    // key read is one typed later.
    const std::string typed_ahead = fresh ? editor.term->take_typed_ahead() : std::string();
    // An interrupt that is already waiting is served at once, as one during the wait.
    key_event k{key::interrupted};
    while (!sigint_flag) {
        k = editor.term->read_key(&sigint_flag);  // an interrupt leaves the key for the menu
        if (k.kind != key::none) break;
    }
    editor.term->put_back(typed_ahead);
    editor.term->leave_raw_mode();
    switch (k.kind) {
        case key::character: *code = k.code; break;
        case key::enter: *code = 10; break;
        case key::tab: *code = 9; break;
        case key::interrupted: *code = interrupted_key; break;
        case key::end_of_input:
        case key::closed:
        case key::failed: *code = -1; break;
        default: *code = 0; break;
    }
    return true;
}

// Reads descriptor 0 one byte at a time up to a newline, keeping the first byte. For example,
// "yes\n" gives 121, "\n" gives 10, and an immediate end of input gives -1.
int b_line_answer_1(machine* m) {
    int first = -1;
    for (;;) {
        unsigned char byte = 0;
        const ssize_t count = ::read(0, &byte, 1);  // one byte: what follows the line stays unread
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        if (first < 0) first = byte;
        if (byte == '\n') break;
    }
    return unify_terms(m->A[1], make_int(first), m);
}

namespace {

int single_key(machine* m, bool fresh) {
    // Fails when the editor is off or there is no active editor.
    if (!services_state.line_editor_enabled || services_state.active_line_editor == nullptr) return 0;
    int code = 0;
    if (!editor_read_key(*services_state.active_line_editor, &code, fresh)) return 0;
    return unify_terms(m->A[1], make_int(code), m);
}

}  // namespace

int b_single_key_1(machine* m) { return single_key(m, false); }

int b_fresh_key_1(machine* m) { return single_key(m, true); }

// Always succeeds. The active editor's saved line and typed-ahead keys are discarded.
int b_drop_typed_input_0(machine* m) {
    if (!standard_input_is_terminal()) return 1;
    drop_unread_input(m->slots[2]);
    if (line_editor* editor = services_state.active_line_editor; editor != nullptr) {
        editor->interrupted_line.clear();
        if (editor->term) editor->term->take_typed_ahead();  // keys typed ahead of the interrupt
    }
    return 1;
}
