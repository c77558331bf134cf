// Shared set-up for the text input and output tests: a machine with its standard streams, the
// character classes and the standard operators, and helpers to read from and write to text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "logicore/logicore.h"
#include "machine_fixture.h"
#include "services/char_classes.h"
#include "services/operators.h"
#include "services/reader.h"
#include "services/stream_slots.h"
#include "services/tokenizer.h"
#include "services/writer.h"
#include "services/services_state.h"

class text_test : public machine_fixture {
protected:
    void SetUp() override {
        machine_sizes sizes;
        sizes.heap_cells = 1 << 16;
        start_machine(sizes);
        init_char_classes();
        reset_operators();
        reset_stream_slots();
        init_standard_streams(m);
        reset_services_state();
        reset_tokenizer_state();
        reset_reader_state();
    }

    void TearDown() override {
        for (int i = 3; i < STREAM_SLOTS; ++i) close_input(i);
        free_write_buffer(m->slots[0]);
        free_write_buffer(m->slots[1]);
        free_input_buffer(m->slots[2]);
        stop_machine();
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
};
