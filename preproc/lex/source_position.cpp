#include "lex/source_position.h"

void SourcePosition::print(std::ostream& out) const {
    if (line_ < 0 && column_ < 0)
        out << "?:?";
    else
        out << line_ << ':' << column_ - 1;
}

std::string SourcePosition::to_padded_string(int lineWidth, int columnWidth) const {
    std::string line = line_ < 0 ? "?" : std::to_string(line_);
    std::string column = column_ < 0 ? "?" : std::to_string(column_ - 1);
    std::string text;
    if (static_cast<int>(line.size()) < lineWidth) text.append(lineWidth - line.size(), ' ');
    text += line;
    text += ':';
    text += column;
    if (static_cast<int>(column.size()) < columnWidth) text.append(columnWidth - column.size(), ' ');
    constexpr size_t maxLength = 63;
    if (text.size() > maxLength) text.resize(maxLength);
    return text;
}

std::ostream& operator<<(std::ostream& out, const SourcePosition& position) {
    position.print(out);
    return out;
}
