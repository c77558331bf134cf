/*
 * Tests the tokenizer on text written to temporary-file input slots of the text_test fixture. The
 * tokens helper loads the slot's cursor, resets the tokenizer state and calls next_token until
 * token::end. It writes each token as its kind number and, for integers, floats, names, variables
 * and strings, its value or text. After the first error it stops and appends "!" and that error's
 * text. Each read ends with store_cursor and then close_input.
 */
#include <vector>

#include "text_fixture.h"

namespace {

class tokenizer_test : public text_test {
protected:
    // The tokens of `text` as "kind:text" items, up to the end of input or the first error.
    std::string tokens(const std::string& text) {
        const int number = input_slot(text);
        load_cursor(m->slots[number], m);
        reset_tokenizer_state();
        // Consumed starts at 0 so that positions count from the start of this text.
        tokenizer.consumed = 0;
        std::string out;
        // Token::end also comes back after some errors, such as a missing quote, which then shows
        // only the error.
        for (int kind; (kind = next_token()) != token::end;) {
            out += std::to_string(kind);
            if (kind == token::integer) out += ":" + std::to_string(tokenizer.int_value);
            else if (kind == token::floating) out += ":" + std::to_string(tokenizer.float_value);
            else if (kind == token::name || kind == token::variable || kind == token::string)
                out += ":" + tokenizer.text;
            out += " ";
            // Nothing after the first error is listed.
            if (tokenizer.error_code) break;
        }
        if (tokenizer.error_code) out += std::string("!") + read_error_text(tokenizer.error_code);
        store_cursor();
        close_input(number);
        return out;
    }
};

TEST_F(tokenizer_test, CharacterClasses) {
    EXPECT_TRUE(has_class('+', char_bit::symbol));
    EXPECT_TRUE(has_class('`', char_bit::symbol));
    EXPECT_TRUE(has_class('\\', char_bit::symbol | char_bit::valid));
    EXPECT_TRUE(has_class(200, char_bit::alnum));
    EXPECT_TRUE(has_class(170, char_bit::symbol));
    EXPECT_TRUE(has_class('%', char_bit::solo));
    EXPECT_TRUE(has_class('\r', char_bit::layout));
    EXPECT_TRUE(has_class('"', char_bit::valid));
    // These codes have no class at all, so every character test on them is false.
    for (int c : {0, 1, 8, 14, 31, 127, 160, 215, 247}) EXPECT_EQ(char_class[c], 0) << c;
    EXPECT_TRUE(is_variable_start(222));
    EXPECT_TRUE(is_name_start(223));
    EXPECT_FALSE(is_name_start(215));
}

// Kinds 1 to 5 are name, variable, integer, float and string, and 15 ends a clause. 135 is "("
// straight after a name and 134 is "(" after layout. "0xg" gives 0 and then the name xg, because a
// base letter with no digits after it is pushed back. "1e" gives the float 1.0 and then the name
// e, because an exponent without digits is undone.
TEST_F(tokenizer_test, TokenTable) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a.b", "1:a 1:. 1:b "},
        {"foo(a) foo (a)", "1:foo 135 1:a 136 1:foo 134 1:a 136 "},
        {"X _y _ [ ] { } | ,", "2:X 2:_y 2:_ 137 138 139 140 141 142 "},
        {"0x1F 0xg 0'a 0'\\n 0' ", "3:31 3:0 1:xg 3:97 3:10 3:32 "},
        {"0o17 0b101 0''' 0''", "3:15 3:5 3:39 3:0 !invalid character"},
        {"0''1", "3:0 !invalid character"},
        {"0'\\z", "3:0 !Unknown character escape"},
        {"1.5e3 1e3 1.x 0e5", "4:1500.000000 4:1000.000000 3:1 1:. 1:x 3:0 1:e5 "},
        {"2.5e 1e", "4:2.500000 1:e 4:1.000000 1:e "},
        {"'it''s' \"a\"\"b\" '\\x41\\'", "1:it's 5:a\"b 1:A "},
        {"'a\\\nb' '\\101\\\\t'", "1:ab 1:A\t "},
        {"+- :- ! ; a%comment\nb /* block */ c", "1:+- 1::- 1:! 1:; 1:a 1:b 1:c "},
        {"a. b.", "1:a 15 1:b 15 "},
        {"end.", "1:end 15 "},
        {"x\r\ny", "1:x 1:y "},
        {"'abc\\q'", "1:abc !Unknown character escape"},
        {"'unclosed", "!Missing quote"},
        {"\"open", "!Unexpected eof"},
        {"a /* never closed", "1:a !Unexpected eof"},
        // A comment holds any bytes: control and 8-bit ones, UTF-8 text.
        {"a /* has \x01 \x93 \x7f \xa0 \xe2\x80\x99 inside */ b", "1:a 1:b "},
        {"a % \x93\x85\xc3\xa9\x01\nb", "1:a 1:b "},
        {"a /* \xe2\x80\x99", "1:a !Unexpected eof"},
        {"'\x93\xa0' \x93", "1:\x93\xa0 !invalid character"},
        {"a \xf7", "1:a !invalid character"},
        {"a \xd7", "1:a !invalid character"},
    };
    // A failing case prints its input.
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

// A character is one byte: an escape above 255 is refused, however it is written.
TEST_F(tokenizer_test, EscapesAbove255AreRefused) {
    // 255 is the largest code accepted. Larger ones give an empty item and invalid character, and
    // long digit runs such as \x1000000041 are refused too, because the value stops growing once
    // it passes 255.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"'\\377\\' 0'\\xff\\ \"\\x41\\\"", "1:\xff 3:255 5:A "},
        {"'\\400\\'", "1: !invalid character"},
        {"'\\777\\'", "1: !invalid character"},
        {"'\\x100\\'", "1: !invalid character"},
        {"'\\x1000000041\\'", "1: !invalid character"},
        {"0'\\x141\\", "3:0 !invalid character"},
        {"\"\\x1FF\\\"", "5: !invalid character"},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

// After an escape that stands for no character the scan goes on after the closing quote, and
// a NUL byte of the text is an invalid character, not the end of the input.
TEST_F(tokenizer_test, RefusedEscapesAndNulBytes) {
    // The length is given so that the NUL byte stays inside the string.
    EXPECT_EQ(tokens(std::string("a \0 b", 5)), "1:a !invalid character");
    // Escaped quotes after the refused escape do not end the item.
    for (const char* text : {"'a\\zb' c", "'\\x4G\\' c", "\"\\q\" c", "'\\777\\' c",
                             "'x\\q \\' y' c", "\"\\e\\\"\" c", "'\\400\\ \\' y' c",
                             "\"\\x100\\ \\\" y\" c", "'\\x4G\\ \\\\' c"}) {
        // The first token must set an error, and the next must be the name c, which shows that the
        // scan resumed after the item's closing quote.
        const int number = input_slot(text);
        load_cursor(m->slots[number], m);
        reset_tokenizer_state();
        tokenizer.consumed = 0;
        next_token();
        EXPECT_NE(tokenizer.error_code, 0) << text;
        EXPECT_EQ(next_token(), token::name) << text;
        EXPECT_EQ(tokenizer.text, "c") << text;
        store_cursor();
        close_input(number);
    }
}

TEST_F(tokenizer_test, LongTokensAndLinesAreCounted) {
    const std::string name(10000, 'q');
    // A 10000-character name comes back whole.
    EXPECT_EQ(tokens(name + " x"), "1:" + name + " 1:x ");
    const int number = input_slot("a\n\nb");
    load_cursor(m->slots[number], m);
    reset_tokenizer_state();
    next_token();
    next_token();
    EXPECT_EQ(slot_state.cursor.line, 3);
    store_cursor();
}

}  // namespace
