// ARFF import: the header (relation name and typed attributes) is read with the front end's
// tokenizer; the data section by a line reader of its own, in one pass.
// Only nominal, real (stored as double) and string columns arise.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lex/parser_error.h"
#include "lex/stream_tokenizer.h"
#include "attribute_types.h"
#include "bin_table.h"
#include "table_header.h"

// The file being read, opened in binary mode.
class ArffFile {
public:
    // "Can't open file" when the file cannot be read or is no regular file; an empty file is
    // refused as having no header.
    void open(const std::string& path);
    void close();
    std::istream& stream() { return *file_; }
    std::streamoff endPosition() const { return end_; }

private:
    std::unique_ptr<std::ifstream> file_;
    std::streamoff end_ = 0;
};

// Where a comment starts on a line of an ARFF file, header or data: at a "%" outside quotes,
// wherever it stands; the comment runs to the line's end. A quote opens at the start of a name
// or value (at the line's start, or after a blank or one of ",{}@") and closes at the next of
// the same quote character; inside, a backslash makes the next character literal, and "%" is
// text. Each line starts with no quote open.
class ArffCommentRule {
public:
    // Follows c, the next character of the line (no line end), after prev (0 at the line's
    // start); true when c starts a comment.
    bool startsComment(char c, char prev) {
        if (quote_ != 0) {
            if (escaped_)
                escaped_ = false;
            else if (c == '\\')
                escaped_ = true;
            else if (c == quote_)
                quote_ = 0;
            return false;
        }
        if (c == '%') return true;
        if ((c == '\'' || c == '"') && opensValue(prev)) quote_ = c;
        return false;
    }
    void newLine() {
        quote_ = 0;
        escaped_ = false;
    }
    // After a backslash inside quotes: the next character is its literal, which startsComment
    // must see to close the escape.
    bool escaping() const { return escaped_; }

private:
    static bool opensValue(char prev) {
        return prev == 0 || prev == ' ' || prev == '\t' || prev == ',' || prev == '{' || prev == '}' || prev == '@';
    }
    char quote_ = 0;
    bool escaped_ = false;
};

// The header tokenizer's characters: a carriage return alone or before a line feed reads as
// one line feed, so files with any of the three line ends read alike. A comment (ArffCommentRule)
// reads as the line end it runs to. A NUL byte outside comments is refused (names and values
// are atoms, which cannot hold it).
class ArffHeaderTokenizer : public StreamTokenizer {
public:
    using StreamTokenizer::StreamTokenizer;

    // The next token (required) as a name or value: a quoted one with its characters as they
    // stand in the file. (The tokenizer hands every blank inside quotes on as a space, and the
    // data lines, read as they stand, must find a value with a tab in it.)
    std::string get_value_token();

protected:
    int get_raw_char() override;

private:
    struct RawChar {
        SourcePosition at;  // where the tokenizer stood before reading it
        char c;
    };
    int next_char();
    // Past a comment's characters to its line end: '\n', or the end of the input.
    int skip_comment();
    std::string as_read(const std::string& token) const;

    bool logging_ = false;
    ArffCommentRule comments_;
    char previous_ = 0;  // the character before on its line, 0 at the line's start
    std::vector<RawChar> raw_;  // the characters read by the current get_value_token
};

// The tokenizer syntax of ARFF headers.
TokenizerSyntax* newArffSyntax();

// Parses the header up to and including its @DATA line.
MutableRefCountPtr<TableHeader> readArffHeader(ArffHeaderTokenizer& tokenizer);

// Reads the data lines from the data section (read from the file once, in chunks into one
// buffer), and stores each row straight into a row buffer of the table's layout. Blank and
// comment-only lines are no rows. The messages about single cells and rows are kept until the
// load has counted its rows, so that they follow the "(columns x rows)" line.
class ArffDataReader {
public:
    static constexpr int lineLimit = 10000000;
    static constexpr size_t chunkSize = 1 << 20;

    explicit ArffDataReader(std::string source) : source_(std::move(source)) {}
    // The data section: `length` bytes of `in` from its current position (kept open while
    // the rows are read).
    void attach(std::istream& in, std::streamoff length);
    // The columns the rows are read into, and the layout they are stored in.
    void setColumns(TableHeader* header, const BINHeader& layout);
    // The next line that is a row; false at the end of the input.
    bool nextRow();
    // The share of the data section read so far (0 to 1).
    double progress() const {
        return total_ == 0 ? 1.0 : static_cast<double>(consumed_ + next_) / static_cast<double>(total_);
    }
    void readLine();
    // Splits the line into exactly the column count; a line with more or fewer values, a value
    // that is damaged (a quote left open, text after a closing quote, a quote or brace inside an
    // unquoted value, a NUL byte) or a column without a value (a trailing comma) ends the load
    // (after a message naming it).
    void splitColumns();
    // Stores the line's cells into the row at `row` (rowWidth bytes of the layout).
    void fillRow(uint8_t* row);
    // The messages kept so far, to the error stream; then none is kept.
    void flushMessages();
    void dropMessages();
    // Why a line that is no row of this table (too long, sparse) stopped the load, to the error
    // stream; nothing when none did.
    void flushRefusal();

    int lineNumber = 0;
    std::string line;
    std::vector<int> columnStart;
    std::vector<int> columnEnd;

private:
    struct Column {
        int code;
        int offset;
        const NominalAttributeType* nominal;                  // nominal columns
        std::unordered_map<std::string_view, int> valueIndex;  // nominal columns: value text to index
    };
    int getChar() {
        if (next_ == size_ && !refill()) return -1;
        return static_cast<unsigned char>(data_[next_++]);
    }
    // The next chunk of the file into the buffer; false at the end of the data section.
    bool refill();
    // Undoes the last getChar that returned a character.
    void pushBack() { --next_; }
    // After a carriage return: a line feed right after it belongs to the same line end.
    void endCarriageReturn() {
        const int next = getChar();
        if (next != '\n' && next != -1) pushBack();
    }
    bool atEnd() { return next_ == size_ && !refill(); }
    void appendPlainCharacters();
    bool lineIsBlank() const;
    // "Line too long" or "Sparse data" for the line being read; ends the load.
    [[noreturn]] void tooLong();
    [[noreturn]] void sparse();
    // "Too many columns" or "Not enough columns" for the line being read, which has `found`
    // values; ends the load.
    [[noreturn]] void wrongColumnCount(int found);
    // "<what> at record #N in <file>" for the line being read; ends the load.
    [[noreturn]] void damaged(const std::string& what);
    // Columns of the line, and their bounds into columnStart/columnEnd (at most the count).
    int scanColumns();
    double realCell(std::string_view text, int col);
    // "<what> at record #N, column C: 'text' (stored as missing)", kept.
    void cellMessage(const char* what, int col, std::string_view text);

    std::string source_;
    std::istream* in_ = nullptr;
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;      // bytes in the buffer
    size_t next_ = 0;      // the next byte to read in it
    size_t consumed_ = 0;  // bytes of the data section before the buffer's
    size_t total_ = 0;     // bytes of the data section
    int columnCount_ = 0;
    int firstEmpty_ = -1;  // scanColumns: the first column with no value, or -1
    std::string fault_;    // scanColumns: the damaged value that ended the scan, or empty
    std::vector<Column> columns_;
    std::string err_;
    std::string refusal_;  // kept until the "Loading" line has ended
};

// Raised after a data error has been reported or kept: the load stops and appends nothing.
struct ArffLoadAborted {};

// Loads an ARFF file into a new registry table; its id, or -1 after a reported error (nothing
// is appended then).
int loadArffTable(const char* path);
