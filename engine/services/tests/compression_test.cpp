// $compression/2 writes atomic terms through the process-wide encoder onto the current output.
#include <cstdio>
#include <string>

#include "core/builtins.h"
#include "emulator/tests/engine_harness.h"
#include "services/stream_slots.h"

namespace {

class compression : public engine_test {
protected:
    int call(int operation, term_cell term) { return call_with(make_int(operation), term); }
    int call_with(term_cell operation, term_cell term)
    {
        m->saved_P = write_code({opcode_handler(OP_builtin_dollar_compression_2), 1u | (2u << 8)});
        m->A[1] = operation;
        m->A[2] = term;
        return builtin_function_of(OP_builtin_dollar_compression_2)(m);
    }
    // The current output becomes a temporary file; closing it gives back what was written.
    FILE *open_output()
    {
        FILE *file = std::tmpfile();
        m->slots[m->current_output].file = file;
        return file;
    }
    std::string close_output(FILE *file)
    {
        std::rewind(file);
        std::string packed;
        for (int c; (c = std::fgetc(file)) != EOF;)
            packed.push_back(static_cast<char>(c));
        std::fclose(file);
        m->slots[m->current_output].file = nullptr;
        return packed;
    }
};

TEST_F(compression, atomic_terms_come_back_from_the_decoder)
{
    FILE *file = open_output();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(call(0, nil_atom), 1);
    EXPECT_EQ(call(1, atom("abc")), 1);
    EXPECT_EQ(call(1, make_int(-42)), 1);
    EXPECT_EQ(call(1, floating(2.5)), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(1, structure("f", {atom("x")})), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unexpected type in write_atomic_compressed\n");
    EXPECT_EQ(call(7, nil_atom), 1);  // other operations do nothing
    EXPECT_EQ(call(2, nil_atom), 1);
    EXPECT_EQ(call(1, atom("late")), 0);  // nothing to write into once finished
    std::string text;
    ASSERT_TRUE(lzw_decompress(close_output(file), text));
    EXPECT_EQ(text, "\nabc-422.5");
}

// Nothing is written before the encoder starts, and an operation that is not a number fails
// without touching the encoder.
TEST_F(compression, refuses_a_term_before_the_start_and_an_operation_that_is_no_number)
{
    FILE *file = open_output();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(call(1, atom("early")), 0);
    EXPECT_EQ(call_with(atom("start"), atom("x")), 0);
    EXPECT_EQ(call(0, nil_atom), 1);
    EXPECT_EQ(call_with(atom("stop"), atom("x")), 0);
    EXPECT_EQ(call(1, atom("foo")), 1);
    EXPECT_EQ(call(2, nil_atom), 1);
    std::string text;
    ASSERT_TRUE(lzw_decompress(close_output(file), text));
    EXPECT_EQ(text, "\nfoo");
}

// Text written to the stream before the encoder starts is still in the stream's buffer: it must
// reach the file first, ahead of the compressed bytes written straight to the file.
TEST_F(compression, buffered_text_comes_before_the_compressed_bytes)
{
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    stream_slot &out = m->slots[m->current_output];
    FILE *saved = out.file;
    out.file = file;
    alloc_write_buffer(out);
    append_to_slot(out, "header|", 7);
    EXPECT_EQ(call(0, nil_atom), 1);
    EXPECT_EQ(call(1, atom("body")), 1);
    EXPECT_EQ(call(2, nil_atom), 1);
    free_write_buffer(out);
    out.file = saved;
    std::rewind(file);
    std::string written;
    for (int c; (c = std::fgetc(file)) != EOF;)
        written.push_back(static_cast<char>(c));
    std::fclose(file);
    ASSERT_EQ(written.substr(0, 7), "header|");
    std::string text;
    ASSERT_TRUE(lzw_decompress(written.substr(7), text));
    EXPECT_EQ(text, "\nbody");
}

} // namespace
