#include "lex/stream_tokenizer.h"

#include <cstdio>

StreamTokenizer::~StreamTokenizer() { close(); }

void StreamTokenizer::open(const std::string& name) {
    close();
    set_source_name(name);
    auto file = std::make_unique<std::ifstream>(name, std::ios::binary);
    if (!file->is_open()) {
        std::perror("StreamTokenizer::open_tokens");
        throw make_error("can't open: '" + name + "'");
    }
    file_ = std::move(file);
    input_ = file_.get();
}

void StreamTokenizer::set_input(std::istream& input, const std::string& name) {
    close();
    input_ = &input;
    set_source_name(name);
}

void StreamTokenizer::close() {
    if (!file_) return;
    if (input_ == file_.get()) input_ = nullptr;
    file_.reset();
}

int StreamEOFTokenizer::get_raw_char() {
    if (eof_) return ' ';
    int c = StreamTokenizer::get_raw_char();
    if (c == 0) {
        eof_ = 1;
        return ' ';
    }
    return c;
}
