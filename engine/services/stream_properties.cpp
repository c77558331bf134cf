// Stream properties and the primitives that honour them.
//
// The records live beside the machine's slot table, indexed like it; the opening and closing
// functions of the stream built-ins keep them in step with the slots. The foreign predicates
// here never raise errors themselves: they fail on arguments of the wrong kind, and
// $stream_permits/3 names the permission a use lacks, which the images turn into the error.
#include "services/stream_properties.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "code/loader_builtins.h"
#include "logicore/symbols.h"
#include "logicore/unify.h"
#include "services/reader.h"
#include "services/services_state.h"
#include "services/stream_builtins.h"
#include "services/stream_slots.h"

namespace {

constexpr int standard_slots = 3;
constexpr int64_t position_split = 100000000;  // positions above it are [Hi, Split | Lo]

std::array<stream_properties, STREAM_SLOTS>& records() {
    static std::array<stream_properties, STREAM_SLOTS> table;
    static bool standard_set = false;
    if (!standard_set) {
        standard_set = true;
        reset_stream_properties();
    }
    return table;
}

int32_t atom_of(const char* text) { return atom_lookup(0, text); }

bool is_named(term_cell t, const char* text) {
    return is_atom(t) && std::strcmp(atom_cell_name(t), text) == 0;
}

term_cell argument(machine* m, int k) { return deref(m->A[k]); }

int bind(machine* m, int k, term_cell value) { return unify_terms(m->A[k], value, m); }

int bind_atom(machine* m, int k, const char* text) { return bind(m, k, make_atom(atom_of(text))); }

// The open slot named by argument k (a slot number), or null.
stream_slot* open_slot(machine* m, int k, int* number) {
    const term_cell n = argument(m, k);
    if (!is_int(n) || !slot_number_in_range(int_value(n))) return nullptr;
    stream_slot& slot = m->slots[int_value(n)];
    if (slot.kind == STREAM_FREE) return nullptr;
    *number = int_value(n);
    return &slot;
}

const char* mode_of(const stream_slot& slot, const stream_properties& p) {
    if (p.mode != 0) return atom_name(p.mode);
    const bool in = slot_can_read(slot), out = slot_can_write(slot);
    if (in && out) return nullptr;
    return in ? "read" : out ? "write" : nullptr;
}

const char* end_action_name(end_action a) {
    switch (a) {
    case end_action::error: return "error";
    case end_action::reset: return "reset";
    default: return "eof_code";
    }
}

bool end_action_named(term_cell t, end_action* a) {
    if (is_named(t, "error")) *a = end_action::error;
    else if (is_named(t, "eof_code")) *a = end_action::eof_code;
    else if (is_named(t, "reset")) *a = end_action::reset;
    else return false;
    return true;
}

bool boolean_named(term_cell t, bool* b) {
    if (is_named(t, "true")) *b = true;
    else if (is_named(t, "false")) *b = false;
    else return false;
    return true;
}

// Standard input and callback streams (sockets) are not read ahead to see their end: that
// would wait for a user or a peer. Their end shows only once it was met.
bool may_read_ahead(int number, const stream_slot& slot) {
    return number >= standard_slots && slot.kind == STREAM_INPUT_FD && slot.fd != 0;
}

const char* end_of_stream_state(machine* m, int number, stream_slot& slot) {
    const stream_properties& p = properties_of(number);
    if (p.past_end) return "past";
    if (may_read_ahead(number, slot)) return peek_slot_code(slot, m) == -1 ? "at" : "not";
    return slot_holds_end_mark(slot) ? "at" : "not";
}

term_cell alias_list(machine* m, const std::vector<int32_t>& aliases) {
    if (m->heap_end - m->H < static_cast<ptrdiff_t>(2 * aliases.size() + 2)) return 0;
    term_cell list = nil_atom_cell();
    for (auto a = aliases.rbegin(); a != aliases.rend(); ++a) list = push_list_cell(m, make_atom(*a), list);
    return list;
}

// A count as count_term gives it: an integer, or [Hi, Split | Lo] for a large one.
bool position_value(term_cell t, int64_t* position) {
    if (is_int(t)) {
        *position = int_value(t);
        return *position >= 0;
    }
    if (!is_list(t)) return false;
    const term_cell* first = list_pair(t);
    const term_cell hi = deref(first[0]), rest = deref(first[1]);
    if (!is_int(hi) || !is_list(rest)) return false;
    const term_cell* second = list_pair(rest);
    const term_cell split = deref(second[0]), lo = deref(second[1]);
    if (!is_int(split) || int_value(split) != position_split || !is_int(lo)) return false;
    if (int_value(hi) < 0 || int_value(lo) < 0 || int_value(lo) >= position_split) return false;
    *position = int_value(hi) * position_split + int_value(lo);
    return true;
}

constexpr const char* position_name = "$stream_position";

// The line a stream is on: of its input when it reads, else of its output.
int64_t stream_line(stream_slot& slot) { return slot_can_read(slot) ? slot.line : output_place(slot).line; }

// '$stream_position'(Byte, Line) of an input file, '$stream_position'(Byte, Line, Column) of an
// output file; 0 when the slot has no byte position or the heap has no room.
term_cell position_of(machine* m, stream_slot& slot) {
    int64_t byte;
    if (!slot_byte_position(slot, &byte)) return 0;
    const bool input = slot.kind == STREAM_INPUT_FD;
    const text_place place = input ? text_place{slot.line, 0} : output_place(slot);
    const int arity = input ? 2 : 3;
    if (m->heap_end - m->H < 4 + 3 * 4) return 0;
    const term_cell parts[3] = {count_term(m, byte), count_term(m, place.line), count_term(m, place.column)};
    term_cell* cells = m->H;
    cells[0] = functor_header_cell(0, arity, position_name);
    for (int k = 0; k < arity; ++k) cells[1 + k] = parts[k];
    m->H += 1 + arity;
    return make_ref(cells);
}

// Moves a slot to a position of the form position_of gives, or to a bare byte position
// '$stream_position'(Byte), which leaves its line and column as they are; false for a form
// that does not fit the slot.
bool seek_to(stream_slot& slot, int number, term_cell position) {
    if (!is_structure(position)) return false;
    const term_cell header = *cell_ptr(position);
    const uint32_t arity = structure_arity(header);
    if (std::strcmp(functab[header_functor(header)].name, position_name) != 0 || arity < 1 || arity > 3) return false;
    int64_t parts[3] = {0, 1, 0};
    for (uint32_t k = 0; k < arity; ++k)
        if (!position_value(deref(cell_ptr(position)[1 + k]), &parts[k])) return false;
    if (parts[1] < 1 || parts[1] > INT32_MAX) return false;
    if (slot.kind == STREAM_INPUT_FD && slot.fd >= 0 && arity != 3) {
        if (lseek(slot.fd, parts[0], SEEK_SET) != parts[0]) return false;
        slot.read_pos = slot.read_end = slot.input_buffer + input_headroom;
        if (arity == 2) slot.line = static_cast<int32_t>(parts[1]);
    } else if (slot.kind == STREAM_OUTPUT_FILE && slot.file != nullptr && number >= standard_slots && arity != 2) {
        flush_slot(slot);
        if (std::fflush(slot.file) != 0 || fseeko(slot.file, parts[0], SEEK_SET) != 0) return false;
        if (arity == 3) set_output_place(slot, text_place{parts[1], parts[2]});
    } else {
        return false;
    }
    return true;
}

}  // namespace

term_cell count_term(machine* m, int64_t count) {
    if (count < position_split) return make_int(static_cast<int32_t>(count));
    if (m->heap_end - m->H < 4) return 0;
    term_cell* cells = m->H;
    cells[0] = make_int(static_cast<int32_t>(count / position_split));
    cells[1] = make_list(cells + 2);
    cells[2] = make_int(static_cast<int32_t>(position_split));
    cells[3] = make_int(static_cast<int32_t>(count % position_split));
    m->H += 4;
    return make_list(cells);
}

// --- the foreign predicates -----------------------------------------------------------------

// $stream_alias(Alias, N): N is the open slot that has the alias.
int stream_alias_2(machine* m) {
    const term_cell a = argument(m, 1);
    if (!is_atom(a)) return 0;
    const int32_t name = atom_number_of(a);
    for (int number = 0; number < STREAM_SLOTS; ++number) {
        if (m->slots[number].kind == STREAM_FREE) continue;
        const auto& aliases = properties_of(number).aliases;
        if (std::find(aliases.begin(), aliases.end(), name) != aliases.end())
            return bind(m, 2, make_int(number));
    }
    return 0;
}

// $stream_next(K, N): N is the first open slot from K on.
int stream_next_2(machine* m) {
    const term_cell k = argument(m, 1);
    if (!is_int(k)) return 0;
    for (int number = std::max(0, int_value(k)); number < STREAM_SLOTS; ++number)
        if (m->slots[number].kind != STREAM_FREE) return bind(m, 2, make_int(number));
    return 0;
}

// $stream_set(N, Key, Value): Key type (text, binary), eof_action (error, eof_code, reset),
// reposition (true, false) or alias (an atom, added to the stream's aliases).
int stream_set_3(machine* m) {
    int number;
    if (open_slot(m, 1, &number) == nullptr) return 0;
    stream_properties& p = properties_of(number);
    const term_cell key = argument(m, 2), value = argument(m, 3);
    if (is_named(key, "type")) {
        if (!is_named(value, "text") && !is_named(value, "binary")) return 0;
        p.binary = is_named(value, "binary");
        return 1;
    }
    if (is_named(key, "eof_action")) return end_action_named(value, &p.at_end);
    if (is_named(key, "reposition")) return boolean_named(value, &p.reposition);
    if (is_named(key, "alias") && is_atom(value)) {
        const int32_t name = atom_number_of(value);
        if (std::find(p.aliases.begin(), p.aliases.end(), name) == p.aliases.end())
            p.aliases.push_back(name);
        return 1;
    }
    return 0;
}

// $stream_get(N, Key, Value): Key mode, input, output (Value true), aliases (a list),
// file_name, end_of_stream (not, at, past; input only), eof_action, reposition, type,
// position (of a file, see position_of), line_count, or column (of an output stream); counts
// as count_term gives them. Fails when the stream has no such property.
int stream_get_3(machine* m) {
    int number;
    stream_slot* slot = open_slot(m, 1, &number);
    if (slot == nullptr) return 0;
    const stream_properties& p = properties_of(number);
    const term_cell key = argument(m, 2);
    if (is_named(key, "mode")) {
        const char* mode = mode_of(*slot, p);
        return mode != nullptr && bind_atom(m, 3, mode);
    }
    if (is_named(key, "input")) return slot_can_read(*slot) && bind_atom(m, 3, "true");
    if (is_named(key, "output")) return slot_can_write(*slot) && bind_atom(m, 3, "true");
    if (is_named(key, "aliases")) {
        const term_cell list = alias_list(m, p.aliases);
        return list != 0 && bind(m, 3, list);
    }
    if (is_named(key, "file_name")) {
        const bool file = slot->kind == STREAM_OUTPUT_FILE || slot->kind == STREAM_INPUT_FD;
        return number >= standard_slots && file && bind(m, 3, make_atom(slot->name));
    }
    if (is_named(key, "end_of_stream"))
        return slot_can_read(*slot) && bind_atom(m, 3, end_of_stream_state(m, number, *slot));
    if (is_named(key, "eof_action")) return bind_atom(m, 3, end_action_name(p.at_end));
    if (is_named(key, "reposition")) return bind_atom(m, 3, p.reposition ? "true" : "false");
    if (is_named(key, "type")) return bind_atom(m, 3, p.binary ? "binary" : "text");
    term_cell value = 0;
    if (is_named(key, "position")) value = position_of(m, *slot);
    else if (is_named(key, "line_count")) value = count_term(m, stream_line(*slot));
    else if (is_named(key, "column") && slot_can_write(*slot)) value = count_term(m, output_place(*slot).column);
    return value != 0 && bind(m, 3, value);
}

// $stream_permits(N, Use, R): Use is in or out (the direction only), text_in, byte_in,
// text_out or byte_out. R is ok, or what the stream lacks for that use: stream (the
// direction), binary_stream, text_stream, past_end_of_stream. A stream read past its end
// whose action is reset is no longer past it.
int stream_permits_3(machine* m) {
    int number;
    stream_slot* slot = open_slot(m, 1, &number);
    if (slot == nullptr) return 0;
    stream_properties& p = properties_of(number);
    const term_cell use = argument(m, 2);
    const char* text = is_atom(use) ? atom_cell_name(use) : "";
    const bool input = std::strcmp(text, "in") == 0 || std::strstr(text, "_in") != nullptr;
    const bool output = std::strcmp(text, "out") == 0 || std::strstr(text, "_out") != nullptr;
    if (!input && !output) return 0;
    if (input ? !slot_can_read(*slot) : !slot_can_write(*slot)) return bind_atom(m, 3, "stream");
    const bool text_use = std::strncmp(text, "text_", 5) == 0;
    const bool byte_use = std::strncmp(text, "byte_", 5) == 0;
    if (text_use && p.binary) return bind_atom(m, 3, "binary_stream");
    if (byte_use && !p.binary) return bind_atom(m, 3, "text_stream");
    if (input && (text_use || byte_use) && p.past_end) {
        if (p.at_end == end_action::error) return bind_atom(m, 3, "past_end_of_stream");
        if (p.at_end == end_action::reset) p.past_end = false;
    }
    return bind_atom(m, 3, "ok");
}

// $stream_unit(N, Op, C): the next byte of an input stream, consumed (Op 0) or not (Op 1);
// -1 at the end. Consuming the end puts the stream past it; a stream past its end with the
// action eof_code gives -1 again without asking its source, one with reset asks it again. A
// wait for input that an interrupt ended fails, with services_state.input_interrupted set.
int stream_unit_3(machine* m) {
    services_state.input_interrupted = false;
    int number;
    stream_slot* slot = open_slot(m, 1, &number);
    const term_cell op = argument(m, 2);
    if (slot == nullptr || !slot_can_read(*slot) || !is_int(op)) return 0;
    stream_properties& p = properties_of(number);
    if (p.past_end && p.at_end == end_action::eof_code) return bind(m, 3, make_int(-1));
    const int c = peek_slot_code(*slot, m);
    if (services_state.input_interrupted || last_read_failed()) return 0;
    if (int_value(op) == 0) {
        // At the end the marker is consumed too, so that a read after a reset asks the source.
        if (c >= 0 || slot_holds_end_mark(*slot)) get_slot_char(*slot);
        if (c < 0) p.past_end = true;
    }
    return bind(m, 3, make_int(c));
}

// $stream_put(N, Byte): writes one byte (0-255) to an output stream's buffer.
int stream_put_2(machine* m) {
    int number;
    stream_slot* slot = open_slot(m, 1, &number);
    const term_cell byte = argument(m, 2);
    if (slot == nullptr || !slot_can_write(*slot) || !is_int(byte)) return 0;
    if (int_value(byte) < 0 || int_value(byte) > 255) return 0;
    const char c = static_cast<char>(int_value(byte));
    append_to_slot(*slot, &c, 1);
    settle_written_text(*slot);
    return 1;
}

// $stream_put_times(N, Byte, Count): writes Count copies of one byte (0-255) to an output
// stream's buffer, a block at a time (tab/1 and format's padding).
int stream_put_times_3(machine* m) {
    int number;
    stream_slot* slot = open_slot(m, 1, &number);
    const term_cell byte = argument(m, 2), count = argument(m, 3);
    if (slot == nullptr || !slot_can_write(*slot) || !is_int(byte) || !is_int(count)) return 0;
    if (int_value(byte) < 0 || int_value(byte) > 255 || int_value(count) < 0) return 0;
    char block[4096];
    std::memset(block, int_value(byte), sizeof block);
    for (size_t left = static_cast<size_t>(int_value(count)); left > 0;) {
        const size_t part = std::min(left, sizeof block);
        append_to_slot(*slot, block, part);
        settle_written_text(*slot);
        left -= part;
    }
    return 1;
}

// $stream_seek(N, Position): moves an input file (dropping what was read ahead) or an output
// file (after writing out its buffer) to a position (see seek_to); the stream is no longer past
// its end.
int stream_seek_2(machine* m) {
    int number;
    stream_slot* slot = open_slot(m, 1, &number);
    if (slot == nullptr || !seek_to(*slot, number, argument(m, 2))) return 0;
    properties_of(number).past_end = false;
    return 1;
}

// $open_shortage(R): the last $open/3 failed because R ran out (streams, max_files, memory).
int open_shortage_1(machine* m) {
    const char* shortage = last_open_shortage();
    return shortage != nullptr && bind_atom(m, 1, shortage);
}

// $stream_note_end(N): a term read gave the end of the file; the stream is past its end when
// its input is at the end.
int stream_note_end_1(machine* m) {
    int number;
    stream_slot* slot = open_slot(m, 1, &number);
    if (slot == nullptr || !slot_can_read(*slot)) return 0;
    const bool ended = may_read_ahead(number, *slot) ? peek_slot_code(*slot, m) == -1
                                                     : slot->kind == STREAM_INPUT_FD;
    if (ended) properties_of(number).past_end = true;
    return 1;
}

void reset_stream_properties() {
    auto& table = records();
    for (auto& p : table) p = stream_properties{};
    const char* aliases[standard_slots] = {"user_output", "user_error", "user_input"};
    for (int number = 0; number < standard_slots; ++number) {
        table[number].aliases.push_back(atom_of(aliases[number]));
        table[number].mode = atom_of(number == 2 ? "read" : "append");
    }
    table[2].at_end = end_action::reset;
}

void stream_opened(int number, const char* mode) {
    stream_properties& p = properties_of(number);
    p = stream_properties{};
    p.mode = atom_of(mode);
    p.reposition = std::strcmp(mode, "append") != 0;
}

void stream_closed(int number) {
    if (number >= standard_slots) properties_of(number) = stream_properties{};
}

stream_properties& properties_of(int number) { return records()[number]; }

void define_stream_predicates(machine* m) {
    struct predicate {
        const char* name;
        int32_t arity;
        foreign_function function;
    };
    static const predicate predicates[] = {
        {"$stream_alias", 2, stream_alias_2},     {"$stream_next", 2, stream_next_2},
        {"$stream_set", 3, stream_set_3},         {"$stream_get", 3, stream_get_3},
        {"$stream_permits", 3, stream_permits_3}, {"$stream_unit", 3, stream_unit_3},
        {"$stream_put", 2, stream_put_2},         {"$stream_seek", 2, stream_seek_2},
        {"$stream_note_end", 1, stream_note_end_1}, {"$stream_put_times", 3, stream_put_times_3},
        {"$open_shortage", 1, open_shortage_1},
    };
    for (const predicate& p : predicates) define_foreign_pred(atom_of(p.name), p.arity, p.function, m);
}
