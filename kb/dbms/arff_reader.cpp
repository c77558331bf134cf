#include "arff_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

#include <sys/mman.h>

#include "gapic_bin_table.h"
#include "lex/text_helpers.h"
#include "table_registry.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isQuote(char c) { return c == '\'' || c == '"'; }

// The open quotes of a line: a quote already open closes it and every quote opened after it.
class QuoteStack {
public:
    void see(char q) {
        const size_t at = open_.find(q);
        if (at == std::string::npos)
            open_.push_back(q);
        else
            open_.resize(at);
    }
    bool open() const { return !open_.empty(); }

private:
    std::string open_;
};

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (isBlank(s[b]) || s[b] == '\r')) ++b;
    while (e > b && (isBlank(s[e - 1]) || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string unquotedName(const std::string& token) {
    bool quoted;
    return arffValue(token.data(), token.data() + token.size(), &quoted);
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
    const int c = next_char();
    if (logging_) raw_.push_back(RawChar{current_position(), static_cast<char>(c)});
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
    syntax->add_comment_chars("%");
    return syntax;
}

std::string arffValue(const char* begin, const char* end, bool* quoted) {
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    *quoted = begin < end && isQuote(*begin);
    if (!*quoted) return std::string(begin, end);
    const char quote = *begin;
    std::string value;
    for (const char* p = begin + 1; p < end && *p != quote; ++p) {
        if (*p == '\\' && p + 1 < end) ++p;
        value += *p;
    }
    return value;
}

namespace {

void expectAt(Tokenizer& tokenizer, bool inDeclarations) {
    throw tokenizer.make_error(std::string("Expected: ") + (inDeclarations ? "@ATTRIBUTE" : "@RELATION"));
}

MutableRefCountPtr<AttributeType> readAttribute(ArffHeaderTokenizer& tokenizer) {
    const std::string name = unquotedName(tokenizer.get_value_token());
    if (tokenizer.accept("{")) {
        auto* nominal = new NominalAttributeType(name);
        MutableRefCountPtr<AttributeType> holder(nominal);
        for (int n = 0; n < 10000; ++n) {
            nominal->addValue(unquotedName(tokenizer.get_value_token()));
            if (tokenizer.expect_one_of(",}") == '}') break;
        }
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
            header->name = atLineStart ? std::string() : unquotedName(trimmed(tokenizer.read_rest_of_line()));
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

// Characters readLine must look at one by one.
bool lineSpecial(char c) { return c == '\n' || c == '\r' || c == '%' || c == '\\' || c == '\'' || c == '"'; }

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

void ArffDataReader::readLine() {
    line.clear();
    QuoteStack quotes;
    for (;;) {
        // The ordinary characters up to the next one that matters, in one piece.
        size_t stop = next_;
        while (stop < size_ && !lineSpecial(data_[stop])) ++stop;
        if (stop > next_) {
            if (line.size() + (stop - next_) > static_cast<size_t>(lineLimit - 1)) tooLong();
            line.append(data_.get() + next_, stop - next_);
            next_ = stop;
        }
        int c = getChar();
        if (c == -1) break;
        if (c == '\n') break;
        if (c == '\r') {
            endCarriageReturn();
            break;
        }
        if (c == '%' && !quotes.open()) {
            while (c != -1 && c != '\n' && c != '\r') c = getChar();
            if (c == '\r') endCarriageReturn();
            break;
        }
        if (static_cast<int>(line.size()) >= lineLimit - 1) tooLong();
        line += static_cast<char>(c);
        if (c == '\\') {
            // The escaped character is kept, but it neither opens a quote nor starts a comment.
            const int escaped = getChar();
            if (escaped == -1) continue;
            if (escaped == '\n' || escaped == '\r') {
                pushBack();
                continue;
            }
            line += static_cast<char>(escaped);
        } else if (isQuote(static_cast<char>(c))) {
            quotes.see(static_cast<char>(c));
        }
    }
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
        size_t first = 0;
        while (isBlank(line[first])) ++first;
        if (line[first] == '{') sparse();
        return true;
    }
    return false;
}

int ArffDataReader::scanColumns() {
    const int n = static_cast<int>(line.size());
    int i = 0;
    while (i < n && isBlank(line[static_cast<size_t>(i)])) ++i;
    int found = 0;
    int start = i;
    QuoteStack quotes;
    firstEmpty_ = -1;
    auto close = [&](int stop) {
        int last = stop - 1;
        while (last >= start && isBlank(line[static_cast<size_t>(last)])) --last;
        if (last < start && firstEmpty_ < 0) firstEmpty_ = found;
        if (found < columnCount_) {
            columnStart[static_cast<size_t>(found)] = start;
            columnEnd[static_cast<size_t>(found)] = last;
        }
        ++found;
    };
    for (; i < n; ++i) {
        const char c = line[static_cast<size_t>(i)];
        if (c == '\\') {
            ++i;
        } else if (isQuote(c)) {
            quotes.see(c);
        } else if (c == ',' && !quotes.open()) {
            close(i);
            while (i + 1 < n && isBlank(line[static_cast<size_t>(i + 1)])) ++i;
            start = i + 1;
        }
    }
    close(n);
    unclosed_ = quotes.open();
    return found;
}

void ArffDataReader::splitColumns() {
    const int found = scanColumns();
    if (unclosed_) damaged("A quote is not closed");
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

// A number as the whole text, in decimal: digits with an optional point and exponent, inf or
// nan, after at most one sign. Beyond the range it is an infinity or zero, as the standard
// conversion gives it. Anything else (hexadecimal included) is no number.
double ArffDataReader::realCell(std::string_view text, int col) {
    const bool plus = !text.empty() && text[0] == '+';
    const std::string_view digits = plus ? text.substr(1) : text;
    double v = 0.0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    const bool whole = !digits.empty() && stop == digits.data() + digits.size() && !(plus && digits[0] == '-');
    if (whole && error == std::errc()) return v;
    if (whole && error == std::errc::result_out_of_range) return std::strtod(std::string(text).c_str(), nullptr);
    err_ += "Not a number at record #" + std::to_string(lineNumber) + ", column " + std::to_string(col + 1) + ": '" +
            std::string(text) + "' (stored as missing)\n";
    return NAN;
}

void ArffDataReader::fillRow(uint8_t* row) {
    std::string unquoted;
    for (int c = 0; c < columnCount_; ++c) {
        const Column& col = columns_[static_cast<size_t>(c)];
        const char* begin = line.data() + columnStart[static_cast<size_t>(c)];
        const char* end = line.data() + columnEnd[static_cast<size_t>(c)] + 1;
        while (begin < end && isBlank(*begin)) ++begin;
        while (end > begin && isBlank(end[-1])) --end;
        const bool quoted = begin < end && isQuote(*begin);
        std::string_view text(begin, static_cast<size_t>(end - begin));
        if (quoted) {
            // Up to the closing quote; only a backslash before it needs the value copied.
            const char* close = static_cast<const char*>(std::memchr(begin + 1, *begin, static_cast<size_t>(end - begin - 1)));
            const char* upTo = close != nullptr ? close : end;
            if (std::memchr(begin + 1, '\\', static_cast<size_t>(upTo - begin - 1)) == nullptr) {
                text = std::string_view(begin + 1, static_cast<size_t>(upTo - begin - 1));
            } else {
                bool q;
                unquoted = arffValue(begin, end, &q);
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
                    err_ += "Not a declared value at record #" + std::to_string(lineNumber) + ", column " +
                            std::to_string(c + 1) + ": '" + std::string(text) + "' (stored as missing)\n";
            }
            writeCell<int32_t>(cell, index);
        } else if (col.code == StringCode) {
            char* copy = nullptr;
            if (!missing) {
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
