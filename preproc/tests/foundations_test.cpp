/*
 * Unit tests for the lexer's basic building blocks: intrusive reference counting, the string-keyed
 * table and its hashes, source positions, parser errors and small text helpers. Each test builds
 * its values directly and checks them. The only shared state is a local death counter that
 * Tracked's destructor increments.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "lex/parser_error.h"
#include "lex/refcount.h"
#include "lex/source_position.h"
#include "lex/string_key_hash.h"
#include "lex/text_helpers.h"

namespace {

// Counts destructions through a caller-owned int, so tests can see when the object is deleted and
// how many times.
struct Tracked : RefCountObject {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    virtual ~Tracked() { ++*deaths; }
    int* deaths;
};
// Held through a Tracked pointer, this shows whether deletion runs the derived destructor through
// the virtual one.
struct TrackedChild : Tracked {
    using Tracked::Tracked;
    std::string payload = std::string(64, 'x');  // leaks under ASan if deleted as the base
};

TEST(RefCount, SelfAssignmentKeepsObjectAndCount) {
    int deaths = 0;
    MutableRefCountPtr<Tracked> p(new Tracked(&deaths));
    auto& alias = p;
    // Self-assignment through an alias must not release before re-acquiring, so the count stays at
    // 1 and nothing is deleted.
    p = alias;
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->referenceCount(), 1);
}

TEST(RefCount, LastReleaseDeletesOnceThroughVirtualDestructor) {
    int deaths = 0;
    MutableRefCountPtr<Tracked> a(new TrackedChild(&deaths));
    {
        MutableRefCountPtr<Tracked> b = a;
        EXPECT_EQ(a->referenceCount(), 2);
    }
    // Once b leaves scope the count is back to 1, so this release deletes. The second release on
    // an unset pointer changes nothing.
    a.release();
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(a.isSet());
    a.release();
    EXPECT_EQ(deaths, 1);
}

TEST(StringKeyHash, KeepsFirstValueAndInsertionOrder) {
    StringKeyHash<int> table;
    // "alpha" is inserted twice, and the later 9 is ignored. A missing key gives 0.
    for (auto [key, value] : {std::pair{"zeta", 1}, {"alpha", 2}, {"mid", 3}, {"alpha", 9}}) table.insert(key, value);
    EXPECT_EQ(table.find("alpha"), 2);
    EXPECT_EQ(table.find("none"), 0);
    table.erase("zeta");
    std::string order;
    for (const auto& entry : table) order += entry.key + ",";
    EXPECT_EQ(order, "alpha,mid,");
    EXPECT_EQ(table.find("mid"), 3);
}

TEST(StringKeyHash, HashIsFiveTimesPlusSignedByte) {
    EXPECT_EQ(hash_name_hash_key()("ab"), 5u * 'a' + 'b');
    // Bytes count as signed: '\xff' is -1, which wraps to 0xFFFFFFFF.
    EXPECT_EQ(hash_name_hash_key()("\xff"), 0xFFFFFFFFu);
    // The arity is added to the name hash: 5*97+98+2 = 585.
    EXPECT_EQ(hash_name_arity_key()({"ab", 2}), 5u * 'a' + 'b' + 2);
}

TEST(SourcePosition, PrintsZeroBasedColumnOrUnknown) {
    std::ostringstream out;
    out << SourcePosition(3, 1) << ' ' << SourcePosition();
    EXPECT_EQ(out.str(), "3:0 ?:?");
    // Column 3 prints as 2. The line is right-aligned to width 4 and the column left-aligned to
    // width 3.
    EXPECT_EQ(SourcePosition(7, 3).to_padded_string(4, 3), "   7:2  ");
    EXPECT_EQ(SourcePosition().to_padded_string(2, 2), " ?:? ");
}

TEST(SourcePosition, TabsMoveToNextMultipleOfEight) {
    struct Case { int start, after; };
    // 0 moves to 8, 13 to 16, and 8 goes on to 16, never staying put.
    for (auto c : {Case{0, 8}, Case{1, 8}, Case{7, 8}, Case{8, 16}, Case{13, 16}}) {
        SourcePosition p(1, c.start);
        p.tab();
        EXPECT_EQ(p.column(), c.after) << c.start;
    }
}

TEST(ParserError, PrintsContextOnlyWhenGiven) {
    ParserError plain("bad", SourcePosition(2, 5));
    ParserError withContext("bad", SourcePosition(2, 5), "f.pl");
    // The column prints 0-based. The context clause appears only when given, and equals compares
    // it too.
    EXPECT_EQ(plain.toString(), "bad at 2:4");
    EXPECT_EQ(withContext.toString(), "bad at 2:4, while reading 'f.pl'");
    EXPECT_FALSE(plain.equals(withContext));
    EXPECT_TRUE(withContext.equals(ParserError("bad", SourcePosition(2, 5), std::string("f.pl"))));
}

TEST(TextHelpers, NumberTexts) {
    struct Case { const char* text; bool integer, number; };
    // A lone sign counts as an integer, while "e" and "1-" count as numbers.
    for (auto c : {Case{"12", true, true}, Case{"+", true, true}, Case{"-7", true, true}, Case{"", false, false},
                   Case{"1.5e3", false, true}, Case{"e", false, true}, Case{"1a", false, false}, Case{"1-", false, true}}) {
        EXPECT_EQ(is_integer_text(c.text), c.integer) << c.text;
        EXPECT_EQ(is_number_text(c.text), c.number) << c.text;
    }
}

TEST(TextHelpers, UnquoteAndCase) {
    struct Case { const char* in; const char* out; };
    // Only a quote at both ends is stripped, and doubled inner quotes stay as written.
    for (auto c : {Case{"'a'", "a"}, Case{"\"x\"", "x"}, Case{"'", "'"}, Case{"ab", "ab"}, Case{"'it''s'", "it''s"}})
        EXPECT_EQ(unquoted(c.in), c.out) << c.in;
    // A shorter first argument matching a prefix counts as equal, but a longer one does not.
    EXPECT_TRUE(equals_ignore_case("ReA", "real"));
    EXPECT_FALSE(equals_ignore_case("reals", "real"));
    std::string s = "aBc1";
    // The text is uppercased in place, and the call returns its length.
    EXPECT_EQ(to_upper_text(s), 4);
    EXPECT_EQ(s, "ABC1");
    EXPECT_EQ(index_of_char("a$b", '$'), 1);
    EXPECT_EQ(index_of_char("ab", '$'), -1);
    std::ostringstream tabs;
    write_tabs(tabs, 2);
    EXPECT_EQ(tabs.str(), "\t\t");
}

}  // namespace
