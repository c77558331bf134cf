// Tokenizer. Every character test is one lookup in char_class; characters come straight from
// the loaded cursor, which refills only when it reaches the end of the buffered data.
#include "tokenizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "char_classes.h"
#include "services_state.h"
#include "stream_slots.h"

tokenizer_state tokenizer;

void reset_tokenizer_state() { tokenizer = tokenizer_state{}; }

void init_tokenizer_buffers() {
    tokenizer.text.reserve(2);
    tokenizer.echo.reserve(1024);
}

namespace {

constexpr int quoted_closed = -1;  // the closing quote was consumed
constexpr int quoted_stop = -2;    // the input ended; the item ends here
constexpr int quoted_skip = -3;    // a line continuation: nothing to store
constexpr int quoted_refused = -4;  // an escape that stands for no character (see skip_refused)

// Character conversion during one token: `on` while the flag is on, `quoted` inside quoted text
// (which is never converted). The characters got are kept as read, so that a character pushed
// back is read again as it was and converted once.
struct conversion_state {
    bool on = false;
    bool quoted = false;
    unsigned count = 0;
    int raw[8] = {};
};
conversion_state conversion;

int converted(int c) {
    if (!conversion.on || conversion.quoted || c == 0) return c;
    return services_state.char_conversion[c & 0xFF];
}

int peek() { return converted(cursor_peek()); }
int get() {
    const int c = cursor_get();
    if (!conversion.on) return c;
    conversion.raw[conversion.count++ & 7] = c;
    return converted(c);
}
void unread(int c) {
    if (conversion.on && conversion.count > 0) c = conversion.raw[--conversion.count & 7];
    cursor_unread(c);
}

// Scans quoted text with conversion off.
struct quoted_scope {
    quoted_scope() { conversion.quoted = true; }
    ~quoted_scope() { conversion.quoted = false; }
};

void take_while(uint8_t bits) {
    while (has_class(peek(), bits)) tokenizer.text.push_back(static_cast<char>(get()));
}

// The end of the input: a NUL byte that is the end mark, not one read from the text.
bool at_end_of_input(int c) { return c == 0 && cursor_at_end_of_input(); }

// A comment holds any bytes (UTF-8 or 8-bit text included): only its line end, the end of the
// input, or for a block comment the closing */ ends it.
void skip_line_comment() {
    get();
    for (int c = peek(); c != '\n' && !at_end_of_input(c); c = peek()) get();
    get();
}

void skip_block_comment() {
    get();
    get();
    for (;;) {
        int c = peek();
        if (at_end_of_input(c)) {
            set_read_error(read_error::unexpected_eof);
            return;
        }
        get();
        if (c == '*' && peek() == '/') {
            get();
            return;
        }
    }
}

// Skips layout and comments; true when anything was skipped.
bool skip_layout() {
    bool skipped = false;
    for (;;) {
        int c = peek();
        if (has_class(c, char_bit::layout)) {
            get();
        } else if (c == '%') {
            skip_line_comment();
        } else if (c == '/') {
            get();
            bool comment = peek() == '*';
            unread('/');
            if (!comment) return skipped;
            tokenizer.token_line = slot_state.cursor.line;  // an unclosed comment is reported here
            const int comment_start = tokenizer.consumed;
            tokenizer.token_start = comment_start;  // where an unclosed comment is placed
            skip_block_comment();
            if (tokenizer.error_code) {
                // The clause's text, which a message quotes, is then the comment.
                if (tokenizer.clause_start < 0) tokenizer.clause_start = comment_start;
                return true;
            }
        } else {
            return skipped;
        }
        skipped = true;
    }
}

int escape_value(int letter) {
    switch (letter) {
        case 'a': return 7;
        case 'b': return 8;
        case 'f': return 12;
        case 'n': return 10;
        case 'r': return 13;
        case 't': return 9;
        default: return 11;  // 'v'
    }
}

// Where the escape read last began (its backslash): an error of the escape is placed there.
int escape_start = 0;

// Reads the digits of an octal or hexadecimal escape and its closing backslash. A character
// is one byte: a code above 255 is refused, whatever its number of digits (an error of its
// own; a refused escape is else reported by the quoted item as a whole).
int numeric_escape(int base) {
    unsigned value = 0;
    for (;;) {
        int c = peek();
        int digit = is_digit(c) ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : 99;
        if (digit >= base) break;
        value = value > 255 ? value : value * base + digit;
        get();
    }
    if (peek() != '\\') {
        // A character that is no digit of the base: the escape is refused, and it runs on to
        // the backslash that was meant to close it (\x4G\ is one escape, not a backslash
        // before the quote that follows it).
        while (has_class(peek(), char_bit::alnum)) get();
        if (peek() == '\\') get();
        return quoted_refused;
    }
    get();
    if (value > 255) {
        set_read_error_at(read_error::invalid_character, escape_start);
        return quoted_refused;
    }
    return static_cast<int>(value);
}

int escaped_char() {
    int c = peek();
    if (c == '\\' || c == '\'' || c == '"' || c == '`') return get();
    if (has_class(c, char_bit::escape)) return escape_value(get());
    if (c == '\n') {
        get();
        return quoted_skip;
    }
    if (c >= '0' && c <= '7') return numeric_escape(8);
    if (c == 'x') {
        get();
        if (has_class(peek(), char_bit::hex)) return numeric_escape(16);
    }
    return quoted_refused;
}

// One character of quoted text delimited by `quote`.
int quoted_char(int quote) {
    if (peek() == 0 && cursor_at_end_of_input()) return quoted_stop;
    int c = get();
    if (c == quote) {
        if (peek() != quote) return quoted_closed;
        return get();
    }
    if (c == '\\') {
        escape_start = tokenizer.consumed - 1;
        return escaped_char();
    }
    return c;
}

// After a refused escape the rest of the quoted item is passed over up to its closing quote,
// reading escapes and doubled quotes as the item itself would (so that \' or \" inside it do
// not end it), so that the read goes on after the item, not inside it: quoted_closed, or
// quoted_stop at the end of the input.
int skip_refused(int quote) {
    for (;;) {
        int c = quoted_char(quote);
        if (c == quoted_closed || c == quoted_stop) return c;
    }
}

// Collects quoted text up to the closing quote: quoted_closed, quoted_stop when the input
// ends first, or quoted_refused when an escape stood for no character (the item has then
// been passed over to its end).
int collect_quoted(int quote) {
    for (;;) {
        int c = quoted_char(quote);
        if (c == quoted_skip) continue;
        if (c == quoted_refused) {
            const int refused_at = escape_start;
            const int end = skip_refused(quote);
            escape_start = refused_at;
            return end == quoted_closed ? quoted_refused : quoted_stop;
        }
        if (c < 0) return c;
        tokenizer.text.push_back(static_cast<char>(c));
    }
}

void store_integer(const std::string& digits) {
    int64_t value = 0;
    for (char d : digits) {
        value = value * 10 + (d - '0');
        if (value > INT64_C(0xFFFFFFFFF)) value = INT64_C(0xFFFFFFFFF);
    }
    tokenizer.int_value = value;
}

int based_number(int letter) {
    if (letter == '\'') {
        get();
        quoted_scope quoted;
        int c;
        do c = quoted_char('\'');
        while (c == quoted_skip);
        tokenizer.int_value = c < 0 ? 0 : c;
        // A lone quote, an escape that stands for no character or the end of the input: no
        // character follows 0', and the clause is in error (it is no end of the input).
        if (c == quoted_stop) set_read_error(read_error::unexpected_eof);
        else if (c == quoted_refused) set_read_error_at(read_error::unknown_escape, escape_start);
        else if (c < 0) set_read_error(read_error::invalid_character);
        return token::integer;
    }
    int base = letter == 'x' ? 16 : letter == 'o' ? 8 : 2;
    get();
    int64_t value = 0;
    bool any = false;
    for (;;) {
        int c = peek();
        int digit = is_digit(c) ? c - '0' : has_class(c, char_bit::hex) ? (c | 0x20) - 'a' + 10 : 99;
        if (digit >= base) break;
        get();
        any = true;
        value = value * base + digit;
        if (value > INT64_C(0xFFFFFFFFF)) value = INT64_C(0xFFFFFFFFF);
    }
    if (!any) unread(letter);
    tokenizer.int_value = value;
    return token::integer;
}

// Appends an exponent when one follows; false (with everything pushed back) otherwise.
bool take_exponent() {
    int e = peek();
    if (e != 'e' && e != 'E') return false;
    get();
    int sign = peek();
    if (sign == '+' || sign == '-') get();
    if (!is_digit(peek())) {
        if (sign == '+' || sign == '-') unread(sign);
        unread(e);
        return false;
    }
    tokenizer.text.push_back(static_cast<char>(e));
    if (sign == '+' || sign == '-') tokenizer.text.push_back(static_cast<char>(sign));
    while (is_digit(peek())) tokenizer.text.push_back(static_cast<char>(get()));
    return true;
}

// A literal beyond the range of a double is an error, not infinity.
int finish_float() {
    tokenizer.float_value = std::strtod(tokenizer.text.c_str(), nullptr);
    if (std::isinf(tokenizer.float_value)) set_read_error(read_error::float_too_large);
    return token::floating;
}

// Inf or NaN straight after a float's fraction, as the writer spells the infinities and NaN
// (1.0Inf, 1.5NaN; a minus before them makes them negative as before any number). False,
// with everything pushed back, when neither word follows, whole.
bool take_special_float() {
    const int first = peek();
    const char* word = first == 'I' ? "Inf" : first == 'N' ? "NaN" : nullptr;
    if (word == nullptr) return false;
    size_t taken = 0;
    while (word[taken] != 0 && peek() == word[taken]) {
        get();
        ++taken;
    }
    if (word[taken] == 0 && !has_class(peek(), char_bit::alnum)) {
        tokenizer.text += word;
        tokenizer.float_value = first == 'I' ? std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    while (taken > 0) unread(word[--taken]);
    return false;
}

int scan_number() {
    while (is_digit(peek())) tokenizer.text.push_back(static_cast<char>(get()));
    int c = peek();
    if (c == '.') {
        get();
        if (!is_digit(peek())) {
            unread('.');
            store_integer(tokenizer.text);
            return token::integer;
        }
        tokenizer.text.push_back('.');
        while (is_digit(peek())) tokenizer.text.push_back(static_cast<char>(get()));
        if (take_exponent()) return finish_float();
        if (take_special_float()) return token::floating;
        return finish_float();
    }
    if (tokenizer.text == "0") {
        if (c == 'x' || c == 'o' || c == 'b' || c == '\'') return based_number(c);
        tokenizer.int_value = 0;
        return token::integer;
    }
    if (c == 'e' || c == 'E') {
        take_exponent();
        return finish_float();
    }
    store_integer(tokenizer.text);
    return token::integer;
}

int scan_quoted_name() {
    get();
    int last;
    {
        quoted_scope quoted;
        last = collect_quoted('\'');
    }
    if (last == quoted_closed) {
        // An atom's name ends at a NUL character: one inside the quotes would cut it short.
        if (tokenizer.text.find('\0') == std::string::npos) return token::name;
        set_read_error(read_error::invalid_character);
        return token::name;  // the read skips to the end of the clause
    }
    if (last == quoted_refused) set_read_error_at(read_error::unknown_escape, escape_start);
    else set_read_error(read_error::missing_quote);
    return last == quoted_refused ? token::name : token::end;
}

int scan_string() {
    get();
    int last;
    {
        quoted_scope quoted;
        last = collect_quoted('"');
    }
    if (last == quoted_closed) return token::string;
    if (last == quoted_refused) set_read_error_at(read_error::unknown_escape, escape_start);
    else set_read_error(read_error::unexpected_eof);
    return last == quoted_refused ? token::string : token::end;
}

int scan_end_or_symbol() {
    get();
    int next = peek();
    if (has_class(next, char_bit::layout) || next == 0 || next == '%') {
        if (next == '\n') get();
        return token::end_of_clause;
    }
    unread('.');
    take_while(char_bit::symbol);
    return token::name;
}

int punctuation_kind(int c, bool layout) {
    switch (c) {
        case '(': return layout ? token::open_after_layout : token::open_direct;
        case ')': return token::close_paren;
        case ',': return token::comma;
        case '[': return token::open_list;
        case ']': return token::close_list;
        case '{': return token::open_curly;
        case '}': return token::close_curly;
        case '|': return token::bar;
        default: return 0;
    }
}

int scan_after_layout(bool layout) {
    int c = peek();
    if (is_variable_start(c)) {
        take_while(char_bit::alnum);
        return token::variable;
    }
    if (int kind = punctuation_kind(c, layout)) {
        get();
        return kind;
    }
    if (c == '.') return scan_end_or_symbol();
    if (is_digit(c)) return scan_number();
    if (c == '"') return scan_string();
    if (is_name_start(c)) {
        take_while(char_bit::alnum);
        return token::name;
    }
    if (has_class(c, char_bit::symbol)) {
        take_while(char_bit::symbol);
        return token::name;
    }
    if (c == '!' || c == ';') {
        tokenizer.text.push_back(static_cast<char>(get()));
        return token::name;
    }
    if (c == '\'') return scan_quoted_name();
    if (at_end_of_input(c)) {
        get();
        tokenizer.input_ended = true;
        return token::end;
    }
    // A NUL byte of the text is a character like any other without a class: an error, not
    // the end of the input.
    get();
    set_read_error(read_error::invalid_character);
    return token::end;
}

}  // namespace

int next_token() {
    tokenizer.text.clear();
    tokenizer.input_ended = false;
    conversion.on = services_state.char_conversion_on;
    conversion.quoted = false;
    conversion.count = 0;
    bool layout = skip_layout();
    tokenizer.token_line = slot_state.cursor.line;
    tokenizer.token_start = tokenizer.consumed;
    if (tokenizer.clause_start < 0) tokenizer.clause_start = tokenizer.consumed;
    return scan_after_layout(layout);
}

void set_read_error(int code) { set_read_error_at(code, tokenizer.token_start); }

void set_read_error_at(int code, int place) {
    if (tokenizer.error_code != 0) return;
    tokenizer.error_code = code;
    tokenizer.error_line = tokenizer.token_line;
    tokenizer.error_start = place;
}

const char* read_error_text(int code) {
    switch (code) {
        case read_error::missing_quote: return "Missing quote";
        case read_error::unexpected_eof: return "Unexpected eof";
        case read_error::incomplete_reduction: return "Incomplete reduction";
        case read_error::invalid_character: return "invalid character";
        case read_error::integer_too_large: return "Integer too large";
        case read_error::heap_full: return "Term too large for the heap";
        case read_error::float_too_large: return "Float too large";
        case read_error::unbalanced_bracket: return "Unbalanced bracket";
        case read_error::too_many_arguments: return "Too many arguments (at most 255)";
        case read_error::unknown_escape: return "Unknown character escape";
        default: return "?";
    }
}

// How much of a clause an error message quotes on each side of the error: a huge clause is
// not printed whole.
constexpr size_t quoted_bytes = 240;

quoted_part part_around(const std::string& text, size_t from, size_t place, size_t to) {
    to = std::min(to, text.size());
    place = std::min(std::max(place, from), to);
    const auto inside_character = [&text](size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    quoted_part part{from, to, false, false};
    if (place - from > quoted_bytes) {
        part.from = place - quoted_bytes;
        while (part.from < place && inside_character(part.from)) ++part.from;
        part.cut_before = true;
    }
    if (to - place > quoted_bytes) {
        part.to = place + quoted_bytes;
        while (part.to > place && inside_character(part.to)) --part.to;
        part.cut_after = true;
    }
    return part;
}

void print_marked_part(const std::string& text, size_t from, size_t place, size_t to, int column) {
    const quoted_part part = part_around(text, from, place, to);
    if (part.cut_before) {
        std::fputs("... ", stdout);
        column += 4;
    }
    for (size_t i = part.from; i < place; ++i) {
        std::putchar(text[i]);
        column = text[i] == '\n' ? 0 : text[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
    }
    std::printf("\n<somewhere here>\n");
    if (place == part.to) return;  // nothing after it
    if (text[place] != '\n') std::printf("%*s", column, "");
    std::fwrite(text.data() + place, 1, part.to - place, stdout);
    if (part.cut_after) std::fputs(" ...", stdout);
    std::printf("\n");
}

// The clause's text from its first token (the comments and layout before it are no part of
// it) up to the point reached, with the place of the error marked; of a long clause only a
// stretch around that place.
void print_syntax_error(const char* file) {
    const std::string& echo = tokenizer.echo;
    size_t end = echo.size();
    if (tokenizer.consumed >= 0) end = std::min(end, static_cast<size_t>(tokenizer.consumed));
    const size_t start = std::min(end, static_cast<size_t>(std::max(0, tokenizer.clause_start)));
    // The end of the input reads as NUL characters: they are no part of the text shown; nor is
    // the newline after the clause.
    end = std::min(end, echo.find('\0', start));
    if (end > start && echo[end - 1] == '\n') --end;
    const size_t error_start = static_cast<size_t>(std::max(0, tokenizer.error_start));
    const size_t place = std::min(end, std::max(start, error_start));
    std::printf("syntax_error on line %d", tokenizer.error_line);
    if (file != nullptr) std::printf(" in file %s", file);
    std::printf(": %s\n in: ", read_error_text(tokenizer.error_code));
    print_marked_part(echo, start, place, std::max(place, end), 5);
}
