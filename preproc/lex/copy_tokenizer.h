// A NUL-separated stream tokenizer that copies what it skips (blanks, line ends) to a copy
// file, so that a reader can pass a C++ text through while reading it; token texts reach the
// copy only when the reader copies them.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "lex/output_file.h"
#include "lex/stream_tokenizer.h"

class StreamEOFCopyTokenizer : public StreamEOFTokenizer {
public:
    using StreamEOFTokenizer::StreamEOFTokenizer;
    ~StreamEOFCopyTokenizer() override;

    // Opens the copy file, emptied, or makes it: the regular file path leads to (a link is
    // followed). A ParserError "can't write path: why" when it is no regular file (a folder, a
    // FIFO, a device) or cannot be opened.
    void open_copy(const std::string& path);
    // False, with problem set, when a write to the copy failed.
    bool close_copy(std::string& problem);
    void close_copy();
    // The file the copy goes to: the opened path with its links followed.
    const std::string& copy_path() const { return copyPath_; }
    // Writes c to the copy; nothing for -1.
    void copy_char(int c);
    // The blank that ended the last word, -1 when none.
    int held_char() const { return heldChar_; }
    void copy_held_char() { copy_char(heldChar_); }
    // The current token text, then the held character.
    void copy_token();
    std::string get_token_copied();
    std::string get_token_or_eof_copied();
    std::ostream* copy_stream() const { return copy_.get(); }

protected:
    int next_significant_char() override;
    void end_token() override { heldChar_ = static_cast<unsigned char>(held_blank()); }
    int get_raw_char() override;

private:
    std::unique_ptr<OutputFileBuffer> copyFile_;
    std::unique_ptr<std::ostream> copy_;
    std::string copyPath_;
    int significant_ = 0;
    int heldChar_ = -1;
};
