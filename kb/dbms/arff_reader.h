// ARFF import: the header (relation name and typed attributes) is read with the front end's
// tokenizer; the data section by a line reader of its own, in two passes (count, then fill).
// Only nominal, real (stored as double) and string columns arise.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lex/parser_error.h"
#include "lex/stream_tokenizer.h"
#include "table_header.h"

// The file being read, opened in binary mode.
class ArffFile {
public:
    // "Can't open file" when the file cannot be read.
    void open(const std::string& path);
    void close();
    std::istream& stream() { return *file_; }
    std::streamoff endPosition() const { return end_; }

private:
    std::unique_ptr<std::ifstream> file_;
    std::streamoff end_ = 0;
};

// The header tokenizer's characters: a carriage return alone or before a line feed reads as
// one line feed, so files with any of the three line ends read alike.
class ArffHeaderTokenizer : public StreamTokenizer {
public:
    using StreamTokenizer::StreamTokenizer;

protected:
    int get_raw_char() override;
};

// The tokenizer syntax of ARFF headers.
TokenizerSyntax* newArffSyntax();

// Parses the header up to and including its @DATA line.
MutableRefCountPtr<TableHeader> readArffHeader(Tokenizer& tokenizer);

// The text of a name or a cell: trimmed text as it stands, or, when it starts with a quote, the
// characters up to the closing quote (a backslash makes the next one literal; an unclosed quote
// ends at the end of the text).
std::string arffValue(const char* begin, const char* end, bool* quoted);

// Reads the data lines. Blank and comment-only lines are no rows.
class ArffDataReader {
public:
    static constexpr int lineLimit = 10000000;
    static constexpr int chunkSize = 60000;

    explicit ArffDataReader(std::string source) : source_(std::move(source)) {}
    void attach(std::istream& in, std::streamoff dataStart, std::streamoff end);
    void setColumnCount(int n);
    int countRows();
    void rewind();
    bool atEnd();
    // The next line that is a row; false at the end of the input.
    bool nextRow();
    void readLine();
    // Splits the line into exactly the column count: false (after a message) for a line with
    // more columns; a line with fewer ends the load (after a message).
    bool splitColumns();
    void fillRecord(TableRecord* rec);
    // Every cell of the record missing.
    static void fillMissing(TableRecord* rec);

    int lineNumber = 0;
    std::string line;
    std::vector<int> columnStart;
    std::vector<int> columnEnd;

private:
    int getChar();
    bool lineIsBlank() const;
    // Columns of the line, and their bounds into columnStart/columnEnd (at most the count).
    int scanColumns();
    void realCell(const std::string& text, bool quoted, int col, RealTableCell* cell) const;

    std::string source_;
    std::istream* in_ = nullptr;
    std::streamoff dataStart_ = 0;
    std::streamoff end_ = 0;
    std::streamoff position_ = 0;
    std::vector<char> chunk_;
    size_t fill_ = 0;
    size_t next_ = 0;
    int pushed_ = -1;
    int columnCount_ = 0;
};

// Raised after a data error has been reported: the load stops and appends nothing.
struct ArffLoadAborted {};

// Loads an ARFF file into a new registry table; its id, or -1 after a reported error (nothing
// is appended then).
int loadArffTable(const char* path);
