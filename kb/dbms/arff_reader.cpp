#include "arff_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <utility>

#include <sys/mman.h>

#include "gapic_bin_table.h"
#include "lex/text_helpers.h"
#include "table_registry.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isQuote(char c) { return c == '\'' || c == '"'; }

// From the opening quote at `open`: the closing quote (a backslash makes the next character
// literal), or null when the text up to `end` does not close it.
const char* closingQuote(const char* open, const char* end) {
    for (const char* p = open + 1; p < end; ++p) {
        if (*p == *open) return p;
        if (*p == '\\') ++p;
    }
    return nullptr;
}

// The characters of a quoted text, each backslash dropped and the character after it kept (so
// \t is the letter t).
std::string unescaped(const char* begin, const char* end) {
    std::string value;
    value.reserve(static_cast<size_t>(end - begin));
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\\' && p + 1 < end) ++p;
        value += *p;
    }
    return value;
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (isBlank(s[b]) || s[b] == '\r')) ++b;
    while (e > b && (isBlank(s[e - 1]) || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// A name or a nominal value of the header: the trimmed text, or the characters inside its
// quotes; a quote must be closed on its line, and close the text.
std::string headerText(const std::string& raw, const Tokenizer& tokenizer) {
    const std::string text = trimmed(raw);
    if (text.empty() || !isQuote(text[0])) return text;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* close = closingQuote(begin, end);
    if (close == nullptr) throw tokenizer.make_error("A quote is not closed: " + text);
    if (std::find(begin, close, '\n') != close) throw tokenizer.make_error("A quote is not closed on its line: " + text);
    if (close + 1 != end) throw tokenizer.make_error("Text after the closing quote: " + text);
    return unescaped(begin + 1, close);
}

}  // namespace

// ---- file and header ----

void ArffFile::open(const std::string& path) {
    // A directory, a pipe or a device is no file to read a table from (a pipe would block).
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        throw ParserError("Can't open file: it is a directory", SourcePosition(), path);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw ParserError("Can't open file: it is not a regular file", SourcePosition(), path);
    file_ = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file_) throw ParserError("Can't open file", SourcePosition(), path);
    file_->seekg(0, std::ios::end);
    end_ = file_->tellg();
    file_->seekg(0, std::ios::beg);
    if (end_ <= 0) throw ParserError("The file is empty: no ARFF header", SourcePosition(), path);
}

void ArffFile::close() { file_.reset(); }

int ArffHeaderTokenizer::get_raw_char() {
    int c = next_char();
    if (c != '\n' && has_input() && comments_.startsComment(static_cast<char>(c), previous_)) c = skip_comment();
    if (c == '\n') {
        comments_.newLine();
        previous_ = 0;
    } else {
        previous_ = static_cast<char>(c);
    }
    if (c == 0) throw make_error_at(current_position(), "A NUL byte in the header");
    if (logging_) raw_.push_back(RawChar{current_position(), static_cast<char>(c)});
    return c;
}

int ArffHeaderTokenizer::skip_comment() {
    int c = next_char();
    while (c != '\n' && has_input()) c = next_char();
    return c;
}

int ArffHeaderTokenizer::next_char() {
    const int c = StreamTokenizer::get_raw_char();
    if (c != '\r') return c;
    std::istream* in = stream();
    const int next = in->peek();
    if (next == '\n')
        in->get();
    else if (next == std::char_traits<char>::eof())
        in->clear(in->rdstate() & ~std::ios::eofbit);  // the line feed read now is still input
    return '\n';
}

std::string ArffHeaderTokenizer::get_value_token() {
    raw_.clear();
    logging_ = true;
    struct LoggingOff {
        bool& flag;
        ~LoggingOff() { flag = false; }
    } off{logging_};
    const std::string token = get_token();
    return !token.empty() && (token[0] == '\'' || token[0] == '"') ? as_read(token) : token;
}

// The quoted token from the characters read: its first character after the quote is the one
// read at the token's position, and each that the tokenizer gave as a space may be any blank.
// When they do not line up so (a token read before, given back and read again), the token as
// the tokenizer gave it.
std::string ArffHeaderTokenizer::as_read(const std::string& token) const {
    auto at = std::find_if(raw_.begin(), raw_.end(), [&](const RawChar& r) { return r.at == token_position(); });
    if (static_cast<size_t>(raw_.end() - at) < token.size() - 1) return token;
    std::string text(1, token[0]);
    for (size_t i = 1; i < token.size(); ++i, ++at) {
        if (at->c != token[i] && !(token[i] == ' ' && get_syntax()->is_blank(at->c))) return token;
        text += at->c;
    }
    return text;
}

TokenizerSyntax* newArffSyntax() {
    auto* syntax = new TokenizerSyntax;
    syntax->add_separators(",{}@");
    syntax->add_blanks(" \t\r\n");
    return syntax;
}

namespace {

void expectAt(Tokenizer& tokenizer, bool inDeclarations) {
    throw tokenizer.make_error(std::string("Expected: ") + (inDeclarations ? "@ATTRIBUTE" : "@RELATION"));
}

// The next token as a name or a value; a separator (",{}@") is none.
std::string nameToken(ArffHeaderTokenizer& tokenizer, const char* what) {
    const std::string token = tokenizer.get_value_token();
    if (token.size() == 1 && tokenizer.get_syntax()->is_separator(token[0]))
        throw tokenizer.make_error(std::string("Expected ") + what + ", found '" + token + "'");
    return headerText(token, tokenizer);
}

// A declared value "?" would read back as a missing value: the two could not be told apart.
std::string nominalValue(ArffHeaderTokenizer& tokenizer) {
    std::string value = nameToken(tokenizer, "a value");
    if (value == "?") throw tokenizer.make_error("The value '?' cannot be declared: it reads as a missing value");
    return value;
}

MutableRefCountPtr<AttributeType> readAttribute(ArffHeaderTokenizer& tokenizer) {
    const std::string name = nameToken(tokenizer, "a name");
    if (tokenizer.accept("{")) {
        auto* nominal = new NominalAttributeType(name);
        MutableRefCountPtr<AttributeType> holder(nominal);
        // As many values as the list holds: a cell keeps an int index.
        do {
            if (nominal->values.size() == static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                throw tokenizer.make_error("Attribute " + name + " declares more values than " +
                                           std::to_string(std::numeric_limits<int32_t>::max()));
            nominal->addValue(nominalValue(tokenizer));
        } while (tokenizer.expect_one_of(",}") != '}');
        return holder;
    }
    if (tokenizer.accept_ignore_case("real") || tokenizer.accept_ignore_case("numeric"))
        return MutableRefCountPtr<AttributeType>(new DoubleAttributeType(name));
    if (tokenizer.accept_ignore_case("string")) return MutableRefCountPtr<AttributeType>(new StringAttributeType(name));
    const std::string word = tokenizer.get_token();
    throw tokenizer.make_error("Unknown type: " + word);
}

}  // namespace

MutableRefCountPtr<TableHeader> readArffHeader(ArffHeaderTokenizer& tokenizer) {
    MutableRefCountPtr<TableHeader> header(new TableHeader);
    bool inDeclarations = false;
    for (;;) {
        if (tokenizer.get_token() != "@") expectAt(tokenizer, inDeclarations);
        std::string keyword = tokenizer.get_token();
        to_upper_text(keyword);
        if (keyword == "RELATION") {
            // A keyword at the end of its line names nothing: the next line is not the name.
            const bool atLineStart = tokenizer.current_position().column() == 0;
            header->name = atLineStart ? std::string() : headerText(tokenizer.read_rest_of_line(), tokenizer);
        } else if (keyword == "ATTRIBUTE") {
            header->columns.push_back(readAttribute(tokenizer));
        } else if (keyword == "DATA") {
            if (tokenizer.current_position().column() != 0) tokenizer.skip_to_line_end();
            return header;
        } else {
            expectAt(tokenizer, inDeclarations);
        }
        inDeclarations = true;
    }
}

// ---- data lines ----

void ArffDataReader::attach(std::istream& in, std::streamoff length) {
    in_ = &in;
    total_ = static_cast<size_t>(std::max<std::streamoff>(length, 0));
    data_.reset(new char[chunkSize]);
    size_ = next_ = consumed_ = 0;
    lineNumber = 0;
}

bool ArffDataReader::refill() {
    consumed_ += size_;
    size_ = next_ = 0;
    if (consumed_ >= total_) return false;
    in_->read(data_.get(), static_cast<std::streamsize>(std::min(chunkSize, total_ - consumed_)));
    size_ = static_cast<size_t>(in_->gcount());
    if (size_ == 0) total_ = consumed_;  // the file is shorter than it was: its end is here
    return size_ > 0;
}

void ArffDataReader::setColumns(TableHeader* header, const BINHeader& layout) {
    columnCount_ = header->columnCount();
    columnStart.assign(static_cast<size_t>(columnCount_), 0);
    columnEnd.assign(static_cast<size_t>(columnCount_), -1);
    columns_.clear();
    columns_.resize(static_cast<size_t>(columnCount_));
    for (int c = 0; c < columnCount_; ++c) {
        Column& col = columns_[static_cast<size_t>(c)];
        col.code = layout.typeCodes[static_cast<size_t>(c)];
        col.offset = layout.offsets[static_cast<size_t>(c)];
        col.nominal = col.code == NominalCode ? static_cast<const NominalAttributeType*>(header->column(c)) : nullptr;
        if (col.nominal != nullptr)
            for (const auto& [text, index] : col.nominal->index) col.valueIndex.emplace(text, index);
    }
}

namespace {

bool isLineEnd(int c) { return c == '\n' || c == '\r'; }

// The characters that end an unquoted value or make it damaged.
struct UnquotedStops {
    bool stop[256] = {};
    constexpr UnquotedStops() {
        for (unsigned char c : std::string_view(",'\"{}\0", 6)) stop[c] = true;
    }
};
constexpr UnquotedStops unquotedStops;

// The characters readLine looks at one by one: line ends, and those the comment rule follows
// (a character before a quote is the last one stored).
struct LineStops {
    bool stop[256] = {};
    constexpr LineStops() {
        for (unsigned char c : std::string_view("\n\r%'\"\\")) stop[c] = true;
    }
};
constexpr LineStops lineStops;

}  // namespace

void ArffDataReader::tooLong() {
    refusal_ = "Line too long at record #" + std::to_string(lineNumber + 1) + " (more than " +
               std::to_string(lineLimit - 1) + " characters) in " + source_ + "\n";
    throw ArffLoadAborted{};
}

void ArffDataReader::sparse() {
    refusal_ = "Sparse data are not supported: record #" + std::to_string(lineNumber) + " in " + source_ + "\n";
    throw ArffLoadAborted{};
}

// The characters from the next one on that neither end the line nor matter to the comment rule,
// in one piece, up to the buffer's end.
inline void ArffDataReader::appendPlainCharacters() {
    size_t stop = next_;
    while (stop < size_ && !lineStops.stop[static_cast<unsigned char>(data_[stop])]) ++stop;
    if (stop == next_) return;
    if (line.size() + (stop - next_) > static_cast<size_t>(lineLimit - 1)) tooLong();
    line.append(data_.get() + next_, stop - next_);
    next_ = stop;
}

// Blanks at the line's start are left out, and so is a comment (ArffCommentRule): a line that
// is only a comment reads as empty.
void ArffDataReader::readLine() {
    line.clear();
    ArffCommentRule comments;
    int c = getChar();
    while (c == ' ' || c == '\t') c = getChar();
    while (c != -1 && !isLineEnd(c)) {
        if (comments.startsComment(static_cast<char>(c), line.empty() ? 0 : line.back())) {
            while (c != -1 && !isLineEnd(c)) c = getChar();
            break;
        }
        if (static_cast<int>(line.size()) >= lineLimit - 1) tooLong();
        line += static_cast<char>(c);
        // Not after a backslash inside quotes: the comment rule must see the literal that ends
        // the escape.
        if (!comments.escaping()) appendPlainCharacters();
        c = getChar();
    }
    if (c == '\r') endCarriageReturn();
    ++lineNumber;
}

bool ArffDataReader::lineIsBlank() const {
    for (char c : line)
        if (!isBlank(c)) return false;
    return true;
}

bool ArffDataReader::nextRow() {
    while (!atEnd()) {
        readLine();
        if (lineIsBlank()) continue;
        if (line[0] == '{') sparse();
        return true;
    }
    return false;
}

// A value is blanks, then either a quoted text whose closing quote is followed only by blanks up
// to the next comma or the line's end, or an unquoted text without quotes, braces or NUL bytes;
// the blanks around it are no part of it. The first value that is neither sets fault_ and ends
// the scan.
int ArffDataReader::scanColumns() {
    const char* const text = line.data();
    const char* const end = text + line.size();
    const char* p = text;
    int found = 0;
    firstEmpty_ = -1;
    fault_.clear();
    auto fault = [&](const char* what) {
        fault_ = std::string(what) + " in column " + std::to_string(found + 1);
        return found;
    };
    for (;;) {
        while (p < end && isBlank(*p)) ++p;
        const char* const start = p;
        const char* last;  // one past the value
        if (p < end && isQuote(*p)) {
            const char* close = closingQuote(p, end);
            if (close == nullptr) return fault("A quote is not closed");
            if (std::memchr(p, '\0', static_cast<size_t>(close - p)) != nullptr) return fault("A NUL byte");
            p = last = close + 1;
            while (p < end && isBlank(*p)) ++p;
            if (p < end && *p != ',') return fault("Text after the closing quote");
        } else {
            while (p < end && !unquotedStops.stop[static_cast<unsigned char>(*p)]) ++p;
            if (p < end && *p != ',')
                return fault(isQuote(*p) ? "A quote inside an unquoted value"
                             : *p == '\0' ? "A NUL byte"
                                          : "A brace inside an unquoted value");
            last = p;
            while (last > start && isBlank(last[-1])) --last;
            if (last == start && firstEmpty_ < 0) firstEmpty_ = found;
        }
        if (found < columnCount_) {
            columnStart[static_cast<size_t>(found)] = static_cast<int>(start - text);
            columnEnd[static_cast<size_t>(found)] = static_cast<int>(last - text) - 1;
        }
        ++found;
        if (p == end) return found;
        ++p;  // the comma
    }
}

void ArffDataReader::splitColumns() {
    const int found = scanColumns();
    if (!fault_.empty()) damaged(fault_);
    if (found != columnCount_) wrongColumnCount(found);
    if (firstEmpty_ >= 0) damaged("No value in column " + std::to_string(firstEmpty_ + 1));
}

void ArffDataReader::damaged(const std::string& what) {
    err_ += what + " at record #" + std::to_string(lineNumber) + " in " + source_ + "\n";
    throw ArffLoadAborted{};
}

void ArffDataReader::wrongColumnCount(int found) {
    const bool more = found > columnCount_;
    err_ += std::string(more ? "Too many" : "Not enough") + " columns at record #" + std::to_string(lineNumber) + " (" +
            std::to_string(found) + (more ? " > " : " < ") + std::to_string(columnCount_) + ") in " + source_ + "\n";
    throw ArffLoadAborted{};
}

void ArffDataReader::cellMessage(const char* what, int col, std::string_view text) {
    err_ += std::string(what) + " at record #" + std::to_string(lineNumber) + ", column " + std::to_string(col + 1) +
            ": '" + std::string(text) + "' (stored as missing)\n";
}

// A number as the whole text, in decimal: digits with an optional point and exponent, or inf,
// after at most one sign. Anything else (hexadecimal and nan included) is no number, and a
// number whose value lies beyond a double's range at either end (it would read as an infinity
// or as zero) is refused too.
double ArffDataReader::realCell(std::string_view text, int col) {
    const bool plus = !text.empty() && text[0] == '+';
    const std::string_view digits = plus ? text.substr(1) : text;
    double v = 0.0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    const bool whole = !digits.empty() && stop == digits.data() + digits.size() && !(plus && digits[0] == '-');
    if (whole && error == std::errc() && !std::isnan(v)) return v;
    cellMessage(whole && error == std::errc::result_out_of_range ? "Number out of range" : "Not a number", col, text);
    return NAN;
}

void ArffDataReader::fillRow(uint8_t* row) {
    std::string unquoted;
    for (int c = 0; c < columnCount_; ++c) {
        const Column& col = columns_[static_cast<size_t>(c)];
        const char* begin = line.data() + columnStart[static_cast<size_t>(c)];
        const char* end = line.data() + columnEnd[static_cast<size_t>(c)] + 1;
        const bool quoted = begin < end && isQuote(*begin);
        std::string_view text(begin, static_cast<size_t>(end - begin));
        if (quoted) {
            // Inside the quotes; only a backslash needs the value copied.
            const char* inner = begin + 1;
            const auto length = static_cast<size_t>(end - 1 - inner);
            if (std::memchr(inner, '\\', length) == nullptr) {
                text = std::string_view(inner, length);
            } else {
                unquoted = unescaped(inner, end - 1);
                text = unquoted;
            }
        }
        const bool missing = !quoted && text == "?";
        uint8_t* cell = row + col.offset;
        if (col.code == DoubleCode) {
            writeCell<double>(cell, missing ? NAN : realCell(text, c));
        } else if (col.code == NominalCode) {
            int index = -1;
            if (!missing) {
                const auto at = col.valueIndex.find(text);
                if (at != col.valueIndex.end())
                    index = at->second;
                else
                    cellMessage("Not a declared value", c, text);
            }
            writeCell<int32_t>(cell, index);
        } else if (col.code == StringCode) {
            // A quoted "?" would read back just as a missing value does: it is stored as one, said.
            const bool likeMissing = quoted && text == "?";
            if (likeMissing) cellMessage("A text that reads as a missing value", c, text);
            char* copy = nullptr;
            if (!missing && !likeMissing) {
                copy = new char[text.size() + 1];
                std::memcpy(copy, text.data(), text.size());
                copy[text.size()] = '\0';
            }
            writeCell<char*>(cell, copy);
        }
    }
}

void ArffDataReader::flushMessages() {
    if (!err_.empty()) std::cerr << err_ << std::flush;
    dropMessages();
}

void ArffDataReader::dropMessages() { err_.clear(); }

void ArffDataReader::flushRefusal() {
    if (!refusal_.empty()) std::cerr << refusal_ << std::flush;
    refusal_.clear();
}

// ---- the load ----

namespace {

// Rows of one layout in a growing malloc'd buffer, which a table adopts at the end. Until then
// the rows' texts belong to it.
class RowBuffer {
public:
    RowBuffer(int width, const std::vector<int>& stringOffsets) : width_(width), stringOffsets_(stringOffsets) {}
    ~RowBuffer() {
        for (int r = 0; r < rows_; ++r)
            for (int offset : stringOffsets_) delete[] readCell<char*>(bytes_ + static_cast<size_t>(r) * width_ + offset);
        std::free(bytes_);
    }
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    // Room for one more row (not counted until commit); `expected` is how many rows the
    // whole input likely holds.
    uint8_t* next(size_t expected) {
        const size_t need = (static_cast<size_t>(rows_) + 1) * static_cast<size_t>(width_);
        if (need > capacity_) resize(std::max({need, capacity_ * 2, expected * static_cast<size_t>(width_)}));
        return bytes_ + static_cast<size_t>(rows_) * static_cast<size_t>(width_);
    }
    // No more room than the rows take.
    void fit() {
        if (rows_ > 0) resize(static_cast<size_t>(rows_) * static_cast<size_t>(width_));
    }
    void commit() { ++rows_; }
    int rows() const { return rows_; }
    // Gives the rows to the table.
    void handTo(BINTable& table) {
        table.adoptRows(bytes_, rows_);
        bytes_ = nullptr;
        rows_ = 0;
    }

private:
    void resize(size_t bytes) {
        auto* b = static_cast<uint8_t*>(std::realloc(bytes_, bytes));
        if (b == nullptr) throw std::bad_alloc();
        bytes_ = b;
        capacity_ = bytes;
        // A large buffer is first touched row by row: huge pages take that in a few faults
        // instead of one per page.
        constexpr uintptr_t huge = uintptr_t{1} << 21;
        const uintptr_t from = (reinterpret_cast<uintptr_t>(b) + huge - 1) & ~(huge - 1);
        const uintptr_t to = (reinterpret_cast<uintptr_t>(b) + bytes) & ~(huge - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    int width_;
    std::vector<int> stringOffsets_;
    uint8_t* bytes_ = nullptr;
    size_t capacity_ = 0;
    int rows_ = 0;
};

// lineEnded tells whether the "Loading" line has got its end.
MutableRefCountPtr<GapicBINTable> readArffTable(const char* path, bool& lineEnded) {
    ArffFile file;
    file.open(path);
    MutableRefCountPtr<TokenizerSyntax> syntax(newArffSyntax());
    ArffHeaderTokenizer tokenizer(file.stream(), syntax.get());
    tokenizer.set_source_name(path);
    MutableRefCountPtr<TableHeader> header = readArffHeader(tokenizer);

    std::istream& in = file.stream();
    const std::streamoff dataStart = in.eof() ? file.endPosition() : static_cast<std::streamoff>(in.tellg());
    in.clear();
    in.seekg(dataStart);
    ArffDataReader reader(path);
    reader.attach(in, file.endPosition() - dataStart);

    MutableRefCountPtr<GapicBINTable> table(new GapicBINTable);
    table->createFrom(header.get());
    reader.setColumns(header.get(), *table);
    std::vector<int> stringOffsets;
    for (int c = 0; c < table->layoutColumns(); ++c)
        if (table->typeCode(c) == StringCode) stringOffsets.push_back(table->offsets[static_cast<size_t>(c)]);
    RowBuffer rows(table->rowWidth, stringOffsets);
    // The rows counted in the line "(columns x rows)": every row of the file, also those after
    // a row that stops the load.
    auto announce = [&](int count) {
        std::cout << " (" << header->columnCount() << " x " << count << ")" << std::endl;
        lineEnded = true;
        reader.flushMessages();
    };
    try {
        while (reader.nextRow()) {
            // The rows to come, judged from the share of the input the rows so far took.
            const double read = reader.progress();
            const auto expected = static_cast<size_t>(rows.rows() / std::max(read, 1e-9) * 1.05) + 16;
            uint8_t* row = rows.next(expected);
            try {
                reader.splitColumns();
                reader.fillRow(row);
            } catch (const ArffLoadAborted&) {
                int count = rows.rows() + 1;
                while (reader.nextRow()) ++count;
                announce(count);
                throw;
            }
            rows.commit();
        }
    } catch (const ArffLoadAborted&) {
        if (!lineEnded) {
            reader.dropMessages();  // the file is refused before any row is stored
            std::cout << std::endl;
            lineEnded = true;
        }
        reader.flushRefusal();  // on a line of its own
        throw;
    }
    file.close();
    announce(rows.rows());
    rows.fit();
    rows.handTo(*table);
    return table;
}

}  // namespace

int loadArffTable(const char* path) {
    std::cout << "\tLoading ARFF file: " << path << std::flush;
    bool lineEnded = false;
    try {
        MutableRefCountPtr<GapicBINTable> table = readArffTable(path, lineEnded);
        return table_registry::append(table.get());
    } catch (const ParserError& e) {
        if (!lineEnded) std::cout << std::endl;
        std::cerr << ">>> Error: " << std::endl << e << std::endl;
    } catch (const ArffLoadAborted&) {
        if (!lineEnded) std::cout << std::endl;
    }
    return -1;
}
