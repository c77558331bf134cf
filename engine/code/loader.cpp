// The predicate loader.
//
// While a predicate is built, word 0 of each instruction holds its opcode, label fields hold
// label numbers, and the loader remembers labels, switch chains and the last instructions as
// offsets from the block's start, so nothing needs rewriting when the code zone moves the block.
// fill_labels then puts the handler words and the code addresses in place.
#include "code/loader.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "code/code_zone.h"
#include "code/pack_tables.h"
#include "code/term_layout.h"
#include "core/emulator_state.h"
#include "core/interned_symbols.h"
#include "core/opcode_table.h"
#include "platform/process.h"
#include "code/codegc.h"
#include "code/code_state.h"

void unreadable_code_body()
{
    if (code_state.broken_code_recoverable)
        throw broken_code_file{-1};
    std::printf("error in reading .[e,d]w file");
    engine_exit(1);
}

void invalid_code_opcode(long opcode)
{
    if (code_state.broken_code_recoverable)
        throw broken_code_file{opcode};
    std::printf("invalid .w file opcode %ld\n", opcode);
    engine_exit(1);
}

namespace {

// A label number is held in a 32-bit word until it is resolved, and a switch table holds it plus
// one beside the chain bit. A predicate of n clauses uses about 2n labels; what the loader keeps
// for labels, switch entries and symbols grows with what the file holds, not with the numbers it
// states, so a damaged number asks for no huge table and a large predicate loads as far as
// memory serves.
constexpr int64_t MAX_LABEL = INT32_MAX - 1;
// The pairs of an active-variable list (one per group of 24 permanent variables).
constexpr int64_t MAX_ACTIVE_GROUPS = 1 << 20;
// The entries of a hash switch: one per distinct key of a predicate.
constexpr int64_t MAX_SWITCH_ENTRIES = INT32_MAX - 1;
// The largest arity of a term; a predicate takes at most MAX_REGISTER arguments.
constexpr int64_t MAX_TERM_ARITY = 255;
// An environment frame starts with the previous frame and the continuation: permanent
// variables are slots 2 on, and allocate's size counts those two words.
constexpr int64_t FIRST_FRAME_SLOT = 2;
constexpr uint32_t UNDEFINED_SYMBOL = 0xFFFFFFFFu;
constexpr uint32_t ATOM_SYMBOL_BIT = 0x80000000u;
constexpr uint32_t CHAIN_BIT = 0x80000000u;
constexpr uint32_t SINGLE_YVAR_BIT = 0x80000000u;
constexpr int64_t UNDEFINED_LABEL = -1;
constexpr int HISTORY_DEPTH = 4;

// The state of the section body being loaded: its module numbers (local to global) and the
// size of its symbol table.
struct section_build {
    int32_t module_map[1024];
    int64_t section_symbol_count = 0;
};
section_build section;

// Offsets fit 32 bits: the code zone lies below 2 GiB. Eight bytes a label keep the tables of a
// predicate of millions of clauses small.
struct label_definition {
    int32_t label;
    int32_t offset;  // from the block start
};

struct history_entry {
    int op;
    size_t offset;  // where its code starts, from the block start
};

// The state of the predicate being built.
struct predicate_build {
    char *block_start = nullptr;
    std::vector<label_definition> label_definitions;  // in the order of the file
    std::vector<int32_t> labels;   // offset of each label by number, or UNDEFINED_LABEL (dense)
    std::vector<size_t> chains;    // offset of each switch test chain
    std::vector<uint32_t> yvars;   // side table of active-variable lists
    size_t yvar_list_offset = 0;   // where the side table was written
    history_entry history[HISTORY_DEPTH];
    int history_size = 0;
    bool awaiting_active_word = false;
    bool awaiting_wake_restore = false;  // after wake_check_frame's word: its fast path skips it
    long last_opcode = 0;
    int last_instruction = -1;  // the last instruction that writes code, as read
    // The query packs of the predicate: the last flock_start and adpack_start (offsets from the
    // block start, or -1), the adpack's sizes and the group it defined last.
    int64_t flock_offset = -1;
    int64_t adpack_offset = -1;
    adpack_sizes adpack{};
    int64_t adpack_last_group = -1;
    // A user's file (broken code recoverable): the terms its code builds and matches are checked.
    bool check_term_layout = false;
    term_layout layout;
};
predicate_build build;

// --- the instruction being assembled ---------------------------------------------------------

struct assembled {
    uint32_t words[16] = {};
    size_t bytes = 0;

    void set_byte(int pos, int64_t v) { reinterpret_cast<uint8_t *>(words)[pos] = static_cast<uint8_t>(v); }
    void set_half(int pos, int64_t v)
    {
        int16_t h = static_cast<int16_t>(v);
        std::memcpy(reinterpret_cast<char *>(words) + pos, &h, 2);
    }
    void set_word(int pos, uint32_t v) { words[pos / 4] = v; }
    void set_double(int pos, double d) { std::memcpy(reinterpret_cast<char *>(words) + pos, &d, 8); }
};

size_t current_offset() { return static_cast<size_t>(codezone.top - build.block_start); }

void ensure_room(size_t bytes)
{
    if (!code_room(bytes))
        grow_codezone(bytes, build.block_start);
}

void push_history(int op, size_t offset)
{
    for (int i = HISTORY_DEPTH - 1; i > 0; --i)
        build.history[i] = build.history[i - 1];
    build.history[0] = {op, offset};
    if (build.history_size < HISTORY_DEPTH)
        build.history_size++;
}

void reset_history() { build.history_size = 0; }

void write_code(const void *data, size_t bytes)
{
    ensure_room(bytes);
    std::memcpy(codezone.top, data, bytes);
    codezone.top += bytes;
}

void emit(int op, const assembled &ins, int history_op)
{
    size_t offset = current_offset();
    write_code(ins.words, ins.bytes);
    push_history(history_op, offset);
    (void)op;
}

// --- operand readers ---------------------------------------------------------------------------

int64_t need_integer(code_stream &stream, int64_t low, int64_t high)
{
    int64_t value;
    if (read_integer(stream, value) != READ_OK || value < low || value > high)
        invalid_code_opcode(build.last_opcode);
    return value;
}

term_cell need_term(code_stream &stream)
{
    term_cell value;
    if (read_term_argument(stream, value) != READ_OK)
        invalid_code_opcode(build.last_opcode);
    return value;
}

uint32_t need_symbol(code_stream &stream)
{
    int64_t index = need_integer(stream, 0, section.section_symbol_count - 1);
    uint32_t symbol = loader_tables.tempsymbtab[index];
    if (symbol == UNDEFINED_SYMBOL)
        invalid_code_opcode(build.last_opcode);
    return symbol;
}

term_cell read_atom_operand(code_stream &stream)
{
    if (stream.source == code_source::terms) {
        term_cell atom = need_term(stream);
        if (!is_atom(atom))
            invalid_code_opcode(build.last_opcode);
        return atom;
    }
    uint32_t symbol = need_symbol(stream);
    if (!(symbol & ATOM_SYMBOL_BIT))
        invalid_code_opcode(build.last_opcode);
    return checked_atom_cell(static_cast<int32_t>(symbol & ~ATOM_SYMBOL_BIT));
}

term_cell read_functor_operand(code_stream &stream)
{
    if (stream.source == code_source::terms) {
        term_cell term = need_term(stream);
        if (!is_structure(term))
            invalid_code_opcode(build.last_opcode);
        return *cell_ptr(term);
    }
    uint32_t symbol = need_symbol(stream);
    if (symbol & ATOM_SYMBOL_BIT)
        invalid_code_opcode(build.last_opcode);
    return checked_functor_header(static_cast<int32_t>(symbol));
}

int32_t atom_as_predicate(int32_t atom)
{
    return func_lookup(atom_entry_of(atom)->module, 0, atom_name(atom));
}

// A predicate named by an operand: its arguments must fit the argument registers.
int32_t checked_predicate(int32_t f)
{
    if (functab[f].arity > MAX_REGISTER)
        invalid_code_opcode(build.last_opcode);
    return f;
}

int32_t read_predicate_operand(code_stream &stream)
{
    if (stream.source == code_source::terms) {
        term_cell term = need_term(stream);
        if (is_atom(term))
            return atom_as_predicate(atom_number_of(term));
        if (!is_structure(term))
            invalid_code_opcode(build.last_opcode);
        return header_functor(*cell_ptr(term));
    }
    uint32_t symbol = need_symbol(stream);
    if (symbol & ATOM_SYMBOL_BIT)
        return atom_as_predicate(static_cast<int32_t>(symbol & ~ATOM_SYMBOL_BIT));
    return static_cast<int32_t>(symbol);
}

// A label number, or -1 for "no target" (any negative number in the file).
int64_t read_label_operand(code_stream &stream)
{
    int64_t label = need_integer(stream, INT64_MIN, MAX_LABEL);
    return label < 0 ? -1 : label;
}

double read_double_operand(code_stream &stream)
{
    double value;
    if (read_float(stream, value) != READ_OK)
        invalid_code_opcode(build.last_opcode);
    return value;
}

void read_operand(code_stream &stream, char kind, int pos, assembled &ins)
{
    switch (kind) {
    case 'R': ins.set_byte(pos, need_integer(stream, 0, MAX_REGISTER)); break;
    case 'Y': ins.set_half(pos, need_integer(stream, FIRST_FRAME_SLOT, INT16_MAX)); break;
    case 'N':
        ins.set_word(pos, static_cast<uint32_t>(need_integer(stream, INT32_MIN, INT32_MAX)));
        break;
    case 'I':
        ins.set_word(pos, make_int(static_cast<int32_t>(need_integer(stream, SMALL_INT_MIN, SMALL_INT_MAX))));
        break;
    case 'A': ins.set_word(pos, read_atom_operand(stream)); break;
    case 'F': ins.set_word(pos, read_functor_operand(stream)); break;
    case 'P': ins.set_word(pos, static_cast<uint32_t>(checked_predicate(read_predicate_operand(stream)))); break;
    case 'L': ins.set_word(pos, static_cast<uint32_t>(read_label_operand(stream))); break;
    case 'D': ins.set_double(pos, read_double_operand(stream)); break;
    default: invalid_code_opcode(build.last_opcode);
    }
}

// Reads the operands that the opcode's file layout lists, in file order.
void read_layout_operands(code_stream &stream, const char *layout, assembled &ins)
{
    for (const char *p = layout; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        char kind = *p++;
        int pos = static_cast<int>(std::strtol(p, const_cast<char **>(&p), 10));
        read_operand(stream, kind, pos, ins);
    }
}

// Reads the next opcode (with its name in mode 0, or the next list element in term mode).
int read_opcode(code_stream &stream)
{
    int64_t op;
    if (stream.source == code_source::terms) {
        if (next_instruction_term(stream) != READ_OK || read_integer(stream, op) != READ_OK)
            invalid_code_opcode(build.last_opcode);
    } else {
        if (read_integer(stream, op) != READ_OK)
            invalid_code_opcode(build.last_opcode);
        std::string name;
        if (stream.mode == 0 && read_word(stream, name, MAX_WORD_LENGTH) != READ_OK)
            invalid_code_opcode(op);
    }
    if (op == OP_exceptional_stuff || op >= OPCODE_COUNT) {
        if (code_state.broken_code_recoverable)
            throw broken_code_file{static_cast<long>(op)};
        fatal_exit("bad opcode while loading %ld\n", static_cast<long>(op));
    }
    if (op < 0)
        invalid_code_opcode(op);
    build.last_opcode = static_cast<long>(op);
    return static_cast<int>(op);
}

// --- fusion ------------------------------------------------------------------------------------

int hop(int i) { return i < build.history_size ? build.history[i].op : OP_debug_entry; }
const uint8_t *hcode(int i) { return reinterpret_cast<uint8_t *>(build.block_start + build.history[i].offset); }
int hbyte(int i, int pos) { return hcode(i)[pos]; }
int16_t hhalf(int i, int pos)
{
    int16_t h;
    std::memcpy(&h, hcode(i) + pos, 2);
    return h;
}
uint32_t hword(int i, int pos)
{
    uint32_t w;
    std::memcpy(&w, hcode(i) + pos, 4);
    return w;
}

// Replaces the last `consumed` instructions by one.
void replace_tail(int consumed, int op, assembled &ins)
{
    size_t offset = build.history[consumed - 1].offset;
    for (int i = 0; i + consumed < HISTORY_DEPTH; ++i)
        build.history[i] = build.history[i + consumed];
    build.history_size -= consumed;
    codezone.top = build.block_start + offset;
    ins.words[0] = static_cast<uint32_t>(op);
    ins.bytes = opcode_table[op].words * 4u;
    write_code(ins.words, ins.bytes);
    push_history(op, offset);
}

bool is_put(int op) { return op == OP_putpval || op == OP_putpvar; }
bool is_unitvar_or_void(int op) { return op == OP_unitvar || op == OP_uni_void; }
// Register of a unitvar, or 0 (the void argument) for uni_void.
int void_or_register(int i) { return hop(i) == OP_uni_void ? 0 : hbyte(i, 4); }

bool fuse_puts()
{
    assembled ins;
    if (is_put(hop(1)) && is_put(hop(0))) {
        ins.set_byte(4, (hop(1) == OP_putpvar ? 1 : 0) | (hop(0) == OP_putpvar ? 2 : 0));
        ins.set_byte(5, hbyte(0, 6));
        ins.set_byte(6, hbyte(1, 6));
        ins.set_half(8, hhalf(0, 4));
        ins.set_half(10, hhalf(1, 4));
        replace_tail(2, OP_putp2, ins);
        return true;
    }
    if (hop(1) == OP_putp2 && is_put(hop(0))) {
        ins.set_byte(4, hbyte(1, 4) | (hop(0) == OP_putpvar ? 4 : 0));
        ins.set_byte(5, hbyte(0, 6));
        ins.set_byte(6, hbyte(1, 5));
        ins.set_byte(7, hbyte(1, 6));
        ins.set_half(8, hhalf(0, 4));
        ins.set_half(10, hhalf(1, 8));
        ins.set_half(12, hhalf(1, 10));
        replace_tail(2, OP_putp3, ins);
        return true;
    }
    return false;
}

bool fuse_gets()
{
    assembled ins;
    if (hop(1) == OP_getpvar && hop(0) == OP_getpvar) {
        ins.set_byte(4, hbyte(1, 6));
        ins.set_byte(5, hbyte(0, 6));
        ins.set_half(6, hhalf(1, 4));
        ins.set_half(8, hhalf(0, 4));
        replace_tail(2, OP_getp2, ins);
        return true;
    }
    if (hop(1) == OP_getp2 && hop(0) == OP_getpvar) {
        ins.set_byte(4, hbyte(1, 4));
        ins.set_byte(5, hbyte(1, 5));
        ins.set_byte(6, hbyte(0, 6));
        ins.set_half(8, hhalf(1, 6));
        ins.set_half(10, hhalf(1, 8));
        ins.set_half(12, hhalf(0, 4));
        replace_tail(2, OP_getp3, ins);
        return true;
    }
    return false;
}

bool fuse_pair(int consumed, int op, int a, int b)
{
    assembled ins;
    ins.set_byte(4, a);
    ins.set_byte(5, b);
    replace_tail(consumed, op, ins);
    return true;
}

// The three-into-one forms: getlist r / get_structure r F, then two argument instructions.
bool fuse_head(int a, int b)
{
    assembled ins;
    ins.set_byte(4, hbyte(2, 4));
    ins.set_byte(5, a);
    ins.set_byte(6, b);
    if (hop(2) == OP_get_structure) {
        ins.set_word(8, hword(2, 8));
        replace_tail(3, OP_getstr_tvar_tvar, ins);
    } else {
        replace_tail(3, OP_getlist_tvar_tvar, ins);
    }
    return true;
}

bool fuse_unify()
{
    int p1 = hop(0), p2 = hop(1), p3 = hop(2);
    if (p2 == OP_unitval && p1 == OP_unitval)
        return fuse_pair(2, OP_uni_tval_tval, hbyte(1, 4), hbyte(0, 4));
    if (p2 == OP_unitvar && p1 == OP_unitval)
        return fuse_pair(2, OP_uni_tvar_tval, hbyte(1, 4), hbyte(0, 4));
    if (p2 == OP_uni_void && p1 == OP_unitval)
        return fuse_pair(2, OP_uni_tvar_tval, 0, hbyte(0, 4));
    if (p3 == OP_getlist && p2 == OP_unitval && p1 == OP_unitvar) {
        assembled ins;
        ins.set_byte(4, hbyte(2, 4));
        ins.set_byte(5, hbyte(1, 4));
        ins.set_byte(6, hbyte(0, 4));
        replace_tail(3, OP_getlist_tval_tvar, ins);
        return true;
    }
    if (p2 == OP_unitval && p1 == OP_unitvar)
        return fuse_pair(2, OP_uni_tval_tvar, hbyte(1, 4), hbyte(0, 4));
    bool head = p3 == OP_get_structure || p3 == OP_getlist;
    if (is_unitvar_or_void(p2) && p1 == OP_unitvar)
        return head ? fuse_head(void_or_register(1), hbyte(0, 4))
                    : fuse_pair(2, OP_uni_tvar_tvar, void_or_register(1), hbyte(0, 4));
    if (p2 == OP_unitval && p1 == OP_uni_void)
        return fuse_pair(2, OP_uni_tval_tvar, hbyte(1, 4), 0);
    if (p2 == OP_unitvar && p1 == OP_uni_void)
        return head ? fuse_head(hbyte(1, 4), 0) : fuse_pair(2, OP_uni_tvar_tvar, hbyte(1, 4), 0);
    if (p2 == OP_uni_void && p1 == OP_uni_void) {
        assembled ins;
        ins.set_word(4, 2);
        replace_tail(2, OP_uni_void_n, ins);
        return true;
    }
    if (p2 == OP_uni_void_n && p1 == OP_uni_void) {
        assembled ins;
        ins.set_word(4, hword(1, 4) + 1);
        replace_tail(2, OP_uni_void_n, ins);
        return true;
    }
    return false;
}

// The digit forms of the clause choice instructions, with a gettbreg folded in where it fits.
bool fuse_choice()
{
    int p1 = hop(0);
    assembled ins;
    if (p1 == OP_try_me_else) {
        int n = hbyte(0, 4);
        uint32_t label = hword(0, 8);
        bool gettbreg = hop(1) == OP_gettbreg;
        int r = gettbreg ? hbyte(1, 4) : -1;
        static const int trymeelse[] = {0, 0, OP_trymeelse2, OP_trymeelse3, OP_trymeelse4, OP_trymeelse5};
        static const int gettbreg_try[] = {0, 0, OP_gettbreg_try_me_else2, OP_gettbreg_try_me_else3,
                                           OP_gettbreg_try_me_else4, OP_gettbreg_try_me_else5};
        if (n >= 2 && n <= 5) {
            ins.set_word(4, label);
            if (gettbreg && r == n)
                replace_tail(2, gettbreg_try[n], ins);
            else
                replace_tail(1, trymeelse[n], ins);
            return true;
        }
        if (gettbreg) {
            if (r != n)
                std::fprintf(stderr, "%ld %ld please report\n", static_cast<long>(n), static_cast<long>(r));
            ins.set_byte(4, n);
            ins.set_word(8, label);
            replace_tail(2, OP_gettbreg_try_me_else, ins);
            return true;
        }
        return false;
    }
    if (p1 == OP_retry_me_else && hbyte(0, 4) >= 2 && hbyte(0, 4) <= 5) {
        static const int retry[] = {0, 0, OP_retrymeelse2, OP_retrymeelse3, OP_retrymeelse4, OP_retrymeelse5};
        ins.set_word(4, hword(0, 8));
        replace_tail(1, retry[hbyte(0, 4)], ins);
        return true;
    }
    if (p1 == OP_trust_me_else && hbyte(0, 4) >= 2 && hbyte(0, 4) <= 5) {
        static const int trust[] = {0, 0, OP_trustmeelse2, OP_trustmeelse3, OP_trustmeelse4, OP_trustmeelse5};
        replace_tail(1, trust[hbyte(0, 4)], ins);
        return true;
    }
    return false;
}

bool fuse_single()
{
    int p1 = hop(0);
    if (p1 == OP_switchonlist_skip && hbyte(0, 4) == 1) {
        assembled ins;
        std::memcpy(ins.words, hcode(0), 20);
        replace_tail(1, OP_switchonlist_skip_1a, ins);
        return true;
    }
    bool small_head_check = p1 == OP_check_free_heap_head && static_cast<int32_t>(hword(0, 8)) <= 1999;
    bool small_body_check = p1 == OP_check_free_heap_body && static_cast<int32_t>(hword(0, 4)) <= 1999;
    if (small_head_check || small_body_check) {
        codezone.top = build.block_start + build.history[0].offset;
        reset_history();
        return true;
    }
    return false;
}

void apply_fusion()
{
    if (build.history_size == 0)
        return;
    fuse_puts() || fuse_gets() || fuse_unify() || fuse_choice() || fuse_single();
}

// --- instructions with their own loading ------------------------------------------------------

void define_label(code_stream &stream)
{
    int64_t label = need_integer(stream, 0, MAX_LABEL);
    build.label_definitions.push_back({static_cast<int32_t>(label), static_cast<int32_t>(current_offset())});
    reset_history();
}

uint32_t pack_yvar_pair(code_stream &stream, int64_t max_first)
{
    int64_t a = need_integer(stream, 0, max_first);
    int64_t b = need_integer(stream, 0, 0xFFFFFF);
    return (static_cast<uint32_t>(a) << 24) + static_cast<uint32_t>(b);
}

void load_active_yvar(code_stream &stream)
{
    if (!build.awaiting_active_word)
        invalid_code_opcode(OP_active_yvar);
    build.awaiting_active_word = false;
    stream.list_operands = true;  // its count and pairs may come as one list
    int64_t count = need_integer(stream, 0, MAX_ACTIVE_GROUPS);
    uint32_t word;
    uint32_t first = count == 1 ? pack_yvar_pair(stream, 255) : 0;
    if (count == 1 && first < SINGLE_YVAR_BIT) {
        word = first | SINGLE_YVAR_BIT;
    } else {
        // A group above 127 does not fit a single word: its mask goes to the table as well.
        word = static_cast<uint32_t>(build.yvars.size());
        build.yvars.push_back(static_cast<uint32_t>(count));
        if (count == 1)
            build.yvars.push_back(first);
        else
            for (int64_t i = 0; i < count; ++i)
                build.yvars.push_back(pack_yvar_pair(stream, 255));
    }
    stream.list_operands = false;
    size_t offset = current_offset();
    write_code(&word, 4);
    push_history(OP_active_yvar, offset);
}

// One exclusion item: kind 0 an atom, kind 1 an integer, any other kind nothing.
uint32_t read_exclusion_item(code_stream &stream)
{
    int64_t kind = need_integer(stream, INT32_MIN, INT32_MAX);
    if (kind == 0)
        return read_atom_operand(stream);
    if (kind == 1)
        return make_int(static_cast<int32_t>(need_integer(stream, SMALL_INT_MIN, SMALL_INT_MAX)));
    return 0;
}

void load_exclusion(int op, code_stream &stream)
{
    assembled ins;
    ins.words[0] = static_cast<uint32_t>(op);
    ins.set_word(4, read_exclusion_item(stream));
    if (op == OP_exclude2)
        ins.set_word(8, read_exclusion_item(stream));
    ins.bytes = opcode_table[op].words * 4u;
    emit(op, ins, op);
}

// A constant of a select_functor entry, by its kind code.
uint32_t read_kind_constant(code_stream &stream, int kind)
{
    if (kind == 0)
        return read_atom_operand(stream);
    if (kind == 1)
        return read_functor_operand(stream);
    if (kind == 2)
        return make_int(static_cast<int32_t>(need_integer(stream, SMALL_INT_MIN, SMALL_INT_MAX)));
    invalid_code_opcode(build.last_opcode);
}

void load_select_functor(int op, code_stream &stream)
{
    int count = op - OP_select_functor1 + 1;
    assembled ins;
    ins.words[0] = static_cast<uint32_t>(op);
    ins.set_byte(4, need_integer(stream, 0, MAX_REGISTER));
    int64_t mask = need_integer(stream, 0, (int64_t{1} << (2 * count)) - 1);
    for (int i = 0; i < count; ++i) {
        ins.set_word(8 + 8 * i, read_kind_constant(stream, static_cast<int>((mask >> (2 * i)) & 3)));
        ins.set_word(12 + 8 * i, static_cast<uint32_t>(read_label_operand(stream)));
    }
    ins.set_word(8 + 8 * count, static_cast<uint32_t>(read_label_operand(stream)));
    ins.set_word(12 + 8 * count, static_cast<uint32_t>(read_label_operand(stream)));
    ins.bytes = opcode_table[op].words * 4u;
    emit(op, ins, op);
}

// --- query packs ---------------------------------------------------------------------------------

uint32_t label_address(int64_t label, long op);

uint32_t *built_instruction(int64_t offset) { return reinterpret_cast<uint32_t *>(build.block_start + offset); }

// The flock index of the predicate's flock_start, made current again with its owner where the
// instruction lies now (the block may have moved since).
void enter_loaded_flock_index(int op)
{
    if (build.flock_offset < 0)
        invalid_code_opcode(op);
    uint32_t *owner = built_instruction(build.flock_offset);
    uint32_t *index = word_to_addr<uint32_t>(owner[3]);
    index[FLOCK_OWNER] = addr_to_word(owner);
    emulator_state.current_flock_index = static_cast<int32_t>(owner[3]);
}

void load_flock_start(code_stream &stream)
{
    assembled ins;
    ins.words[0] = OP_flock_start;
    const int64_t tables = need_integer(stream, INT32_MIN, INT32_MAX);
    const int64_t words = need_integer(stream, INT32_MIN, INT32_MAX);
    need_integer(stream, INT32_MIN, INT32_MAX);  // the index's place, made here
    ins.bytes = 16;
    build.flock_offset = static_cast<int64_t>(current_offset());
    emit(OP_flock_start, ins, OP_flock_start);
    if (words < 0 || !create_flock_index(tables, words, built_instruction(build.flock_offset)))
        invalid_code_opcode(OP_flock_start);
}

void load_flock_try(code_stream &stream)
{
    need_integer(stream, INT32_MIN, INT32_MAX);  // replaced by the number of the new table
    enter_loaded_flock_index(OP_flock_try);
    assembled ins;
    ins.words[0] = OP_flock_try;
    ins.words[1] = static_cast<uint32_t>(new_flock_table());
    ins.bytes = 8;
    emit(OP_flock_try, ins, OP_flock_try);
    build.awaiting_active_word = true;
}

// flock_fill leaves no code: its label number goes into the last table, resolved at the end.
void load_flock_fill(code_stream &stream)
{
    const int64_t label = read_label_operand(stream);
    enter_loaded_flock_index(OP_flock_fill);
    if (!append_flock_word(static_cast<uint32_t>(label)))
        invalid_code_opcode(OP_flock_fill);
}

void load_adpack_start(code_stream &stream)
{
    adpack_sizes sizes{};
    for (int64_t *v : {&sizes.groups, &sizes.nodes, &sizes.activations, &sizes.trail, &sizes.dependents})
        *v = need_integer(stream, INT32_MIN, INT32_MAX);
    need_integer(stream, INT32_MIN, INT32_MAX);  // the data block's place, made here
    uint32_t *block = create_adpack_block(sizes);
    if (block == nullptr)
        invalid_code_opcode(OP_adpack_start);
    assembled ins;
    ins.words[0] = OP_adpack_start;
    ins.words[1] = static_cast<uint32_t>(sizes.groups);
    ins.words[2] = static_cast<uint32_t>(sizes.nodes);
    ins.words[3] = static_cast<uint32_t>(sizes.activations);
    ins.words[4] = static_cast<uint32_t>(sizes.trail);
    ins.words[5] = static_cast<uint32_t>(sizes.dependents);
    ins.words[ADPACK_BLOCK_WORD] = addr_to_word(block);
    ins.bytes = 4 * ADPACK_START_WORDS;
    build.adpack_offset = static_cast<int64_t>(current_offset());
    build.adpack = sizes;
    build.adpack_last_group = -1;
    emit(OP_adpack_start, ins, OP_adpack_start);
}

uint32_t *loaded_adpack_block(int op)
{
    if (build.adpack_offset < 0)
        invalid_code_opcode(op);
    return word_to_addr<uint32_t>(built_instruction(build.adpack_offset)[ADPACK_BLOCK_WORD]);
}

void load_adpack_pseudo(int op, code_stream &stream)
{
    const int64_t a = need_integer(stream, INT32_MIN, INT32_MAX);
    uint32_t *block = loaded_adpack_block(op);
    bool ok = false;
    if (op == OP_adpack_init) {
        const int64_t parent = need_integer(stream, INT32_MIN, INT32_MAX);
        ok = adpack_define_group(block, build.adpack, a, parent);
        build.adpack_last_group = a;
    } else if (op == OP_adpack_fill) {
        const int64_t label = read_label_operand(stream);
        const int64_t node = need_integer(stream, INT32_MIN, INT32_MAX);
        const int64_t query = need_integer(stream, INT32_MIN, INT32_MAX);
        ok = a == build.adpack_last_group &&
             adpack_add_member(block, build.adpack, a, static_cast<uint32_t>(label), node, query);
    } else {
        const int64_t n = need_integer(stream, 1, build.adpack.dependents + 1);
        const int64_t first = need_integer(stream, INT32_MIN, INT32_MAX);
        std::vector<int64_t> dependents(static_cast<size_t>(n - 1));
        for (int64_t &d : dependents)
            d = need_integer(stream, INT32_MIN, INT32_MAX);
        ok = adpack_define_activation(block, build.adpack, a, first, dependents.data(), n - 1);
    }
    if (!ok)
        invalid_code_opcode(op);
}

// The adpack instructions that name a group or an activation entry of the predicate's adpack.
void check_adpack_operands(int op, const assembled &ins)
{
    if (op != OP_adpack_try && op != OP_adpack_activate && op != OP_adpack_activate_range &&
        op != OP_adpack_deactivate && op != OP_adpack_success)
        return;
    if (build.adpack_offset < 0)
        invalid_code_opcode(op);
    if (op == OP_adpack_success)
        return;
    const auto first = static_cast<int32_t>(ins.words[1]);
    if (op == OP_adpack_try) {
        if (first < 0 || first > build.adpack.groups)
            invalid_code_opcode(op);
        return;
    }
    const int32_t last = op == OP_adpack_activate_range ? static_cast<int32_t>(ins.words[2]) : first;
    if (first < 0 || first > last || last >= build.adpack.activations)
        invalid_code_opcode(op);
}

// Label resolution of a flock_start: every entry of its static tables becomes a code address.
void resolve_flock_tables(uint32_t *instruction)
{
    uint32_t *index = word_to_addr<uint32_t>(instruction[3]);
    index[FLOCK_OWNER] = addr_to_word(instruction);
    for (uint32_t i = 1; i <= index[FLOCK_COUNT]; ++i) {
        uint32_t *table = flock_static_table(index, static_cast<int32_t>(i));
        for (uint32_t k = 0; k < table[FLOCK_TABLE_COUNT]; ++k)
            table[FLOCK_TABLE_ENTRIES + k] = label_address(static_cast<int32_t>(table[FLOCK_TABLE_ENTRIES + k]), OP_flock_fill);
    }
}

// Label resolution of an adpack_start: nodes 1..N get their code; node 0's code follows.
void resolve_adpack_nodes(uint32_t *instruction)
{
    uint32_t *block = word_to_addr<uint32_t>(instruction[ADPACK_BLOCK_WORD]);
    uint32_t *nodes = word_to_addr<uint32_t>(block[ADPACK_NODES]);
    nodes[0] = addr_to_word(instruction + ADPACK_START_WORDS);
    for (uint32_t n = 1; n <= instruction[2]; ++n)
        nodes[2 * n] = label_address(static_cast<int32_t>(nodes[2 * n]), OP_adpack_fill);
}

// --- hash switches ------------------------------------------------------------------------------

enum class key_kind : uint8_t { constant, floating, list };

struct switch_entry {
    uint32_t key = 0;     // tagged atom, integer or functor header
    double number = 0;    // the double of a float key
    key_kind kind = key_kind::constant;
    int64_t label = -1;
    int next = 0;         // the next newer entry of the same bucket
    uint32_t bucket = 0;
};

uint32_t table_size_for(int64_t entries)
{
    int bits = 0;
    for (int64_t n = entries; n > 0; n >>= 1)
        ++bits;
    if (bits == 0)
        bits = 1;
    if (bits > 9)
        bits = 9;
    return 1u << (bits + 1);
}

switch_entry read_switch_entry(code_stream &stream)
{
    if (read_opcode(stream) != OP_arglabel)
        invalid_code_opcode(build.last_opcode);
    std::string kind;
    if (read_word(stream, kind, MAX_WORD_LENGTH) != READ_OK)
        invalid_code_opcode(build.last_opcode);
    switch_entry entry;
    uint32_t hash = 0;
    switch (kind.empty() ? 0 : kind[0]) {
    case 'c':
        entry.key = read_atom_operand(stream);
        hash = static_cast<uint32_t>(atom_number_of(entry.key));
        break;
    case 's':
        entry.key = read_functor_operand(stream);
        hash = static_cast<uint32_t>(header_functor(entry.key));
        break;
    case 'i':
        entry.key = make_int(static_cast<int32_t>(need_integer(stream, SMALL_INT_MIN, SMALL_INT_MAX)));
        hash = static_cast<uint32_t>(int_value(entry.key));
        break;
    case 'f': {
        entry.kind = key_kind::floating;
        entry.number = read_double_operand(stream);
        std::memcpy(&hash, &entry.number, 4);
        break;
    }
    case 'l': {
        entry.kind = key_kind::list;
        std::string word;
        if (read_word(stream, word, MAX_WORD_LENGTH) != READ_OK)
            invalid_code_opcode(build.last_opcode);
        hash = 23;
        break;
    }
    default:
        if (code_state.broken_code_recoverable)
            invalid_code_opcode(build.last_opcode);
        fatal_exit("Bad descriptor in cases\n");
    }
    entry.label = read_label_operand(stream);
    entry.bucket = hash;
    return entry;
}

uint32_t encode_switch_label(int64_t label)
{
    return label < 0 ? 0 : static_cast<uint32_t>(label) + 1;
}

void write_test(int op, int64_t label, const switch_entry *entry)
{
    assembled ins;
    ins.words[0] = static_cast<uint32_t>(op);
    ins.set_word(4, static_cast<uint32_t>(label));
    if (op == OP_ifequal_ias_goto)
        ins.set_word(8, entry->key);
    else if (op == OP_ifequal_float_goto)
        ins.set_double(8, entry->number);
    ins.bytes = opcode_table[op].words * 4u;
    write_code(ins.words, ins.bytes);
}

void write_chain(const std::vector<switch_entry> &entries, int first, int64_t default_label)
{
    build.chains.push_back(current_offset());
    for (int e = first; e != 0; e = entries[e].next) {
        const switch_entry &entry = entries[e];
        int op = entry.kind == key_kind::floating ? OP_ifequal_float_goto
                 : entry.kind == key_kind::list   ? OP_ifequal_list_goto
                                                  : OP_ifequal_ias_goto;
        write_test(op, entry.label, &entry);
    }
    write_test(default_label < 0 ? OP_fail : OP_jump, default_label, nullptr);
}

// cases D X n, n arglabel entries, then switchonbound R n X L.
void load_hash_switch(code_stream &stream)
{
    int64_t default_label = read_label_operand(stream);
    need_integer(stream, INT64_MIN, INT64_MAX);
    int64_t count = need_integer(stream, 0, MAX_SWITCH_ENTRIES);
    uint32_t size = table_size_for(count);
    // Entry 0 stands for none; the entries are added as they are read.
    std::vector<switch_entry> entries(1);
    std::vector<int> newest(size, 0);
    for (int e = 1; e <= count; ++e) {
        entries.push_back(read_switch_entry(stream));
        uint32_t bucket = entries[e].bucket & (size - 1);
        entries[e].bucket = bucket;
        if (newest[bucket] != 0)
            entries[newest[bucket]].next = e;
        newest[bucket] = e;
    }
    if (read_opcode(stream) != OP_switchonbound)
        invalid_code_opcode(build.last_opcode);
    assembled ins;
    ins.words[0] = OP_switchonbound;
    ins.set_byte(4, need_integer(stream, 0, MAX_REGISTER));
    need_integer(stream, INT64_MIN, INT64_MAX);
    ins.set_half(6, static_cast<int16_t>(size));
    ins.set_word(8, static_cast<uint32_t>(need_integer(stream, INT32_MIN, INT32_MAX)));
    ins.set_word(12, static_cast<uint32_t>(read_label_operand(stream)));
    // The table: a lone entry's label, or a chain of tests for a shared bucket.
    std::vector<uint32_t> table(size, 0);
    std::vector<int> chain_heads;
    std::vector<bool> placed(entries.size(), false);
    for (int e = 1; e <= count; ++e) {
        if (placed[e])
            continue;
        uint32_t bucket = entries[e].bucket;
        for (int c = e; c != 0; c = entries[c].next)
            placed[c] = true;
        if (newest[bucket] == e) {
            table[bucket] = encode_switch_label(entries[e].label);
        } else {
            table[bucket] = CHAIN_BIT | static_cast<uint32_t>(build.chains.size() + chain_heads.size());
            chain_heads.push_back(e);
        }
    }
    if (default_label >= 0)
        for (uint32_t &slot : table)
            if (slot == 0)
                slot = encode_switch_label(default_label);
    size_t offset = current_offset();
    ensure_room(16 + 4 * size);
    write_code(ins.words, 16);
    write_code(table.data(), 4 * size);
    for (int head : chain_heads)
        write_chain(entries, head, default_label);
    push_history(OP_switchonbound, offset);
}

// --- the end of a predicate and label resolution ----------------------------------------------

void write_end_clauses()
{
    if (!build.yvars.empty()) {
        uint32_t head[2] = {OP_rest_active_yvars, static_cast<uint32_t>(build.yvars.size())};
        ensure_room(8 + 4 * build.yvars.size());
        write_code(head, 8);
        build.yvar_list_offset = current_offset();
        write_code(build.yvars.data(), 4 * build.yvars.size());
    }
    uint32_t end = OP_end_clauses;
    write_code(&end, 4);
}

// The labels' offsets by number, from their definitions (a label defined twice takes the later
// place). Numbers no sparser than the definitions get a table indexed by number; others (a file
// that numbers its labels far apart) stay a list sorted by number, searched.
void index_labels()
{
    int64_t highest = -1;
    for (const label_definition &d : build.label_definitions)
        highest = std::max<int64_t>(highest, d.label);
    build.labels.clear();
    if (highest < 4 * static_cast<int64_t>(build.label_definitions.size()) + 1024) {
        build.labels.assign(static_cast<size_t>(highest + 1), UNDEFINED_LABEL);
        for (const label_definition &d : build.label_definitions)
            build.labels[static_cast<size_t>(d.label)] = d.offset;
        return;
    }
    std::stable_sort(build.label_definitions.begin(), build.label_definitions.end(),
                     [](const label_definition &a, const label_definition &b) { return a.label < b.label; });
}

int64_t label_offset(int64_t label)
{
    if (!build.labels.empty() || build.label_definitions.empty())
        return static_cast<size_t>(label) < build.labels.size() ? build.labels[label] : UNDEFINED_LABEL;
    const auto &defs = build.label_definitions;
    auto after = std::upper_bound(defs.begin(), defs.end(), label,
                                  [](int64_t l, const label_definition &d) { return l < d.label; });
    return after != defs.begin() && (after - 1)->label == label ? (after - 1)->offset : UNDEFINED_LABEL;
}

uint32_t label_address(int64_t label, long op)
{
    if (label < 0)
        return 0;
    int64_t offset = label_offset(label);
    if (offset == UNDEFINED_LABEL) {
        if (label == 0)
            return 0;  // label 0 stands for no code until a predicate defines it
        invalid_code_opcode(op);
    }
    return addr_to_word(build.block_start + offset);
}

// Turns a side-table index into the distance in words from the word to its list.
void resolve_active_word(uint32_t *word)
{
    if (*word & SINGLE_YVAR_BIT)
        return;
    char *list = build.block_start + build.yvar_list_offset + 4 * static_cast<size_t>(*word);
    *word = static_cast<uint32_t>(static_cast<int32_t>((list - reinterpret_cast<char *>(word)) / 4));
}

void fill_labels()
{
    index_labels();
    char *p = build.block_start + BLOCK_HEADER_BYTES;
    while (p < codezone.top) {
        auto *words = reinterpret_cast<uint32_t *>(p);
        int op = static_cast<int>(words[0] & 0xFFFF);
        if (!is_machine_opcode(op))
            fatal_exit("bad opcode during fill_labels %d\n", op);
        const opcode_info &info = opcode_table[op];
        uint32_t length = instruction_bytes(op, words);
        for (int w = 1; w < 32; ++w)
            if (info.address_words & (1u << w))
                words[w] = label_address(static_cast<int32_t>(words[w]), op);
        if (op == OP_switchonbound)
            resolve_switch_labels(words);
        if (op == OP_flock_start)
            resolve_flock_tables(words);
        if (op == OP_adpack_start)
            resolve_adpack_nodes(words);
        if (info.takes_active_word)
            resolve_active_word(&words[info.words - 1]);
        words[0] = opcode_handler(op);
        p += length;
    }
    if (p != codezone.top)
        fatal_exit("Invalid pointer to codezone!");
}

void start_predicate(int32_t functor)
{
    size_t header_room = BLOCK_HEADER_BYTES + 8;
    if (!code_room(header_room))
        reserve_code(header_room);
    build.block_start = codezone.top;
    emit_block_header(codezone.top, BLOCK_PREDICATE, BLOCK_OPEN, functor);
    build.label_definitions.clear();
    build.labels.clear();
    build.chains.clear();
    build.yvars.clear();
    build.yvar_list_offset = 0;
    build.awaiting_active_word = false;
    build.awaiting_wake_restore = false;
    build.last_opcode = 0;
    build.last_instruction = -1;
    build.flock_offset = -1;
    build.adpack_offset = -1;
    build.adpack_last_group = -1;
    build.check_term_layout = code_state.broken_code_recoverable;
    reset_term_layout(build.layout);
    if (code_state.debug_code_setting) {
        assembled ins;
        ins.words[0] = OP_debug_entry;
        ins.words[1] = static_cast<uint32_t>(functor);
        ins.bytes = 8;
        write_code(ins.words, 8);
    }
    reset_history();
}

int debugging_variant(int op)
{
    if (!code_state.debug_code_setting)
        return op;
    if (op == OP_call)
        return OP_debugging_call;
    if (op == OP_execute)
        return OP_debugging_execute;
    if (op == OP_deallex)
        return OP_debugging_deallex;
    return op;
}

// Instructions that code in the code zone may not hold: the alternatives of pack choicepoints
// (they run only when such a choicepoint is retried), the jump back of code compiled in place
// onto the heap, and those that only end the run.
bool foreign_to_code_zone(int op)
{
    return op == OP_flock_retry || op == OP_adpack_retry || op == OP_inplace_reset || op == OP_active_xvar ||
           op == OP_builtin_assign_areg_2 || op == OP_builtin_drop_areg_2;
}

// Operands that an instruction takes in one form only: findall_opti_save/2's instruction
// works on registers 1 and 2 (any other pair ends the run).
bool operands_fit(int op, const assembled &ins)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(ins.words);
    return op != OP_builtin_findall_opti_2 || (bytes[4] == 1 && bytes[5] == 2);
}

// Instructions after which execution never goes on to the next one: a predicate's code must
// end with one of them, or a run would reach end_clauses.
bool ends_control(int op)
{
    switch (op) {
    case OP_fail: case OP_proceed: case OP_dealloc_proceed: case OP_execute: case OP_deallex:
    case OP_debugging_execute: case OP_debugging_deallex: case OP_dyn_execute: case OP_jump:
    case OP_switchonterm: case OP_switchonlist: case OP_switchonlist_skip: case OP_switchonlist_skip_1a:
    case OP_cases: case OP_select_functor1: case OP_select_functor2: case OP_select_functor3:
    case OP_select_functor4: case OP_select_functor5: case OP_flock_success: case OP_adpack_success:
    case OP_error_message: case OP_qmc_switch: case OP_qmc_continueconj: case OP_qmc_continuedisj:
    case OP_builtin_metacall_2: case OP_builtin_findall_opti_2: case OP_builtin_halt_1:
        return true;
    default:
        return false;
    }
}

// Loader-only words: they write no instruction of their own.
bool writes_no_instruction(int op)
{
    return op == OP_label || op == OP_active_yvar || op == OP_flock_fill || op == OP_adpack_init ||
           op == OP_adpack_fill || op == OP_adpack_init_activate;
}

// The predicate's code must not run off its end (at offset end): its last instruction ends
// control, and no label names that place.
void check_predicate_end(int64_t end)
{
    bool label_at_end = false;
    for (const label_definition &d : build.label_definitions)
        label_at_end = label_at_end || d.offset == end;
    if (!ends_control(build.last_instruction) || label_at_end)
        invalid_code_opcode(OP_end_clauses);
}

// The value of the first operand of that kind in the instruction's layout, or 0.
uint32_t layout_operand(const char *layout, char kind, const assembled &ins)
{
    const char *p = std::strchr(layout, kind);
    return p == nullptr ? 0 : ins.words[std::strtol(p + 1, nullptr, 10) / 4];
}

// The instruction must keep the terms of its code in shape (see term_layout.h); one that is not
// read through the layout (a label, a switch, a pack) comes between terms.
void check_term_layout(int op, const char *layout, const assembled *ins)
{
    if (!build.check_term_layout)
        return;
    if (ins == nullptr) {
        if (!between_term_runs(build.layout))
            invalid_code_opcode(op);
        return;
    }
    const uint32_t functor = layout_operand(layout, 'F', *ins);
    const layout_step step{op, functor == 0 ? 0 : static_cast<int64_t>(structure_arity(functor)),
                           static_cast<int32_t>(layout_operand(layout, 'N', *ins))};
    if (!term_layout_step(build.layout, step))
        invalid_code_opcode(op);
}

void load_instruction(int op, code_stream &stream)
{
    if (foreign_to_code_zone(op) || (op == OP_flock_success && build.flock_offset < 0))
        invalid_code_opcode(op);
    const opcode_info &info = opcode_table[op];
    if (info.file_layout[0] == '*' || op == OP_flock_try)  // read by its own routine below
        check_term_layout(op, info.file_layout, nullptr);
    if (!writes_no_instruction(op))
        build.last_instruction = op;
    switch (op) {
    case OP_label: define_label(stream); return;
    case OP_cases: load_hash_switch(stream); return;
    case OP_active_yvar: load_active_yvar(stream); return;
    case OP_exclude1:
    case OP_exclude2: load_exclusion(op, stream); return;
    case OP_flock_start: load_flock_start(stream); return;
    case OP_flock_try: load_flock_try(stream); return;
    case OP_flock_fill: load_flock_fill(stream); return;
    case OP_adpack_start: load_adpack_start(stream); return;
    case OP_adpack_init:
    case OP_adpack_fill:
    case OP_adpack_init_activate: load_adpack_pseudo(op, stream); return;
    case OP_select_functor1:
    case OP_select_functor2:
    case OP_select_functor3:
    case OP_select_functor4:
    case OP_select_functor5: load_select_functor(op, stream); return;
    default: break;
    }
    if (info.file_layout[0] == '!' || info.file_layout[0] == '*')
        invalid_code_opcode(op);
    int written = debugging_variant(op);
    assembled ins;
    ins.words[0] = static_cast<uint32_t>(written);
    read_layout_operands(stream, info.file_layout, ins);
    check_term_layout(op, info.file_layout, &ins);
    check_adpack_operands(op, ins);
    if (!operands_fit(op, ins))
        invalid_code_opcode(op);
    ins.bytes = (info.words - (info.takes_active_word ? 1u : 0u)) * 4u;
    emit(written, ins, op);
    build.awaiting_active_word = info.takes_active_word;
}

} // namespace

void resolve_switch_labels(uint32_t *instruction)
{
    int16_t size;
    std::memcpy(&size, reinterpret_cast<char *>(instruction) + 6, 2);
    uint32_t *table = instruction + 4;
    for (int i = 0; i < static_cast<uint16_t>(size); ++i) {
        uint32_t entry = table[i];
        if (entry == 0)
            continue;
        if (entry & CHAIN_BIT)
            table[i] = addr_to_word(build.block_start + build.chains[entry & ~CHAIN_BIT]);
        else
            table[i] = label_address(static_cast<int64_t>(entry) - 1, OP_switchonbound);
    }
}

uint32_t load_pred_code(machine *, int32_t functor, code_stream &stream)
{
    start_predicate(functor);
    for (;;) {
        apply_fusion();
        int op = read_opcode(stream);
        if (build.awaiting_active_word && op != OP_active_yvar)
            invalid_code_opcode(op);
        if (build.awaiting_wake_restore != (op == OP_wake_restore))
            invalid_code_opcode(op);
        build.awaiting_wake_restore = op == OP_active_yvar && build.last_instruction == OP_wake_check_frame;
        if (op == OP_end_clauses) {
            if (!term_operands_used_up(stream))
                invalid_code_opcode(op);
            check_term_layout(op, "", nullptr);
            break;
        }
        load_instruction(op, stream);
        if (!term_operands_used_up(stream))
            invalid_code_opcode(op);  // an operand more than the instruction takes
    }
    const auto end = static_cast<int64_t>(current_offset());
    write_end_clauses();
    fill_labels();
    check_predicate_end(end);
    auto *header = reinterpret_cast<uint32_t *>(build.block_start);
    header[BLOCK_NEXT_WORD] = addr_to_word(codezone.top);
    return addr_to_word(build.block_start + BLOCK_HEADER_BYTES);
}

// --- the section body --------------------------------------------------------------------------

namespace {

int64_t body_integer(code_stream &stream, int64_t low, int64_t high)
{
    int64_t value;
    if (read_integer(stream, value) != READ_OK || value < low || value > high)
        unreadable_code_body();
    return value;
}

void read_module_table(code_stream &stream)
{
    for (int32_t &module : section.module_map)
        module = -1;
    int64_t count = body_integer(stream, 0, INT32_MAX);
    for (int64_t i = 0; i < count; ++i) {
        int64_t index = body_integer(stream, INT64_MIN, INT64_MAX);
        if (index > 1023 && code_state.broken_code_recoverable)
            unreadable_code_body();
        if (index > 1023)
            fatal_exit("too many temporary modules!");
        if (index < 0)
            unreadable_code_body();
        std::string name;
        if (read_name(stream, name) != READ_OK)
            unreadable_code_body();
        section.module_map[index] = module_index(atom_lookup(0, name.c_str()));
    }
}

// The symbol table holds at least `slots` entries, the new ones undefined. It grows as the entries
// are read, doubling, so that a damaged count asks for no more than the file holds.
void symbol_table_room(int64_t slots, int64_t count)
{
    int64_t capacity = loader_tables.tempsymbtab_capacity;
    if (slots <= capacity)
        return;
    int64_t wanted = std::min(count, std::max(slots, 2 * capacity));
    auto *grown = static_cast<uint32_t *>(std::realloc(loader_tables.tempsymbtab, static_cast<size_t>(wanted) * 4));
    if (!grown)
        fatal_exit("too many symbols (%d) in file to be loaded: no space to allocate tempsymbtab!!!\n",
                   static_cast<long>(count));
    for (int64_t i = capacity; i < wanted; ++i)
        grown[i] = UNDEFINED_SYMBOL;
    loader_tables.tempsymbtab = grown;
    loader_tables.tempsymbtab_capacity = static_cast<int32_t>(wanted);
}

void read_symbol_table(code_stream &stream)
{
    int64_t count = body_integer(stream, 0, INT32_MAX);
    section.section_symbol_count = count;
    for (int64_t i = 0; i < std::min<int64_t>(count, loader_tables.tempsymbtab_capacity); ++i)
        loader_tables.tempsymbtab[i] = UNDEFINED_SYMBOL;
    for (int64_t i = 0; i < count; ++i) {
        int64_t slot = stream.mode == 0 ? body_integer(stream, 0, count - 1) : i;
        symbol_table_room(slot + 1, count);
        int64_t local_module = body_integer(stream, 0, 1023);
        int32_t module = section.module_map[local_module];
        int64_t arity = body_integer(stream, 0, MAX_TERM_ARITY);
        std::string name;
        if (module < 0 || read_name(stream, name) != READ_OK)
            unreadable_code_body();
        loader_tables.tempsymbtab[slot] = arity == 0
                                ? static_cast<uint32_t>(atom_lookup(module, name.c_str())) | ATOM_SYMBOL_BIT
                                : static_cast<uint32_t>(func_lookup(module, static_cast<int32_t>(arity), name.c_str()));
    }
    symbol_table_room(count, count);  // mode 0 may leave slots out: they stay undefined
}

int32_t read_predicate_head(code_stream &stream)
{
    std::string name;
    if (stream.mode == 0 && read_word(stream, name, 111) != READ_OK)
        unreadable_code_body();
    int64_t index = body_integer(stream, 0, section.section_symbol_count - 1);
    body_integer(stream, INT64_MIN, INT64_MAX);
    uint32_t symbol = loader_tables.tempsymbtab[index];
    if (symbol == UNDEFINED_SYMBOL)
        unreadable_code_body();
    if (symbol & ATOM_SYMBOL_BIT)
        return atom_as_predicate(static_cast<int32_t>(symbol & ~ATOM_SYMBOL_BIT));
    if (functab[symbol].arity > MAX_REGISTER)
        unreadable_code_body();  // its arguments would not fit the argument registers
    return static_cast<int32_t>(symbol);
}

const char *functor_module_name(int32_t f)
{
    return atom_name(module_name_atom(functab[f].module));
}

// Asks on the console whether a protected predicate may be replaced: 'y', 'Y', or anything else.
int ask_overwrite(int32_t f)
{
    std::fprintf(stderr, "Really overwrite protected predicate %s/%ld from module %s ?\n",
                 functab[f].name, static_cast<long>(functab[f].arity), functor_module_name(f));
    std::fprintf(stderr, "      (y for yes; Y for yes to all): ");
    int answer = std::getchar();
    for (int c = answer; c != '\n' && c != EOF;)
        c = std::getchar();
    return answer;
}

enum class overwrite_decision { replace, keep, refuse };

overwrite_decision decide_overwrite(int32_t f, bool &question_armed)
{
    bool is_protected = (functab[f].flags & FUNCTOR_PROTECTED) != 0;
    if (is_protected && question_armed && code_state.overwrite_option != OVERWRITE_ALWAYS) {
        if (code_state.overwrite_option == OVERWRITE_REFUSE)
            return overwrite_decision::refuse;
        int answer = ask_overwrite(f);
        if (answer == 'Y')
            question_armed = false;
        return answer == 'Y' || answer == 'y' ? overwrite_decision::replace : overwrite_decision::keep;
    }
    if (!quiet_flag)
        std::fprintf(stderr, "\nOverwrite of predicate %s/%ld from module %s ", functab[f].name,
                     static_cast<long>(functab[f].arity), functor_module_name(f));
    return overwrite_decision::replace;
}

bool is_query_functor(int32_t f)
{
    return std::strcmp(functab[f].name, "?-") == 0;
}

} // namespace

namespace {

// A predicate read from the file, entered only once the whole section has been read.
struct staged_predicate {
    int32_t f;
    uint32_t entry;
    overwrite_decision decision;
};

// The predicates of the earlier sections of a file that loads whole or not at all
// (whole_file_load), not yet entered.
std::vector<staged_predicate> file_staged;
bool staging_whole_file = false;

void enter_staged(std::vector<staged_predicate> &staged, machine *m)
{
    for (const staged_predicate &p : staged) {
        if (p.decision == overwrite_decision::keep) {
            // The new code is never entered: it is the block to count as released.
            release_code_block(p.entry);
            continue;
        }
        uint32_t old = entries[p.f];
        entries[p.f] = p.entry;
        if (old != 0)
            release_code_block(old);
    }
    if (!staged.empty())
        maybe_gc_codezone(m);
    staged.clear();
}

void drop_staged(std::vector<staged_predicate> &staged);

int load_staged_body(code_stream &stream, machine *m, std::vector<staged_predicate> &staged)
{
    read_module_table(stream);
    read_symbol_table(stream);
    int64_t predicates = body_integer(stream, 0, INT32_MAX);
    functab[interned_functor(interned_functor_id::query_1)].flags &= static_cast<unsigned char>(~FUNCTOR_PROTECTED);
    bool question_armed = true;
    for (int64_t i = 0; i < predicates; ++i) {
        int32_t f = read_predicate_head(stream);
        if (code_state.loaded_predicate_filter != nullptr && !code_state.loaded_predicate_filter(f))
            return 0;
        overwrite_decision decision = overwrite_decision::replace;
        if (entries[f] != 0) {
            decision = decide_overwrite(f, question_armed);
            if (decision == overwrite_decision::refuse) {
                code_state.refused_functor = f;
                // A user's file loads whole or not at all; a library keeps what came before.
                if (code_state.broken_code_recoverable)
                    drop_staged(staged);
                else
                    enter_staged(staged, m);
                return 2;
            }
        }
        build.block_start = nullptr;
        uint32_t entry = load_pred_code(m, f, stream);
        build.block_start = nullptr;  // finished: no longer the block being built
        staged.push_back({f, entry, decision});
        if (code_state.protect_setting && !is_query_functor(f))
            functab[f].flags |= FUNCTOR_PROTECTED;
    }
    if (stream.mode != 0)
        skip_line(stream);
    return 1;
}

// Sets code_state.broken_code_recoverable for the lifetime of the scope.
class recoverable_scope {
public:
    recoverable_scope() : saved(code_state.broken_code_recoverable) { code_state.broken_code_recoverable = true; }
    ~recoverable_scope() { code_state.broken_code_recoverable = saved; }
    recoverable_scope(const recoverable_scope &) = delete;
    recoverable_scope &operator=(const recoverable_scope &) = delete;

private:
    bool saved;
};

int32_t term_list_predicate(code_stream &stream)
{
    term_cell name, ignored;
    if (read_term_argument(stream, name) != READ_OK || read_term_argument(stream, ignored) != READ_OK ||
        !is_int(ignored))
        return -1;
    if (is_atom(name))
        return atom_as_predicate(atom_number_of(name));
    if (is_ref(name) && is_functor_header(*cell_ptr(name)))
        return header_functor(*cell_ptr(name));
    return -1;
}

void drop_staged(std::vector<staged_predicate> &staged)
{
    if (build.block_start != nullptr)
        codezone.top = build.block_start;
    build.block_start = nullptr;
    for (const staged_predicate &p : staged)
        release_code_block(p.entry);
    staged.clear();
}

} // namespace

int load_term_predicates(machine *m, term_cell list, long &bad_opcode)
{
    bad_opcode = -1;
    if (is_list(deref(skip_list_pairs(list).tail)))
        return 0;  // a cyclic list
    recoverable_scope recoverable;
    std::vector<staged_predicate> staged;
    code_stream stream;
    open_term_stream(stream, list);
    hold_flock_index();  // a pack running now (it may be the one replaced) keeps its tables
    try {
        for (;;) {
            const int status = next_instruction_term(stream);
            if (status == READ_END && remaining_terms(stream) == nil_atom)
                break;
            const int32_t f = status == READ_OK ? term_list_predicate(stream) : -1;
            if (f < 0 || (code_state.loaded_predicate_filter != nullptr && !code_state.loaded_predicate_filter(f))) {
                drop_staged(staged);
                restore_held_flock_index();
                return 0;
            }
            build.block_start = nullptr;
            const uint32_t entry = load_pred_code(m, f, stream);
            build.block_start = nullptr;
            staged.push_back({f, entry, overwrite_decision::replace});
        }
    } catch (const broken_code_file &broken) {
        drop_staged(staged);
        restore_held_flock_index();
        bad_opcode = std::max(broken.opcode, 0L);
        return 0;
    }
    restore_held_flock_index();
    for (const staged_predicate &p : staged)
        if (entries[p.f] != 0 && !quiet_flag && !is_query_functor(p.f))
            std::fprintf(stderr, "\nOverwrite of predicate %s/%ld from module %s ", functab[p.f].name,
                         static_cast<long>(functab[p.f].arity), functor_module_name(p.f));
    enter_staged(staged, m);
    return 1;
}

// The predicates of a section are entered together once all of them have been read, so that a
// file that turns out broken (when code_state.broken_code_recoverable is set) leaves the program as it was.
int load_code_body(code_stream &stream, machine *m, const std::function<bool()> &what_follows_is_sound)
{
    std::vector<staged_predicate> section_staged;
    std::vector<staged_predicate> &staged = staging_whole_file ? file_staged : section_staged;
    int result;
    hold_flock_index();
    try {
        result = load_staged_body(stream, m, staged);
        if (result == 1) {
            if (what_follows_is_sound && !what_follows_is_sound())
                unreadable_code_body();
            if (!staging_whole_file)
                enter_staged(staged, m);
        }
    } catch (const broken_code_file &) {
        // Drop the predicate being built (the last block of the zone) and those read before it.
        drop_staged(staged);
        result = LOAD_BROKEN_BODY;
    }
    restore_held_flock_index();
    if (stream.mode == 2)
        lzw_decoder_release(stream.decoder);
    return result;
}

whole_file_load::whole_file_load(bool whole) : active(whole && !staging_whole_file)
{
    if (active)
        staging_whole_file = true;
}

whole_file_load::~whole_file_load()
{
    if (!active)
        return;
    drop_staged(file_staged);
    staging_whole_file = false;
}

void whole_file_load::commit(machine *m)
{
    if (!active)
        return;
    hold_flock_index();
    enter_staged(file_staged, m);
    restore_held_flock_index();
    staging_whole_file = false;
    active = false;
}
