/*
 * Tests the compressed stream builtins on files in the fixture's directory. open_compressed calls
 * b_open_compressed_4 with a mode and a header atom and returns the new stream number, or -1 when
 * the call fails. Written output is checked in the stored file by its header prefix and by
 * decoding the rest with lzw_decompress, and it is also read back term by term through the stream
 * builtins. Other tests cover output that is still open when the process exits, refused openings
 * with their stderr messages, and compression laid over an open plain stream whose closing returns
 * to the plain stream.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "code/lzw.h"
#include "services/compressed_streams.h"
#include "services/stream_builtins.h"
#include "file_fixture.h"

namespace {

class compressed_streams_test : public file_text_test {
protected:
    // In these tests mode 2 opens for writing and mode 1 for reading.
    int open_compressed(const std::string& name, int mode, const char* header) {
        const term_cell stream = var();
        if (!call(b_open_compressed_4, {file(name), make_int(mode), stream, atom(header)}))
            return -1;
        return int_value(deref(stream));
    }

    // EXPECT rather than ASSERT: a failed decode is reported, but whatever text came out is still
    // returned for comparison.
    std::string unpack(const std::string& packed) {
        std::string text;
        EXPECT_TRUE(lzw_decompress(packed, text));
        return text;
    }
};

TEST_F(compressed_streams_test, WriteThenReadBack) {
    const int out = open_compressed("c.txt", 2, "214\n2\n");
    ASSERT_GE(out, 3);
    EXPECT_EQ(m->slots[out].kind, STREAM_CALLBACK);
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        const std::string clause = "fact(" + std::to_string(i) + ", 'x y', [a, b]).\n";
        expected += clause;
        EXPECT_TRUE(call(b_dollar_write_3, {make_int(out), read_text(clause), make_int(1)}));
        // put/1 writes to the current output, so the compressed stream is made current before each
        // call.
        m->current_output = out;
        EXPECT_TRUE(call(b_put_1, {make_int('.')}));
        EXPECT_TRUE(call(b_put_1, {make_int('\n')}));
    }
    EXPECT_TRUE(call(b_dollar_close_1, {make_int(out)}));
    EXPECT_EQ(m->slots[out].kind, STREAM_FREE);
    const std::string stored = contents("c.txt");
    ASSERT_EQ(stored.substr(0, 6), "214\n2\n");
    // After the 6-byte header every stored byte lies in 32..159, and the 300 clauses must shrink
    // to under half their plain size.
    for (size_t i = 6; i < stored.size(); ++i) {
        ASSERT_GE(static_cast<unsigned char>(stored[i]), 32u);
        ASSERT_LE(static_cast<unsigned char>(stored[i]), 159u);
    }
    EXPECT_LT(stored.size(), expected.size() / 2);

    const int in = open_compressed("c.txt", 1, "214\n2\n");
    ASSERT_GE(in, 3);
    for (int i = 0; i < 300; ++i) {
        const term_cell t = var();
        ASSERT_TRUE(call(b_dollar_read_2, {make_int(in), t}));
        // Terms come back in written form, with the spaces after commas gone: "fact(0,'x
        // y',[a,b])".
        ASSERT_EQ(written(t), "fact(" + std::to_string(i) + ",'x y',[a,b])");
    }
    const term_cell last = var();
    // Once the 300 clauses are read, one more read gives end_of_file rather than failing.
    EXPECT_TRUE(call(b_dollar_read_2, {make_int(in), last}));
    EXPECT_EQ(deref(last), atom("end_of_file"));
    EXPECT_TRUE(call(b_dollar_close_1, {make_int(in)}));
    EXPECT_EQ(m->slots[in].kind, STREAM_FREE);
}

TEST_F(compressed_streams_test, OpenOutputIsCompleteAtExit) {
    // The child exits without closing the stream, and the parent then finds the header followed by
    // the complete "\nunfinished", so pending output reaches the file at exit.
    EXPECT_EXIT(
        {
            const int out = open_compressed("exit.txt", 2, "H");
            call(b_dollar_write_3, {make_int(out), atom("unfinished"), make_int(0)});
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string stored = contents("exit.txt");
    ASSERT_EQ(stored.substr(0, 1), "H");
    EXPECT_EQ(unpack(stored.substr(1)), "\nunfinished");
}

TEST_F(compressed_streams_test, RefusedOpenings) {
    // The file starts with "HDR\n", but its body is plain text, so a mismatched header and a
    // matching header over data that is not compressed both fail.
    std::ofstream(dir + "/plain.txt") << "HDR\nnot compressed";
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_compressed("plain.txt", 1, "XYZ"), -1);
    EXPECT_EQ(open_compressed("plain.txt", 1, "HDR\n"), -1);
    EXPECT_EQ(open_compressed("missing.txt", 1, "HDR"), -1);
    EXPECT_EQ(open_compressed("plain.txt", 9, "HDR"), -1);
    EXPECT_EQ(open_compressed(".", 2, "HDR"), -1);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("invalid init_string\n"), std::string::npos);
    EXPECT_NE(errors.find("invalid compressed"), std::string::npos);
    EXPECT_NE(errors.find("No such file"), std::string::npos);
    EXPECT_NE(errors.find("invalid mode for opening file\n"), std::string::npos);
    EXPECT_NE(errors.find("Is a directory"), std::string::npos);
    // No refused opening may leave any slot from 3 up in use.
    for (int i = 3; i < STREAM_SLOTS; ++i) EXPECT_EQ(m->slots[i].kind, STREAM_FREE);

    // A file already open for writing cannot be opened again.
    const int first = open_compressed("twice.txt", 2, "H");
    ASSERT_GE(first, 3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_compressed("twice.txt", 2, "H"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR opening file: file already open\n");
}

TEST_F(compressed_streams_test, LayerOnAnOpenStream) {
    const term_cell stream = var();
    ASSERT_TRUE(call(b_dollar_open_3, {file("mixed.txt"), make_int(2), stream}));
    const term_cell number = deref(stream);
    EXPECT_TRUE(call(b_dollar_write_3, {number, atom("plain"), make_int(0)}));
    // 200 is not an open stream, so the call fails. Given the open stream's number, the slot turns
    // into a callback stream and closing it goes back to the plain file stream, which can still be
    // written.
    EXPECT_FALSE(call(b_open_compressed_4, {make_int(0), make_int(2), make_int(200), atom("|")}));
    EXPECT_TRUE(call(b_open_compressed_4, {make_int(7), make_int(2), number, atom("|")}));
    EXPECT_EQ(m->slots[int_value(number)].kind, STREAM_CALLBACK);
    EXPECT_TRUE(call(b_dollar_write_3, {number, atom("packed"), make_int(0)}));
    EXPECT_TRUE(call(b_dollar_close_1, {number}));
    EXPECT_EQ(m->slots[int_value(number)].kind, STREAM_OUTPUT_FILE);
    EXPECT_TRUE(call(b_dollar_write_3, {number, atom("tail"), make_int(0)}));
    EXPECT_TRUE(call(b_dollar_close_1, {number}));
    const std::string stored = contents("mixed.txt");
    ASSERT_EQ(stored.substr(0, 6), "plain|");
    ASSERT_EQ(stored.substr(stored.size() - 4), "tail");
    // The compressed part lies between the 6 bytes "plain|" and the final 4 bytes "tail".
    EXPECT_EQ(unpack(stored.substr(6, stored.size() - 10)), "\npacked");
}

}  // namespace
