// Compiled-in-place blocks: the in-place compiler, their table and the built-ins (see
// cf_blocks.h).
//
// inplace_load reads and checks the whole instruction list before it writes a word: a list it
// refuses leaves the heap, cf_state and the pack tables as they were. The room for the block is
// made first (a heap collection may run then), so no collection can fall between the first
// and the last word written.
#include "code/cf_blocks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "code/code_zone.h"
#include "code/pack_tables.h"
#include "core/builtins.h"
#include "core/emulator_state.h"
#include "core/opcode_table.h"
#include "logicore/heap_gc.h"

// Shared state of the blocks: the functor-to-code table, the codes it replaced and the map from a
// block's code address to its pack index, all written by the functions below.
cf_block_state cf_state;

// Assigning a default-built value drops the table, the replaced codes and the index map together.
void reset_cf_blocks() { cf_state = cf_block_state{}; }

namespace {

// Highest label number a list may use; read_item refuses larger ones, so the label vectors stay at
// most this size plus one.
constexpr int64_t MAX_CF_LABEL = 1 << 20;
// Marks an active-variables word as immediate; read_active_word puts the group in bits 24 to 30
// and the mask in the low 24 bits.
constexpr uint32_t IMMEDIATE_ACTIVE_WORD = 0x80000000u;

// An opcode the in-place compiler accepts: its size in a block and where each operand goes.
struct cf_shape {
    int op;
    uint8_t bytes;     // length in a block (call-like: with the active-variables word)
    bool call_like;    // its last word comes from the active_yvar that follows
    const char *layout;  // operands after the opcode, kind letter and byte position
};

// R register, Y 16-bit count, N integer, I tagged small integer, A atom, L label, T any term,
// S a structure (its reference), U a two-argument structure (the address of its first
// argument), P a predicate (functor number); '*' the active-variables descriptor.
const cf_shape shapes[] = {
    {OP_gettval, 8, false, "R4 R5"},
    {OP_get_atom, 12, false, "R4 A8"},
    {OP_allocate, 8, false, "Y4"},
    {OP_nop, 4, false, ""},
    {OP_get_int, 12, false, "R4 I8"},
    {OP_trymeorelse, 12, true, "L4"},
    {OP_retrymeorelse, 8, false, "L4"},
    {OP_jump, 8, false, "L4"},
    {OP_test_smaller, 12, false, "R4 R5 L8"},
    {OP_test_term_not_unify, 12, false, "R4 R5 L8"},
    {OP_test_smaller_int, 16, false, "R4 N8 L12"},
    {OP_test_larger_int, 16, false, "R4 N8 L12"},
    {OP_dealloc_proceed, 4, false, ""},
    {OP_trustmeorelsefail, 4, false, ""},
    {OP_flock_start, 16, false, "N4 N8 N12"},
    {OP_flock_fill, 0, false, "L4"},
    {OP_flock_try, 12, true, "N4"},
    {OP_flock_retry, 4, false, ""},
    {OP_flock_success, 4, false, ""},
    {OP_active_yvar, 0, false, "*"},
    {OP_cf_call, 12, true, "T4"},
    {OP_cf_call_2, 12, true, "S4"},
    {OP_cf_call_4, 12, true, "S4"},
    {OP_cf_call_atom, 12, true, "P4"},
    {OP_cf_deallex, 8, false, "T4"},
    {OP_cf_deallex_2, 8, false, "S4"},
    {OP_cf_deallex_4, 8, false, "S4"},
    {OP_cf_deallex_atom, 8, false, "P4"},
    {OP_cf_unifyhead, 8, false, "S4"},
    {OP_cf_putarg, 12, false, "T4 R8"},
    {OP_cf_putargs1, 8, false, "T4"},
    {OP_cf_putargs2, 12, false, "T4 T8"},
    {OP_cf_test_term_not_unify, 8, false, "U4"},
    {OP_cf_test_greater, 8, false, "U4"},
    {OP_cf_test_smaller, 8, false, "U4"},
    {OP_cf_gettval, 8, false, "U4"},
    {OP_inplace_compile, 12, true, "T4"},
    {OP_inplace_reset, 4, false, ""},
    {OP_flock_inplace_compile, 12, true, "T4"},
    {OP_end_clauses, 8, false, ""},
    {OP_label, 0, false, "L0"},
};

// Linear search of shapes; nullptr for any other opcode, which read_program refuses and
// cf_instruction_bytes counts as size 0.
const cf_shape *shape_of(int op)
{
    for (const cf_shape &s : shapes)
        if (s.op == op)
            return &s;
    return nullptr;
}

// One instruction of the list, checked: its opcode and its operand words as they will be
// written (labels still as numbers).
struct cf_item {
    int op;
    // Indexed by byte position divided by four, so operands fill words[1] to words[3]; words[0]
    // holds only an active_yvar's descriptor or a label's own number.
    uint32_t words[4];
    int64_t labels[2];  // label operands (a label's own number for label), -2 when none
};

// incremental is set when the list starts with a flock_try that replaces a pack's compile
// instruction; has_flock_start when the list holds a flock_start.
struct cf_program {
    std::vector<cf_item> items;
    bool incremental = false;
    bool has_flock_start = false;
};

// For an element that cannot be read, last_op still holds the opcode of the element before it (0
// at the start), so that is the one named.
void refuse(long opcode) { std::printf("invalid .w file opcode %ld\n", opcode); }

// True only for an integer within [low, high]; value is written even when it is out of range.
bool read_int(term_cell t, int64_t low, int64_t high, int64_t &value)
{
    t = deref(t);
    if (!is_int(t))
        return false;
    value = int_value(t);
    return value >= low && value <= high;
}

// An atom is looked up with arity 0 in its own module; a structure gives its own functor, arity
// included; any other term gives -1.
int32_t predicate_named(term_cell t)
{
    t = deref(t);
    if (is_atom(t))
        return func_lookup(atom_entry_of(atom_number_of(t))->module, 0, atom_cell_name(t));
    if (is_structure(t))
        return header_functor(*cell_ptr(t));
    return -1;
}

// The operands of an element after its opcode; an active_yvar's integers may come as a list.
bool element_operands(const term_cell *element, int op, std::vector<term_cell> &out)
{
    // Arguments from the second on are operands; the first, the opcode, is read by read_program.
    const uint32_t arity = structure_arity(element[0]);
    for (uint32_t i = 2; i <= arity; ++i) {
        term_cell a = deref(element[i]);
        // A list operand of active_yvar is flattened, so active_yvar(Op, [1, G, M]) reads as
        // active_yvar(Op, 1, G, M); nil adds nothing, and a list whose tail is not nil is refused.
        if (op == OP_active_yvar && (is_list(a) || a == nil_atom)) {
            for (; is_list(a); a = deref(list_pair(a)[1]))
                out.push_back(list_pair(a)[0]);
            if (a != nil_atom)
                return false;
            continue;
        }
        out.push_back(element[i]);
    }
    return true;
}

// Exactly three integers: count 1, group 0 to 127, mask up to 24 bits, so the group never reaches
// the immediate bit; 1, 3, 5 gives 0x83000005.
bool read_active_word(const std::vector<term_cell> &ops, uint32_t &word)
{
    int64_t count, group, mask;
    if (ops.size() != 3 || !read_int(ops[0], 1, 1, count) || !read_int(ops[1], 0, 127, group) ||
        !read_int(ops[2], 0, 0xFFFFFF, mask))
        return false;  // blocks have no table of their own: immediate words only
    word = IMMEDIATE_ACTIVE_WORD | (static_cast<uint32_t>(group) << 24) | static_cast<uint32_t>(mask);
    return true;
}

// Reads the operands of one element by its layout.
bool read_item(int op, const cf_shape &shape, const std::vector<term_cell> &ops, cf_item &item)
{
    // Unused words stay zero and unused labels -2, so later passes can read every slot.
    item.op = op;
    std::memset(item.words, 0, sizeof item.words);
    item.labels[0] = item.labels[1] = -2;
    if (op == OP_active_yvar)
        return read_active_word(ops, item.words[0]);
    size_t next = 0;
    int label_count = 0;
    auto *bytes = reinterpret_cast<uint8_t *>(item.words);
    // Each layout entry is a kind letter and a decimal byte position; strtol moves p past the
    // digits. "R4 R5" puts two registers in bytes 4 and 5, both inside words[1].
    for (const char *p = shape.layout; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        const char kind = *p++;
        const int pos = static_cast<int>(std::strtol(p, const_cast<char **>(&p), 10));
        // More layout entries than operands is refused here, fewer by the check at the end.
        if (next >= ops.size())
            return false;
        const term_cell t = ops[next++];
        const term_cell d = deref(t);
        int64_t v = 0;
        switch (kind) {
        case 'R':
            if (!read_int(t, 0, MAX_REGISTER, v)) return false;
            bytes[pos] = static_cast<uint8_t>(v);
            break;
        case 'Y': {
            // The count is kept as 16 bits in the machine's byte order at its byte position.
            if (!read_int(t, 2, INT16_MAX, v)) return false;  // the frame's two words at least
            const auto h = static_cast<int16_t>(v);
            std::memcpy(bytes + pos, &h, 2);
            break;
        }
        case 'N':
            if (!read_int(t, INT32_MIN, INT32_MAX, v)) return false;
            item.words[pos / 4] = static_cast<uint32_t>(v);
            break;
        case 'I':
            // The range keeps the value inside what make_int can tag.
            if (!read_int(t, SMALL_INT_MIN, SMALL_INT_MAX, v)) return false;
            item.words[pos / 4] = make_int(static_cast<int32_t>(v));
            break;
        case 'A':
            if (!is_atom(d)) return false;
            item.words[pos / 4] = d;
            break;
        // Every negative number becomes -1 and is not counted as a use; 0 is kept but not counted
        // either, and resolves to address 0; a label's own number must be at least 1.
        case 'L':
            if (!read_int(t, INT32_MIN, MAX_CF_LABEL, v)) return false;
            if (op == OP_label && v < 1) return false;
            item.labels[label_count++] = v < 0 ? -1 : v;
            item.words[pos / 4] = static_cast<uint32_t>(v < 0 ? -1 : v);
            break;
        case 'T':
            item.words[pos / 4] = d;
            break;
        case 'S':
            if (!is_structure(d)) return false;
            item.words[pos / 4] = d;
            break;
        case 'U':
            if (!is_structure(d) || structure_arity(*cell_ptr(d)) != 2) return false;
            // The structure's reference plus 4 bytes: the address of its first argument, past the
            // header.
            item.words[pos / 4] = d + 4;
            break;
        case 'P': {
            const int32_t f = predicate_named(d);
            // Refused when the predicate's arity exceeds MAX_REGISTER.
            if (f < 0 || functab[f].arity > MAX_REGISTER) return false;
            item.words[pos / 4] = static_cast<uint32_t>(f);
            break;
        }
        default: return false;
        }
    }
    // Every operand must have been used.
    return next == ops.size();
}

// An incremental list may overwrite the resume point only while a pack's index is current, the
// point lies in the used heap, and its word still holds the handler of one of the two in-place
// compile opcodes.
bool resume_point_usable(const machine *m)
{
    const uint32_t *r = m->compile_resume_point;
    if (r == nullptr || emulator_state.current_flock_index == 0)
        return false;
    const auto *cell = reinterpret_cast<const term_cell *>(r);
    if (cell < m->heap_start || cell >= m->H)
        return false;  // a pack compiled in place is one the heap collector walks
    return r[0] == opcode_handler(OP_flock_inplace_compile) || r[0] == opcode_handler(OP_inplace_compile);
}

// Instructions after which a block's code never goes on to the next one; its last instruction
// must be one, or a run would reach end_clauses.
bool ends_block_control(int op)
{
    return op == OP_dealloc_proceed || op == OP_jump || op == OP_flock_success || op == OP_cf_deallex ||
           op == OP_cf_deallex_2 || op == OP_cf_deallex_4 || op == OP_cf_deallex_atom || op == OP_inplace_reset;
}

// Where an instruction may stand after the one before it (previous: the last instruction
// that writes code, -1 at the start). inplace_reset jumps back three words: it must directly
// follow a flock_inplace_compile, whose return from jit_compile/1 it is, and each
// flock_inplace_compile needs it. flock_retry is the alternative of the pack's choicepoints,
// never code of its own.
bool placed_well(int op, int previous)
{
    // So after a flock_inplace_compile the list must go on with exactly active_yvar and then
    // inplace_reset; labels and flock_fill are refused there too.
    if (op == OP_flock_retry)
        return false;
    if (op == OP_inplace_reset)
        return previous == OP_flock_inplace_compile;
    return previous != OP_flock_inplace_compile || op == OP_active_yvar;
}

// Checks the whole list; on a fault prints its message and returns false.
bool read_program(term_cell list, const machine *m, cf_program &prog)
{
    // If the tail that skip_list_pairs stops at is still a list, the list is cyclic, and the loop
    // below would never end.
    if (is_list(deref(skip_list_pairs(list).tail))) {
        std::puts("invalid input for inplace_load_in_core/1");  // a cyclic list
        return false;
    }
    // Uses are checked only after the whole list is read, so a jump may come before its label;
    // each use keeps the opcode to name in the message.
    std::vector<int64_t> defined;
    std::vector<std::pair<int64_t, long>> used;  // label, opcode naming it
    long last_op = 0;
    int previous = -1;  // the last instruction that writes code
    // True while only labels followed the last instruction that writes code; end_clauses may not
    // come right after a label.
    bool label_at_end = false;
    bool ended = false;
    // Set after a call-like instruction: the next element must be active_yvar, and an active_yvar
    // anywhere else is refused.
    bool awaiting_active = false;
    // Opened by the first flock_try; flock_fill before it has no table to add to.
    bool table_open = false;
    term_cell rest = deref(list);
    for (; is_list(rest); rest = deref(list_pair(rest)[1])) {
        const term_cell e = deref(list_pair(rest)[0]);
        int64_t op = 0;
        // Anything after end_clauses is refused, as is an element that is not a structure whose
        // first argument is an opcode number in range.
        if (ended || !is_structure(e) || structure_arity(*cell_ptr(e)) < 1 ||
            !read_int(cell_ptr(e)[1], 0, OPCODE_COUNT - 1, op)) {
            refuse(last_op);
            return false;
        }
        last_op = static_cast<long>(op);
        const cf_shape *shape = shape_of(static_cast<int>(op));
        std::vector<term_cell> ops;
        cf_item item{};
        if (shape == nullptr || !element_operands(cell_ptr(e), static_cast<int>(op), ops) ||
            !read_item(static_cast<int>(op), *shape, ops, item) ||
            awaiting_active != (op == OP_active_yvar) ||
            !placed_well(static_cast<int>(op), op == OP_end_clauses ? -1 : previous) ||
            (op == OP_end_clauses && (!ends_block_control(previous) || label_at_end))) {
            refuse(last_op);
            return false;
        }
        // Labels and flock_fill write no code and active_yvar belongs to the call before it, so
        // none of these moves previous.
        if (op == OP_label)
            label_at_end = true;
        else if (op != OP_active_yvar && op != OP_flock_fill) {
            label_at_end = false;
            previous = static_cast<int>(op);
        }
        awaiting_active = shape->call_like;
        // A leading flock_try makes the list incremental; a later flock_try needs an earlier
        // flock_start or an incremental list.
        if (op == OP_flock_try && prog.items.empty()) {
            if (!resume_point_usable(m)) {
                std::puts("cf: a list that starts with flock_try needs a pack's compile instruction to replace");
                return false;
            }
            prog.incremental = true;
        } else if (op == OP_flock_try && !prog.has_flock_start && !prog.incremental) {
            refuse(last_op);
            return false;
        }
        if (op == OP_flock_start) {
            // The second and third words of flock_start are the index sizes; bad sizes are refused
            // before anything is written.
            if (!flock_index_sizes_valid(static_cast<int32_t>(item.words[1]), static_cast<int32_t>(item.words[2]))) {
                refuse(last_op);
                return false;
            }
            prog.has_flock_start = true;
        }
        if (op == OP_flock_try)
            table_open = true;
        if (op == OP_flock_fill && !table_open) {
            refuse(last_op);
            return false;
        }
        if (op == OP_end_clauses)
            ended = true;
        for (int64_t l : item.labels) {
            if (l < 0)
                continue;
            if (op == OP_label) {
                // A label defined twice is refused.
                if (static_cast<size_t>(l) < defined.size() && defined[l]) {
                    refuse(last_op);  // a label defined twice
                    return false;
                }
                if (static_cast<size_t>(l) >= defined.size())
                    defined.resize(static_cast<size_t>(l) + 1, 0);
                defined[l] = 1;
            } else if (l > 0) {
                used.push_back({l, last_op});
            }
        }
        prog.items.push_back(item);
    }
    // The list must reach end_clauses and then end in nil; running out before end_clauses names
    // the last opcode, while a bad tail after it gets the general message.
    if (!ended || rest != nil_atom) {
        if (ended)
            std::puts("invalid input for inplace_load_in_core/1");
        else
            refuse(last_op);
        return false;
    }
    // Any use of a label that is never defined is refused, naming the opcode that used it.
    for (const auto &[l, op] : used)
        if (static_cast<size_t>(l) >= defined.size() || !defined[l]) {
            refuse(op);
            return false;
        }
    return true;
}

// Four words per item, the most any shape takes (16 bytes), plus two header and two end words; 10
// items need 44 cells.
int64_t program_cells(const cf_program &prog) { return 4 * static_cast<int64_t>(prog.items.size()) + 4; }

// 0 for a number of 0 or less (negative labels were stored as -1) and for one beyond the table.
uint32_t resolved_label(const std::vector<uint32_t> &labels, uint32_t number)
{
    const auto n = static_cast<int32_t>(number);
    if (n <= 0 || static_cast<size_t>(n) >= labels.size())
        return 0;
    return labels[static_cast<size_t>(n)];
}

// Entries of a static flock table: label numbers to code addresses.
void resolve_table(uint32_t *table, const std::vector<uint32_t> &labels)
{
    // Entries hold label numbers until they are rewritten here in place.
    for (uint32_t k = 0; k < table[FLOCK_TABLE_COUNT]; ++k)
        table[FLOCK_TABLE_ENTRIES + k] = resolved_label(labels, table[FLOCK_TABLE_ENTRIES + k]);
}

// Writes the checked program at H; returns the code start.
uint32_t *write_program(machine *m, const cf_program &prog)
{
    // Which index was current and how many tables it had, so that a list with no flock_start of
    // its own resolves and publishes only the tables it added.
    const uint32_t tables_before = emulator_state.current_flock_index ? flock_index_at(emulator_state.current_flock_index)[FLOCK_COUNT] : 0;
    const int32_t index_before = emulator_state.current_flock_index;
    // A block is the marker word, the code's byte length, the code, then end_clauses and the
    // length again; cf_block_start depends on this to find the header from any code address.
    term_cell *block = m->H;
    block[0] = used_functors_tagged;
    uint32_t *code = block + 2;
    uint32_t *wp = code;
    uint32_t *resume = m->compile_resume_point;
    std::vector<uint32_t> labels(1, 0);
    std::vector<uint32_t *> flock_starts;
    uint32_t *end = nullptr;
    // Held while writing and restored at the end, so the flock_start or flock_try instructions
    // written here do not change which index stays current.
    hold_flock_index();
    for (const cf_item &item : prog.items) {
        const cf_shape &shape = *shape_of(item.op);
        // The first flock_try of an incremental list goes over the pack's compile instruction at
        // the resume point, not into the block.
        if (item.op == OP_flock_try && prog.incremental && wp == code && &item == &prog.items.front())
            wp = resume;
        switch (item.op) {
        case OP_label: {
            const auto l = static_cast<size_t>(item.labels[0]);
            if (l >= labels.size())
                labels.resize(l + 1, 0);
            // A label records the address of the next instruction and writes nothing.
            labels[l] = addr_to_word(wp);
            continue;
        }
        case OP_flock_fill:
            append_flock_word(item.words[1]);
            continue;
        case OP_active_yvar:
            *wp = item.words[0];
            // The active word follows its call. For the incremental flock_try at the resume point
            // (opcode, table, active word) it lands at resume + 2, and writing then goes back to
            // the block's code.
            wp = prog.incremental && wp == resume + 2 ? code : wp + 1;
            continue;
        default: break;
        }
        wp[0] = static_cast<uint32_t>(item.op);
        // A call-like shape leaves its last word to the active_yvar that follows, so it copies one
        // operand word fewer; cf_call's 12 bytes are opcode, term and active word.
        const uint32_t operand_words = (shape.bytes / 4) - (shape.call_like ? 2u : 1u);
        for (uint32_t w = 1; w <= operand_words; ++w)
            wp[w] = item.words[w];
        if (item.op == OP_flock_start) {
            // flock_start's index is made from its two sizes; pass 2 reads the index back from its
            // third word.
            create_flock_index(static_cast<int32_t>(item.words[1]), static_cast<int32_t>(item.words[2]), wp);
            flock_starts.push_back(wp);
        }
        if (item.op == OP_flock_try)
            wp[1] = static_cast<uint32_t>(new_flock_table());
        if (item.op == OP_end_clauses) {
            // end_clauses stops the pass; its two words are filled in after pass 2.
            end = wp;
            wp += 2;
            break;
        }
        wp += operand_words + 1;
    }
    // Pass 2: handler words and code addresses.
    for (uint32_t *p = code; p < end;) {
        // Pass 1 left opcode numbers in place; the words that opcode_table flags as addresses
        // still hold label numbers and are turned into addresses here.
        const int op = static_cast<int>(p[0] & 0xFFFF);
        const uint32_t address_words = opcode_table[op].address_words;
        for (int w = 1; w < 4; ++w)
            if (address_words & (1u << w))
                p[w] = resolved_label(labels, p[w]);
        if (op == OP_flock_start) {
            uint32_t *index = word_to_addr<uint32_t>(p[3]);
            for (uint32_t i = 1; i <= index[FLOCK_COUNT]; ++i)
                resolve_table(flock_static_table(index, static_cast<int32_t>(i)), labels);
        }
        // The handler goes in last, once the number has picked the address words; the step counts
        // the active word of call-like instructions too.
        p[0] = opcode_handler(op);
        p += cf_instruction_bytes(op) / 4;
    }
    // The incremental flock_try lies outside the block, so pass 2 never reached it; its handler
    // goes in now.
    if (prog.incremental)
        resume[0] = opcode_handler(OP_flock_try);
    // For tables added to an existing pack, only those after tables_before are resolved and
    // published; the index is looked up again because it may have moved when it grew.
    if (flock_starts.empty() && index_before != 0) {
        uint32_t *index = flock_index_at(emulator_state.current_flock_index);  // the same index, moved when it grew
        for (uint32_t i = tables_before + 1; i <= index[FLOCK_COUNT]; ++i) {
            resolve_table(flock_static_table(index, static_cast<int32_t>(i)), labels);
            publish_flock_table(index, static_cast<int32_t>(i));
        }
    }
    restore_held_flock_index();  // a new pack's index is made current by its flock_start
    // Byte length from code to the end word, stored in both block[1] and end[1].
    const uint32_t length = static_cast<uint32_t>(reinterpret_cast<char *>(end) - reinterpret_cast<char *>(code));
    end[0] = opcode_handler(OP_end_clauses);
    end[1] = length;
    block[1] = length;
    m->H = reinterpret_cast<term_cell *>(end + 2);
    raise_heap_floor(m);
    // A resume point is used once.
    if (prog.incremental)
        m->compile_resume_point = nullptr;
    // The owner is the index of the block's first flock_start, otherwise the current pack for an
    // incremental list; only blocks with an owner enter block_index.
    const uint32_t owner = !flock_starts.empty() ? flock_starts.front()[3]
                           : prog.incremental ? static_cast<uint32_t>(emulator_state.current_flock_index)
                                              : 0;
    if (owner != 0)
        cf_state.block_index[addr_to_word(code)] = owner;
    return code;
}

// A predicate whose code cf_load/1 may not replace: one of the system's, or a dynamic one (its
// clauses would be hidden from every later call).
bool keeps_its_code(int32_t f)
{
    if (functab[f].flags & FUNCTOR_PROTECTED)
        return true;
    // Dynamic: the entry's first word is the handler of dyn_execute.
    return entries[f] != 0 && *word_to_addr<uint32_t>(entries[f]) == opcode_handler(OP_dyn_execute);
}

// The head must be a structure of arity 2 or more whose second argument is an integer; its first
// argument names the predicate. Otherwise the result is -1.
int32_t head_functor(term_cell head)
{
    head = deref(head);
    if (!is_structure(head) || structure_arity(*cell_ptr(head)) < 2)
        return -1;
    int64_t ignored;
    if (!read_int(cell_ptr(head)[2], INT32_MIN, INT32_MAX, ignored))
        return -1;
    return predicate_named(cell_ptr(head)[1]);
}

// The register of the instruction at saved P that holds its argument k.
int argument_register(const machine *m, int k) { return reinterpret_cast<const uint8_t *>(m->saved_P)[3 + k]; }

// Declared ahead, since count_block and count_target call each other.
int count_block(const uint32_t *code, const machine *m, std::vector<const term_cell *> &seen);

int count_target(uint32_t target, const uint32_t *low, const uint32_t *high, const machine *m,
                 std::vector<const term_cell *> &seen)
{
    const uint32_t *t = word_to_addr<uint32_t>(target);
    // A null target, one inside the block being counted, or one outside the used heap adds
    // nothing.
    if (target == 0 || (t >= low && t < high))
        return 0;
    const auto *cell = reinterpret_cast<const term_cell *>(t);
    if (cell < m->heap_start || cell >= m->H)
        return 0;
    const term_cell *block = cf_block_start(t);
    if (block == nullptr)
        return 0;
    return count_block(reinterpret_cast<const uint32_t *>(block + 2), m, seen);
}

int count_block(const uint32_t *code, const machine *m, std::vector<const term_cell *> &seen)
{
    const term_cell *block = reinterpret_cast<const term_cell *>(code) - 2;
    // Each block is counted at most once, which also ends cycles of jumps between blocks.
    for (const term_cell *b : seen)
        if (b == block)
            return 0;
    seen.push_back(block);
    const uint32_t *end = code + block[1] / 4;
    int count = 0;
    for (const uint32_t *p = code; p < end;) {
        const int op = label_to_opcode(p[0]);
        if (op != OP_inplace_reset)
            ++count;
        if (op == OP_jump || op == OP_retrymeorelse || op == OP_trymeorelse)
            count += count_target(p[1], code, end, m, seen);
        // The flock_try instructions that follow find their tables in this index; cf_size_of
        // restores the current index afterwards.
        if (op == OP_flock_start)
            emulator_state.current_flock_index = static_cast<int32_t>(p[3]);
        if (op == OP_flock_try && emulator_state.current_flock_index != 0) {
            const uint32_t *index = flock_index_at(emulator_state.current_flock_index);
            const auto table = static_cast<int32_t>(p[1]);
            if (table >= 1 && static_cast<uint32_t>(table) <= index[FLOCK_COUNT]) {
                const uint32_t *t = flock_static_table(index, table);
                // Only the first entry of a table is followed.
                if (t[FLOCK_TABLE_COUNT] > 0)
                    count += count_target(t[FLOCK_TABLE_ENTRIES], code, end, m, seen);
            }
        }
        const uint32_t bytes = cf_instruction_bytes(op);
        // An opcode with no shape ends the walk, since its size is unknown.
        if (bytes == 0)
            break;
        p += bytes / 4;
    }
    return count;
}

}  // namespace

uint32_t cf_instruction_bytes(int op)
{
    const cf_shape *s = shape_of(op);
    return s == nullptr ? 0 : s->bytes;
}

// Word numbers are byte positions divided by four, as in the layouts: test_smaller's label at byte
// 8 is word 2.
cf_operand cf_operand_role(int op, int word)
{
    switch (op) {
    case OP_cf_call: case OP_cf_call_2: case OP_cf_call_4: case OP_cf_deallex: case OP_cf_deallex_2:
    case OP_cf_deallex_4: case OP_cf_unifyhead: case OP_cf_putarg: case OP_cf_putargs1: case OP_inplace_compile:
    case OP_flock_inplace_compile:
        return word == 1 ? cf_operand::term : cf_operand::none;
    case OP_cf_putargs2: return word == 1 || word == 2 ? cf_operand::term : cf_operand::none;
    case OP_cf_test_term_not_unify: case OP_cf_test_greater: case OP_cf_test_smaller: case OP_cf_gettval:
        return word == 1 ? cf_operand::first_argument : cf_operand::none;
    case OP_trymeorelse: case OP_retrymeorelse: case OP_jump:
        return word == 1 ? cf_operand::code_address : cf_operand::none;
    case OP_test_smaller: case OP_test_term_not_unify:
        return word == 2 ? cf_operand::code_address : cf_operand::none;
    case OP_test_smaller_int: case OP_test_larger_int:
        return word == 3 ? cf_operand::code_address : cf_operand::none;
    case OP_flock_start: return word == 3 ? cf_operand::flock_index : cf_operand::none;
    case OP_flock_try: return word == 1 ? cf_operand::flock_table : cf_operand::none;
    default: return cf_operand::none;
    }
}

// Steps forward to end_clauses, then back by the length in its second word to the header. Null and
// a message when the marker is wrong, an opcode is unknown or 2^24 steps pass.
term_cell *cf_block_start(const uint32_t *code)
{
    const uint32_t *p = code;
    for (int steps = 0; steps < (1 << 24); ++steps) {
        const int op = find_opcode(p[0]);
        if (op == OP_end_clauses) {
            auto *block = const_cast<term_cell *>(reinterpret_cast<const term_cell *>(reinterpret_cast<const char *>(p) - p[1])) - 2;
            if (block[0] != used_functors_tagged)
                break;
            return block;
        }
        const uint32_t bytes = op < 0 ? 0 : cf_instruction_bytes(op);
        if (bytes == 0)
            break;
        p += bytes / 4;
    }
    std::fputs("Unexpected begin of CF codeblock\n", stderr);
    return nullptr;
}

// The list is read twice: once to check and size it, and again after heap_ensure_free, since a
// collection may move it; only the second reading is written.
uint32_t *inplace_load(machine *m, int list_register, int live)
{
    cf_program prog;
    if (!read_program(m->A[list_register], m, prog))
        return nullptr;
    if (!heap_ensure_free(m, live, program_cells(prog)))
        return nullptr;
    // A collection may have moved the list and the resume point: read them again.
    cf_program moved;
    if (!read_program(m->A[list_register], m, moved))
        return nullptr;
    return write_program(m, moved);
}

// An existing entry's old code goes to retired; otherwise the entry is added, with room for 10
// reserved on first use.
void cf_tab_set(int32_t functor, uint32_t code)
{
    for (cf_entry &e : cf_state.table)
        if (e.functor == functor) {
            cf_state.retired.push_back(e.code);
            e.code = code;
            return;
        }
    if (cf_state.table.capacity() == 0)
        cf_state.table.reserve(10);
    cf_state.table.push_back({functor, code});
}

void cf_free_block(uint32_t code)
{
    const uint32_t *p = word_to_addr<uint32_t>(code);
    // Only a block that starts with flock_start owns an index to free.
    if (p[0] == opcode_handler(OP_flock_start))
        free_flock_index(word_to_addr<uint32_t>(p[3]));
}

// Counts the instructions of the predicate's block and of the blocks it jumps to; 0 when its entry
// is outside the used heap or has no block.
int32_t cf_size_of(int32_t functor, const machine *m)
{
    const uint32_t entry = entries[functor];
    const auto *cell = word_to_addr<term_cell>(entry);
    if (entry == 0 || cell < m->heap_start || cell >= m->H)
        return 0;
    const term_cell *block = cf_block_start(word_to_addr<uint32_t>(entry));
    if (block == nullptr)
        return 0;
    const int32_t saved = emulator_state.current_flock_index;
    std::vector<const term_cell *> seen;
    const int count = count_block(reinterpret_cast<const uint32_t *>(block + 2), m, seen);
    emulator_state.current_flock_index = saved;
    return count;
}

int b_cf_load(machine *m)
{
    // The first element is the head that names the predicate; the rest is the instruction list,
    // put into the argument register for inplace_load.
    const int reg = argument_register(m, 1);
    const term_cell list = deref(m->A[reg]);
    if (!is_list(list)) {
        std::fputs("invalid input for load_in_core/1\n", stderr);
        return 0;
    }
    const int32_t f = head_functor(list_pair(list)[0]);
    if (f < 0) {
        std::fputs("invalid input for load_in_core/1\n", stderr);
        return 0;
    }
    if (keeps_its_code(f))
        return 0;  // the error call reports a permission error
    m->A[reg] = list_pair(list)[1];
    uint32_t *code = inplace_load(m, reg, reg);
    if (code == nullptr) {
        m->A[reg] = list;  // the error names the argument as it was given
        return 0;
    }
    // On success both the predicate's entry and the table point at the new code.
    entries[f] = addr_to_word(code);
    cf_tab_set(f, addr_to_word(code));
    return 1;
}

int b_cf_load_incr(machine *m)
{
    const int reg = argument_register(m, 1);
    const term_cell list = deref(m->A[reg]);
    // The first element must be a structure whose opcode is flock_try, the only start of an
    // incremental list.
    if (!is_list(list) || deref(list_pair(list)[0]) == 0 ||
        !is_structure(deref(list_pair(list)[0])) ||
        deref(cell_ptr(deref(list_pair(list)[0]))[1]) != make_int(OP_flock_try)) {
        std::fputs("cf_load_incr: inplace compilation only works with packs\n", stderr);
        return 0;
    }
    return inplace_load(m, reg, reg) != nullptr ? 1 : 0;
}

int b_cf_size(machine *m)
{
    const int32_t f = predicate_named(builtin_argument(m, 1));
    if (f < 0) {
        std::fputs("cf: b_cf_size\n", stderr);
        return 0;
    }
    term_cell *at;
    // Binds an unbound argument to the size, trailing it when the variable is older than HB so
    // that backtracking resets it; a bound argument must equal the size.
    const term_cell size = deref_value(builtin_argument(m, 2), &at);
    const term_cell value = make_int(cf_size_of(f, m));
    if (at != nullptr && size == make_ref(at)) {
        if (at < m->HB) {
            trail_ensure_room(m);
            trail_plain(m, at);
        }
        *at = value;
        return 1;
    }
    return size == value ? 1 : 0;
}
