/*
 * Checks stream properties on file streams: seeks and position queries past 100,000,000 bytes, the
 * eof_action setting, and that closing a slot drops its alias and properties. Reading goes one
 * code at a time through stream_unit_3. Positions are built on the heap as terms before each seek
 * or comparison.
 */
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "logicore/unify.h"
#include "services/stream_builtins.h"
#include "services/stream_properties.h"
#include "file_fixture.h"

namespace {

class stream_properties_test : public file_text_test {
protected:
    int open(const std::string& name, int mode) {
        const term_cell stream = var();
        if (!call(b_dollar_open_3, {file(name), make_int(mode), stream})) return -1;
        return int_value(deref(stream));
    }

    // Reads one code with stream_unit_3 and op 0 and returns it, or -1 at the end.
    int next_code(int stream) {
        const term_cell c = var();
        EXPECT_TRUE(call(stream_unit_3, {make_int(stream), make_int(0), c}));
        return int_value(deref(c));
    }

    // Builds [Hi, 100000000 | Lo] in four heap cells and moves H past them so later terms do not
    // overwrite it. The byte it stands for is Hi * 100000000 + Lo, so (3, 5) is 300000005.
    term_cell position_list(int32_t hi, int32_t lo) {
        term_cell* cells = m->H;
        cells[0] = make_int(hi);
        cells[1] = make_list(cells + 2);
        cells[2] = make_int(100000000);
        cells[3] = make_int(lo);
        m->H += 4;
        return make_list(cells);
    }

    // '$stream_position'(Byte), the bare byte form a seek takes.
    term_cell at_byte(term_cell byte) {
        term_cell* cells = m->H;
        // Two cells hold the functor and its single argument, and H moves past them.
        cells[0] = functor_header_cell(0, 1, "$stream_position");
        cells[1] = byte;
        m->H += 2;
        return make_ref(cells);
    }
};

// Positions beyond 100,000,000 bytes travel as [Hi, 100000000 | Lo]: a sparse file puts a
// byte past that mark, which a seek to that form reaches and a position query gives back.
TEST_F(stream_properties_test, LargePositionsGoBothWays) {
    const std::string path = dir + "/big.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // One byte written at offset 300000005 leaves a sparse file whose only data is Z.
    ASSERT_EQ(pwrite(fd, "Z", 1, 300000005), 1);
    ::close(fd);
    const int in = open("big.txt", 1);
    ASSERT_GE(in, 3);
    ASSERT_TRUE(call(stream_seek_2, {make_int(in), at_byte(position_list(3, 5))}));
    EXPECT_EQ(next_code(in), 'Z');
    const term_cell position = var();
    ASSERT_TRUE(call(b_io_misc_3, {make_int(1), make_int(in), position}));
    // After Z has been read the position is 300000006, which comes back as [3, 100000000 | 6].
    EXPECT_TRUE(unify_terms(position, position_list(3, 6), m));
    // A negative Hi, a negative byte, and a list not wrapped in '$stream_position' are all
    // refused.
    EXPECT_FALSE(call(stream_seek_2, {make_int(in), at_byte(position_list(-1, 5))}));
    EXPECT_FALSE(call(stream_seek_2, {make_int(in), at_byte(make_int(-1))}));
    EXPECT_FALSE(call(stream_seek_2, {make_int(in), position_list(3, 5)}));
}

// Past its end, a stream with the action eof_code gives -1 without asking the file again;
// with reset it reads what was added since.
TEST_F(stream_properties_test, ActionAtTheEndDecidesWhetherTheSourceIsAskedAgain) {
    for (const char* action : {"eof_code", "reset"}) {
        // Rewriting the file truncates it to a, so both actions start from the same state.
        std::ofstream(dir + "/grow.txt") << "a";
        const int in = open("grow.txt", 1);
        ASSERT_GE(in, 3);
        ASSERT_TRUE(call(stream_set_3, {make_int(in), atom("eof_action"), atom(action)}));
        EXPECT_EQ(next_code(in), 'a');
        EXPECT_EQ(next_code(in), -1);
        std::ofstream(dir + "/grow.txt", std::ios::app) << "b";
        const term_cell permits = var();
        // The stream still permits text input after it has reached its end.
        ASSERT_TRUE(call(stream_permits_3, {make_int(in), atom("text_in"), permits}));
        EXPECT_EQ(deref(permits), atom("ok"));
        EXPECT_EQ(next_code(in), std::string(action) == "reset" ? 'b' : -1) << action;
        // Closing frees the slot for the next pass of the loop.
        ASSERT_TRUE(call(b_dollar_close_1, {make_int(in)}));
    }
}

// Closing a stream drops its aliases; the slot's next stream has none of the old properties.
TEST_F(stream_properties_test, ClosingForgetsTheStream) {
    std::ofstream(dir + "/a.txt") << "x";
    const int first = open("a.txt", 1);
    ASSERT_TRUE(call(stream_set_3, {make_int(first), atom("alias"), atom("mine")}));
    ASSERT_TRUE(call(stream_set_3, {make_int(first), atom("type"), atom("binary")}));
    const term_cell found = var();
    ASSERT_TRUE(call(stream_alias_2, {atom("mine"), found}));
    EXPECT_EQ(deref(found), make_int(first));
    ASSERT_TRUE(call(b_dollar_close_1, {make_int(first)}));
    EXPECT_FALSE(call(stream_alias_2, {atom("mine"), var()}));
    const int second = open("a.txt", 2);
    // The freed slot is handed out again, with the default text type and the mode of the new open.
    ASSERT_EQ(second, first);
    const term_cell type = var(), mode = var();
    ASSERT_TRUE(call(stream_get_3, {make_int(second), atom("type"), type}));
    ASSERT_TRUE(call(stream_get_3, {make_int(second), atom("mode"), mode}));
    EXPECT_EQ(deref(type), atom("text"));
    EXPECT_EQ(deref(mode), atom("write"));
    const term_cell standard = var();
    // user_error is an alias of slot 1 and is still there after the close.
    ASSERT_TRUE(call(stream_alias_2, {atom("user_error"), standard}));
    EXPECT_EQ(deref(standard), make_int(1));
}

}  // namespace
