// Blocks compiled in place: their layout on the heap, refused lists that change nothing, and
// the listing of print_code/1.
#include <random>
#include <string>
#include <vector>

#include "code/cf_blocks.h"
#include "code/loader_builtins.h"
#include "code/printer.h"
#include "code/tests/code_room_test.h"

namespace {

// Fixture that builds instruction lists as terms and passes them to the in-place loader built-in,
// so each test can read the block it lays on the heap and the entry it sets.
class cf_blocks : public code_room_test {
protected:
    uint32_t instruction[2] = {0, 1};  // a built-in whose argument is A1

    // Wraps an opcode and its operands as one i/N structure, the form every element after the head
    // takes.
    term_cell ins(std::initializer_list<term_cell> args) { return structure("i", args); }
    // The head element h(Name, 0); the tests then look the predicate up under arity 0.
    term_cell head(const char *name) { return structure("h", {atom(name), make_int(0)}); }
    // Builds a proper list that keeps the vector's order; an empty vector gives nil_atom.
    term_cell list_of(const std::vector<term_cell> &items)
    {
        term_cell result = nil_atom;
        // Walks backwards with a pre-decrement because each cons puts its item in front of the
        // list built so far.
        for (auto it = items.end(); it != items.begin();)
            result = cons(*--it, result);
        return result;
    }
    // Puts the list in A1 and points saved_P at the fixture's instruction before calling
    // b_cf_load; the tests expect 1 when the list loads and 0 when it is refused.
    int cf_load(term_cell list)
    {
        m->A[1] = list;
        m->saved_P = instruction;
        return b_cf_load(m);
    }
};

TEST_F(cf_blocks, a_block_of_one_instruction_lies_on_the_heap_with_its_length_twice)
{
    term_cell *before = m->H;
    // The list is built before block is taken, so the cells counted from block onward are the
    // loaded block's own.
    const term_cell items = list({head("p"), ins({make_int(OP_flock_success)}), ins({make_int(OP_end_clauses)})});
    term_cell *block = m->H;
    ASSERT_EQ(cf_load(items), 1);
    // Five cells: a header, the length 4, the two handlers in list order, and the length 4 again.
    EXPECT_EQ(m->H - block, 5);
    EXPECT_EQ(block[0], used_functors_tagged);
    EXPECT_EQ(block[1], 4u);
    EXPECT_EQ(block[2], opcode_handler(OP_flock_success));
    EXPECT_EQ(block[3], opcode_handler(OP_end_clauses));
    EXPECT_EQ(block[4], 4u);
    // The entry points past the header and the first length word, at the first handler.
    EXPECT_EQ(entries[user_functor("p", 0)], addr_to_word(block + 2));
    // The floor is raised to the new top, so the block stays below it.
    EXPECT_EQ(m->heap_floor, m->H);
    EXPECT_GT(m->H, before);
}

TEST_F(cf_blocks, loading_a_predicate_again_keeps_one_entry_and_retires_the_old_block)
{
    ASSERT_EQ(cf_load(list({head("again"), ins({make_int(OP_flock_success)}), ins({make_int(OP_end_clauses)})})), 1);
    const size_t entries_after_first = cf_state.table.size();
    const uint32_t first = entries[user_functor("again", 0)];
    ASSERT_EQ(cf_load(list({head("again"), ins({make_int(OP_nop)}), ins({make_int(OP_flock_success)}),
                            ins({make_int(OP_end_clauses)})})),
              1);
    // The second load reuses the predicate's table slot, so the size stays; the entry moves to a
    // new block and the old entry is the last one retired.
    EXPECT_EQ(cf_state.table.size(), entries_after_first);
    EXPECT_NE(entries[user_functor("again", 0)], first);
    EXPECT_EQ(cf_state.retired.back(), first);
}

// A predicate compiled in place has its block on the heap: code loaded over it into the zone
// lets the heap block go to the heap collector and counts no zone block as released; the zone
// block replaced in its turn is counted.
TEST_F(cf_blocks, code_loaded_over_a_heap_block_releases_no_zone_block)
{
    // The counters are cleared after the heap load, so any release counted from here comes from
    // the move into the zone.
    ASSERT_EQ(cf_load(list({head("moved"), ins({make_int(OP_flock_success)}), ins({make_int(OP_end_clauses)})})), 1);
    codezone.released_bytes = 0;
    codezone.lowest_released_block = nullptr;
    m->A[1] = atom("moved");
    m->saved_P = instruction;
    ASSERT_EQ(b_add_dynamic_predicate_1(m), 1);
    EXPECT_EQ(codezone.released_bytes, 0);
    EXPECT_EQ(codezone.lowest_released_block, nullptr);

    const uint32_t zone_entry = entries[user_functor("moved", 0)];
    ASSERT_TRUE(code_zone_holds(zone_entry));
    // Releasing the zone entry does count: its bytes, and a lowest block that starts
    // BLOCK_HEADER_BYTES below the entry.
    release_code_block(zone_entry);
    EXPECT_GT(codezone.released_bytes, 0);
    EXPECT_EQ(codezone.lowest_released_block, word_to_addr<char>(zone_entry) - BLOCK_HEADER_BYTES);
}

// Lists whose code would run off the block's end or jump to where no instruction starts, or
// whose pack could not have its tables: each is refused with the message naming the
// instruction, and nothing is written.
TEST_F(cf_blocks, code_that_would_run_off_its_block_or_into_an_instruction_is_refused)
{
    const term_cell active = ins({make_int(OP_active_yvar), make_int(1), make_int(0), make_int(0)});
    const term_cell end = ins({make_int(OP_end_clauses)});
    const term_cell success = ins({make_int(OP_flock_success)});
    const term_cell reset = ins({make_int(OP_inplace_reset)});
    const term_cell compile = ins({make_int(OP_flock_inplace_compile), atom("goal")});
    struct case_t {
        std::vector<term_cell> code;
        const char *message;
    };
    // Each list pairs with the exact line the loader prints for the instruction it refuses.
    const case_t cases[] = {
        {{end}, "invalid .w file opcode 361\n"},
        {{ins({make_int(OP_cf_putargs1), atom("x")}), end}, "invalid .w file opcode 361\n"},
        {{ins({make_int(OP_jump), make_int(1)}), ins({make_int(OP_label), make_int(1)}), end},
         "invalid .w file opcode 361\n"},
        {{reset, success, end}, "invalid .w file opcode 223\n"},
        {{ins({make_int(OP_allocate), make_int(2)}), reset, success, end}, "invalid .w file opcode 223\n"},
        {{compile, active, success, end}, "invalid .w file opcode 182\n"},
        {{compile, active, ins({make_int(OP_label), make_int(1)}), reset, end}, "invalid .w file opcode 362\n"},
        {{ins({make_int(OP_flock_retry)}), success, end}, "invalid .w file opcode 181\n"},
        {{ins({make_int(OP_flock_start), make_int(1), make_int(-4), make_int(0)}), success, end},
         "invalid .w file opcode 178\n"},
    };
    // Each case follows head("off"); a refusal must print only its line, leave the heap top where
    // it was and leave the entry at 0.
    for (const case_t &c : cases) {
        std::vector<term_cell> items{head("off")};
        items.insert(items.end(), c.code.begin(), c.code.end());
        const term_cell listed = list_of(items);
        term_cell *top = m->H;
        testing::internal::CaptureStdout();
        EXPECT_EQ(cf_load(listed), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(m->H, top);
        EXPECT_EQ(entries[user_functor("off", 0)], 0u);
    }
    // The pair as the pack compiler writes it, at the end of a branch, is taken.
    EXPECT_EQ(cf_load(list({head("off"), compile, active, reset, end})), 1);
}

// Pack lists with an opcode or an operand changed, an element dropped or doubled, drawn from a
// fixed seed: each is loaded or refused, none ends the process, and a sound list loads after.
TEST_F(cf_blocks, fuzzed_pack_lists_are_loaded_or_refused)
{
    // A fixed seed draws the same 300 variants on every run.
    std::mt19937 random(20261215);
    // Gives a value in [0, n); n is never 0 here, because every variant starts from a fresh copy
    // of the 15-element pack and drops at most one element.
    auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const std::vector<std::vector<int>> pack = {
        {OP_flock_start, 1, 2, 0}, {OP_allocate, 2}, {OP_flock_try, 0}, {OP_active_yvar, 1, 0, 0},
        {OP_flock_fill, 1}, {OP_flock_fill, 2}, {OP_label, 1}, {OP_cf_call_atom, -1}, {OP_active_yvar, 1, 0, 0},
        {OP_flock_success}, {OP_label, 2}, {OP_flock_inplace_compile, -1}, {OP_active_yvar, 1, 0, 0},
        {OP_inplace_reset}, {OP_end_clauses},
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int variant = 0; variant < 300; ++variant) {
        std::vector<std::vector<int>> items = pack;
        const size_t chosen = below(items.size());
        // variant % 4 picks the change: 0 drops an element, 1 gives it an opcode below 370, 2
        // doubles it, 3 sets one operand to a value in [-20, 19].
        switch (variant % 4) {
        case 0: items.erase(items.begin() + static_cast<long>(chosen)); break;
        case 1: items[chosen][0] = static_cast<int>(below(370)); break;
        case 2: items.insert(items.begin() + static_cast<long>(chosen), items[chosen]); break;
        default:
            // An element holding only its opcode has no operand to change, so that variant loads
            // the pack unchanged.
            if (items[chosen].size() > 1)
                items[chosen][1 + below(items[chosen].size() - 1)] = static_cast<int>(below(40)) - 20;
        }
        std::vector<term_cell> elements{head("fuzzed")};
        for (const std::vector<int> &item : items) {
            std::vector<term_cell> args;
            for (int v : item)
                args.push_back(v == -1 ? structure("goal", {var()}) : make_int(v));
            // The structure is written straight onto the heap, a functor header and then the
            // arguments, because its operand count varies and ins takes only a fixed initializer
            // list.
            term_cell *cells = m->H;
            cells[0] = functor_header_cell(0, static_cast<int32_t>(args.size()), "i");
            for (size_t k = 0; k < args.size(); ++k)
                cells[k + 1] = args[k];
            m->H += args.size() + 1;
            elements.push_back(make_ref(cells));
        }
        // The result is not checked: each variant only has to return, loaded or refused.
        cf_load(list_of(elements));
    }
    // Output from the refusals is captured and dropped so it does not fill the test log.
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // After all the variants, a sound list still loads and its size reads as 1.
    ASSERT_EQ(cf_load(list({head("sound"), ins({make_int(OP_flock_success)}), ins({make_int(OP_end_clauses)})})), 1);
    EXPECT_EQ(cf_size_of(user_functor("sound", 0), m), 1);
}

TEST_F(cf_blocks, system_and_dynamic_predicates_keep_their_code)
{
    const term_cell code = list({head("kept"), ins({make_int(OP_flock_success)}), ins({make_int(OP_end_clauses)})});
    const int32_t kept = user_functor("kept", 0);
    // A protected functor refuses the load and keeps no entry; the flag is cleared afterwards with
    // a cast because ~ yields an int.
    functab[kept].flags |= FUNCTOR_PROTECTED;
    EXPECT_EQ(cf_load(code), 0);
    EXPECT_EQ(entries[kept], 0u);
    functab[kept].flags &= static_cast<unsigned char>(~FUNCTOR_PROTECTED);

    m->saved_P = instruction;
    m->A[1] = atom("kept");
    ASSERT_EQ(b_add_dynamic_predicate_1(m), 1);
    const uint32_t dynamic_code = entries[kept];
    // A dynamic predicate's code stays in place when the load is refused.
    EXPECT_EQ(cf_load(code), 0);
    EXPECT_EQ(entries[kept], dynamic_code);
}

TEST_F(cf_blocks, a_refused_list_leaves_heap_and_table_as_they_were)
{
    const term_cell items = list({head("q"), ins({make_int(OP_cf_putargs1), atom("x")}),
                                    ins({make_int(OP_jump), make_int(9)}), ins({make_int(OP_end_clauses)})});
    const size_t entries_before = cf_state.table.size();
    term_cell *top = m->H;
    testing::internal::CaptureStdout();
    EXPECT_EQ(cf_load(items), 0);
    // The printed line names the refused instruction; heap top, table size and entry all stay as
    // they were.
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
    // rfind from position 0 only tests a prefix: the listing starts with the block line, and the
    // goal operand is printed in parentheses.
    EXPECT_EQ(text.rfind("CF Block @ ", 0), 0u) << text;
    EXPECT_NE(text.find("allocate Y3"), std::string::npos) << text;
    EXPECT_NE(text.find("cf_deallex"), std::string::npos) << text;
    EXPECT_NE(text.find("(log(hello))"), std::string::npos) << text;
}

}  // namespace
