/*
 * Serves the bytes of an in-memory string to the tokenizer through one index that stops one past
 * the end.
 */
#include "lex/string_tokenizer.h"

void StringTokenizer::set_text(std::string text) {
    text_ = std::move(text);
    index_ = -1;
    reset();
}

int StringTokenizer::get_raw_char() {
    if (index_ < static_cast<long>(text_.size())) ++index_;
    return index_ < static_cast<long>(text_.size()) ? static_cast<unsigned char>(text_[static_cast<size_t>(index_)]) : 0;
}
