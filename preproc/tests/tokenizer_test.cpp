/*
 * Tests the tokenizers that split text into tokens by a configurable TokenizerSyntax:
 * StringTokenizer over a string, StreamTokenizer over a file or a caller's stream,
 * StreamEOFTokenizer over NUL-separated sections, and StreamEOFCopyTokenizer, which also writes a
 * copy of what it reads. Most tests build their syntax with logicSyntax, read tokens through
 * tokensOf, and compare the tokens, positions, layout flags or ParserError messages with expected
 * values. Each reader borrows its syntax through get(), so the syntax pointer must outlive the
 * reader.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>

#include "lex/copy_tokenizer.h"
#include "lex/stream_tokenizer.h"
#include "lex/string_tokenizer.h"

namespace {

// The logic syntax's characters, with a few operator names in trie 0.
MutableRefCountPtr<TokenizerSyntax> logicSyntax() {
    // Each call makes a new syntax, so a test that adds separators or literals to its own copy
    // leaves the other tests unchanged.
    MutableRefCountPtr<TokenizerSyntax> syntax(new TokenizerSyntax);
    syntax->add_separators(",.:;[]{}()+-*/=#<>|^@\\");
    syntax->add_blanks(" \t\r\n");
    syntax->add_comment_chars("%");
    syntax->enable_block_comments();
    syntax->set_end_char('.');
    syntax->create_tries(3);
    // With trie 0 selected, adjoining separators join into a listed name: "X=..Y" gives "=..", but
    // "- ->" gives "-", "-", ">" because the blank splits "-->" and "->" is no name.
    for (const char* name : {":-", "=..", "=", "-->", "\\+"}) syntax->add_operator(0, name);
    return syntax;
}

// Reads until get_token_or_eof returns an empty token, which is how the end of input shows up
// here, unlike get_token, which throws there.
std::vector<std::string> tokensOf(Tokenizer& reader) {
    std::vector<std::string> tokens;
    for (std::string t = reader.get_token_or_eof(); !t.empty(); t = reader.get_token_or_eof()) tokens.push_back(t);
    return tokens;
}

using Tokens = std::vector<std::string>;

// A quoted text keeps its doubled quotes and escapes; a dot followed by a digit continues a number
// ("12.5."), otherwise it ends it ("7.e").
TEST(Tokenizer, SplitsAndJoinsTokens) {
    struct Case { const char* input; Tokens tokens; };
    const Case cases[] = {
        {"a:-b", {"a", ":-", "b"}},
        {"a: -b", {"a", ":", "-", "b"}},
        {"=.x", {"=", ".", "x"}},
        {"X=..Y", {"X", "=..", "Y"}},
        {"- ->", {"-", "-", ">"}},
        {"'it''s' x", {"'it''s'", "x"}},
        {"'a\\'b' c", {"'a\\'b'", "c"}},
        {"'a\\\\' c", {"'a\\\\'", "c"}},
        {"\"a b\\\"c\"", {"\"a b\\\"c\""}},
        {"\"C:\\\\\" x", {"\"C:\\\\\"", "x"}},
        {"'\\\\\\'' y", {"'\\\\\\''", "y"}},
        {"12.5.", {"12.5", "."}},
        {"7.e", {"7", ".", "e"}},
        {"1.5e-3 x", {"1.5e-3", "x"}},
        {"foo.bar", {"foo", ".", "bar"}},
        {"a/*c*/b /**/c", {"a", "b", "c"}},
        {"a % note\nb", {"a", "b"}},
        {"f(A_1,'q')", {"f", "(", "A_1", ",", "'q'", ")"}},
    };
    auto syntax = logicSyntax();
    for (const auto& c : cases) {
        StringTokenizer reader(c.input, syntax.get());
        // The joined tokens expected above, such as ":-" and "=..", rely on trie 0 being selected
        // for this reader.
        reader.select_trie(0);
        // Streaming the input names the failing case in the test output.
        EXPECT_EQ(tokensOf(reader), c.tokens) << c.input;
    }
}

// As logic programs are read: quoted texts with their escapes and continued lines and numbers
// in every notation are one token each, kept as written; a quote or a blank ends a word.
TEST(Tokenizer, ReadsLogicLiteralsAsWritten) {
    struct Case { const char* input; Tokens tokens; };
    const Case cases[] = {
        {"'\\x41\\' '\\101\\' x", {"'\\x41\\'", "'\\101\\'", "x"}},
        {"'a\\\nb' x", {"'a\\\nb'", "x"}},
        {"'a\tb\nc'", {"'a\tb\nc'"}},
        {"'it''s' \"a\"\"b\" x", {"'it''s'", "\"a\"\"b\"", "x"}},
        {"'\\\\' '\\'' '\\`' '\\n\\t'", {"'\\\\'", "'\\''", "'\\`'", "'\\n\\t'"}},
        {"X = 0' .", {"X", "=", "0' ", "."}},
        {"f(0' ,0''',0'\\n,0'a)", {"f", "(", "0' ", ",", "0'''", ",", "0'\\n", ",", "0'a", ")"}},
        {"0x1F 0o17 0b101 0xg", {"0x1F", "0o17", "0b101", "0", "xg"}},
        {"1e5 1.5e-3 2.5e 12abc", {"1e5", "1.5e-3", "2.5", "e", "12", "abc"}},
        {"7.e 12.5.", {"7", ".", "e", "12.5", "."}},
        {"dynamic'a b'", {"dynamic", "'a b'"}},
        {"a&b?c~d", {"a", "&", "b", "?", "c", "~", "d"}},
        {"a /", {"a", "/"}},
    };
    auto syntax = logicSyntax();
    syntax->add_separators("&?~`");
    // Logic literals add character codes such as "0'a" and radix numbers; "0xg" splits into "0"
    // and "xg" because g is no hex digit, and "2.5e" keeps "2.5" since no digit follows the e.
    syntax->enable_logic_literals();
    for (const auto& c : cases) {
        StringTokenizer reader(c.input, syntax.get());
        EXPECT_EQ(tokensOf(reader), c.tokens) << c.input;
    }
    // The blank after a word is layout before the next token: "dynamic (a)" is no call.
    StringTokenizer reader("dynamic (a)", syntax.get());
    // The first read gives "dynamic", the second "(", whose layout flag records the blank before
    // it.
    reader.read_token();
    reader.read_token();
    EXPECT_EQ(reader.token(), "(");
    EXPECT_TRUE(reader.layout());
}

// Errors of both readings of quoted texts and numbers: as words and quotes (the C++ and ARFF
// readers) and as logic programs write them.
TEST(Tokenizer, ErrorsCarryMessageAndPosition) {
    // literals chooses between the plain word syntax and the one with logic literals enabled.
    struct Case { const char* input; const char* message; const char* where; bool literals; };
    const Case cases[] = {
        {"x 'abc", "unterminated string constant", "1:2", false},
        {"\"abc", "unterminated string constant", "1:0", false},
        {"y 3.4x", "illegal token_character 'x' while reading number", "1:2", false},
        {"a\n  /* open", "comment block '/*' not terminated", "2:2", false},
        {"x '\\z'", "invalid escape sequence '\\z'", "1:2", true},
        {"x '\\x41'", "invalid escape sequence '\\x41''", "1:2", true},
        {"x '\\08\\'", "invalid escape sequence '\\08'", "1:2", true},
        {"x '\\0\\'", "character code 0 in a quoted name", "1:2", true},
        {"x '\\x100\\'", "character code 0 in a quoted name", "1:2", true},
        {"x 0''a", "a quote as a character code is written 0'''", "1:2", true},
        {"x 0'\\\n", "invalid escape sequence '\\\\n'", "1:2", true},
        {"x 0'", "unexpected end of file", "1:2", true},
        {"x 'abc\\", "unterminated string constant", "1:2", true},
    };
    auto words = logicSyntax();
    auto literals = logicSyntax();
    literals->enable_logic_literals();
    for (const auto& c : cases) {
        StringTokenizer reader(c.input, c.literals ? literals.get() : words.get());
        // The source name is what the error reports as its context.
        reader.set_source_name("src");
        try {
            tokensOf(reader);
            // Reached only when no ParserError was thrown for a case that must fail.
            ADD_FAILURE() << "no error for " << c.input;
        } catch (const ParserError& e) {
            EXPECT_EQ(e.message(), c.message) << c.input;
            std::ostringstream where;
            where << e.position();
            EXPECT_EQ(where.str(), c.where) << c.input;
            EXPECT_EQ(e.context(), "src");
        }
    }
    // A string may hold code 0.
    StringTokenizer reader("\"\\0\\\"", literals.get());
    EXPECT_EQ(tokensOf(reader), Tokens{"\"\\0\\\""});
}

TEST(Tokenizer, PositionsAndLayout) {
    auto syntax = logicSyntax();
    // The tab moves the column to 8, so x is reported at 1:8; the comment line counts as layout
    // before y.
    StringTokenizer reader("\tx\n% c\n  y.", syntax.get());
    reader.read_token();
    std::ostringstream where;
    where << reader.token_position();
    EXPECT_EQ(where.str(), "1:8");
    EXPECT_TRUE(reader.layout());
    reader.read_token();
    EXPECT_EQ(reader.token(), "y");
    EXPECT_TRUE(reader.layout());
    EXPECT_EQ(reader.token_line(), 3);
    reader.read_token();
    EXPECT_EQ(reader.token(), ".");
    // "." directly follows y, with no blank, so no layout is reported.
    EXPECT_FALSE(reader.layout());
    reader.read_token();
    // At the end of input the token is empty, without layout, and no characters remain.
    EXPECT_EQ(reader.token(), "");
    EXPECT_FALSE(reader.layout());
    EXPECT_FALSE(reader.has_more_chars());
}

TEST(Tokenizer, PushBackOrder) {
    auto syntax = logicSyntax();
    StringTokenizer reader("z", syntax.get());
    // Pushed-back characters come back last pushed first, ahead of "z", so 'b', 'a', 'z' form the
    // single word "baz".
    reader.push_back_char('a');
    reader.push_back_char('b');
    EXPECT_EQ(reader.get_token(), "baz");

    StringTokenizer tokens("p q", syntax.get());
    tokens.read_token();
    tokens.push_back_token();
    // Pushed text is read before the token pushed back just above it, giving "first", "p", "q".
    tokens.push_back_text("first");
    EXPECT_EQ(tokensOf(tokens), (Tokens{"first", "p", "q"}));
}

TEST(Tokenizer, ReadOperatorTakesLongestCompleteName) {
    auto syntax = logicSyntax();
    StringTokenizer reader("=.x \\+ y", syntax.get());
    // read_operator returns the longest complete name of trie 0 at the input, or nullptr, leaving
    // the text for get_token: "=.x" yields "=" and then no name for ".".
    OperatorToken* op = reader.read_operator(0);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->text(), "=");
    EXPECT_EQ(reader.read_operator(0), nullptr);  // "." alone is no name
    EXPECT_EQ(reader.get_token(), ".");
    EXPECT_EQ(reader.get_token(), "x");
    op = reader.read_operator(0);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->text(), "\\+");
    EXPECT_EQ(reader.get_token(), "y");
}

TEST(Tokenizer, ExpectAndAcceptHelpers) {
    auto syntax = logicSyntax();
    StringTokenizer reader("( x ; 42 4x Real rest of line\nnext", syntax.get());
    reader.expect("(");
    EXPECT_FALSE(reader.accept("y"));
    EXPECT_TRUE(reader.accept("x"));
    // expect_one_of returns the character that matched, here ';'.
    EXPECT_EQ(reader.expect_one_of(",;"), ';');
    EXPECT_EQ(reader.read_int(), 42);
    try {
        // "4x" is read as one token and the error quotes all of it.
        reader.read_int();
        ADD_FAILURE();
    } catch (const ParserError& e) {
        EXPECT_EQ(e.message(), "expected integer, not '4x'");
    }
    EXPECT_TRUE(reader.accept_ignore_case("real"));
    // read_rest_of_line returns the text up to the newline, and the next token starts on the
    // following line.
    EXPECT_EQ(reader.read_rest_of_line(), "rest of line");  // the blank ending "Real" is consumed
    EXPECT_EQ(reader.get_token(), "next");
    try {
        // At the end of input get_token throws, while get_token_or_eof returns an empty token.
        reader.get_token();
        ADD_FAILURE();
    } catch (const ParserError& e) {
        EXPECT_EQ(e.message(), "unexpected end of file");
    }
}

TEST(Tokenizer, ExpectErrors) {
    auto syntax = logicSyntax();
    struct Case { std::function<void(Tokenizer&)> call; const char* message; };
    const Case cases[] = {
        {[](Tokenizer& t) { t.expect("("); }, "expected '(', found 'a'"},
        {[](Tokenizer& t) { t.expect_one_of(",)"); }, "expected one of ',)', found 'a'"},
        {[](Tokenizer& t) { t.expect_chars(")."); }, "expected )."},
    };
    // Each call gets a fresh reader over "a b", so each error names 'a' as what was found.
    for (const auto& c : cases) {
        StringTokenizer reader("a b", syntax.get());
        EXPECT_THROW(
            {
                try {
                    c.call(reader);
                } catch (const ParserError& e) {
                    EXPECT_EQ(e.message(), c.message);
                    // The message is checked and the error thrown again so that EXPECT_THROW also
                    // sees its type.
                    throw;
                }
            },
            ParserError);
    }
}

TEST(StreamEOFTokenizer, ReadsNulSeparatedFiles) {
    auto syntax = logicSyntax();
    // The explicit length keeps the embedded NULs, which a plain char-pointer constructor would
    // stop at.
    std::istringstream input(std::string("a b\0\n  c d\0", 12));
    StreamEOFTokenizer reader(input, syntax.get());
    EXPECT_EQ(tokensOf(reader), (Tokens{"a", "b"}));
    // A NUL ends the section with end_flag 1; clearing the flag and resetting the state lets
    // reading go on past it.
    EXPECT_EQ(reader.end_flag(), 1);
    reader.set_end_flag(0);
    reader.reset_state();
    reader.read_token();
    EXPECT_EQ(reader.token(), "c");
    EXPECT_EQ(reader.token_line(), 2);
    EXPECT_EQ(tokensOf(reader), (Tokens{"d"}));
    EXPECT_FALSE(reader.has_more_chars());
}

TEST(TokenTrie, PrintsNamesByDepth) {
    MutableRefCountPtr<TokenizerSyntax> syntax(new TokenizerSyntax);
    syntax->add_separators(":-=.");
    syntax->create_tries(1);
    for (const char* name : {":-", "=..", "="}) syntax->add_operator(0, name);
    std::ostringstream out;
    // Each trie node prints its character on its own line, indented by a tab per depth, and a
    // complete name one level below its last character: ":" at depth 0, "-" at 1, ":-" at 2.
    syntax->trie(0)->print(out, 0);
    EXPECT_EQ(out.str(), ":\n\t-\n\t\t:-\n=\n\t=\n\t.\n\t\t.\n\t\t\t=..\n");
}

TEST(StreamTokenizer, ReadsFileOrCallersStream) {
    std::string path = ::testing::TempDir() + "stream_tokenizer_in.pl";
    // The temporary ofstream is closed at the end of this statement, so the file is complete
    // before open reads it.
    std::ofstream(path) << "first 'file'";
    StreamTokenizer reader;
    reader.open(path);
    EXPECT_EQ(reader.source_name(), path);
    EXPECT_EQ(tokensOf(reader), (Tokens{"first", "'file'"}));
    std::istringstream input("second");
    // set_input switches to the caller's stream under a new source name, and reset_state comes
    // before reading from it.
    reader.set_input(input, "input");
    reader.reset_state();
    EXPECT_EQ(tokensOf(reader), (Tokens{"second"}));
    std::remove(path.c_str());
}

TEST(StreamTokenizer, MissingFileIsAnError) {
    StreamTokenizer reader;
    try {
        reader.open("/nonexistent/dir/file.pl");
        ADD_FAILURE();
    } catch (const ParserError& e) {
        // The error quotes the path that could not be opened.
        EXPECT_EQ(e.message(), "can't open: '/nonexistent/dir/file.pl'");
    }
}

TEST(StreamEOFCopyTokenizer, CopiesLayoutAndCopiedTokensOnly) {
    MutableRefCountPtr<TokenizerSyntax> cpp(new TokenizerSyntax);
    cpp->add_separators(",.:;[]{}()+-*/=#<>|&!^%");
    cpp->add_blanks(" \t\r\n");
    cpp->enable_block_comments();
    cpp->enable_line_comments();
    cpp->set_end_char('.');
    std::string text = std::string("int  x; // note\n\t/* c d */y\n", 29) + '\0' + "after";
    std::istringstream input(text);
    std::string path = ::testing::TempDir() + "copy_tokenizer_out.txt";
    {
        StreamEOFCopyTokenizer reader(input, cpp.get());
        reader.open_copy(path);
        while (!reader.get_token_or_eof_copied().empty()) {
        }
    }
    std::ifstream copied(path);
    std::stringstream content;
    content << copied.rdbuf();
    // The copy keeps the tokens, blanks and newlines but not the text of either comment, and stops
    // at the NUL, so "after" is absent.
    EXPECT_EQ(content.str(), "int  x;  \n\t   y\n");
    std::remove(path.c_str());
}

// A slash that ends the text is a token, also for the copy.
TEST(StreamEOFCopyTokenizer, KeepsASlashThatEndsTheText) {
    MutableRefCountPtr<TokenizerSyntax> cpp(new TokenizerSyntax);
    cpp->add_separators(",.:;[]{}()+-*/=#<>|&!^%");
    cpp->add_blanks(" \t\r\n");
    cpp->enable_line_comments();
    // Line comments are enabled, so the final "/" could start one, yet it is read and copied as a
    // token.
    std::string text = std::string("a /", 3) + '\0';
    std::istringstream input(text);
    std::string path = ::testing::TempDir() + "copy_tokenizer_slash.txt";
    {
        StreamEOFCopyTokenizer reader(input, cpp.get());
        reader.open_copy(path);
        EXPECT_EQ(reader.get_token_or_eof_copied(), "a");
        EXPECT_EQ(reader.get_token_or_eof_copied(), "/");
        EXPECT_EQ(reader.get_token_or_eof_copied(), "");
    }
    std::ifstream copied(path);
    std::stringstream content;
    content << copied.rdbuf();
    EXPECT_EQ(content.str(), "a /");
    std::remove(path.c_str());
}

TEST(StreamEOFCopyTokenizer, UnopenableCopyIsAnError) {
    std::istringstream input("x");
    StreamEOFCopyTokenizer reader(input);
    // The reader is built without a syntax, and a copy path in a missing directory throws
    // ParserError.
    EXPECT_THROW(reader.open_copy("/nonexistent/dir/out.h"), ParserError);
}

}  // namespace
