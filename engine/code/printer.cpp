// The code printer. The opcode table's printer layout says, for each operand, its kind and the
// byte where it lies; one small routine per kind prints it. Terms are written with the term
// writer (registered by the services room) into the same standard output as the rest of the
// line, so the listing keeps its order.
#include "code/printer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code/cf_blocks.h"
#include "code/code_zone.h"
#include "code/pack_tables.h"
#include "core/emulator_state.h"
#include "core/builtins.h"
#include "core/interned_symbols.h"
#include "core/opcode_table.h"
#include "logicore/symbols.h"

namespace {

// Caps a listing: list_code shows at most this many bytes when length is larger or negative, and
// never past the end of the segment.
constexpr int64_t LISTING_BYTES_LIMIT = 10240000;

// Set by register_printer_term_writer. While it is null, term_text returns an empty string, so
// term operands print as their raw word followed by "()".
printer_term_writer term_writer = nullptr;

// The text of a term, variables named; empty while no writer is registered.
std::string term_text(term_cell t, const machine *m) {
    std::string text;
    if (term_writer != nullptr) term_writer(text, t, m);
    return text;
}

// print_cf_instruction bases labels on the heap start, so they match its heap offsets. list_code
// bases them on the first listed byte.
struct listing {
    const char *start;  // first listed byte: labels print as distances from it
    machine *m;
};

// Operands sit at arbitrary byte offsets inside an instruction, so these readers copy with memcpy
// instead of casting to a pointer at an unaligned address. half_at reads a signed 16-bit value.
uint8_t byte_at(const char *ins, int at) { return static_cast<uint8_t>(ins[at]); }
int16_t half_at(const char *ins, int at) {
    int16_t v;
    std::memcpy(&v, ins + at, sizeof v);
    return v;
}
uint32_t word_at(const char *ins, int at) {
    uint32_t v;
    std::memcpy(&v, ins + at, sizeof v);
    return v;
}

// Functor operands hold a functor number when the file layout reads a predicate there (and in
// a block header); otherwise a tagged header, or, among select_functor keys, an atom or integer.
bool holds_functor_number(int op, int at) {
    if (op == OP_predicatehead) return true;
    const std::string wanted = "P" + std::to_string(at);
    const char *layout = opcode_table[op].file_layout;
    for (const char *p = std::strstr(layout, wanted.c_str()); p != nullptr; p = std::strstr(p + 1, wanted.c_str())) {
        const char after = p[wanted.size()];
        if ((p == layout || p[-1] == ' ') && (after == '\0' || after == ' ')) return true;
    }
    return false;
}

void print_functor_number(uint32_t f) {
    // Checked as signed, so a negative number or one at or above functor_count prints as a plain
    // number instead of indexing functab.
    if (static_cast<int32_t>(f) < 0 || static_cast<int32_t>(f) >= functor_count()) {
        std::printf("%ld ", static_cast<long>(static_cast<int32_t>(f)));
        return;
    }
    std::printf("%s/%ld ", functab[f].name, static_cast<long>(functab[f].arity));
}

void print_functor_cell(term_cell w) {
    // functab and the atom table are consulted only after the range or entry check. Anything else
    // prints as a signed raw word.
    if (is_functor_header(w) && header_functor(w) < functor_count()) {
        std::printf("%s/%ld ", functab[header_functor(w)].name, static_cast<long>(structure_arity(w)));
    } else if (is_atom(w) && atom_entry_of(atom_number_of(w)) != nullptr) {
        std::printf("%s ", atom_cell_name(w));
    } else if (is_int(w)) {
        std::printf("%ld ", static_cast<long>(int_value(w)));
    } else {
        std::printf("%ld ", static_cast<long>(static_cast<int32_t>(w)));
    }
}

void print_atom(term_cell w) {
    if (is_atom(w) && atom_entry_of(atom_number_of(w)) != nullptr)
        std::printf("%s ", atom_cell_name(w));
    else
        std::printf("%ld ", static_cast<long>(static_cast<int32_t>(w)));
}

void print_label(const listing &l, uint32_t w) {
    // A zero label has no target and prints as -1.
    if (w == 0) {
        std::printf("label: -1 ");
        return;
    }
    // The byte distance is taken in signed 64 bits, so targets before start print negative.
    const auto distance = static_cast<int64_t>(reinterpret_cast<uintptr_t>(word_to_addr<char>(w))) -
                          static_cast<int64_t>(reinterpret_cast<uintptr_t>(l.start));
    std::printf("label: %d ", static_cast<int>(distance));
}

// Term operands: 't' dereferenced first, 'T' as it is, 'u' the structure whose first argument
// the word addresses.
void print_term(const listing &l, char kind, uint32_t w) {
    // The raw word comes first, then the writer's text in parentheses.
    std::printf("%ld (", static_cast<long>(static_cast<int32_t>(w)));
    term_cell t = w;
    // For 'u', the term is taken one 4-byte word below the operand.
    if (kind == 'u') t = w - 4;
    if (kind == 't') t = deref(w);
    std::printf("%s) ", term_text(t, l.m).c_str());
}

// Register and arity operands are single bytes, Y and 's' operands are signed halves, and the rest
// are 32-bit words. A kind with no case prints nothing.
void print_operand(const listing &l, int op, const char *ins, char kind, int at) {
    switch (kind) {
    case 'r': std::printf("A%ld ", static_cast<long>(byte_at(ins, at))); break;
    case 'c': std::printf("arity = %ld ", static_cast<long>(byte_at(ins, at))); break;
    case 'y': std::printf("Y%ld ", static_cast<long>(half_at(ins, at))); break;
    case 's': std::printf("%ld ", static_cast<long>(half_at(ins, at))); break;
    case 'a': print_atom(word_at(ins, at)); break;
    case 'f':
        if (holds_functor_number(op, at))
            print_functor_number(word_at(ins, at));
        else
            print_functor_cell(word_at(ins, at));
        break;
    case 'i': std::printf("%ld ", static_cast<long>(int_value(word_at(ins, at)))); break;
    case 'n': std::printf("%ld ", static_cast<long>(static_cast<int32_t>(word_at(ins, at)))); break;
    case 'z': std::printf("%d ", static_cast<int>(word_at(ins, at))); break;
    case 'l': print_label(l, word_at(ins, at)); break;
    // Prints the word "dfloat" without reading any operand bytes.
    case 'd': std::printf("dfloat"); break;
    case 't':
    case 'T':
    case 'u': print_term(l, kind, word_at(ins, at)); break;
    default: break;
    }
}

void print_operands(const listing &l, int op, const char *ins) {
    // The layout is a kind letter followed by a decimal byte offset, with spaces between pairs.
    // For example, "r4 a8" prints the byte at 4 as an A register and the word at 8 as an atom.
    const char *p = opcode_table[op].print_layout;
    while (*p != '\0') {
        const char kind = *p++;
        char *after = nullptr;
        const long at = std::strtol(p, &after, 10);
        p = after;
        print_operand(l, op, ins, kind, static_cast<int>(at));
        while (*p == ' ') ++p;
    }
}

// The segment that holds p, or null.
const codezone_segment *segment_holding(const char *p) {
    // Walks from the current segment through the older ones. The last byte counts as inside.
    for (const codezone_segment *s = codezone.current_segment; s != nullptr; s = s->older)
        if (s->start <= p && p <= s->last) return s;
    return nullptr;
}

// --- blocks compiled in place ---

bool in_block(uint32_t address, const term_cell *block)
{
    // A block's cell 1 holds its code length in bytes, and its code begins at cell 2.
    const uint32_t low = addr_to_word(block + 2);
    return address >= low && address < low + block[1];
}

// Adds the block holding a jump or table target to the work list. It skips null targets, targets
// in the block being listed, targets outside the heap below H, targets outside any block, and
// blocks already queued, so each block is listed once.
void queue_block(std::vector<const term_cell *> &work, uint32_t address, const term_cell *block, const machine *m)
{
    const auto *cell = word_to_addr<const term_cell>(address);
    if (address == 0 || in_block(address, block) || cell < m->heap_start || cell >= m->H) return;
    const term_cell *target = cf_block_start(word_to_addr<uint32_t>(address));
    if (target == nullptr) return;
    for (const term_cell *b : work)
        if (b == target) return;
    work.push_back(target);
}

void print_written(term_cell t, machine *m) {
    std::printf("%s", term_text(t, m).c_str());
}

// One instruction of a block; false when the listing of the block must stop.
bool print_cf_instruction(const uint32_t *p, const term_cell *block, std::vector<const term_cell *> &work, machine *m) {
    // Addresses in this listing print as offsets from the heap start.
    const long heap_start = static_cast<long>(addr_to_word(m->heap_start));
    const int op = find_opcode(p[0]);
    std::printf("%6ld %p ", static_cast<long>(addr_to_word(p)) - heap_start, static_cast<const void *>(p));
    // Also refuses opcodes whose in-place size is zero. print_cf_code advances by that size, so
    // such an opcode would never move the pointer on.
    if (op < 0 || op > OP_end_clauses - 1 || op == OP_rest_active_yvars || cf_instruction_bytes(op) == 0) {
        std::printf("locpc = %d - unknown\n", op);
        return false;
    }
    std::printf("%s ", opcode_table[op].name);
    switch (op) {
    case OP_flock_start:
        // flock_start makes its index (word 3) current, so later flock_try lines in the listing
        // can read its tables. print_cf_code puts the previous index back afterwards.
        emulator_state.current_flock_index = static_cast<int32_t>(p[3]);
        std::printf("%ld %ld %ld ", static_cast<long>(static_cast<int32_t>(p[1])), static_cast<long>(static_cast<int32_t>(p[2])),
                    static_cast<long>(static_cast<int32_t>(p[3])));
        break;
    case OP_flock_try: {
        std::printf("%ld {", static_cast<long>(static_cast<int32_t>(p[1])));
        if (emulator_state.current_flock_index != 0) {
            const uint32_t *index = flock_index_at(emulator_state.current_flock_index);
            const auto table = static_cast<int32_t>(p[1]);
            // Only table numbers from 1 to the index's count are read. Entries print as heap
            // offsets, and only the first entry's block is queued.
            if (table >= 1 && static_cast<uint32_t>(table) <= index[FLOCK_COUNT]) {
                const uint32_t *t = flock_static_table(index, table);
                for (uint32_t k = 0; k < t[FLOCK_TABLE_COUNT]; ++k)
                    std::printf(" %ld", static_cast<long>(t[FLOCK_TABLE_ENTRIES + k]) - heap_start);
                if (t[FLOCK_TABLE_COUNT] > 0) queue_block(work, t[FLOCK_TABLE_ENTRIES], block, m);
            }
        }
        std::printf(" }");
        break;
    }
    case OP_jump:
        // jump ends its own line and returns early, so the shared newline below is skipped. Its
        // target block is queued.
        std::printf("%ld\n", static_cast<long>(p[1]) - heap_start);
        queue_block(work, p[1], block, m);
        return true;
    case OP_inplace_compile:
        std::printf("%p (", word_to_addr<void>(deref(p[1])));
        print_written(deref(p[1]), m);
        std::printf(")");
        break;
    // These operands are dereferenced before writing. cf_putarg also has an argument register in
    // byte 8.
    case OP_cf_call: case OP_cf_deallex: case OP_cf_putargs1: case OP_flock_inplace_compile: case OP_cf_putarg:
        std::printf("%ld (", static_cast<long>(static_cast<int32_t>(p[1])));
        print_written(deref(p[1]), m);
        std::printf(") ");
        if (op == OP_cf_putarg) std::printf("A%ld ", static_cast<long>(reinterpret_cast<const uint8_t *>(p)[8]));
        break;
    case OP_cf_putargs2:
        for (int k = 1; k <= 2; ++k) {
            std::printf("%ld (", static_cast<long>(static_cast<int32_t>(p[k])));
            print_written(deref(p[k]), m);
            std::printf(") ");
        }
        break;
    // These operands are written as they stand, without dereferencing.
    case OP_cf_call_2: case OP_cf_call_4: case OP_cf_deallex_2: case OP_cf_deallex_4: case OP_cf_unifyhead:
        std::printf("%ld (", static_cast<long>(static_cast<int32_t>(p[1])));
        print_written(p[1], m);
        std::printf(") ");
        break;
    // These operands are written from one 4-byte word below.
    case OP_cf_test_term_not_unify: case OP_cf_test_greater: case OP_cf_test_smaller: case OP_cf_gettval:
        std::printf("%ld (", static_cast<long>(static_cast<int32_t>(p[1])));
        print_written(p[1] - 4, m);
        std::printf(") ");
        break;
    case OP_cf_call_atom: case OP_cf_deallex_atom:
        std::printf("%s/%ld ", functab[p[1]].name, static_cast<long>(functab[p[1]].arity));
        break;
    default: {
        const listing l{reinterpret_cast<const char *>(m->heap_start), m};
        print_operands(l, op, reinterpret_cast<const char *>(p));
        break;
    }
    }
    std::printf("\n");
    return true;
}

}  // namespace

// Lists blocks breadth-first. The work list grows while it is walked, which is why it is indexed
// rather than iterated. An unknown instruction ends only the current block.
void print_cf_code(uint32_t code, machine *m) {
    const int32_t saved_index = emulator_state.current_flock_index;
    std::vector<const term_cell *> work;
    const term_cell *first = cf_block_start(word_to_addr<uint32_t>(code));
    if (first != nullptr) work.push_back(first);
    for (size_t i = 0; i < work.size(); ++i) {
        const term_cell *block = work[i];
        std::printf("CF Block @ %p\n", static_cast<const void *>(block));
        const auto *p = reinterpret_cast<const uint32_t *>(block + 2);
        // block[1] counts bytes, and the code is walked in 4-byte words.
        const uint32_t *end = p + block[1] / 4;
        while (p < end) {
            if (!print_cf_instruction(p, block, work, m)) break;
            // The size is nonzero here, because print_cf_instruction refuses opcodes of size zero.
            p += cf_instruction_bytes(find_opcode(p[0])) / 4;
        }
    }
    // Restores the flock index that flock_start lines changed while listing.
    emulator_state.current_flock_index = saved_index;
}

namespace {

void list_code(const uint32_t *start, int64_t length, machine *m) {
    const char *p = reinterpret_cast<const char *>(start);
    const codezone_segment *segment = segment_holding(p);
    if (segment == nullptr) {
        std::fputs("incorrect call to print_code\n", stderr);
        return;
    }
    // For example, a length of -1 lists up to 10240000 bytes and a length of 100 lists 100 bytes.
    // Either way the segment's last byte clamps the end next.
    const char *end = length > LISTING_BYTES_LIMIT || length < 0 ? p + LISTING_BYTES_LIMIT : p + length;
    if (segment->last < end) end = segment->last;
    const listing l{p, m};
    while (p < end) {
        std::printf("%6d %p ", static_cast<int>(p - l.start), static_cast<const void *>(p));
        const int op = label_to_opcode(word_at(p, 0));
        // The word at the start of an instruction is its threaded label; it is turned back into an
        // opcode number.
        if (!is_machine_opcode(op)) {
            std::printf("locpc = %d - unknown\n", op);
            return;
        }
        std::printf("%s ", opcode_table[op].name);
        // No newline follows the name of end_clauses.
        if (op == OP_end_clauses) return;
        print_operands(l, op, p);
        std::printf("\n");
        // The size is taken from the instruction itself, since it may depend on its operands.
        p += instruction_bytes(op, reinterpret_cast<const uint32_t *>(p));
    }
}

}  // namespace

bool register_printer_term_writer(printer_term_writer writer) {
    term_writer = writer;
    return true;
}

void print_code(const uint32_t *start, int64_t length, machine *m) {
    list_code(start, length, m);
    std::fflush(stdout);
}

namespace {

// Listing length for a predicate in the code zone; list_code still stops at end_clauses or at the
// segment's end.
constexpr int64_t PREDICATE_LISTING_BYTES = 10240000;

// The functor number a term names as a predicate, or -1.
int32_t predicate_functor(term_cell t) {
    // An atom is looked up as arity 0 in its own module, so foo names foo/0. A list names ./2, and
    // a reference to a functor header names that functor.
    t = deref(t);
    if (is_atom(t)) {
        const atom_entry *a = atom_entry_of(atom_number_of(t));
        return func_lookup(a->module, 0, a->name);
    }
    if (is_list(t)) return interned_functor(interned_functor_id::dot_2);
    if (is_ref(t) && is_functor_header(*cell_ptr(t))) return header_functor(*cell_ptr(t));
    return -1;
}

}  // namespace

void print_code_for_pred(term_cell predicate, machine *m) {
    const int32_t f = predicate_functor(predicate);
    if (f < 0) {
        std::fputs("print_code/1: the argument must be an atom or a compound term\n", stderr);
        return;
    }
    // A zero entry means the predicate has no code, and nothing is printed.
    if (entries[f] == 0) return;
    const auto *code = word_to_addr<const uint32_t>(entries[f]);
    const auto *cell = reinterpret_cast<const term_cell *>(code);
    // Code lying inside the heap was compiled in place and is listed block by block. Other code is
    // in the code zone.
    if (cell >= m->heap_start && cell < m->heap_end) {
        print_cf_code(entries[f], m);
        std::fflush(stdout);
        return;
    }
    print_code(code, PREDICATE_LISTING_BYTES, m);
}

int b_print_code_1(machine *m) {
    print_code_for_pred(builtin_argument(m, 1), m);
    // Succeeds whether or not anything was listed.
    return 1;
}
