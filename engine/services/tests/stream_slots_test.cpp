/*
 * Exercises the slot buffers directly: how an editor line is split into input-area pieces, how
 * inserted text goes ahead of unread input, where clause reading stops, when written text reaches
 * standard output, and what happens when the slot table is full.
 */
#include "text_fixture.h"

namespace {

using stream_slots_test = text_test;

TEST_F(stream_slots_test, EditorLinesReachTheBufferInPieces) {
    pending_line line{std::string(5000, 'x'), true};
    std::vector<char> buffer(input_area_size);
    // The first piece takes 4094 bytes and waiting stays set. The second takes the remaining 906
    // plus the newline, 907 bytes in all, and clears waiting.
    EXPECT_EQ(take_pending_line(line, buffer.data(), input_area_size), 4094);
    EXPECT_TRUE(line.waiting);
    EXPECT_EQ(take_pending_line(line, buffer.data(), input_area_size), 907);
    EXPECT_EQ(buffer[906], '\n');
    EXPECT_FALSE(line.waiting);
}

TEST_F(stream_slots_test, InsertedTextComesFirstAndGrowsTheBuffer) {
    const int number = input_slot("rest.");
    stream_slot& slot = m->slots[number];
    EXPECT_EQ(get_slot_char(slot), 'r');
    // q goes in front of the unread est., giving qest., and the area keeps its size.
    insert_input_text(slot, "q");
    EXPECT_EQ(slot.input_size, input_area_size);
    const std::string big(5000, 'b');
    // The 5002 bytes do not fit, so the area doubles, and the inserted clause is read before qest.
    insert_input_text(slot, (big + ".\n").c_str());
    EXPECT_EQ(slot.input_size, 2 * input_area_size);
    EXPECT_EQ(read_term_from_slot(slot, m), atom(big.c_str()));
    EXPECT_EQ(read_term_from_slot(slot, m), atom("qest"));
    EXPECT_EQ(get_slot_char(slot), 0);
}

TEST_F(stream_slots_test, ReadingStopsAfterTheClause) {
    const int number = input_slot("a.\nb. c.");
    stream_slot& slot = m->slots[number];
    read_term_from_slot(slot, m);
    // The newline after a. is taken with the clause, but the space after b. is left, and one
    // newline has been counted.
    EXPECT_EQ(peek_slot_char(slot), 'b');
    read_term_from_slot(slot, m);
    EXPECT_EQ(peek_slot_char(slot), ' ');
    EXPECT_EQ(slot.line, 2);
}

TEST_F(stream_slots_test, FlushesWriteOnlyWhatWasBuffered) {
    stream_slot& out = m->slots[0];
    testing::internal::CaptureStdout();
    // Flushing an empty buffer prints nothing, and partial text with no newline is held back.
    flush_slot(out);
    flush_write_buffer(out, out.write_pos);
    append_to_slot(out, "partial", 7);
    settle_written_text(out);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    // Once a newline has been appended, settling sends out the held text together with what
    // follows it.
    append_to_slot(out, " line\nmore", 10);
    settle_written_text(out);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "partial line\nmore");
    EXPECT_EQ(out.write_buffer[0], 'e');
    testing::internal::CaptureStdout();
    const std::string long_text(20000, 'z');
    append_to_slot(out, long_text.data(), long_text.size());
    // A text longer than the buffer still comes out whole on flush.
    flush_slot(out);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), long_text);
}

TEST_F(stream_slots_test, SlotTableRunsOut) {
    for (int i = 3; i < STREAM_SLOTS; ++i) m->slots[i].kind = STREAM_OUTPUT_FILE;
    testing::internal::CaptureStderr();
    // With every slot from 3 up taken, the allocator returns 0 and prints a message; once the
    // slots are freed it gives 3.
    EXPECT_EQ(alloc_stream_slot(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many files open\n");
    for (int i = 3; i < STREAM_SLOTS; ++i) m->slots[i].kind = STREAM_FREE;
    EXPECT_EQ(alloc_stream_slot(m), 3);
}

}  // namespace
