// Where a token stands in its source: a line counted from 1 and the one-based column of the
// last character read.
#pragma once

#include <ostream>
#include <string>

class SourcePosition {
public:
    static constexpr int unknownValue = -10;

    // An unknown position.
    SourcePosition() = default;
    SourcePosition(int line, int column) : column_(column), line_(line) {}

    void set(int line, int column) {
        line_ = line;
        column_ = column;
    }
    void next_line() {
        ++line_;
        column_ = 0;
    }
    // One ordinary character read.
    void advance() { ++column_; }
    // A tab moves to the next multiple of 8.
    void tab() { column_ = column_ / 8 * 8 + 8; }
    void shift(int n) { column_ += n; }

    int line() const { return line_; }
    int column() const { return column_; }
    bool isUnknown() const { return line_ < 0 && column_ < 0; }

    bool operator==(const SourcePosition&) const = default;

    // "line:column" with the zero-based column, "?:?" when unknown.
    void print(std::ostream& out) const;
    std::string to_padded_string(int lineWidth, int columnWidth) const;

private:
    int column_ = unknownValue;
    int line_ = unknownValue;
};

std::ostream& operator<<(std::ostream& out, const SourcePosition& position);
