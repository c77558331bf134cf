// Tokenizers over input streams: a plain stream or file, and a stream that carries several
// files, each ended by a NUL byte.
#pragma once

#include <fstream>
#include <istream>
#include <memory>

#include "lex/tokenizer.h"

class StreamTokenizer : public Tokenizer {
public:
    StreamTokenizer() = default;
    explicit StreamTokenizer(TokenizerSyntax* syntax) : Tokenizer(syntax) {}
    explicit StreamTokenizer(std::istream& input) : input_(&input) {}
    StreamTokenizer(std::istream& input, TokenizerSyntax* syntax) : Tokenizer(syntax), input_(&input) {}
    ~StreamTokenizer() override;

    // Opens a file of its own; "can't open: 'name'" when that fails.
    void open(const std::string& name);
    // Reads from a stream the caller keeps.
    void set_input(std::istream& input, const std::string& name);
    // Closes a file opened by open; a caller's stream is left alone.
    void close();
    std::istream* stream() const { return input_; }

protected:
    bool has_input() override { return input_ && input_->good(); }
    int get_raw_char() override { return input_ ? input_->get() : -1; }

private:
    std::unique_ptr<std::ifstream> file_;
    std::istream* input_ = nullptr;
};

// A NUL byte ends the current file: it reads as a blank and the input then reports no more
// characters until the owner clears the end-of-file flag.
class StreamEOFTokenizer : public StreamTokenizer {
public:
    using StreamTokenizer::StreamTokenizer;

    void set_end_flag(int flag) { eof_ = flag; }
    int end_flag() const { return eof_; }

protected:
    bool has_input() override { return !eof_ && StreamTokenizer::has_input(); }
    int get_raw_char() override;

private:
    int eof_ = 0;
};
