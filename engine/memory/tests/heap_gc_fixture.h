// A machine for heap-collector tests: terms built on its heap, hand-made environments with
// their continuation's active-variables word, global variables, and a renderer that shows a
// term independently of where its cells lie (variables numbered by first appearance).
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "core/tests/term_builder.h"
#include "logicore/heap_gc.h"
#include "services/records.h"

// The collector's clock in these tests: each collection takes collection_us and the program
// program_us before it (both 0 unless a test sets them), whatever the machine running the tests.
struct fake_heap_clock {
    static inline int64_t now = 0, collection_us = 0, program_us = 0;
    static inline bool at_collection_end = true;  // the next read ends a collection
    static int64_t read() {
        now += at_collection_end ? collection_us : program_us;
        at_collection_end = !at_collection_end;
        return now;
    }
    static void install() {
        now = collection_us = program_us = 0;
        at_collection_end = true;
        set_heap_clock(read);
    }
};

class gc_machine {
public:
    explicit gc_machine(machine_sizes sizes = machine_sizes{16384, 4096, 4096, 4096}) : t_(sizes), b(t_.m) {
        fake_heap_clock::install();
        m = t_.m;
        init_module_table();
        module_index(atom_lookup(0, "user"));
        record_table_init(m);
        code_ = static_cast<uint32_t *>(arena_calloc(CODE_WORDS * sizeof(uint32_t)));
        m->saved_P = code_;
    }
    ~gc_machine() {
        set_heap_clock(nullptr);
        record_table_release(m);
        arena_free(code_);
    }
    gc_machine(const gc_machine &) = delete;
    gc_machine &operator=(const gc_machine &) = delete;

    // A continuation whose active-variables word is word (in the code area).
    uint32_t *continuation(uint32_t word) {
        code_[next_code_] = word;
        next_code_ += 2;
        return code_ + next_code_ - 1;
    }
    // A continuation whose word names a table of masks placed after it.
    uint32_t *continuation_with_table(std::initializer_list<uint32_t> masks) {
        const uint32_t at = next_code_;
        const uint32_t table = at + 2;
        code_[at] = table - at;
        code_[table] = static_cast<uint32_t>(masks.size());
        uint32_t i = table + 1;
        for (uint32_t mask : masks) code_[i++] = mask;
        next_code_ = i + 1;
        return code_ + at + 1;
    }
    // One mask: variables of group 0 given by bits (bit 0 is the first permanent variable).
    static uint32_t single_mask(uint32_t bits) { return 0x80000000u | bits; }

    // Pushes an environment of `words` words (previous E, CP, permanent variables) and makes it
    // current; its own continuation is the machine's CP.
    uint32_t *allocate(int words) {
        uint32_t *frame = m->local_top - words;
        set_frame_ptr(frame, ENV_PREVIOUS_E, m->E);
        set_frame_ptr(frame, ENV_CP, m->CP);
        for (int i = ENV_FIRST_PERMANENT; i < words; ++i) frame[i] = make_int(0);
        m->E = m->local_top = frame;
        return frame;
    }

    void set_global(const char *key, term_cell value) {
        auto *operands = reinterpret_cast<uint8_t *>(m->saved_P);
        const term_cell a1 = m->A[1], a2 = m->A[2];
        m->A[1] = b.atom(key);
        m->A[2] = value;
        operands[4] = 1;
        operands[5] = 2;
        b_nb_setval_2(m);
        m->A[1] = a1;
        m->A[2] = a2;
    }
    term_cell global(const char *key) {
        record_iterator it;
        record_iter_init(&it);
        const term_cell k = b.atom(key);
        while (term_cell *t = record_iter_next(&it, m))
            if (t[-2] == k) return *t;
        return 0;
    }

    // Binds an unbound variable the way the engine does: trailed when older than HB.
    void bind(term_cell var, term_cell value) {
        term_cell *cell = cell_ptr(deref(var));
        if (cell < m->HB) trail_plain(m, cell);
        *cell = value;
    }
    // A trailed destructive update of a cell.
    void update(term_cell *cell, term_cell value) {
        trail_value(m, cell);
        *cell = value;
    }

    std::string render(term_cell t) {
        std::string out;
        render_into(out, t, 0);
        return out;
    }
    void forget_names() { names_.clear(); }

    machine *m;

private:
    static constexpr uint32_t CODE_WORDS = 1024;

    std::string name_of(const term_cell *cell, const char *prefix) {
        auto [it, fresh] = names_.emplace(cell, names_.size());
        (void)fresh;
        return prefix + std::to_string(it->second);
    }

    void render_into(std::string &out, term_cell t, int depth) {
        if (depth > 40 || out.size() > 4000) {  // cyclic terms render cut short
            out += "...";
            return;
        }
        t = deref(t);
        if (is_atom(t)) {
            out += atom_cell_name(t);
        } else if (is_int(t)) {
            out += std::to_string(int_value(t));
        } else if (is_list(t)) {
            out += "[";
            render_into(out, list_pair(t)[0], depth + 1);
            out += "|";
            render_into(out, list_pair(t)[1], depth + 1);
            out += "]";
        } else if (is_unbound(t)) {
            out += name_of(cell_ptr(t), "_G");
        } else {
            render_object(out, cell_ptr(t), depth);
        }
    }

    void render_object(std::string &out, const term_cell *p, int depth) {
        const term_cell h = *p;
        if (is_float_header(h)) {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", float_at(p));
            out += text;
        } else if (is_attvar_header(h)) {
            out += name_of(p, "_A") + "{";
            render_into(out, p[1], depth + 1);
            out += "}";
        } else {
            out += functab[header_functor(h)].name;
            out += "(";
            for (uint32_t i = 1; i <= structure_arity(h); ++i) {
                if (i > 1) out += ",";
                render_into(out, p[i], depth + 1);
            }
            out += ")";
        }
    }

    test_machine t_;

public:
    term_builder b;

private:
    uint32_t *code_ = nullptr;
    uint32_t next_code_ = 1;
    std::map<const term_cell *, size_t> names_;
};
