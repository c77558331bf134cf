// Tokenizer: turns the characters of the loaded input cursor into tokens for the term reader.
// There is one tokenizer in the engine; it leaves each token's text or value in its state.
#pragma once

#include <cstdint>
#include <string>

namespace token {
constexpr int end = 0;  // end of input, or an error
constexpr int name = 1;
constexpr int variable = 2;
constexpr int integer = 3;
constexpr int floating = 4;
constexpr int string = 5;
constexpr int end_of_clause = 15;
constexpr int open_after_layout = 134;
constexpr int open_direct = 135;
constexpr int close_paren = 136;
constexpr int open_list = 137;
constexpr int close_list = 138;
constexpr int open_curly = 139;
constexpr int close_curly = 140;
constexpr int bar = 141;
constexpr int comma = 142;
}  // namespace token

namespace read_error {
constexpr int missing_quote = 1;
constexpr int unexpected_eof = 3;
constexpr int incomplete_reduction = 6;
constexpr int invalid_character = 7;
constexpr int integer_too_large = 8;
constexpr int heap_full = 9;
constexpr int float_too_large = 10;
constexpr int unbalanced_bracket = 11;
constexpr int too_many_arguments = 12;  // a compound beyond the max_arity flag's 255
constexpr int unknown_escape = 13;       // a backslash in quoted text that starts no escape
}  // namespace read_error

struct tokenizer_state {
    int consumed = -1;    // characters consumed in this read; -1 outside a read
    std::string text;     // text of the last name, variable or string token
    int64_t int_value = 0;  // value of the last integer token (saturated beyond 32 bits)
    double float_value = 0;
    int token_line = 1;   // line on which the token being scanned (or a comment before it) starts
    int error_code = 0;   // first error of the current read, 0 when none
    int error_line = 0;   // the token_line of that error
    int error_start = 0;  // the token_start of that error: where the message places it
    bool input_ended = false;  // the last token::end was the end of the input, not an error
    int token_start = 0;   // the consumed count where the last token began (layout skipped)
    int clause_start = -1;  // the same for the first token of the read; -1 before it
    bool echo_on = false;  // during a read: echo holds the clause text read so far
    std::string echo;
};

extern tokenizer_state tokenizer;
// Puts the tokenizer back as it is at start-up (outside a read, no error).
void reset_tokenizer_state();

// Scans one token from the loaded cursor; returns its kind.
int next_token();
// Records `code` and the line on which the token being scanned starts, unless an error is
// already recorded.
void set_read_error(int code);
// The same, the error placed at `place` (a consumed count) instead of the token's start.
void set_read_error_at(int code, int place);
// Text of an error code ("?" when unknown).
const char* read_error_text(int code);
// Prints the recorded error with the echoed clause text up to the point reached, the place of
// the error marked, and ends the line; `file`, when given, is named after the line number.
void print_syntax_error(const char* file = nullptr);

// The part of text[from, to) that an error message quotes around `place`: at most a few
// hundred bytes on each side of it, never starting or ending inside a UTF-8 character; the
// flags say where text was left out (the message shows "..." there).
struct quoted_part {
    size_t from, to;
    bool cut_before, cut_after;
};
quoted_part part_around(const std::string& text, size_t from, size_t place, size_t to);
// Prints the quoted part of text[from, to) around `place`: the text before it, a line
// "<somewhere here>", then (unless `place` is the end) spaces up to the column of `place` and
// the text after it on a line of their own. `column` is where the first character printed
// stands.
void print_marked_part(const std::string& text, size_t from, size_t place, size_t to, int column);
