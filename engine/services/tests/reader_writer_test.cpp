/*
 * Tests the reader, which turns text into heap terms, and the writer, which turns terms back into
 * text, using text_test's helpers: `read_text` reads one clause and gives 0 on a syntax error,
 * `reread` reads and writes, giving "<error>" when the read fails, and `written` writes with
 * optional flags. `input_slot` opens text as an input slot, from which `read_term_from_slot` reads
 * clause after clause; a syntax error prints its message on stdout and costs that clause only.
 * Further tests cover operator layout, quoting, float round trips, message layout, heap growth and
 * exhaustion, variable bindings and the writer's special forms.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text_fixture.h"
#include "logicore/stacks.h"
#include "services/services_state.h"

namespace {

class reader_writer_test : public text_test {
protected:
    // Messages printed while reading `text`, and the term read.
    std::string read_messages(const std::string& text, term_cell* t = nullptr) {
        // Syntax errors print to stdout, so capturing it gives the message text to compare.
        testing::internal::CaptureStdout();
        const term_cell read = read_text(text);
        if (t) *t = read;
        return testing::internal::GetCapturedStdout();
    }
};

// The writer leaves a space between an infix minus and a negative number ("a- -1"), and keeps -(1)
// in brackets because "-1" would read as an integer. Quotes inside an atom are written as \'.
// Integers from -134217728 to 134217727 are read.
TEST_F(reader_writer_test, RoundTrips) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a :- b, c.", "a:-b,c"},
        {"- 1.", "-1"},
        {"-1.", "-1"},
        {"a - 1.", "a-1"},
        {"a - -1.", "a- -1"},
        {"-(a).", "-a"},
        {"-(-(a)).", "- -a"},
        {"\\+ a.", "\\+a"},
        {"f(a, b).", "f(a,b)"},
        {"'.'(a, b).", "[a|b]"},
        {"[a, b | c].", "[a,b|c]"},
        {"[a, [b], []].", "[a,[b],[]]"},
        {"{a, b}.", "{a,b}"},
        {"{}.", "{}"},
        {"[].", "[]"},
        {"\"ab\".", "[97,98]"},
        {"\"\".", "[]"},
        {"f((a :- b)).", "f((a:-b))"},
        {"f((a ; b)).", "f((a;b))"},
        {"a - (b - c).", "a-(b-c)"},
        {"(a - b) - c.", "a-b-c"},
        {"a = (b = c).", "a=(b=c)"},
        {"a ^ b ^ c.", "a^b^c"},
        {"(a ^ b) ^ c.", "(a^b)^c"},
        {"1 + 2 * 3.", "1+2*3"},
        {"(1 + 2) * 3.", "(1+2)*3"},
        {"a ; b -> c , d.", "a;b->c,d"},
        {"a & .", "a&"},
        {"mode foo.", "mode foo"},
        {"f(-, +).", "f(-,+)"},
        {"f(;, '|', '[]', '{}').", "f(;,'|',[],{})"},
        {"'hello world'.", "'hello world'"},
        {"'A'.", "'A'"},
        {"''.", "''"},
        {"'it''s'.", "'it\\'s'"},
        {"'a\\nb'.", "'a\\nb'"},
        {"'\\1\\'.", "'\\1\\'"},
        {"'.'.", "'.'"},
        {"'_x'.", "'_x'"},
        {"'1a'.", "'1a'"},
        {"0'a.", "97"},
        {"3.0.", "3.0"},
        {"0.1.", "0.1"},
        {"100.0.", "100.0"},
        {"1.0e100.", "1.000000000000000e+100"},
        {"- 1.5.", "-1.5"},
        {"1 - -1.5.", "1- -1.5"},
        {"-134217728.", "-134217728"},
        {"134217727.", "134217727"},
        {"f(a) :- \\+ g, !.", "f(a):- \\+g,!"},
        {":- dynamic foo/1.", ":-dynamic foo/1"},
        {"p :- a, (b ; c).", "p:-a,(b;c)"},
        {"a = \\ b.", "a= \\b"},
        {"f(a- (-1)).", "f(a- -1)"},
        {"1 - a.", "1-a"},
        {"-(1).", "-(1)"},
        {"-(1.5).", "-(1.5)"},
        {"+(2).", "+(2)"},
        {"-(-1).", "-(-1)"},
        {"f(- (1), - a).", "f(-(1),-a)"},
        {"a:b:c.", "a:b:c"},
        // A bracket right after a prefix operator would read as its argument list.
        {"-((1 + 2) ^ 2).", "- (1+2)^2"},
        {"\\+ ((a, b) == c).", "\\+ (a,b)==c"},
        {"\\+ ((-) = a).", "\\+ (-)=a"},
        {"\\+ ((a &) = b).", "\\+ (a&)=b"},
        {"- ((a &) * b).", "- ((a&)*b)"},
        {"- (- a ^ 2).", "- -a^2"},
        {"\\+ - (1 + 2).", "\\+ - (1+2)"},
        // Functors after a prefix operator, and the empty brackets as functors.
        {"a = - is(1, 2).", "a= - (1 is 2)"},
        {"- =(a, b).", "- (a=b)"},
        {"{}(a, b).", "{}(a,b)"},
        {"[](a).", "[](a)"},
        {"f([], {}, [ ], { }).", "f([],{},[],{})"},
        {"'`'.", "'`'"},
        {"'`+'.", "'`+'"},
        {"'+'.", "+"},
    };
    // The text is printed with a failing case, to show which input went wrong.
    for (const auto& c : cases) EXPECT_EQ(reread(c.text), c.expected) << c.text;
}

// Writing is a fixed point: once a term has been written, reading and writing that text gives the
// same text. The space before the full stop keeps the end of the clause from joining the written
// text's last token.
TEST_F(reader_writer_test, WrittenTextReadsBackToTheSameText) {
    for (const char* text : {"a:-b,c", "a- -1", "- (-a)", "[a,b|c]", "{a,b}", "'it\\'s'",
                             "f((a:-b))", "a-(b-c)", "(a^b)^c", "'hello world'", "1.0e+100",
                             "-(1)", "-(-1)", "+(0.5)"}) {
        const std::string once = reread(std::string(text) + " .");
        EXPECT_EQ(reread(once + " ."), once) << text;
    }
}

// A float is written with the fewest of 15, 16 or 17 significant digits that read back as
// the same double: 15 where they do, more where 15 would lose bits.
TEST_F(reader_writer_test, FloatsReadBackAsTheSameDouble) {
    // Sixteen digits are needed here; 15 would give a different double.
    EXPECT_EQ(reread("0.6666666666666666 ."), "0.6666666666666666");
    EXPECT_EQ(reread("3.141592653589793 ."), "3.141592653589793");
    EXPECT_EQ(reread("0.1 ."), "0.1");
    EXPECT_EQ(reread("2.5e-300 ."), "2.5e-300");
    // A 64-bit shift-xor sequence gives 2,000 bit patterns, which are taken as doubles, skipping
    // infinities and NaNs. Comparing with memcmp requires the bits to match exactly, so 0.0 and
    // -0.0 count as different.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double value;
        std::memcpy(&value, &state, sizeof value);
        if (!std::isfinite(value)) continue;
        // The float is stored at H without advancing it, and `written` takes its text before
        // `read_text` builds anything.
        store_float(m->H, value);
        const std::string text = written(make_ref(m->H));
        const term_cell back = read_text(text + " .");
        ASSERT_NE(back, 0u) << text;
        const term_cell number = deref(back);
        // A float term is a reference to heap cells, whose value `float_at` reads.
        ASSERT_TRUE(is_ref(number)) << text;
        const double read_value = float_at(cell_ptr(number));
        EXPECT_EQ(std::memcmp(&read_value, &value, sizeof value), 0) << text;
    }
}

TEST_F(reader_writer_test, StructureOfOperatorTerms) {
    // A bracket right after "-" gives the compound -(1) with or without a space before it, while
    // "- 1" gives the integer -1.
    term_cell t = read_text("-(1).");
    ASSERT_TRUE(is_ref(t));
    EXPECT_EQ(*cell_ptr(t), functor_header_cell(0, 1, "-"));
    EXPECT_EQ(cell_ptr(t)[1], make_int(1));
    t = read_text("- (1).");
    ASSERT_TRUE(is_ref(t));
    EXPECT_EQ(*cell_ptr(t), functor_header_cell(0, 1, "-"));
    EXPECT_EQ(read_text("- 1."), make_int(-1));
    // Braces make '{}'/1 around the ','/2 term inside them.
    t = read_text("{a, b}.");
    EXPECT_EQ(*cell_ptr(t), functor_header_cell(0, 1, "{}"));
    EXPECT_EQ(*cell_ptr(cell_ptr(t)[1]), functor_header_cell(0, 2, ","));
}

TEST_F(reader_writer_test, ModuleQualifiedNames) {
    // The "__M_" inside an unquoted name splits it into the atom foo and the module lists, whose
    // index comes from the atom lists in module 0. The writer shows only foo, and a quoted '__M_x'
    // is not split.
    const term_cell t = read_text("foo__M_lists.");
    ASSERT_TRUE(is_atom(t));
    const atom_entry* entry = atom_entry_of(atom_number_of(t));
    EXPECT_STREQ(entry->name, "foo");
    EXPECT_EQ(entry->module, module_index(atom_lookup(0, "lists")));
    const term_cell s = read_text("bar__M_lists(x).");
    EXPECT_EQ(functab[header_functor(*cell_ptr(s))].module, entry->module);
    EXPECT_EQ(written(t), "foo");
    EXPECT_EQ(read_text("'__M_x'."), atom("__M_x"));
}

TEST_F(reader_writer_test, VariablesAndBindings) {
    // Repeated named variables share one cell, while each "_" is a new variable.
    const term_cell t = read_text("p(X, Y, _, X, _).");
    const term_cell* args = cell_ptr(t) + 1;
    EXPECT_EQ(deref(args[0]), deref(args[3]));
    EXPECT_NE(deref(args[0]), deref(args[1]));
    EXPECT_NE(deref(args[2]), deref(args[4]));
    // The bindings list the named variables in order of first appearance as 'Name'=Var;
    // `release_var_table` empties the table, after which the list is [].
    const std::string bindings = written(var_bindings(m));
    const std::string x = written(args[0]);
    const std::string y = written(args[1]);
    EXPECT_EQ(bindings, "['X'=" + x + ",'Y'=" + y + "]");
    release_var_table();
    EXPECT_EQ(var_bindings(m), nil_atom_cell());
    // An unnamed variable is written as "_" followed by a number.
    EXPECT_EQ(written(read_text("[a, b | T].")).substr(0, 6), "[a,b|_");
}

TEST_F(reader_writer_test, EndOfFile) {
    // Empty text, or text holding only comments, reads as end_of_file; a clause ended by its full
    // stop needs no text after it.
    EXPECT_EQ(read_text(""), atom("end_of_file"));
    EXPECT_EQ(read_text("  % only a comment\n /* and a block */ \n"), atom("end_of_file"));
    EXPECT_EQ(read_text("last."), atom("last"));
}

TEST_F(reader_writer_test, SyntaxErrorsAreReportedAndSkipped) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a = b = c.", "syntax_error (operator priority clash) on line 1 in file pipe\n"},
        {"f (a, b).", "syntax_error (missing operator?) on line 1"},
        {"[a | b, c].", "syntax_error (missing operator?) on line 1"},
        {"f(a :- b).", "syntax_error"},
        {".", "syntax_error on line 1 in file pipe: Incomplete reduction"},
        {"foo(a", "syntax_error on line 1 in file pipe: Unexpected eof"},
        {"'abc\\q'.", "syntax_error on line 1 in file pipe: Unknown character escape"},
        {"\"a\\qb\".", "syntax_error on line 1 in file pipe: Unknown character escape"},
        {"X = 0'\\q.", "syntax_error on line 1 in file pipe: Unknown character escape"},
        {"'\\x4G\\'.", "syntax_error on line 1 in file pipe: Unknown character escape"},
        {"134217728.", "syntax_error on line 1 in file pipe: Integer too large"},
        // The first place where two terms meet is marked.
        {"a\n\n b c.", "syntax_error (missing operator?) on line 1"},
        // A bad token is placed on the line where it starts, not where the read stopped.
        {"p(1) :-\n  q('abc).\nr(2).\n", "syntax_error on line 2 in file pipe: Missing quote"},
        {"p(1) :-\n  q(\"abc).\nr(2).\n", "syntax_error on line 2 in file pipe: Unexpected eof"},
        {"p(1) :-\n /* open\nr(2).\n", "syntax_error on line 2 in file pipe: Unexpected eof"},
        {"p(1,\n 268435455,\n 2).", "syntax_error on line 2 in file pipe: Integer too large"},
        {".\n", "syntax_error on line 1 in file pipe: Incomplete reduction"},
    };
    // Each case must give 0 and a message that contains the expected text.
    for (const auto& c : cases) {
        term_cell t = 1;
        const std::string messages = read_messages(c.text, &t);
        EXPECT_EQ(t, 0u) << c.text;
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.text << "\n" << messages;
    }
    // On a slot, a faulty clause costs only itself: the reads give 0, next, 0 and more, in that
    // order.
    const int number = input_slot("a = b = c. next. f(x y). more.");
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_term_from_slot(m->slots[number], m), 0u);
    EXPECT_EQ(read_term_from_slot(m->slots[number], m), atom("next"));
    EXPECT_EQ(read_term_from_slot(m->slots[number], m), 0u);
    EXPECT_EQ(read_term_from_slot(m->slots[number], m), atom("more"));
    const std::string messages = testing::internal::GetCapturedStdout();
    EXPECT_NE(messages.find("<somewhere here>"), std::string::npos);
}

// A clause the reader refuses costs that clause only: the next read gives the next clause.
TEST_F(reader_writer_test, FaultyClauseIsSkippedToItsEnd) {
    // The last text is built with an explicit length of 12 so that the NUL byte stays inside it;
    // the char-pointer constructor would stop there.
    const std::string faulty[] = {
        "a :- ,.",       "a --> |.",      "(a :- ,).",       "0''1.",
        "0'\\z.",        "g('a\\zb').",   "g(\"\\q\").",     "g('\\x4G\\').",
        "g('\\777\\').", "g(a \xf7 b).",  std::string("g(1) \0 :- h.", 12),
    };
    for (const std::string& text : faulty) {
        // The trailing "next." shows that reading resumes after the end of the faulty clause.
        // `close_input` frees the slot on each pass.
        const int number = input_slot(text + "\nnext.\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_term_from_slot(m->slots[number], m), 0u) << text;
        EXPECT_EQ(read_term_from_slot(m->slots[number], m), atom("next")) << text;
        EXPECT_EQ(read_term_from_slot(m->slots[number], m), atom("end_of_file")) << text;
        EXPECT_NE(testing::internal::GetCapturedStdout().find("syntax_error"), std::string::npos)
            << text;
        close_input(number);
    }
}

// The message names the cause and shows the clause read; the parse stack is not shown.
TEST_F(reader_writer_test, SyntaxErrorsShowTheMessageOnly) {
    // A tokenizer error reads "syntax_error on line N in file pipe: Cause" with " in: " before the
    // text, and a parser error reads "syntax_error (cause) on line N in file pipe" with no prefix.
    // Both quote the clause up to the mark, then "<somewhere here>", then the rest, indented by
    // the width of the last line before the mark. For example, " in: p(" is 7 wide, so 'abc).
    // follows after 7 spaces.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"foo(a", "syntax_error on line 1 in file pipe: Unexpected eof\n in: foo(a\n<somewhere here>\n"},
        {"p('abc).", "syntax_error on line 1 in file pipe: Missing quote\n in: p(\n<somewhere here>\n"
                     "       'abc).\n"},
        {"p(268435455).", "syntax_error on line 1 in file pipe: Integer too large\n in: p(\n"
                          "<somewhere here>\n       268435455).\n"},
        {"q(1.0e400).", "syntax_error on line 1 in file pipe: Float too large\n in: q(\n"
                        "<somewhere here>\n       1.0e400).\n"},
        {"X = .", "syntax_error (operand expected) on line 1 in file pipe\nX =\n<somewhere here>\n   "
                  " .\n"},
        {"f(a, ).", "syntax_error (operand expected) on line 1 in file pipe\nf(a,\n<somewhere "
                    "here>\n     ).\n"},
        {"f ) .", "syntax_error on line 1 in file pipe: Unbalanced bracket\n in: f \n"
                  "<somewhere here>\n       ) .\n"},
        {"[a, b).", "syntax_error on line 1 in file pipe: Unbalanced bracket\n in: [a, b\n"
                    "<somewhere here>\n          ).\n"},
        {"{a].", "syntax_error on line 1 in file pipe: Unbalanced bracket\n in: {a\n"
                 "<somewhere here>\n       ].\n"},
        // A bad token of a clause on several lines, marked on its own line.
        {"g(a,\n  'b\\qc').", "syntax_error on line 2 in file pipe: Unknown character escape\n"
                              " in: g(a,\n  'b\n<somewhere here>\n    \\qc').\n"},
        // The cause the reader met, with the marker where it met it.
        {"X = foo(a,,b).", "syntax_error (an argument cannot start with ',') on line 1 in file "
                           "pipe\nX = foo(a,\n<somewhere here>\n          ,b).\n"},
        {"X = f(.", "syntax_error (unexpected end of clause) on line 1 in file pipe\nX = f(\n"
                    "<somewhere here>\n      .\n"},
        {"X = (a :- b :- c).", "syntax_error (operator priority clash) on line 1 in file pipe\n"
                               "X = (a :- b \n<somewhere here>\n            :- c).\n"},
        {":- :- a.", "syntax_error (operator priority clash) on line 1 in file pipe\n:- \n"
                     "<somewhere here>\n   :- a.\n"},
        {"X = [a,b.", "syntax_error (missing ]) on line 1 in file pipe\nX = [a,b\n"
                      "<somewhere here>\n        .\n"},
        {"a(1)\nb(2).", "syntax_error (missing operator?) on line 1 in file pipe\na(1)\n"
                        "<somewhere here>\n\nb(2).\n"},
        // A missing operator is marked where the second term begins, inside a list too.
        {"X = [a, b, c d, e].", "syntax_error (missing operator?) on line 1 in file pipe\n"
                                "X = [a, b, c\n<somewhere here>\n             d, e].\n"},
        {"f(a b, c, d).", "syntax_error (missing operator?) on line 1 in file pipe\nf(a\n"
                          "<somewhere here>\n    b, c, d).\n"},
        {"[x, f(y) \"s\", z].", "syntax_error (missing operator?) on line 1 in file pipe\n"
                                "[x, f(y)\n<somewhere here>\n         \"s\", z].\n"},
        // The text starts at the clause's first token, not at the comments before it.
        {"% a comment\n/* a block */\nfoo(a", "syntax_error on line 3 in file pipe: Unexpected eof\n"
                                            " in: foo(a\n<somewhere here>\n"},
        {"% a comment\nX = f(.", "syntax_error (unexpected end of clause) on line 2 in file pipe\n"
                                 "X = f(\n<somewhere here>\n      .\n"},
    };
    for (const auto& c : cases) {
        term_cell t = 1;
        EXPECT_EQ(read_messages(c.text, &t), c.message) << c.text;
        EXPECT_EQ(t, 0u) << c.text;
    }
}

// Of a huge clause a message quotes a bounded stretch on each side of the error.
TEST_F(reader_writer_test, SyntaxErrorInAHugeClauseQuotesAStretch) {
    // Each side of the error is 200,000 characters; é is two bytes in UTF-8, so a cut counted in
    // bytes could fall inside a character.
    const std::string head(200000, 'a'), tail(200000, 'b');
    std::string accented;
    for (int i = 0; i < 100001; ++i) accented += "\u00e9";
    const std::string texts[] = {
        "f(" + head + " x " + tail + ").",       // missing operator, in the middle
        "g(" + head + ", 'q\\q', " + tail + ").",  // a bad token
        "h(\"" + accented + "\\z\").",  // a bad token after characters of two bytes
        "k(" + head + ", (" + tail + " :- x :- y)).",  // a priority clash
    };
    for (const std::string& text : texts) {
        term_cell t = 1;
        const std::string message = read_messages(text, &t);
        EXPECT_EQ(t, 0u);
        // The message stays under 1,200 bytes and marks the cut with "... ".
        EXPECT_LT(message.size(), 1200u) << message.substr(0, 200);
        EXPECT_NE(message.find("syntax_error"), std::string::npos);
        const size_t cut = message.find("... ");
        ASSERT_NE(cut, std::string::npos) << message;
        // The stretch starts on a character, not inside one.
        EXPECT_NE(static_cast<unsigned char>(message[cut + 4]) & 0xC0, 0x80) << message;
    }
    // A short clause is shown whole, without the marks.
    EXPECT_EQ(read_messages("f(a x b)."),
              "syntax_error (missing operator?) on line 1 in file pipe\nf(a\n<somewhere here>\n"
              "    x b).\n");
}

// Infinite and NaN floats are written as the reader takes them back, in every writer.
TEST_F(reader_writer_test, NonFiniteFloatsReadBack) {
    // 1.0/0.0 is positive infinity in IEEE arithmetic. NaN of either sign is written as 1.5NaN,
    // and each value is checked both unquoted and quoted.
    const double inf = 1.0 / 0.0;
    const struct { double value; const char* text; } cases[] = {
        {inf, "1.0Inf"}, {-inf, "-1.0Inf"}, {std::nan(""), "1.5NaN"}, {-std::nan(""), "1.5NaN"}};
    for (const auto& c : cases) {
        store_float(m->H, c.value);
        const term_cell f = make_ref(m->H);
        // The float takes three cells; advancing H keeps the reads below from building over it.
        m->H += 3;
        for (int flags : {0, int{write_flag::quoted}}) {
            EXPECT_EQ(written(f, flags), c.text);
            const term_cell back = read_text(written(f, flags) + " .");
            ASSERT_TRUE(is_float_term(back)) << c.text;
            const double value = float_at(cell_ptr(back));
            EXPECT_TRUE(std::isnan(c.value) ? std::isnan(value) : value == c.value) << c.text;
        }
    }
    // "- 1.0Inf" reads as negative infinity, and 2.5Inf reads as infinity, which is written as
    // 1.0Inf.
    EXPECT_EQ(reread("f(- 1.0Inf, a- -1.0Inf, 2.5Inf, [1.5NaN]) ."), "f(-1.0Inf,a- -1.0Inf,1.0Inf,[1.5NaN])");
    // Anything else after a float's digits reads as before.
    for (const char* refused : {"1.0Infinity .", "1.0Inf0 .", "1.5NaNa .", "1.0e5Inf .", "1.0 Inf ."})
        EXPECT_EQ(reread(refused), "<error>") << refused;
    EXPECT_EQ(reread("1.0In ."), "<error>");
    // After "|", Inf is a separate token, so the list reads with Inf as its tail.
    EXPECT_NE(reread("[1.0|Inf] ."), "<error>");
}

// Beyond the range of a double a float literal is an error; below it, it reads as 0.0.
TEST_F(reader_writer_test, FloatLiteralsOutOfRange) {
    // Each literal is beyond the largest double, including 123456789.0e301, whose digits raise the
    // exponent past it; each gives 0.
    for (const char* text : {"1.0e400.", "- 1.0e400.", "1e309.", "f(123456789.0e301)."}) {
        term_cell t = 1;
        read_messages(text, &t);
        EXPECT_EQ(t, 0u) << text;
    }
    // Underflow gives 0.0, and the largest double reads back and is written with 17 digits.
    EXPECT_EQ(reread("1.0e-400 ."), "0.0");
    EXPECT_EQ(reread("1.7976931348623157e308 ."), "1.7976931348623157e+308");
}

// A list of 40,001 elements needs more heap than remains once the arena's free space has been
// taken.
TEST_F(reader_writer_test, ReaderStopsAtTheHeapEndWhenNoLargerHeapCanBeHad) {
    std::string text = "[";
    for (int i = 0; i < 40000; ++i) text += "a,";
    text += "a]. next.";
    const int number = input_slot(text);
    // Take the arena's free space (reserved, never touched), so that the heap cannot grow.
    std::vector<void*> taken;
    // Blocks are taken from 1 GiB down to 4 KiB, halving each time an allocation fails, until only
    // gaps smaller than 4 KiB remain.
    for (size_t size = size_t{1} << 30; size >= (size_t{1} << 12);)
        if (void* block = arena_alloc(size)) taken.push_back(block);
        else size /= 2;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const term_cell t = read_term_from_slot(m->slots[number], m);
    const std::string out = testing::internal::GetCapturedStdout();
    // Stderr is captured only to keep it out of the test output; its text is dropped.
    testing::internal::GetCapturedStderr();
    // The blocks are freed before the checks, so the following reads can grow the heap again.
    for (void* block : taken) arena_free(block);
    EXPECT_EQ(t, 0u);
    EXPECT_NE(out.find("Term too large for the heap"), std::string::npos) << out;
    // The refusal raises the heap's resource error, thrown as the read built-in returns.
    EXPECT_TRUE(area_exhausted(AREA_MEMORY));
    EXPECT_EQ(take_pending_exhaustion(), AREA_MEMORY);
    // The exhaustion state is cleared so that later tests do not see it.
    reset_exhaustion_state();
    EXPECT_LE(m->H, m->heap_end);
    // Dropping the heap contents makes room, and the next clause then reads normally.
    m->H = m->heap_start;
    EXPECT_EQ(read_term_from_slot(m->slots[number], m), atom("next"));
}

TEST_F(reader_writer_test, ALongClauseGrowsTheHeapAndKeepsWhatItHolds) {
    // A1 stands for the read built-in's argument: the collections keep it.
    args({read_text("keep(me, [1]).")});
    // With the table emptied, X and Y of the long clause are the only bindings.
    release_var_table();
    std::string text = "f(X, [";
    for (int i = 0; i < 50000; ++i) text += std::to_string(i) + ",";
    text += "50000], \"" + std::string(20000, 'x') + "\", X, Y, 2.5).";
    const int64_t heap_before = m->heap_end - m->heap_start;
    const int number = input_slot(text);
    // The read must grow the heap. The checks below show that the shared X, the 50,001 integers in
    // order, the 20,000 codes, the float and A1's term all survive the move.
    const term_cell t = read_term_from_slot(m->slots[number], m, 1);
    ASSERT_NE(t, 0u);
    EXPECT_GT(m->heap_end - m->heap_start, heap_before);
    const term_cell* args = cell_ptr(deref(t)) + 1;
    EXPECT_EQ(deref(args[0]), deref(args[3]));
    EXPECT_TRUE(is_unbound(deref(args[0])));
    int n = 0;
    for (term_cell l = deref(args[1]); is_list(l); l = deref(list_pair(l)[1]), ++n)
        ASSERT_EQ(deref(list_pair(l)[0]), make_int(n));
    EXPECT_EQ(n, 50001);
    n = 0;
    for (term_cell l = deref(args[2]); is_list(l); l = deref(list_pair(l)[1]), ++n)
        ASSERT_EQ(deref(list_pair(l)[0]), make_int('x'));
    EXPECT_EQ(n, 20000);
    EXPECT_EQ(written(args[5]), "2.5");
    EXPECT_EQ(written(var_bindings(m, 1)),
              "['X'=" + written(args[0]) + ",'Y'=" + written(args[4]) + "]");
    EXPECT_EQ(written(m->A[1]), "keep(me,[1])");
}

// Two thousand named variables, with the list kept in A1 so that a collection keeps it.
TEST_F(reader_writer_test, BindingsThatDoNotFitCollectTheHeapFirst) {
    std::string text = "[V0";
    for (int i = 1; i < 2000; ++i) text += ",V" + std::to_string(i);
    text += "].";
    args({read_text(text)});
    // Fill the heap with garbage, so that the 2,000 bindings only fit after a collection.
    while (m->heap_end - m->H > 5000) make_unbound(m->H++);
    // Each binding is checked to hold the same variable as the matching list element, which shows
    // that the collection moved both of them together.
    const term_cell bindings = var_bindings(m, 1);
    ASSERT_NE(bindings, 0u);
    term_cell element = deref(m->A[1]);
    int n = 0;
    for (term_cell l = deref(bindings); is_list(l); l = deref(list_pair(l)[1]), ++n) {
        // pair points at the '='/2 header: pair[1] is the name and pair[2] is the variable.
        const term_cell* pair = cell_ptr(deref(list_pair(l)[0]));
        ASSERT_EQ(written(pair[1]), "'V" + std::to_string(n) + "'");
        ASSERT_TRUE(is_list(element));
        ASSERT_EQ(deref(pair[2]), deref(list_pair(element)[0]));
        element = deref(list_pair(element)[1]);
    }
    EXPECT_EQ(n, 2000);
}

// "===" is no operator at first, so the read fails; once added, it reads and is written infix. A
// chain of the xfy operator "likes" is written without brackets.
TEST_F(reader_writer_test, OperatorChangesAreSeenByReaderAndWriter) {
    EXPECT_EQ(reread("a === b."), "<error>");
    ASSERT_EQ(add_operator(700, op_type::xfx, "==="), 1);
    EXPECT_EQ(reread("a === b."), "a===b");
    ASSERT_EQ(add_operator(200, op_type::xfy, "likes"), 1);
    EXPECT_EQ(reread("likes(a, likes(b, c))."), "a likes b likes c");
    // A prefix type the name does not hold replaces its types, the infix one included.
    ASSERT_EQ(add_operator(200, op_type::fx, "-"), 1);
    EXPECT_EQ(reread("- a."), "-a");
    EXPECT_EQ(reread("a - b."), "<error>");
}

// A list element is read up to priority 1000 whatever its operator's type, and the comma
// between elements is never the left operand of an operator that follows.
TEST_F(reader_writer_test, ListElementsUpToPriority1000) {
    // All four operators sit at or above the list-element limit of 1000.
    ASSERT_EQ(add_operator(1000, op_type::xfy, "spx"), 1);
    ASSERT_EQ(add_operator(1000, op_type::fy, "pfy"), 1);
    ASSERT_EQ(add_operator(1000, op_type::yfx, "spy"), 1);
    ASSERT_EQ(add_operator(1100, op_type::xf, "pst"), 1);
    struct Case { const char* text; const char* same_as; };
    // In a list, an xfy or fy operator of 1000 reads as an element, and a postfix operator of 1100
    // takes the whole element before it. Inside brackets, the right argument of spx takes (b, c).
    const Case cases[] = {
        {"[a spx b].", "['spx'(a, b)]."},
        {"[a spx b spx c, d].", "['spx'(a, 'spx'(b, c)), d]."},
        {"[x|a spx b].", "[x|'spx'(a, b)]."},
        {"[pfy a, b].", "['pfy'(a), b]."},
        {"[a spy b spy c].", "['spy'('spy'(a, b), c)]."},
        {"[a, 1 pst].", "[a, 'pst'(1)]."},
        {"[a, 1 pst|b].", "[a, 'pst'(1)|b]."},
        {"[a, 1 pst, c].", "[a, 'pst'(1), c]."},
        {"(a spx b, c).", "'spx'(a, (b, c))."},
        {"{a, 1 pst}.", "{'pst'((a, 1))}."},
        // a postfix operator above 1000 after an xfy or fy operator of 1000 takes its term
        {"[a spx b pst].", "['pst'('spx'(a, b))]."},
        {"[pfy a pst].", "['pst'('pfy'(a))]."},
        {"[x|a spx b pst].", "[x|'pst'('spx'(a, b))]."},
        {"[a, b spx c pst, d].", "[a, 'pst'('spx'(b, c)), d]."},
        {"[pfy a spx b pst|t].", "['pst'('pfy'('spx'(a, b)))|t]."},
        {"[a spx pfy b pst].", "['pst'('spx'(a, 'pfy'(b)))]."},
    };
    // Both texts go through the same reader and writer, so only the terms' structure is compared.
    for (const auto& c : cases) EXPECT_EQ(reread(c.text), reread(c.same_as)) << c.text;
    // ":-" is above 1000 inside a list, and an argument of f/N is refused at 1000, unlike a list
    // element.
    for (const char* refused : {"[a, b :- c].", "f(a spx b).", "f(a, 1 pst)."})
        EXPECT_EQ(reread(refused), "<error>") << refused;
}

TEST_F(reader_writer_test, WriterForms) {
    // A lone operator atom used as an operand is written in brackets. Only the tail is checked,
    // because the left side is a variable's generated name.
    const std::string equation = reread("X = - .");
    EXPECT_EQ(equation.substr(equation.size() - 4), "=(-)");
    const term_cell x = read_text("X.");
    // An unbound variable is written as "_" followed by its cell's offset from the heap start.
    EXPECT_EQ(written(x), "_" + std::to_string(cell_ptr(x) - m->heap_start));
    // '$VAR'(N) is written as the letter A + N mod 26, followed by N / 26 when that is not 0: 25
    // gives Z, 26 gives A1 and 27 gives B1. With flags 1 the term is written as it stands, quoted.
    EXPECT_EQ(written(read_text("f('$VAR'(0), '$VAR'(25), '$VAR'(26), '$VAR'(27)).")),
              "f(A,Z,A1,B1)");
    EXPECT_EQ(written(read_text("'$VAR'(1)."), 1), "'$VAR'(1)");
    // An atom argument is written as the name when it has a variable's form ('X', '_A1'), and
    // otherwise the term stays as it is.
    EXPECT_EQ(written(read_text("f('$VAR'('X'), '$VAR'('_A1'), '$VAR'(x), '$VAR'('X y')).")),
              "f(X,_A1,'$VAR'(x),'$VAR'('X y'))");
    EXPECT_EQ(written(read_text("'$VAR'('Foo') - '$VAR'(foo)."), write_flag::var_names),
              "Foo- $VAR(foo)");
    EXPECT_EQ(written(read_text("'hello world'."), write_flag::var_names), "hello world");
    // An attributed variable takes two cells, TAG_ATTVAR and its attribute term, and is written as
    // "AttVar" followed by its offset and the attribute in braces.
    term_cell* cells = m->H;
    cells[0] = TAG_ATTVAR;
    cells[1] = atom("attr");
    m->H += 2;
    EXPECT_EQ(written(make_ref(cells)),
              "AttVar" + std::to_string(cells - m->heap_start) + "{attr}");
    // An attribute holding its own variable, as a frozen goal on it does: the variable is
    // written by name inside the attribute.
    const term_cell goal = read_text("g(X).");
    term_cell* self = m->H;
    self[0] = TAG_ATTVAR;
    self[1] = goal;
    m->H += 2;
    // Making the goal's argument point back at the attributed variable closes a cycle, and the
    // writer still ends.
    cell_ptr(goal)[1] = make_ref(self);
    const std::string name = "AttVar" + std::to_string(self - m->heap_start);
    EXPECT_EQ(written(make_ref(self)), name + "{g(" + name + ")}");
    // With a depth limit of 1, subterms below the first level are written as " ... ";
    // `reset_services_state` puts the limit back for later tests.
    services_state.write_depth_limit = 1;
    EXPECT_EQ(written(read_text("f(g(h)).")), "f(g( ... ))");
    reset_services_state();
}

TEST_F(reader_writer_test, WritingIntoAnAtom) {
    const term_cell t = read_text("f(X, 'a b', [1]).");
    // With these flags the writer returns the text as an atom; 'a b' comes out unquoted. The
    // 9,000-character atom shows that the length of the text is kept whole.
    const term_cell a = write_term_to_stream(m->slots[0], t, 12, m);
    ASSERT_TRUE(is_atom(a));
    const std::string text = atom_cell_name(a);
    EXPECT_EQ(text.substr(0, 3), "f(_");
    EXPECT_NE(text.find(",a b,[1])"), std::string::npos);
    std::string big = "'";
    big += std::string(9000, 'x') + "'.";
    const term_cell long_atom = write_term_to_stream(m->slots[0], read_text(big), 12, m);
    EXPECT_EQ(std::strlen(atom_cell_name(long_atom)), 9000u);
}

// A compound has at most 255 arguments (the max_arity flag): one beyond, also nested inside
// another term, is a syntax error that costs its clause only.
TEST_F(reader_writer_test, CompoundsBeyondTheLargestArityAreRefused) {
    // Builds f/N with N arguments, each the atom a.
    const auto compound = [](int arity) {
        std::string text = "f(a";
        for (int i = 1; i < arity; ++i) text += ",a";
        return text + ")";
    };
    const term_cell widest = read_text(compound(255) + ".");
    ASSERT_TRUE(is_ref(widest));
    EXPECT_EQ(structure_arity(*cell_ptr(widest)), 255u);
    // An arity beyond 255 is refused as a whole clause, nested in a clause body, inside a list and
    // after a prefix operator, and the next clause then reads.
    for (const std::string& text : {compound(256) + ".", "p :- X = g(" + compound(300) + "), q(X).",
                                    "[" + compound(256) + "].", "- " + compound(256) + "."}) {
        const int number = input_slot(text + "\nnext.\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_term_from_slot(m->slots[number], m), 0u) << text;
        EXPECT_EQ(read_term_from_slot(m->slots[number], m), atom("next")) << text;
        EXPECT_NE(testing::internal::GetCapturedStdout().find(
                      "syntax_error on line 1 in file pipe: Too many arguments (at most 255)"),
                  std::string::npos)
            << text;
        close_input(number);
    }
}

}  // namespace
