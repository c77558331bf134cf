// Character-level reading of logic-program sources and C++ headers under a configurable
// syntax: tokens with their positions, push-back of tokens and characters, and the joining of
// adjacent tokens into operator names through the syntax's tries. Subclasses supply the
// characters (a stream, a stream of NUL-separated files, a text, a copying stream).
#pragma once

#include <string>
#include <vector>

#include "lex/parser_error.h"
#include "lex/refcount.h"
#include "lex/source_position.h"
#include "lex/tokenizer_syntax.h"

// A pushed-back token.
struct TokenRecord {
    char layout = 0;
    std::string text;
    SourcePosition position;
};

class Tokenizer {
public:
    // A private syntax of default settings, owned by the tokenizer and by whoever takes a
    // counting pointer to it.
    Tokenizer();
    explicit Tokenizer(TokenizerSyntax* syntax);
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;
    virtual ~Tokenizer();

    // Source name cleared, no trie, then reset_state.
    void reset();
    // Not at the end, nothing pushed back, reading at line 1 column 0.
    void reset_state();
    // Only the two positions, as reset_state sets them.
    void reset_positions();
    void set_source_name(const std::string& name) { sourceName_ = name; }
    const std::string& source_name() const { return sourceName_; }
    TokenizerSyntax* get_syntax() const { return syntax_; }
    // Trie n of the syntax joins tokens from now on; -1 (or any missing trie) for none.
    void select_trie(int n);

    const std::string& token() const { return text_; }
    const SourcePosition& token_position() const { return tokenPosition_; }
    int token_line() const { return tokenPosition_.line(); }
    int token_column() const { return tokenPosition_.column(); }
    const SourcePosition& current_position() const { return position_; }
    // Blanks or comments stood directly before the current token.
    bool layout() const { return layout_ != 0; }
    bool at_end() const { return end_ != 0; }
    TokenRecord current_record() const { return TokenRecord{layout_, text_, tokenPosition_}; }

    // One token, joined through the current trie; empty at the end of the input.
    void read_token();
    // As read_token; the end of the input is "unexpected end of file".
    void read_token_required();
    std::string get_token();
    std::string get_token_or_eof();
    // One raw token matched through trie n: the record of the longest operator name, or null
    // with the token pushed back.
    OperatorToken* read_operator(int n);
    // Whether a token follows (skips layout).
    bool has_more_chars();

    int read_int();
    // The value of the next token and whether all of it was a decimal integer.
    bool read_int_checked(int& value);
    double read_double();
    bool accept(const std::string& text);
    // Each character of the token equals the one at the same place of text, ignoring case.
    bool accept_ignore_case(const std::string& text);
    // A one-character token that is one of chars, else -1 with the token pushed back.
    int accept_char(const std::string& chars);
    void expect(const std::string& text);
    char expect_one_of(const std::string& chars);
    // One single-character token per character of text.
    void expect_chars(const std::string& text);

    void skip_to_line_end();
    // Pushed-back tokens, pushed-back characters, then the raw characters up to the newline.
    std::string read_rest_of_line();

    void push_back_token();
    void push_back_text(const std::string& text, const SourcePosition& position);
    void push_back_text(const std::string& text);
    void push_back_record(const TokenRecord& record);
    void push_back_char(int c);

    ParserError make_error(const std::string& message) const;
    ParserError make_error_at(const SourcePosition& position, const std::string& message) const;

protected:
    // Skips blanks and comments; returns the next character, ' ' at the end.
    virtual int next_significant_char();
    // Called when a blank ends a word or number.
    virtual void end_token() {}
    virtual bool has_input() = 0;
    virtual int get_raw_char() = 0;

    int get_char();
    char held_blank() const { return heldBlank_; }

private:
    void read_raw_token();
    void read_quoted(char quote);
    void read_quoted_literal(char quote);
    void read_escape(char quote);
    void read_word(int first);
    void read_number_fraction();
    void read_number(int first);
    // Appends the digits of the base (2, 8, 10 or 16) that follow; the first other character
    // is pushed back.
    void read_digits(int base);
    void read_exponent();
    void read_character_code();
    // The next character as it stands in the input: a blank is its own character, not ' '.
    int get_literal_char();
    void skip_block_comment();
    OperatorToken* join(TokenTrie* root);
    OperatorToken* extend(TokenTrie* node);
    void restore(const TokenRecord& record);
    // A raw character with the column counted, -1 at the end; for line skipping.
    int get_raw_counted();

    std::string sourceName_;
    std::string text_;
    int end_ = 0;
    char layout_ = 0;
    char heldBlank_ = ' ';
    std::string pushedChars_;
    std::vector<TokenRecord> pushedTokens_;
    SourcePosition tokenPosition_;
    SourcePosition position_;
    SourcePosition significantPosition_;
    MutableRefCountPtr<TokenTrie> trie_;
    TokenizerSyntax* syntax_ = nullptr;
    MutableRefCountPtr<TokenizerSyntax> privateSyntax_;
};
