// Shared set-up for the text input and output tests: a machine with its standard streams, the
// character classes and the standard operators, and helpers to read from and write to text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "logicore/logicore.h"
#include "services/char_classes.h"
#include "services/operators.h"
#include "services/reader.h"
#include "services/stream_slots.h"
#include "services/tokenizer.h"
#include "services/writer.h"

class text_test : public ::testing::Test {
protected:
    machine* m = nullptr;
    uint32_t* instruction = nullptr;

    void SetUp() override {
        machine_sizes sizes;
        sizes.heap_cells = 1 << 16;
        m = create_machine(sizes, 0);
        init_char_classes();
        clear_operators();
        init_standard_operators();
        init_standard_streams(m);
        write_depth_limit = -1;
        instruction = static_cast<uint32_t*>(arena_calloc(64));
        m->saved_P = instruction;
    }

    // Calls a built-in function with its arguments in A1, A2, ...
    int call(int (*builtin)(machine*), std::initializer_list<term_cell> arguments) {
        auto* operands = reinterpret_cast<uint8_t*>(instruction);
        int k = 1;
        for (term_cell t : arguments) {
            m->A[k] = t;
            operands[3 + k] = static_cast<uint8_t>(k);
            ++k;
        }
        return builtin(m);
    }

    term_cell var() {
        make_unbound(m->H);
        return make_ref(m->H++);
    }

    void TearDown() override {
        for (int i = 3; i < STREAM_SLOTS; ++i) close_input(i);
        free_write_buffer(m->slots[0]);
        free_write_buffer(m->slots[1]);
        free_input_buffer(m->slots[2]);
        arena_free(instruction);
        destroy_machine(m);
    }

    // A new input slot reading `text` from an unnamed temporary file.
    int input_slot(const std::string& text) {
        char path[] = "/tmp/textio_input_XXXXXX";
        const int fd = mkstemp(path);
        unlink(path);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        lseek(fd, 0, SEEK_SET);
        int number = alloc_stream_slot(m);
        stream_slot& slot = m->slots[number];
        allocatefilebuffer(slot, fd);
        slot.kind = STREAM_INPUT_FD;
        slot.name = atom_lookup(0, "pipe");
        return number;
    }

    void close_input(int number) {
        stream_slot& slot = m->slots[number];
        if (slot.kind != STREAM_INPUT_FD) return;
        close(slot.fd);
        free_input_buffer(slot);
        slot.kind = STREAM_FREE;
    }

    // Reads one clause of `text`; 0 after a syntax error.
    term_cell read_text(const std::string& text) {
        const int number = input_slot(text);
        const term_cell t = read_term_from_slot(m->slots[number], m);
        close_input(number);
        return t;
    }

    std::string written(term_cell t, int flags = write_flag::quoted | write_flag::var_names) {
        std::string out;
        write_term_to_string(out, t, flags, m);
        return out;
    }

    // The text of the clause read from `text` written back quoted, or "<error>".
    std::string reread(const std::string& text) {
        testing::internal::CaptureStdout();
        const term_cell t = read_text(text);
        const std::string messages = testing::internal::GetCapturedStdout();
        return t == 0 ? "<error>" : written(t);
    }

    term_cell atom(const char* name) { return atom_cell(0, name); }
};
