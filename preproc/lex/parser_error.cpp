#include "lex/parser_error.h"

#include <sstream>

void ParserError::print(std::ostream& out) const {
    out << message_ << " at " << position_;
    if (!context_.empty()) out << ", while reading '" << context_ << "'";
}

std::string ParserError::toString() const {
    std::ostringstream text;
    print(text);
    return text.str();
}

std::ostream& operator<<(std::ostream& out, const ParserError& error) {
    error.print(out);
    return out;
}
