#include "arff_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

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
    file_ = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file_) throw ParserError("Can't open file", SourcePosition(), path);
    file_->seekg(0, std::ios::end);
    end_ = file_->tellg();
    file_->seekg(0, std::ios::beg);
}

void ArffFile::close() { file_.reset(); }

int ArffHeaderTokenizer::get_raw_char() {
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

MutableRefCountPtr<AttributeType> readAttribute(Tokenizer& tokenizer) {
    const std::string name = unquotedName(tokenizer.get_token());
    if (tokenizer.accept("{")) {
        auto* nominal = new NominalAttributeType(name);
        MutableRefCountPtr<AttributeType> holder(nominal);
        for (int n = 0; n < 10000; ++n) {
            nominal->addValue(unquotedName(tokenizer.get_token()));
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

MutableRefCountPtr<TableHeader> readArffHeader(Tokenizer& tokenizer) {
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

void ArffDataReader::attach(std::istream& in, std::streamoff dataStart, std::streamoff end) {
    in_ = &in;
    dataStart_ = dataStart;
    end_ = end;
    rewind();
}

void ArffDataReader::setColumnCount(int n) {
    columnCount_ = n;
    columnStart.assign(static_cast<size_t>(n), 0);
    columnEnd.assign(static_cast<size_t>(n), -1);
}

void ArffDataReader::rewind() {
    in_->clear();
    in_->seekg(dataStart_);
    position_ = dataStart_;
    fill_ = next_ = 0;
    pushed_ = -1;
    lineNumber = 0;
}

int ArffDataReader::getChar() {
    if (pushed_ != -1) return std::exchange(pushed_, -1);
    if (next_ == fill_) {
        const std::streamoff left = end_ - position_;
        if (left <= 0) return -1;
        chunk_.resize(chunkSize);
        in_->read(chunk_.data(), static_cast<std::streamsize>(std::min<std::streamoff>(chunkSize, left)));
        fill_ = static_cast<size_t>(in_->gcount());
        next_ = 0;
        position_ += static_cast<std::streamoff>(fill_);
        if (fill_ == 0) {
            position_ = end_;
            return -1;
        }
    }
    return static_cast<unsigned char>(chunk_[next_++]);
}

bool ArffDataReader::atEnd() {
    if (pushed_ != -1) return false;
    pushed_ = getChar();
    return pushed_ == -1;
}

void ArffDataReader::readLine() {
    line.clear();
    QuoteStack quotes;
    for (int c = getChar(); c != -1; c = getChar()) {
        if (c == '\n') break;
        if (c == '\r') {
            const int next = getChar();
            if (next != '\n') pushed_ = next;
            break;
        }
        if (c == '%' && !quotes.open()) {
            while (c != -1 && c != '\n' && c != '\r') c = getChar();
            if (c == '\r') {
                const int next = getChar();
                if (next != '\n') pushed_ = next;
            }
            break;
        }
        if (static_cast<int>(line.size()) >= lineLimit - 1) {
            std::cerr << "Line too long at record #" << lineNumber + 1 << " (more than " << lineLimit - 1
                      << " characters) in " << source_ << "\n";
            throw ArffLoadAborted{};
        }
        line += static_cast<char>(c);
        if (c == '\\') {
            // The escaped character is kept, but it neither opens a quote nor starts a comment.
            const int escaped = getChar();
            if (escaped == -1 || escaped == '\n' || escaped == '\r') {
                pushed_ = escaped;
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
        if (line[first] == '{') {
            std::cerr << "Sparse data are not supported: record #" << lineNumber << " in " << source_ << "\n";
            throw ArffLoadAborted{};
        }
        return true;
    }
    return false;
}

int ArffDataReader::countRows() {
    int rows = 0;
    while (nextRow()) ++rows;
    return rows;
}

int ArffDataReader::scanColumns() {
    const int n = static_cast<int>(line.size());
    int i = 0;
    while (i < n && isBlank(line[static_cast<size_t>(i)])) ++i;
    int found = 0;
    int start = i;
    QuoteStack quotes;
    auto close = [&](int stop) {
        int last = stop - 1;
        while (last >= start && isBlank(line[static_cast<size_t>(last)])) --last;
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
    return found;
}

bool ArffDataReader::splitColumns() {
    const int found = scanColumns();
    if (found > columnCount_) {
        std::printf("Too many columns at record #%d (%d > %d)\n", lineNumber, found, columnCount_);
        std::fflush(stdout);
        return false;
    }
    if (found < columnCount_) {
        for (int c = found; c < columnCount_; ++c) {
            columnStart[static_cast<size_t>(c)] = 0;
            columnEnd[static_cast<size_t>(c)] = -1;
        }
        std::printf("Not enough columns at record #%d (%d < %d)\n", lineNumber, found, columnCount_);
        std::fflush(stdout);
        const size_t last = static_cast<size_t>(found - 1);
        const int start = columnStart[last], end = columnEnd[last];
        std::cerr << "1=" << start << "    2=" << end << "\n"
                  << line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1)) << "\n";
        throw ArffLoadAborted{};
    }
    return true;
}

void ArffDataReader::realCell(const std::string& text, bool quoted, int col, RealTableCell* cell) const {
    if (!quoted && text == "?") {
        cell->value = NAN;
        return;
    }
    char* stop = nullptr;
    const double v = std::strtod(text.c_str(), &stop);
    if (!text.empty() && stop == text.c_str() + text.size()) {
        cell->value = v;
        return;
    }
    std::cerr << "Not a number at record #" << lineNumber << ", column " << col + 1 << ": '" << text
              << "' (stored as missing)\n";
    cell->value = NAN;
}

void ArffDataReader::fillRecord(TableRecord* rec) {
    for (int c = 0; c < columnCount_; ++c) {
        TableCell* cell = rec->cells[static_cast<size_t>(c)].get();
        if (cell == nullptr) continue;
        const char* begin = line.data() + columnStart[static_cast<size_t>(c)];
        const char* end = line.data() + columnEnd[static_cast<size_t>(c)] + 1;
        bool quoted;
        const std::string text = arffValue(begin, end, &quoted);
        const bool missing = !quoted && text == "?";
        if (auto* nominal = dynamic_cast<NominalTableCell*>(cell)) {
            nominal->setFromText(text.data(), static_cast<int>(text.size()));
            if (missing)
                nominal->index = -1;
            else if (nominal->index < 0)
                std::cerr << "Not a declared value at record #" << lineNumber << ", column " << c + 1 << ": '" << text
                          << "' (stored as missing)\n";
        } else if (auto* real = dynamic_cast<RealTableCell*>(cell)) {
            realCell(text, quoted, c, real);
        } else if (auto* string = dynamic_cast<StringTableCell*>(cell)) {
            string->missing = missing;
            string->value = missing ? std::string() : text;
        }
    }
}

void ArffDataReader::fillMissing(TableRecord* rec) {
    for (auto& cell : rec->cells) {
        if (auto* nominal = dynamic_cast<NominalTableCell*>(cell.get())) nominal->index = -1;
        if (auto* real = dynamic_cast<RealTableCell*>(cell.get())) real->value = NAN;
        if (auto* string = dynamic_cast<StringTableCell*>(cell.get())) string->missing = true;
    }
}

// ---- the load ----

namespace {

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
    ArffDataReader reader(path);
    reader.attach(in, dataStart, file.endPosition());
    reader.setColumnCount(header->columnCount());
    const int rows = reader.countRows();
    std::cout << " (" << header->columnCount() << " x " << rows << ")" << std::endl;
    lineEnded = true;

    MutableRefCountPtr<GapicBINTable> table(new GapicBINTable);
    table->createFrom(header.get());
    table->createTable(rows);
    TableRecord record;
    record.createFrom(header.get());
    reader.rewind();
    for (int r = 0; r < rows && reader.nextRow(); ++r) {
        if (reader.splitColumns()) {
            reader.fillRecord(&record);
        } else {
            std::cerr << "error indexing cols" << std::endl;
            ArffDataReader::fillMissing(&record);
        }
        table->fromRecord(r, &record);
    }
    file.close();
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
