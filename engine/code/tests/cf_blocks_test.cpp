// Blocks compiled in place: their layout on the heap, a refused list that changes nothing, and
// the listing of print_code/1.
#include <string>

#include "code/cf_blocks.h"
#include "code/printer.h"
#include "code/tests/code_room_test.h"

namespace {

class cf_blocks : public code_room_test {
protected:
    uint32_t instruction[2] = {0, 1};  // a built-in whose argument is A1

    term_cell ins(std::initializer_list<term_cell> args) { return structure("i", args); }
    term_cell head(const char *name) { return structure("h", {atom(name), make_int(0)}); }
    int cf_load(term_cell list)
    {
        m->A[1] = list;
        m->saved_P = instruction;
        return b_cf_load(m);
    }
};

TEST_F(cf_blocks, a_list_of_end_clauses_alone_makes_a_block_of_sixteen_bytes)
{
    term_cell *before = m->H;
    const term_cell items = list({head("p"), ins({make_int(OP_end_clauses)})});
    term_cell *block = m->H;
    ASSERT_EQ(cf_load(items), 1);
    EXPECT_EQ(m->H - block, 4);
    EXPECT_EQ(block[0], used_functors_tagged);
    EXPECT_EQ(block[1], 0u);
    EXPECT_EQ(block[2], opcode_handler(OP_end_clauses));
    EXPECT_EQ(block[3], 0u);
    EXPECT_EQ(entries[user_functor("p", 0)], addr_to_word(block + 2));
    EXPECT_EQ(m->heap_floor, m->H);
    EXPECT_GT(m->H, before);
}

TEST_F(cf_blocks, loading_a_predicate_again_keeps_one_entry_and_retires_the_old_block)
{
    ASSERT_EQ(cf_load(list({head("again"), ins({make_int(OP_end_clauses)})})), 1);
    const size_t entries_after_first = cf_state.table.size();
    const uint32_t first = entries[user_functor("again", 0)];
    ASSERT_EQ(cf_load(list({head("again"), ins({make_int(OP_nop)}), ins({make_int(OP_end_clauses)})})), 1);
    EXPECT_EQ(cf_state.table.size(), entries_after_first);
    EXPECT_NE(entries[user_functor("again", 0)], first);
    EXPECT_EQ(cf_state.retired.back(), first);
}

TEST_F(cf_blocks, a_refused_list_leaves_heap_and_table_as_they_were)
{
    const term_cell items = list({head("q"), ins({make_int(OP_cf_putargs1), atom("x")}),
                                    ins({make_int(OP_jump), make_int(9)}), ins({make_int(OP_end_clauses)})});
    const size_t entries_before = cf_state.table.size();
    term_cell *top = m->H;
    testing::internal::CaptureStdout();
    EXPECT_EQ(cf_load(items), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid .w file opcode 133\n");
    EXPECT_EQ(m->H, top);
    EXPECT_EQ(cf_state.table.size(), entries_before);
    EXPECT_EQ(entries[user_functor("q", 0)], 0u);
}

TEST_F(cf_blocks, print_code_lists_the_block_with_its_terms)
{
    const term_cell goal = structure("log", {atom("hello")});
    const term_cell items = list({head("r"), ins({make_int(OP_allocate), make_int(3)}),
                                    ins({make_int(OP_cf_deallex), goal}), ins({make_int(OP_end_clauses)})});
    ASSERT_EQ(cf_load(items), 1);
    testing::internal::CaptureStdout();
    print_code_for_pred(atom("r"), m);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.rfind("CF Block @ ", 0), 0u) << text;
    EXPECT_NE(text.find("allocate Y3"), std::string::npos) << text;
    EXPECT_NE(text.find("cf_deallex"), std::string::npos) << text;
    EXPECT_NE(text.find("(log(hello))"), std::string::npos) << text;
}

}  // namespace
