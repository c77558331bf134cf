// load_in_core/1, add_dynamic_predicate/1, foreign predicates and the loaded-file table.
#include "code/loader_builtins.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "code/code_stream.h"
#include "code/code_zone.h"
#include "code/loader.h"
#include "core/builtins.h"
#include "core/opcode_table.h"
#include "platform/file_times.h"
#include "code/codegc.h"

namespace {

// The header's end address and the new code-zone top are both block + 28, so the header takes 16
// of these bytes before the three 4-byte words.
constexpr size_t SMALL_BLOCK_BYTES = 28;

// Entries are only appended, so the index written into a c_call block keeps naming the same
// function.
std::vector<foreign_function> foreign_functions;

struct loaded_file {
    int32_t atom;
    int64_t time;
};
// The files loaded so far, with the time of each load.
struct loaded_file_table {
    // Fixed capacity; record_loaded_file refuses a new file once count reaches LOADED_FILE_LIMIT.
    loaded_file files[LOADED_FILE_LIMIT];
    int count = 0;
};
loaded_file_table loaded;

// The predicate a term names: name/0 for an atom, the functor of a compound term, else -1.
int32_t predicate_of_term(term_cell term)
{
    term = deref(term);
    if (is_atom(term)) {
        int32_t atom = atom_number_of(term);
        // An atom names a predicate of arity 0 in the atom's own module.
        return func_lookup(atom_entry_of(atom)->module, 0, atom_name(atom));
    }
    if (is_structure(term))
        return header_functor(*cell_ptr(term));
    return -1;
}

// Writes a 28-byte block: header, then three words; the predicate's entry is its first word.
void write_small_block(int32_t functor, uint32_t word0, uint32_t word1, uint32_t word2)
{
    // Reserves space only when the current zone lacks 28 free bytes.
    if (!code_room(SMALL_BLOCK_BYTES))
        reserve_code(SMALL_BLOCK_BYTES);
    char *block = codezone.top;
    char *top = block;
    // Advances top past the header, so words and the recorded entry start just after it.
    emit_block_header(top, BLOCK_PREDICATE, addr_to_word(block + SMALL_BLOCK_BYTES), functor);
    auto *words = reinterpret_cast<uint32_t *>(top);
    words[0] = word0;
    words[1] = word1;
    words[2] = word2;
    codezone.top = block + SMALL_BLOCK_BYTES;
    // The entry is set last, so a caller sees it only once the three words are written.
    entries[functor] = addr_to_word(top);
}

int find_loaded_file(int32_t atom)
{
    for (int i = 0; i < loaded.count; ++i)
        if (loaded.files[i].atom == atom)
            return i;
    return -1;
}

} // namespace

int older_than_on_load_builtin(machine *m)
{
    term_cell file = deref(builtin_argument(m, 1));
    return b_older_than_on_load_1(static_cast<int32_t>(file) >> 4);
}

int b_load_in_core_1(machine *m)
{
    long bad_opcode;
    // A negative bad_opcode means the list's shape or a header was wrong; otherwise it names the
    // rejected instruction.
    if (load_term_predicates(m, builtin_argument(m, 1), bad_opcode) == 1)
        return 1;
    if (bad_opcode < 0)
        std::fputs("invalid input for load_in_core/1\n", stderr);
    else
        std::printf("invalid .w file opcode %ld\n", bad_opcode);
    return 0;
}

bool has_dynamic_code(int32_t f)
{
    // A predicate is dynamic when the first word at its entry is the dyn_execute handler.
    return entries[f] != 0 && *word_to_addr<uint32_t>(entries[f]) == opcode_handler(OP_dyn_execute);
}

int b_add_dynamic_predicate_1(machine *m)
{
    int32_t f = predicate_of_term(builtin_argument(m, 1));
    if (f < 0) {
        std::printf("Invalid operand for add_dynamic_predicate/1\n");
        return 0;
    }
    // Already dynamic: its clauses are kept, not replaced by an empty block.
    if (has_dynamic_code(f))
        return 1;
    if (entries[f] != 0) {
        uint32_t old = entries[f];
        // The entry is cleared before the old block is released, so it never points at freed code.
        entries[f] = 0;
        release_code_block(old);
    }
    write_small_block(f, opcode_handler(OP_dyn_execute), static_cast<uint32_t>(f),
                      opcode_handler(OP_end_clauses));
    return 1;
}

void define_foreign_pred(int32_t name_atom, int32_t arity, foreign_function function, machine *)
{
    int32_t f = func_lookup(atom_entry_of(name_atom)->module, arity, atom_name(name_atom));
    uint32_t index = 0;
    // A function defined under several names shares one index.
    while (index < foreign_functions.size() && foreign_functions[index] != function)
        ++index;
    if (index == foreign_functions.size())
        foreign_functions.push_back(function);
    // Only the low 8 bits of the arity are stored, e.g. arity 300 is stored as 44.
    write_small_block(f, opcode_handler(OP_c_call), index, static_cast<uint32_t>(arity) & 0xFF);
}

foreign_function foreign_function_at(uint32_t index)
{
    return index < foreign_functions.size() ? foreign_functions[index] : nullptr;
}

bool record_loaded_file(int32_t file_atom, int64_t time)
{
    int i = find_loaded_file(file_atom);
    if (i < 0) {
        // The file still loads, but its time is not recorded, so b_older_than_on_load_1 later
        // answers 0 for it.
        if (loaded.count == LOADED_FILE_LIMIT) {
            std::fprintf(stderr, "maximum of loaded files reached, loading anyway\n");
            return false;
        }
        i = loaded.count++;
        loaded.files[i].atom = file_atom;
    }
    // Reloading a known file only updates its time.
    loaded.files[i].time = time;
    return true;
}

void forget_loaded_files()
{
    loaded.count = 0;
}

int b_older_than_on_load_1(int32_t file_atom)
{
    int i = find_loaded_file(file_atom);
    int64_t modified;
    // Answers 0 when the file was never recorded or its modification time cannot be read.
    if (i < 0 || !atom_entry_of(file_atom) || !file_modification_time(atom_name(file_atom), modified))
        return 0;
    // Loaded at time 100: a file modified at 90 gives 1, one modified at 120 gives 0.
    return loaded.files[i].time >= modified ? 1 : 0;
}
