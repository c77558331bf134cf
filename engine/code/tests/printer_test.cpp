// The code printer: listings of hand-placed instructions against text written from the
// printed forms of each operand kind.
#include <regex>
#include <string>
#include <vector>

#include "code/code_zone.h"
#include "code/printer.h"
#include "core/builtins.h"
#include "core/opcode_table.h"
#include "code/tests/code_room_test.h"

namespace {

// One instruction's words, its operands placed by byte position.
struct ins {
    // Word 0 holds the opcode's handler, and the other words stay zero until byte, half or word
    // sets them.
    std::vector<uint32_t> w;
    // The size comes from opcode_table[op].words, plus extra words for instructions with trailing
    // tables, such as switchonbound.
    explicit ins(int op, int extra_words = 0) : w(opcode_table[op].words + extra_words, 0) { w[0] = opcode_handler(op); }
    // Offsets count bytes from the start of the instruction, so byte(4, v) sets the first byte of
    // word 1 in host byte order.
    ins &byte(int at, uint8_t v) {
        reinterpret_cast<uint8_t *>(w.data())[at] = v;
        return *this;
    }
    ins &half(int at, int16_t v) {
        // memcpy writes the two bytes without reading them as uint8_t.
        std::memcpy(reinterpret_cast<char *>(w.data()) + at, &v, 2);
        return *this;
    }
    ins &word(int at, uint32_t v) {
        // The byte offset is rounded down to a whole word: word(8, v) sets w[2].
        w[static_cast<size_t>(at / 4)] = v;
        return *this;
    }
};

class printer : public code_room_test {
protected:
    // Places the instructions one after another in the code zone; returns the first.
    uint32_t *place(const std::vector<ins> &code) {
        // The whole length is summed first, so that a single reserve_code covers every instruction
        // and they stay contiguous.
        size_t bytes = 0;
        for (const ins &i : code) bytes += i.w.size() * 4;
        reserve_code(bytes);
        // start is read only after reserve_code, so it reflects whatever top that call leaves.
        auto *start = reinterpret_cast<uint32_t *>(codezone.top);
        uint32_t *p = start;
        for (const ins &i : code)
            for (uint32_t v : i.w) *p++ = v;
        // Moving top past the words keeps a later place call from writing over them.
        codezone.top += bytes;
        return start;
    }
    // The listing with the addresses column blanked.
    std::string listing(const uint32_t *start, int64_t length = 10240000) {
        // The length counts bytes: listing(start + 2, 12) covers only the 12-byte try.
        testing::internal::CaptureStdout();
        print_code(start, length, m);
        // Addresses differ between runs, so each hex address column becomes " @ " to make the text
        // comparable.
        return std::regex_replace(testing::internal::GetCapturedStdout(), std::regex(" 0x[0-9a-f]+ "), " @ ");
    }
};

TEST_F(printer, operand_kinds_print_as_written)
{
    const term_cell foo = atom_cell(0, "foo");
    const int32_t foo2 = func_lookup(0, 2, "foo");
    // The trailing numbers are byte offsets from start. For example, getpvar takes two words, so
    // get_atom begins at 8.
    uint32_t *start = place({
        ins(OP_getpvar).half(4, 2).byte(6, 1),                                 // 0
        ins(OP_get_atom).byte(4, 1).word(8, foo),                              // 8
        ins(OP_get_int).byte(4, 2).word(8, make_int(7)),                       // 20
        ins(OP_test_smaller_int).byte(4, 1).word(8, make_int(5)).word(12, 0),  // 32
        ins(OP_call).word(4, static_cast<uint32_t>(foo2)).word(8, 0x80000003u),  // 48
        ins(OP_get_structure).byte(4, 3).word(8, functor_header_cell(0, 3, "f")),  // 60
        ins(OP_put_float).byte(4, 1),                                          // 72
        ins(OP_getp2).byte(4, 1).byte(5, 2).half(6, 2).half(8, -3),            // 88
        ins(OP_builtin_print_code_1).byte(4, 3),                               // 100
        ins(OP_nop),                                                           // 108
        ins(OP_end_clauses),                                                   // 112
    });
    // Labels: word 12 of test_smaller_int points back at the start of the listing.
    start[8 + 3] = addr_to_word(start);
    EXPECT_EQ(listing(start),
              "     0 @ getpvar Y2 A1 \n"
              "     8 @ get_atom A1 foo \n"
              "    20 @ get_int A2 7 \n"
              "    32 @ test_smaller_int A1 85 label: 0 \n"
              "    48 @ call foo/2 \n"
              "    60 @ get_structure A3 f/3 \n"
              "    72 @ put_float A1 dfloat\n"
              "    88 @ getp2 A1 A2 Y2 Y-3 \n"
              "   100 @ builtin_print_code_1 A3 \n"
              "   108 @ nop \n"
              "   112 @ end_clauses ");
}

TEST_F(printer, labels_switch_tables_and_selects)
{
    uint32_t *start = place({
        ins(OP_jump).word(4, 0),                                                // 0
        ins(OP_try).byte(4, 2),                                                 // 8
        ins(OP_switchonbound, 2).byte(4, 1).half(6, 2).word(8, 9),             // 20: 4 words + 2
        ins(OP_select_functor1).byte(4, 2).word(8, functor_header_cell(0, 1, "g")),  // 44
        ins(OP_predicatehead).byte(4, 1).word(12, static_cast<uint32_t>(func_lookup(0, 1, "g"))),  // 68
        ins(OP_end_clauses),                                                    // 84
    });
    // at turns a byte offset in this listing into the code-zone word form that label operands
    // hold.
    const auto at = [&](int bytes) { return addr_to_word(reinterpret_cast<char *>(start) + bytes); };
    // try begins at word 2, so start[2 + 2] is its third word.
    start[2 + 2] = at(84);                  // try's label
    start[5 + 3] = at(0);                   // switchonbound's default
    start[11 + 3] = at(8);                  // select_functor1's pair label
    // A zero label prints as -1, as jump's zero word also shows.
    start[11 + 4] = 0;
    start[11 + 5] = at(44);
    start[17 + 2] = at(84);                 // predicatehead's next block
    EXPECT_EQ(listing(start),
              "     0 @ jump label: -1 \n"
              "     8 @ try arity = 2 label: 84 \n"
              "    20 @ switchonbound A1 2 9 label: 0 \n"
              "    44 @ select_functor1 A2 g/1 label: 8 label: -1 label: 44 \n"
              "    68 @ predicatehead arity = 1 label: 84 g/1 \n"
              "    84 @ end_clauses ");
    // A listing that starts later measures labels from its own start.
    EXPECT_EQ(listing(start + 2, 12), "     0 @ try arity = 2 label: 76 \n");
}

TEST_F(printer, start_outside_the_zone_is_refused)
{
    // A stack array lies outside the code zone, so print_code writes nothing to stdout and one
    // line to stderr.
    uint32_t outside[4] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(listing(outside), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "incorrect call to print_code\n");
}

TEST_F(printer, print_code_lists_the_predicate_a_term_names)
{
    // This checks that the opcode maps to b_print_code_1, so calling print_code_for_pred directly
    // tests what the builtin runs.
    ASSERT_EQ(builtin_function_of(OP_builtin_print_code_1), b_print_code_1);
    // define points f's entry at a fresh nop/end_clauses body and returns the old entry word, so
    // the shared entries table can be put back.
    const auto define = [&](int32_t f) {
        const uint32_t saved = entries[f];
        entries[f] = addr_to_word(place({ins(OP_nop), ins(OP_end_clauses)}));
        return saved;
    };
    const int32_t p0 = func_lookup(0, 0, "listed_probe"), p1 = func_lookup(0, 1, "listed_probe");
    const uint32_t saved0 = define(p0), saved1 = define(p1);
    // Both streams are captured and joined by "|", so one string shows the listing and any error
    // together.
    const auto shown = [&](term_cell t) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        print_code_for_pred(t, m);
        std::string out = std::regex_replace(testing::internal::GetCapturedStdout(), std::regex(" 0x[0-9a-f]+ "), " @ ");
        return out + "|" + testing::internal::GetCapturedStderr();
    };
    // Each offset is measured from the predicate's own start: nop at 0, end_clauses at 4.
    const std::string listed = "     0 @ nop \n     4 @ end_clauses |";
    EXPECT_EQ(shown(atom("listed_probe")), listed);
    EXPECT_EQ(shown(structure("listed_probe", {var()})), listed);
    // listed_probe/2 was never given code, so neither a listing nor an error appears.
    EXPECT_EQ(shown(structure("listed_probe", {var(), var()})), "|");  // no code: nothing
    // An integer, like an unbound variable, is neither an atom nor a compound term, so only the
    // error line appears.
    EXPECT_EQ(shown(make_int(3)), "|print_code/1: the argument must be an atom or a compound term\n");
    EXPECT_EQ(shown(var()), "|print_code/1: the argument must be an atom or a compound term\n");
    // The old entries are restored, so later tests see listed_probe as they found it.
    entries[p0] = saved0;
    entries[p1] = saved1;
}

}  // namespace
