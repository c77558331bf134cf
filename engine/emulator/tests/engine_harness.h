// A small engine for tests: symbol tables, code zone and instruction table set up once, a machine
// per test, code loaded from text, and goals run to an exit value.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>

#include "code/code_stream.h"
#include "code/code_zone.h"
#include "code/loader.h"
#include "code/loader_builtins.h"
#include "code/lzw.h"
#include "core/opcode_table.h"
#include "logicore/logicore.h"

#define FIXTURE(name) fixture_text(__FILE__, name)

inline void start_engine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    init_symbol_tables();
    init_codezone(1 << 20);
    module_index(atom_lookup(0, "user"));
    intern_well_known_symbols();
    execute_machine(nullptr, 1);
}

// The text of a fixture file in the fixtures folder beside the test source file source.
inline std::string fixture_text(const char *source, const char *name)
{
    std::string path = source;
    path = path.substr(0, path.rfind('/')) + "/fixtures/" + name;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads one section body given as text in mode 0 or 1, or packed into mode 2.
inline int load_body(const std::string &text, int mode, machine *m = nullptr)
{
    std::string source = mode == 2 ? lzw_compress(text) : text;
    code_stream stream;
    open_memory_stream(stream, reinterpret_cast<const unsigned char *>(source.c_str()), mode);
    int result = load_code_body(stream, m);
    close_code_stream(stream);
    return result;
}

inline int32_t user_functor(const char *name, int arity) { return func_lookup(0, arity, name); }

// The opcodes of a loaded predicate's code, in order, up to end_clauses.
inline std::vector<int> loaded_opcodes(int32_t functor)
{
    std::vector<int> ops;
    const uint32_t *p = word_to_addr<uint32_t>(entries[functor]);
    for (;;) {
        int op = label_to_opcode(*p);
        ops.push_back(op);
        if (op == OP_end_clauses)
            return ops;
        p += instruction_bytes(op, p) / 4;
    }
}

// Loads a fixture program (mode 1) the first time a test of this process asks for it: the code
// zone outlives each test's machine, so loading it again would only redefine it.
inline void load_program_once(const char *test_file, const char *name)
{
    static std::set<std::string> loaded;
    if (loaded.insert(name).second) {
        ASSERT_EQ(load_body(fixture_text(test_file, name), 1), 1) << name;
    }
}
#define LOAD_FIXTURE_ONCE(name) load_program_once(__FILE__, name)

class engine_test : public ::testing::Test {
protected:
    machine *m = nullptr;
    uint32_t *failure_code = nullptr;

    void SetUp() override
    {
        start_engine();
        forget_loaded_files();
        m = create_machine(sizes(), 0);
        failure_code = write_code({opcode_handler(OP_put_int), 249, make_int(2),
                                   opcode_handler(OP_builtin_halt_1), 249});
    }
    void TearDown() override { destroy_machine(m); }
    virtual machine_sizes sizes() { return machine_sizes{65536, 16384, 16384, 4096}; }

    // Words written as one code block; returns the address of the first.
    static uint32_t *write_code(std::initializer_list<uint32_t> words)
    {
        size_t bytes = BLOCK_HEADER_BYTES + 4 * words.size();
        if (!code_room(bytes))
            reserve_code(bytes);
        char *block = codezone.top;
        char *top = block;
        emit_block_header(top, BLOCK_PREDICATE, addr_to_word(block + bytes), 0);
        auto *code = reinterpret_cast<uint32_t *>(top);
        std::memcpy(code, words.begin(), 4 * words.size());
        codezone.top = block + bytes;
        return code;
    }

    // A block that calls f and halts with 0; failing back to the choicepoint pushed here halts
    // with 2.
    uint32_t *query_code(int32_t f)
    {
        return write_code({opcode_handler(OP_call), static_cast<uint32_t>(f), 0x80000000u,
                           opcode_handler(OP_put_int), 249, make_int(0),
                           opcode_handler(OP_builtin_halt_1), 249});
    }

    // Runs name(args...) of module user: 0 when it succeeds, 2 when it fails.
    int run(const char *name, std::initializer_list<term_cell> args)
    {
        return run_functor(user_functor(name, static_cast<int>(args.size())), args);
    }
    int run_functor(int32_t f, std::initializer_list<term_cell> args, bool keep_args = false)
    {
        int k = 1;
        for (term_cell a : args)
            m->A[k++] = a;
        push_choicepoint(m, keep_args ? k - 1 : 0, addr_to_word(failure_code));
        m->saved_P = m->CP = query_code(f);
        return execute_machine(m, 0);
    }

    // As run, with the arguments saved in the bottom choicepoint: they stay roots of the heap
    // collector, and kept_arg(k) reads argument k back after collections have moved it.
    int run_keeping_args(const char *name, std::initializer_list<term_cell> args)
    {
        kept_args_at = m->B + CHP_HEADER_WORDS + args.size();
        return run_functor(user_functor(name, static_cast<int>(args.size())), args, true);
    }
    term_cell kept_arg(int k) const { return kept_args_at[-k]; }
    uint32_t *kept_args_at = nullptr;

    // Backtracks into the most recent choicepoint and runs on from there.
    int redo()
    {
        m->saved_P = write_code({opcode_handler(OP_fail)});
        return execute_machine(m, 0);
    }

    term_cell var()
    {
        make_unbound(m->H);
        return make_ref(m->H++);
    }
    term_cell atom(const char *name) { return atom_cell(0, name); }
    term_cell cons(term_cell head, term_cell tail)
    {
        m->H[0] = head;
        m->H[1] = tail;
        m->H += 2;
        return make_list(m->H - 2);
    }
    term_cell list(std::initializer_list<term_cell> items)
    {
        term_cell result = nil_atom;
        for (auto it = items.end(); it != items.begin();)
            result = cons(*--it, result);
        return result;
    }
    term_cell int_list(int count, int first = 1)
    {
        term_cell list = nil_atom;
        for (int i = count - 1; i >= 0; --i) {
            m->H[0] = make_int(first + i);
            m->H[1] = list;
            list = make_list(m->H);
            m->H += 2;
        }
        return list;
    }
    term_cell structure(const char *name, std::initializer_list<term_cell> args)
    {
        term_cell *header = m->H;
        header[0] = functor_header_cell(0, static_cast<int32_t>(args.size()), name);
        int i = 1;
        for (term_cell a : args)
            header[i++] = a;
        m->H += args.size() + 1;
        return make_ref(header);
    }
    term_cell floating(double d)
    {
        store_float(m->H, d);
        m->H += 3;
        return make_ref(m->H - 3);
    }
    // The integers of a proper list, or {-1} when it is not one.
    static std::vector<int> list_ints(term_cell list)
    {
        std::vector<int> items;
        for (list = deref(list); is_list(list); list = deref(list_pair(list)[1])) {
            term_cell head = deref(list_pair(list)[0]);
            if (!is_int(head))
                return {-1};
            items.push_back(int_value(head));
        }
        if (list != nil_atom)
            return {-1};
        return items;
    }
};
