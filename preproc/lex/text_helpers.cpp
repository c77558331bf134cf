/*
 * Byte-string tests and edits used by the tokenizer and its callers. Case handling goes through
 * std::tolower and std::toupper on values cast to unsigned char, which keeps bytes above 127 from
 * reaching them as negative values.
 */
#include "lex/text_helpers.h"

#include <cctype>

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }
}  // namespace

bool contains_char(const std::string& text, char c) { return text.find(c) != std::string::npos; }

int index_of_char(const std::string& text, char c) {
    auto index = text.find(c);
    // npos maps to -1 so callers can test a signed result; any other index is narrowed to int.
    return index == std::string::npos ? -1 : static_cast<int>(index);
}

bool is_integer_text(const std::string& s) {
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        // A sign is accepted only at index 0, so "-12" passes and "1-2" fails.
        bool sign = i == 0 && (s[i] == '+' || s[i] == '-');
        if (!sign && !isDigit(s[i])) return false;
    }
    return true;
}

bool is_number_text(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isDigit(c) && std::string(".+-eE").find(c) == std::string::npos) return false;
    return true;
}

bool is_symbol_char(char c) { return c != 0 && contains_char("#$&*+-./:<=>?@^~\\`", c); }

int to_upper_text(std::string& s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return static_cast<int>(s.size());
}

bool equals_ignore_case(const std::string& s, const std::string& text) {
    // A shorter text fails at its end, as a terminated string would.
    for (size_t i = 0; i < s.size(); ++i)
        if (i >= text.size() || lower(s[i]) != lower(text[i])) return false;
    // Characters of text beyond the length of s are never compared, so s "ab" equals text "ABC";
    // the argument order matters.
    return true;
}

void unquote(std::string& s) {
    // Only the opening character is tested; the last character is removed whatever it is, so "'x'"
    // becomes "x".
    if (s.size() >= 2 && (s[0] == '\'' || s[0] == '"')) s = s.substr(1, s.size() - 2);
}

std::string unquoted(std::string s) {
    unquote(s);
    return s;
}

void write_tabs(std::ostream& out, int n) {
    for (int i = 0; i < n; ++i) out << '\t';
}
