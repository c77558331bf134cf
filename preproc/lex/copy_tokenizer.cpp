#include "lex/copy_tokenizer.h"

StreamEOFCopyTokenizer::~StreamEOFCopyTokenizer() { close_copy(); }

void StreamEOFCopyTokenizer::open_copy(const std::string& path) {
    close_copy();
    auto file = std::make_unique<OutputFileBuffer>();
    std::string problem;
    if (!resolveWriteTarget(path, copyPath_, problem) || !file->open(copyPath_, problem))
        throw ParserError("can't write " + path + ": " + problem, SourcePosition(), path);
    copyFile_ = std::move(file);
    copy_ = std::make_unique<std::ostream>(copyFile_.get());
}

bool StreamEOFCopyTokenizer::close_copy(std::string& problem) {
    copy_.reset();
    const bool written = copyFile_ == nullptr || copyFile_->close(problem);
    copyFile_.reset();
    return written;
}

void StreamEOFCopyTokenizer::close_copy() {
    std::string ignored;
    close_copy(ignored);
}

void StreamEOFCopyTokenizer::copy_char(int c) {
    if (c != -1 && copy_) copy_->put(static_cast<char>(c));
}

void StreamEOFCopyTokenizer::copy_token() {
    if (copy_) *copy_ << token();
    copy_held_char();
}

std::string StreamEOFCopyTokenizer::get_token_copied() {
    std::string text = get_token();
    copy_token();
    return text;
}

std::string StreamEOFCopyTokenizer::get_token_or_eof_copied() {
    std::string text = get_token_or_eof();
    copy_token();
    return text;
}

int StreamEOFCopyTokenizer::next_significant_char() {
    significant_ = 0;
    heldChar_ = -1;
    int c = StreamEOFTokenizer::next_significant_char();
    significant_ = 1;
    return c;
}

// While layout is being skipped every blank read goes to the copy; comment text does not.
int StreamEOFCopyTokenizer::get_raw_char() {
    int wasAtEof = end_flag();
    int c = StreamEOFTokenizer::get_raw_char();
    bool realCharacter = !wasAtEof && !end_flag() && c != std::char_traits<char>::eof();
    if (!significant_ && realCharacter && get_syntax()->is_blank(static_cast<char>(c))) copy_char(c);
    return c;
}
