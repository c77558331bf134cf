// A tokenizer over a text held in memory.
#pragma once

#include <string>

#include "lex/tokenizer.h"

class StringTokenizer : public Tokenizer {
public:
    StringTokenizer() = default;
    explicit StringTokenizer(TokenizerSyntax* syntax) : Tokenizer(syntax) {}
    explicit StringTokenizer(std::string text) : text_(std::move(text)) {}
    StringTokenizer(std::string text, TokenizerSyntax* syntax) : Tokenizer(syntax), text_(std::move(text)) {}

    // Replaces the text and starts reading it from the beginning.
    void set_text(std::string text);

protected:
    bool has_input() override { return index_ < static_cast<long>(text_.size()); }
    int get_raw_char() override;

private:
    std::string text_;
    long index_ = -1;
};
