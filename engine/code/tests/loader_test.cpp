// The loader: the three text modes, fusion, hash switches, active-variable tables, protection,
// and the refusal of malformed bodies.
#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "code/loader.h"
#include "code/tests/code_room_test.h"
#include "code/code_state.h"

namespace {

using ops = std::vector<int>;

// The loader fixture adds nothing to code_room_test; it gives the suite its name.
class loader : public code_room_test {};

const uint32_t *entry_code(const char *name, int arity)
{
    // The entry word of a user-module predicate is turned into a pointer to its first code word.
    return word_to_addr<uint32_t>(entries[user_functor(name, arity)]);
}

// Parameterised over the text mode, instantiated below with 0, 1 and 2.
class worked_example : public loader, public ::testing::WithParamInterface<int> {};

// The file_separator/1 predicate of module boot, loaded from mode 0, 1 and 2 text.
TEST_P(worked_example, answers_for_both_separators_and_a_variable)
{
    int mode = GetParam();
    // Mode 0 has its own fixture text; modes 1 and 2 both read the mode 1 text.
    std::string text = FIXTURE(mode == 0 ? "file_separator_mode0.w" : "file_separator_mode1.w");
    ASSERT_EQ(load_body(text, mode), 1);
    // The predicate lives in module boot, not user, so its functor is looked up through that
    // module's index.
    int32_t boot = module_index(atom_lookup(0, "boot"));
    int32_t f = func_lookup(boot, 1, "file_separator");
    ASSERT_NE(entries[f], 0u);
    EXPECT_EQ(run_functor(f, {atom("/")}), 0);
    EXPECT_EQ(run_functor(f, {atom("\\")}), 0);
    // ':' is neither separator, so the call fails with 2.
    EXPECT_EQ(run_functor(f, {atom(":")}), 2);
    term_cell x = var();
    // With an unbound argument the first answer binds /, a redo gives \, and a third try fails:
    // two answers, in clause order.
    ASSERT_EQ(run_functor(f, {x}), 0);
    EXPECT_EQ(deref(x), atom("/"));
    ASSERT_EQ(redo(), 0);
    EXPECT_EQ(deref(x), atom("\\"));
    EXPECT_EQ(redo(), 2);
}
INSTANTIATE_TEST_SUITE_P(modes, worked_example, ::testing::Values(0, 1, 2));

class fusion : public loader {
protected:
    void SetUp() override
    {
        // Every fusion test reads its predicates from the one fixture, loaded in mode 1 after the
        // base setup.
        loader::SetUp();
        ASSERT_EQ(load_body(FIXTURE("fusion.w"), 1), 1);
    }
};

TEST_F(fusion, common_sequences_become_combined_instructions)
{
    // Each case lists the opcodes left in a predicate after loading, with combined instructions
    // such as putp3 or getp3 standing for whole runs of instructions.
    struct {
        const char *name;
        ops expected;
    } cases[] = {
        {"puts", {OP_putp3, OP_putp2, OP_proceed, OP_end_clauses}},
        {"gets", {OP_getp3, OP_proceed, OP_end_clauses}},
        {"heads",
         {OP_getstr_tvar_tvar, OP_getlist_tvar_tvar, OP_uni_tval_tval, OP_uni_void_n, OP_proceed,
          OP_end_clauses}},
        {"labels", {OP_putpvar, OP_putpvar, OP_proceed, OP_end_clauses}},
        {"choices",
         {OP_gettbreg_try_me_else3, OP_gettbreg, OP_trymeelse3, OP_retrymeelse4, OP_trustmeelse5,
          OP_try_me_else, OP_proceed, OP_end_clauses}},
        {"checks",
         {OP_check_free_heap_body, OP_switchonlist_skip_1a, OP_switchonlist_skip, OP_proceed,
          OP_end_clauses}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loaded_opcodes(user_functor(c.name, 0)), c.expected) << c.name;
}

TEST_F(fusion, fused_operands_keep_their_registers_and_slots)
{
    // The checks read the loaded code byte by byte: bytes 4 to 7 of the first instruction hold its
    // registers, 7, 3, 2 and 1, and the int16 values from byte 8 on hold its slots, 4, 3 and 2.
    const auto *puts = reinterpret_cast<const uint8_t *>(entry_code("puts", 0));
    EXPECT_EQ((std::vector<int>{puts[4], puts[5], puts[6], puts[7]}), (std::vector<int>{7, 3, 2, 1}));
    const auto *slots = reinterpret_cast<const int16_t *>(puts + 8);
    EXPECT_EQ((std::vector<int>{slots[0], slots[1], slots[2]}), (std::vector<int>{4, 3, 2}));
    // The second instruction starts 16 bytes, four words, after the entry; its registers are at
    // its bytes 4 to 6.
    const uint8_t *second = puts + 16;
    EXPECT_EQ((std::vector<int>{second[4], second[5], second[6]}), (std::vector<int>{1, 5, 4}));

    const auto *heads = entry_code("heads", 0);
    const auto *bytes = reinterpret_cast<const uint8_t *>(heads);
    EXPECT_EQ((std::vector<int>{bytes[4], bytes[5], bytes[6]}), (std::vector<int>{2, 3, 4}));
    // heads[2], the third word, holds the functor cell of g/2 used by getstr_tvar_tvar.
    EXPECT_EQ(heads[2], functor_header_cell(0, 2, "g"));
    // getlist_tvar_tvar starts at byte 16, with its registers 2, 5 and 0 at bytes 16 to 18.
    EXPECT_EQ((std::vector<int>{bytes[16], bytes[17], bytes[18]}), (std::vector<int>{2, 5, 0}));
    EXPECT_EQ(heads[8], 3u);  // uni_void_n 3
}

TEST_F(fusion, hash_switch_gets_a_table_and_collision_chains)
{
    // The entry of switch/1 is a switchonbound instruction; the int16 at byte 6 holds the size of
    // its hash table, and the table's 16 words start four words in.
    const uint32_t *code = entry_code("switch", 1);
    ASSERT_EQ(label_to_opcode(code[0]), OP_switchonbound);
    int16_t size;
    std::memcpy(&size, reinterpret_cast<const char *>(code) + 6, 2);
    ASSERT_EQ(size, 16);
    const uint32_t *table = code + 4;
    // Bucket 1 holds the address of a chain of ifequal_ias_goto tests, three words each, with the
    // key in the third word of each test.
    const uint32_t *chain = word_to_addr<uint32_t>(table[1]);
    ASSERT_NE(chain, nullptr);
    std::vector<uint32_t> keys;
    // The chain is walked until the first other opcode; keys 1 and 17 share this bucket, and the
    // chain ends in fail for any key that matches none of them.
    while (label_to_opcode(*chain) == OP_ifequal_ias_goto) {
        keys.push_back(chain[2]);
        chain += 3;
    }
    EXPECT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0], make_int(1));
    EXPECT_EQ(keys[1], make_int(17));
    EXPECT_EQ(label_to_opcode(*chain), OP_fail);
    // A zero word is a bucket with no chain; at least 11 of the 16 must be empty.
    int empty = 0;
    for (int i = 0; i < 16; ++i)
        empty += table[i] == 0;
    EXPECT_GE(empty, 16 - 5);
}

TEST_F(loader, hash_table_size_follows_the_entry_count)
{
    struct {
        int entries;
        int size;
    } cases[] = {{0, 4}, {1, 4}, {2, 8}, {3, 8}, {6, 16}, {600, 1024}};
    for (const auto &c : cases) {
        // The body is built by hand in mode 1 text: the entry count is written into the switch,
        // and each pass of the loop below appends one entry.
        std::string text = "1 0 4 user 1 0 1 5 sized 1 0 0 363 -1 0 " + std::to_string(c.entries);
        for (int i = 0; i < c.entries; ++i)
            text += " 364 i " + std::to_string(i) + " 1";
        text += " 125 1 0 0 1 362 1 159 361 \n";
        ASSERT_EQ(load_body(text, 1), 1);
        int16_t size;
        // The size is read from the same place as in the hash switch test, the int16 at byte 6 of
        // the first instruction.
        std::memcpy(&size, reinterpret_cast<const char *>(entry_code("sized", 1)) + 6, 2);
        EXPECT_EQ(size, c.size) << c.entries;
    }
}

TEST_F(fusion, active_variable_lists_are_placed_before_end_clauses)
{
    const uint32_t *code = entry_code("yvars", 0);
    const uint32_t *first_call = code + 2;
    ASSERT_EQ(label_to_opcode(first_call[0]), OP_call);
    // The call's third word is an offset in words from the address of that word; following it
    // leads to the list placed before end_clauses, whose first three words are 2, 2 and 3.
    const uint32_t *list = first_call + 2 + static_cast<int32_t>(first_call[2]);
    EXPECT_EQ((std::vector<uint32_t>{list[0], list[1], list[2]}), (std::vector<uint32_t>{2, 2, 3}));
    // The word two places before the list holds rest_active_yvars.
    EXPECT_EQ(label_to_opcode(list[-2]), OP_rest_active_yvars);
    const uint32_t *second_call = first_call + 3;
    // The second call, three words after the first, keeps its single group in the word itself: top
    // bit set, 5 in bits 24 and up, 6 in the low bits.
    EXPECT_EQ(second_call[2], 0x80000000u | (5u << 24) | 6u);
}

// A single group above 127 cannot be a word of its own (its top bit marks a single word): it
// goes to the list before end_clauses, as several groups do.
TEST_F(loader, a_single_group_above_127_goes_to_the_list)
{
    std::string text = "1 0 4 user 2 0 0 4 wide 0 0 6 callee 1 0 0 "
                       "45 4000 72 1 193 1 200 6 72 1 193 1 127 5 77 1 361 \n";
    ASSERT_EQ(load_body(text, 1), 1);
    const uint32_t *first_call = entry_code("wide", 0) + 2;
    ASSERT_EQ(label_to_opcode(first_call[0]), OP_call);
    // A value below 0x1000000 is read as an offset to the list, not as a packed group.
    ASSERT_LT(static_cast<int32_t>(first_call[2]), 0x1000000);
    const uint32_t *list = first_call + 2 + static_cast<int32_t>(first_call[2]);
    // The list holds 1 and then the group packed as 200 in bits 24 and up and 6 below, without the
    // top bit.
    EXPECT_EQ((std::vector<uint32_t>{list[0], list[1]}), (std::vector<uint32_t>{1, (200u << 24) | 6u}));
    // The second call's group, 127 and 5, fits in one word, so it stays inline with the top bit
    // set.
    EXPECT_EQ(first_call[5], 0x80000000u | (127u << 24) | 5u);
}

TEST_F(loader, debug_code_starts_with_debug_entry_and_calls_the_debugging_forms)
{
    // The setting applies to the load below; reset_code_state runs right after the load, before
    // the opcodes are checked.
    code_state.debug_code_setting = 1;
    std::string text = "1 0 4 user 2 0 0 6 traced 0 0 6 callee 1 0 0 "
                       "45 2 72 1 193 1 0 0 77 1 361 \n";
    ASSERT_EQ(load_body(text, 1), 1);
    reset_code_state();
    // With debug code on, the predicate begins with debug_entry, and its call and the
    // deallocate-and-execute step take their debugging forms.
    EXPECT_EQ(loaded_opcodes(user_functor("traced", 0)),
              (ops{OP_debug_entry, OP_allocate, OP_debugging_call, OP_debugging_deallex,
                   OP_end_clauses}));
}

TEST_F(loader, protected_predicates_are_refused_or_replaced_as_the_option_says)
{
    std::string text = "1 0 4 user 1 0 0 7 guarded 1 0 0 159 361 \n";
    // The first load runs with protect_setting on, so guarded/0 is entered as protected; the
    // setting is turned off before the reloads.
    code_state.protect_setting = 1;
    ASSERT_EQ(load_body(text, 1), 1);
    code_state.protect_setting = 0;
    uint32_t first = entries[user_functor("guarded", 0)];
    code_state.overwrite_option = OVERWRITE_REFUSE;
    // Under OVERWRITE_REFUSE a reload returns 2, and the entry keeps the first code.
    EXPECT_EQ(load_body(text, 1), 2);
    EXPECT_EQ(entries[user_functor("guarded", 0)], first);
    code_state.overwrite_option = OVERWRITE_ALWAYS;
    // Under OVERWRITE_ALWAYS the reload returns 1 and the entry word changes.
    EXPECT_EQ(load_body(text, 1), 1);
    EXPECT_NE(entries[user_functor("guarded", 0)], first);
}

// The question about a protected predicate is answered on standard input.
TEST_F(loader, protected_predicate_keeps_its_code_unless_the_answer_is_yes)
{
    std::string text = "1 0 4 user 1 0 0 7 asked_p 1 0 0 159 361 \n";
    code_state.protect_setting = 1;
    ASSERT_EQ(load_body(text, 1), 1);
    code_state.protect_setting = 0;
    uint32_t first = entries[user_functor("asked_p", 0)];
    struct {
        const char *answer;
        bool replaced;
    } cases[] = {{"n\n", false}, {"", false}, {"y\n", true}, {"Yes\n", true}};
    for (const auto &c : cases) {
        // Each case runs in a death-test child process, so the redirected stdin and any change to
        // the entry table stay in that child. The child exits with 0 when the outcome matches the
        // case, 2 when it does not, and 3 when stdin cannot be reopened. The prompt is matched on
        // standard error.
        EXPECT_EXIT(
            {
                std::string path = testing::TempDir() + "answer.txt";
                std::FILE *answer = std::fopen(path.c_str(), "w");
                std::fputs(c.answer, answer);
                std::fclose(answer);
                if (!std::freopen(path.c_str(), "r", stdin))
                    std::exit(3);
                load_body(text, 1);
                bool replaced = entries[user_functor("asked_p", 0)] != first;
                std::exit(replaced == c.replaced ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "Really overwrite protected predicate asked_p/0 from module user")
            << c.answer;
    }
}

// Malformed bodies end the process with status 1 and never load half a predicate.
TEST_F(loader, malformed_bodies_are_refused)
{
    // Each case appends its body to the same header, except the last three, which bring their own
    // header text.
    const std::string head = "1 0 4 user 2 0 0 3 bad 0 1 1 g 1 0 0 ";
    struct {
        const char *what;
        std::string text;
        std::string message;
    } cases[] = {
        {"register above 249", head + "50 250 361 \n", "invalid .w file opcode 50"},
        {"symbol index outside the table", head + "27 1 7 159 361 \n", "invalid .w file opcode 27"},
        {"atom operand naming a functor", head + "27 1 1 159 361 \n", "invalid .w file opcode 27"},
        {"label never defined", head + "133 5 361 \n", "invalid .w file opcode 133"},
        {"opcode above 364", head + "400 361 \n", "bad opcode while loading 400"},
        {"the format's end marker in a body", head + "365 361 \n", "bad opcode while loading 365"},
        {"opcode one past the last instruction", head + std::to_string(OPCODE_COUNT) + " 361 \n",
         "bad opcode while loading " + std::to_string(OPCODE_COUNT)},
        {"foreign call from a file", head + "195 0 1 361 \n", "invalid .w file opcode 195"},
        {"call without its active word", head + "72 0 159 361 \n", "invalid .w file opcode 159"},
        {"bad arglabel kind", head + "363 -1 0 1 364 x 1 1 125 1 1 0 1 362 1 159 361 \n",
         "Bad descriptor in cases"},
        {"integer operand out of range", head + "85 1 134217728 159 361 \n", "invalid .w file opcode 85"},
        {"truncated body", head + "27 1", "invalid .w file opcode 27"},
        {"too many modules", "1 1024 4 user 0 0 ", "too many temporary modules!"},
        {"call of a predicate with more arguments than registers",
         "1 0 4 user 2 0 0 3 bad 0 250 3 big 1 0 0 72 1 193 1 0 0 361 \n", "invalid .w file opcode 72"},
        {"symbol of an unknown module", "1 0 4 user 1 3 0 1 a 0 ", "error in reading"},
    };
    // The loader's own messages go to standard output: send it where the death test looks.
    for (const auto &c : cases)
        EXPECT_EXIT((dup2(2, 1), load_body(c.text, 1)), ::testing::ExitedWithCode(1), c.message) << c.what;
}

// A predicate of millions of clauses numbers its labels past 2^23, and a file may number them far
// apart: any number a 32-bit word holds loads, without a table of that size; one past it is
// refused.
TEST_F(loader, label_numbers_of_a_large_predicate)
{
    // 8388609 is 2^23 + 1 and 2147483646 is 2^31 - 2; all three load.
    const std::string head = "1 0 4 user 2 0 0 3 bad 0 1 1 g 1 0 0 ";
    for (const char *label : {"2000001", "8388609", "2147483646"}) {
        // Each body jumps to the label, defines it right after, and proceeds.
        std::string text = head + "133 " + label + " 362 " + label + " 159 361 \n";
        EXPECT_EQ(load_body(text, 1), 1) << label;
    }
    // 2147483647, 2^31 - 1, is the first number that is refused; dup2 sends the loader's standard
    // output to standard error, where the death test matches the message.
    EXPECT_EXIT((dup2(2, 1), load_body(head + "133 2147483647 362 2147483647 159 361 \n", 1)),
                ::testing::ExitedWithCode(1), "invalid .w file opcode 133");
}

// Labels numbered far apart still resolve each to its own place, the later of two definitions
// of one number winning, and a number never defined is refused.
TEST_F(loader, sparse_labels_resolve_to_their_places)
{
    const std::string head = "1 0 4 user 2 0 0 3 bad 0 1 1 g 1 0 0 ";
    // jump 900000000; label 5; fail; label 900000000; label 5; proceed
    ASSERT_EQ(load_body(head + "133 900000000 362 5 157 362 900000000 362 5 159 361 \n", 1), 1);
    const uint32_t *code = entry_code("bad", 0);
    ASSERT_NE(code, nullptr);
    // The jump fills code[0] and code[1] and the fail code[2], so code + 3 is where label
    // 900000000 and the second label 5 both stand, just before proceed; running succeeds because
    // the jump skips the fail.
    EXPECT_EQ(word_to_addr<uint32_t>(code[1]), code + 3);
    EXPECT_EQ(run_functor(user_functor("bad", 0), {}), 0);
    // 900000001 is never defined, so the jump is refused.
    EXPECT_EXIT((dup2(2, 1), load_body(head + "133 900000001 362 900000000 159 361 \n", 1)),
                ::testing::ExitedWithCode(1), "invalid .w file opcode 133");
}

// Counts that promise more than the file holds are refused when the file runs out, having
// asked for no table of the promised size: a switch of two thousand million entries, a symbol
// table of as many symbols.
TEST_F(loader, counts_beyond_the_file_ask_for_nothing)
{
    struct {
        const char *what;
        std::string text;
        std::string message;
    } cases[] = {
        {"switch entries", "1 0 4 user 2 0 0 3 bad 0 1 1 g 1 0 0 363 -1 0 2147483646 364 i 1 1 125 1 1 0 1 362 1 159 361 \n",
         "invalid .w file opcode 125"},
        {"symbols", "1 0 4 user 2147483647 0 0 1 a 0 1 1 g ", "error in reading"},
    };
    // Each case must die once the input runs out, with the given message.
    for (const auto &c : cases)
        EXPECT_EXIT((dup2(2, 1), load_body(c.text, 1)), ::testing::ExitedWithCode(1), c.message) << c.what;
}

TEST_F(loader, labels_of_an_earlier_predicate_are_not_used)
{
    // The first predicate defines label 5; the second jumps to 5 without defining it, so the jump
    // finds no label.
    std::string text = "1 0 4 user 2 0 0 5 first 0 0 6 second 2 "
                       "0 0 362 5 159 361 1 0 133 5 361 \n";
    EXPECT_EXIT((dup2(2, 1), load_body(text, 1)), ::testing::ExitedWithCode(1), "invalid .w file opcode 133");
}

TEST_F(loader, corrupt_compressed_body_is_refused)
{
    std::string packed = lzw_compress("1 0 4 user 1 0 0 1 p 1 0 0 159 361 \n");
    // Byte 3 of the packed text is overwritten.
    packed[3] = 20;  // not a byte the encoder writes
    code_stream stream;
    // The empty matcher accepts any standard error text; only exit status 1 is checked.
    EXPECT_EXIT(
        {
            open_memory_stream(stream, reinterpret_cast<const unsigned char *>(packed.c_str()), 2);
            load_code_body(stream, nullptr);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
