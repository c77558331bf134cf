/*
 * Turns characters supplied by a subclass into tokens. get_char serves pushed-back characters
 * first, maps syntax blanks to ' ' and tracks the position. read_raw_token skips layout through
 * next_significant_char and hands off to the quoted, number, separator or word reader. read_token
 * then lets join and extend merge adjacent raw tokens into the longest operator name of the
 * selected trie. Pushed-back tokens and characters sit on two stacks, last pushed read first, and
 * both are consulted before new input.
 */
#include "lex/tokenizer.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "lex/text_helpers.h"

namespace {
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The value of c as a digit of the base (2, 8, 10 or 16), -1 when it is none.
int digitValue(int c, int base) {
    int value = -1;
    if (isDigit(c))
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // Hex letters are recognised for every base and then rejected by this bound: 'a' in base 8
    // gives 10, which is not below 8, so the result is -1.
    return value < base ? value : -1;
}

bool isEscapeLetter(int c) { return c != 0 && contains_char("abfnrtv", static_cast<char>(c)); }
}  // namespace

// privateSyntax_ is declared after syntax_, so syntax_ is already set when it is copied here, and
// the counted pointer keeps the default syntax alive with this tokenizer.
Tokenizer::Tokenizer() : syntax_(new TokenizerSyntax), privateSyntax_(syntax_) { reset(); }

// privateSyntax_ stays empty, so this tokenizer holds no count on the given syntax.
Tokenizer::Tokenizer(TokenizerSyntax* syntax) : syntax_(syntax) { reset(); }

Tokenizer::~Tokenizer() = default;

void Tokenizer::reset() {
    sourceName_.clear();
    trie_ = nullptr;
    reset_state();
}

void Tokenizer::reset_state() {
    end_ = 0;
    pushedTokens_.clear();
    pushedChars_.clear();
    reset_positions();
}

void Tokenizer::reset_positions() {
    position_.set(1, 0);
    tokenPosition_.set(0, 0);
}

void Tokenizer::select_trie(int n) { trie_ = n < 0 ? nullptr : syntax_->trie(n); }

// ---- characters ----

int Tokenizer::get_char() {
    // Pushed-back characters were counted in the position when first read, so they are served
    // without advancing it again.
    if (!pushedChars_.empty()) {
        int c = static_cast<unsigned char>(pushedChars_.back());
        pushedChars_.pop_back();
        return c;
    }
    // Once at the end, every read yields ' ', which ends any word or number; callers test end_ to
    // tell it from a real blank.
    if (end_) return ' ';
    int c = get_raw_char();
    // The end is known only after a read has been tried, so the character returned by that read is
    // discarded.
    if (!has_input()) {
        end_ = 1;
        return ' ';
    }
    if (c == '\t')
        position_.tab();
    else
        position_.advance();
    if (c == '\n') position_.next_line();
    // Every blank of the syntax reads as ' ', while the byte itself is kept in heldBlank_ so
    // quoted literals can restore it.
    if (syntax_->is_blank(static_cast<char>(c))) {
        heldBlank_ = static_cast<char>(c);
        return ' ';
    }
    return c;
}

int Tokenizer::get_raw_counted() {
    // Unlike get_char, this ignores pushed-back characters, does no blank mapping, counts a tab as
    // one step and returns -1 at the end, so a caller can tell the end from a blank.
    if (end_) return -1;
    int c = get_raw_char();
    if (!has_input()) {
        end_ = 1;
        return -1;
    }
    position_.advance();
    if (c == '\n') position_.next_line();
    return c;
}

// Pushed characters form a stack: to read "ab" back, push 'b' and then 'a'. The ' ' returned at
// the end may be pushed too and comes back as a blank.
void Tokenizer::push_back_char(int c) { pushedChars_.push_back(static_cast<char>(c)); }

int Tokenizer::next_significant_char() {
    for (;;) {
        int c = get_char();
        // end_ is tested after the read because at the end get_char returns ' ', which would
        // otherwise count as layout and loop forever.
        if (end_) return ' ';
        if (c == ' ') {
            layout_ = 1;
            continue;
        }
        if (syntax_->is_comment_char(static_cast<char>(c))) {
            layout_ = 1;
            skip_to_line_end();
            continue;
        }
        // The position is taken before any second read, so a token starting with '/' is placed at
        // the slash.
        significantPosition_ = position_;
        if (c != '/') return c;
        int d = get_char();
        if (end_) {
            // The text ends right after the slash: the slash is read, the end comes again at
            // the next read (reading past the end reads nothing more).
            end_ = 0;
            return '/';
        }
        if (d == '/' && syntax_->line_comments()) {
            layout_ = 1;
            skip_to_line_end();
        } else if (d == '*' && syntax_->block_comments()) {
            layout_ = 1;
            skip_block_comment();
        } else {
            // Any other character after the slash goes back, so "/x" yields '/' now and 'x' next.
            push_back_char(d);
            return '/';
        }
    }
}

void Tokenizer::skip_to_line_end() {
    for (int c = get_raw_counted(); c != -1; c = get_raw_counted()) {
        if (c == '\n') {
            // The newline is returned to the input only when the syntax treats it as significant;
            // characters already pushed back are left for later reads.
            if (!syntax_->is_blank('\n')) push_back_char('\n');
            return;
        }
    }
}

void Tokenizer::skip_block_comment() {
    SourcePosition start = position_;
    int previous = 0;
    for (;;) {
        int c = get_char();
        if (end_) {
            start.shift(-1);
            throw make_error_at(start, "comment block '/*' not terminated");
        }
        if (previous == '*' && c == '/') return;
        previous = c;
    }
}

std::string Tokenizer::read_rest_of_line() {
    std::string line;
    // Pushed-back tokens give their text only, top of the stack first, which is the order they
    // would be read.
    while (!pushedTokens_.empty()) {
        line += pushedTokens_.back().text;
        pushedTokens_.pop_back();
    }
    while (!pushedChars_.empty()) {
        int c = static_cast<unsigned char>(pushedChars_.back());
        pushedChars_.pop_back();
        // A pushed-back newline ends the line here without touching further input.
        if (c == '\n') return line;
        line += static_cast<char>(c);
    }
    // The newline itself is consumed and left out of the result.
    for (int c = get_raw_counted(); c != -1 && c != '\n'; c = get_raw_counted()) line += static_cast<char>(c);
    // A carriage return before the line feed is layout.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// ---- raw tokens ----

void Tokenizer::read_raw_token() {
    if (!pushedTokens_.empty()) {
        // A pushed-back token comes back whole, with its text, position and layout, and no
        // characters are read.
        restore(pushedTokens_.back());
        pushedTokens_.pop_back();
        return;
    }
    // layout_ is cleared here and set again by next_significant_char if blanks or comments are
    // skipped.
    layout_ = 0;
    text_.clear();
    int c = next_significant_char();
    // At the end text_ stays empty, which read_token and its callers take as the end of the input.
    if (end_) return;
    // Where the first character was read: a slash is read with the character after it.
    tokenPosition_ = significantPosition_;
    // Quotes start a quoted token only when the mode is non-zero; with logic literals they take
    // escapes and doubled quotes, otherwise the simpler rules of read_quoted. Digits go to
    // read_number only with logic literals; without them a number is read as a word.
    if ((c == '\'' || c == '"') && syntax_->mode() != 0 && syntax_->logic_literals())
        read_quoted_literal(static_cast<char>(c));
    else if ((c == '\'' || c == '"') && syntax_->mode() != 0)
        read_quoted(static_cast<char>(c));
    else if (isDigit(c) && syntax_->logic_literals())
        read_number(c);
    else if (syntax_->is_separator(static_cast<char>(c)))
        text_ = static_cast<char>(c);
    else
        read_word(c);
}

// A quote preceded by an odd run of backslashes is escaped. A doubled single quote stays in
// the text and the token goes on; doubled double quotes have no meaning.
void Tokenizer::read_quoted(char quote) {
    text_ = quote;
    for (;;) {
        int c = get_char();
        if (end_) throw make_error("unterminated string constant");
        text_ += static_cast<char>(c);
        if (c != quote) continue;
        size_t backslashes = 0;
        // The count stops above index 1 so the opening quote is never counted. In 'a\' the single
        // backslash escapes the quote and reading goes on; in 'a\\' the two backslashes pair up
        // and the quote closes.
        for (size_t i = text_.size() - 1; i > 1 && text_[i - 1] == '\\'; --i) ++backslashes;
        if (backslashes % 2 == 1) continue;
        // A double quote closes at once; only a single quote looks ahead for a doubling, so
        // 'it''s' is one token.
        if (quote == '"') return;
        int next = get_char();
        if (next == quote && !end_) {
            text_ += static_cast<char>(next);
            continue;
        }
        // The lookahead, including the ' ' read at the end, goes back to start the next token.
        push_back_char(next);
        return;
    }
}

int Tokenizer::get_literal_char() {
    // pushed is tested before the read: a ' ' served from the push-back stack is taken as it is,
    // since heldBlank_ may belong to an older read; only a freshly read blank is replaced by its
    // byte.
    const bool pushed = !pushedChars_.empty();
    const int c = get_char();
    return c == ' ' && !pushed && !end_ ? static_cast<unsigned char>(heldBlank_) : c;
}

// A quoted name or string as logic programs write it: a doubled quote stands for one, a
// backslash starts an escape sequence or continues the line; the text keeps every character.
void Tokenizer::read_quoted_literal(char quote) {
    text_ = quote;
    for (;;) {
        const int c = get_literal_char();
        if (end_) throw make_error("unterminated string constant");
        text_ += static_cast<char>(c);
        // The backslash stays in text_, and read_escape appends the rest of the sequence.
        if (c == '\\') {
            read_escape(quote);
        } else if (c == quote) {
            // A quote followed by the same quote is a doubled quote and both stay in the text; any
            // other character, or the end, is pushed back and closes the literal.
            const int next = get_char();
            if (next != quote || end_) {
                push_back_char(next);
                return;
            }
            text_ += static_cast<char>(next);
        }
    }
}

// After a backslash inside quotes (quote 0: after 0'): a character escape, an octal or
// hexadecimal code closed by a backslash, or, inside quotes, a newline that continues the line.
void Tokenizer::read_escape(char quote) {
    // start indexes the backslash just appended, so an error message shows the whole sequence from
    // it.
    const size_t start = text_.size() - 1;
    const int c = get_literal_char();
    if (end_) throw make_error(quote ? "unterminated string constant" : "unexpected end of file");
    text_ += static_cast<char>(c);
    // One-character escapes end here; a newline continues the line only inside quotes, not after
    // 0'.
    if (c == '\\' || c == '\'' || c == '"' || c == '`' || isEscapeLetter(c) || (c == '\n' && quote)) return;
    // 'x' starts a hexadecimal code; otherwise an octal digit starts an octal code, with c itself
    // as its first digit.
    const int base = c == 'x' ? 16 : 8;
    int code = digitValue(c, 8);
    if (c == 'x' || code >= 0) {
        for (int d = get_literal_char(); !end_; d = get_literal_char()) {
            text_ += static_cast<char>(d);
            const int digit = digitValue(d, base);
            if (digit >= 0) {
                code = (code < 0 ? 0 : code) * base % 65536 + digit;
                continue;
            }
            // A non-digit other than a backslash ends the loop as an error, and so does a
            // backslash right after \x with no digit, since the code is still -1 there.
            if (d != '\\' || code < 0) break;
            // The code is kept in one byte; code 0 would end a name.
            if (quote == '\'' && code % 256 == 0) throw make_error("character code 0 in a quoted name");
            return;
        }
    }
    std::string shown;
    // Newlines and tabs are shown as \n and \t so the message stays on one line.
    for (char d : text_.substr(start)) shown += d == '\n' ? "\\n" : d == '\t' ? "\\t" : std::string(1, d);
    throw make_error("invalid escape sequence '" + shown + "'");
}

// A number as logic programs write it: digits with an optional fraction and exponent, 0x, 0o
// or 0b and digits of that base, or 0' and one character. A character that cannot go on the
// number is pushed back and starts the next token.
void Tokenizer::read_number(int first) {
    text_ = static_cast<char>(first);
    if (first == '0') {
        const int c = get_char();
        // 0' starts a character code, as in 0'a.
        if (c == '\'' && !end_) {
            read_character_code();
            return;
        }
        // A base letter counts only when a digit of that base follows it. For "0xg", 'g' and then
        // 'x' are pushed back, so 'x' is read first, the token is "0", and "xg" follows.
        const int base = c == 'x' ? 16 : c == 'o' ? 8 : c == 'b' ? 2 : 0;
        if (base != 0 && !end_) {
            const int d = get_char();
            if (!end_ && digitValue(d, base) >= 0) {
                text_ += static_cast<char>(c);
                text_ += static_cast<char>(d);
                read_digits(base);
                return;
            }
            push_back_char(d);
        }
        push_back_char(c);
    }
    // After a leading '0' without a base prefix this reads more decimal digits, so "007" is one
    // token.
    read_digits(10);
    const int c = get_char();
    // A dot starts a fraction only when a digit follows it; "1.x" gives "1" and leaves "." next.
    if (c == '.' && !end_) {
        const int d = get_char();
        if (!end_ && isDigit(d)) {
            text_ += '.';
            text_ += static_cast<char>(d);
            read_digits(10);
            read_exponent();
            return;
        }
        // d goes back before the dot is pushed, so the dot is read first next time.
        push_back_char(d);
    }
    push_back_char(c);
    // An integer may still take an exponent, as in "1e5"; after a dot that did not start a
    // fraction none is tried, so the dot stays next in line.
    if (c != '.') read_exponent();
}

void Tokenizer::read_digits(int base) {
    for (;;) {
        const int c = get_char();
        if (end_ || digitValue(c, base) < 0) {
            // At the end the ' ' is pushed back as well, so the next reader meets the end again.
            push_back_char(c);
            return;
        }
        text_ += static_cast<char>(c);
    }
}

// "e" or "E", an optional sign and at least one digit; anything less is pushed back whole.
void Tokenizer::read_exponent() {
    const int e = get_char();
    if (end_ || (e != 'e' && e != 'E')) {
        push_back_char(e);
        return;
    }
    const int sign = get_char();
    const bool hasSign = sign == '+' || sign == '-';
    const int digit = hasSign ? get_char() : sign;
    if (end_ || !isDigit(digit)) {
        // Characters are pushed back in the reverse of their reading, so "1e+x" gives "1" with
        // "e", "+" and "x" read next in that order.
        push_back_char(digit);
        if (hasSign) push_back_char(sign);
        push_back_char(e);
        return;
    }
    text_ += static_cast<char>(e);
    if (hasSign) text_ += static_cast<char>(sign);
    text_ += static_cast<char>(digit);
    read_digits(10);
}

// After 0': one character, a doubled quote or an escape sequence.
void Tokenizer::read_character_code() {
    text_ += '\'';
    // get_literal_char keeps the byte of a blank, so 0' followed by a tab yields the tab itself.
    const int c = get_literal_char();
    if (end_) throw make_error("unexpected end of file");
    text_ += static_cast<char>(c);
    if (c == '\\') {
        read_escape(0);
    } else if (c == '\'') {
        const int next = get_literal_char();
        if (next != '\'' || end_) throw make_error("a quote as a character code is written 0'''");
        text_ += '\'';
    }
}

void Tokenizer::read_word(int first) {
    text_ = static_cast<char>(first);
    const char endChar = syntax_->end_char();
    for (;;) {
        int a = get_char();
        // At the end char, a word made of digits with an optional sign goes on as a number with a
        // fraction, so "12" followed by the end char tries for "12.5"; any other word leaves the
        // end char for the next token.
        if (!end_ && endChar != 0 && a == static_cast<unsigned char>(endChar)) {
            if (is_integer_text(text_))
                read_number_fraction();
            else
                push_back_char(a);
            return;
        }
        // In logic programs a quote starts a quoted name or string ("dynamic'a b'").
        const bool quote = (a == '\'' || a == '"') && syntax_->logic_literals();
        // Separators, and in logic programs quotes, end the word and are pushed back to start the
        // next token. At the end this test is skipped and the blank case returns.
        if (!end_ && (syntax_->is_separator(static_cast<char>(a)) || quote)) {
            push_back_char(a);
            return;
        }
        if (a == ' ') {
            // Logic programs: the blank stays for the next token, which then has layout
            // before it ("dynamic (a, b)" applies an operator, "dynamic(a, b)" is a call).
            if (!end_ && syntax_->logic_literals())
                push_back_char(' ');
            else if (!end_)
                end_token();
            return;
        }
        text_ += static_cast<char>(a);
    }
}

void Tokenizer::read_number_fraction() {
    const char endChar = syntax_->end_char();
    int d = get_char();
    // Without a digit after it, the end char goes back on top of d, so the end char is read next
    // and then d; "12" stays the token.
    if (end_ || !isDigit(d)) {
        push_back_char(d);
        push_back_char(endChar);
        return;
    }
    text_ += endChar;
    text_ += static_cast<char>(d);
    // signAllowed is true only right after the exponent letter, so "1.5e-3" is read whole, while a
    // '-' anywhere else is never taken into the number.
    bool signAllowed = false;
    bool exponentSeen = false;
    for (;;) {
        int a = get_char();
        // At the end the number read so far is the token.
        if (end_) return;
        if ((a == '+' || a == '-') && signAllowed) {
            text_ += static_cast<char>(a);
        } else if ((a == 'e' || a == 'E') && !exponentSeen) {
            text_ += static_cast<char>(a);
            exponentSeen = true;
            signAllowed = true;
        } else if (isDigit(a)) {
            text_ += static_cast<char>(a);
            signAllowed = false;
        } else if (a == ' ') {
            end_token();
            return;
        } else if (syntax_->is_separator(static_cast<char>(a))) {
            push_back_char(a);
            return;
        } else {
            // A character that can neither continue a number nor end it is an error, not the start
            // of a new token.
            throw make_error(std::string("illegal token_character '") + static_cast<char>(a) + "' while reading number");
        }
    }
}

// ---- joined tokens ----

void Tokenizer::restore(const TokenRecord& record) {
    text_ = record.text;
    tokenPosition_ = record.position;
    layout_ = record.layout;
}

void Tokenizer::read_token() {
    read_raw_token();
    // Joining runs only when a trie is selected and a token was read; empty text means the end.
    if (trie_ && !text_.empty()) join(trie_.get());
}

OperatorToken* Tokenizer::join(TokenTrie* root) {
    // The first token must itself be a child of the root; the root's own value is never used.
    TokenTrie* first = root->find_child(text_);
    if (!first) return nullptr;
    // The joined token takes the first token's position and layout, so "=.." is placed at its '='.
    TokenRecord start = current_record();
    OperatorToken* record = extend(first);
    // With no valued node on the path, extend has already pushed back whatever it read and
    // restored the first token, which stays as read.
    if (!record) return nullptr;
    text_ = record->text();
    tokenPosition_ = start.position;
    layout_ = start.layout;
    return record;
}

// Longest match below node: a following adjacent token that continues a name is taken;
// tokens read but not used are pushed back, deepest first, so they come again in order.
OperatorToken* Tokenizer::extend(TokenTrie* node) {
    TokenRecord before = current_record();
    read_raw_token();
    // Only a token with no layout before it can continue a name: "= .." stays separate tokens
    // where "=.." can join.
    if (!text_.empty() && !layout_) {
        if (TokenTrie* next = node->find_child(text_)) {
            // The recursion goes as deep as the path continues; a longer match found below wins
            // over this node's value.
            if (OperatorToken* record = extend(next)) {
                restore(before);
                return record;
            }
        }
    }
    // With the path "=", ".", "." and input "=.x", 'x' is pushed back in the inner call and '.'
    // here, so later reads give "." and then "x". At the end nothing is pushed.
    if (!text_.empty()) push_back_token();
    restore(before);
    // A node without a value gives null, so the caller falls back to a shorter match or to none.
    return node->value();
}

OperatorToken* Tokenizer::read_operator(int n) {
    read_raw_token();
    if (text_.empty()) return nullptr;
    if (TokenTrie* root = syntax_->trie(n))
        if (OperatorToken* record = join(root)) return record;
    // When no name matches, the raw token goes back unchanged, so the next read sees it again.
    push_back_token();
    return nullptr;
}

bool Tokenizer::has_more_chars() {
    // A pushed-back token counts as more input without looking at characters.
    if (!pushedTokens_.empty()) return true;
    if (end_) return false;
    int c = next_significant_char();
    if (end_) return false;
    // Blanks and comments are consumed here; only the first significant character is kept for the
    // next read.
    push_back_char(c);
    return true;
}

// ---- token helpers ----

void Tokenizer::read_token_required() {
    read_token();
    if (text_.empty()) throw make_error("unexpected end of file");
}

std::string Tokenizer::get_token() {
    read_token_required();
    return text_;
}

std::string Tokenizer::get_token_or_eof() {
    read_token();
    return text_;
}

bool Tokenizer::read_int_checked(int& value) {
    read_token_required();
    // errno is cleared first because strtol sets it only on a range error and would otherwise
    // leave an older value.
    errno = 0;
    char* rest = nullptr;
    long parsed = std::strtol(text_.c_str(), &rest, 10);
    // The range test limits the value to 32 bits even where long is wider; out of range, value
    // becomes 0.
    bool inRange = errno == 0 && parsed >= INT32_MIN && parsed <= INT32_MAX;
    value = inRange ? static_cast<int>(parsed) : 0;
    // Success needs at least one character parsed and nothing left over: "12" passes, while "12a"
    // fails with value 12.
    return inRange && rest != text_.c_str() && *rest == '\0';
}

int Tokenizer::read_int() {
    int value = 0;
    // The token stays current, so the message can name it.
    if (!read_int_checked(value)) throw make_error("expected integer, not '" + text_ + "'");
    return value;
}

double Tokenizer::read_double() {
    read_token_required();
    // Nothing checks how much strtod consumed: "3x" gives 3, and text with no number gives 0.0.
    return std::strtod(text_.c_str(), nullptr);
}

bool Tokenizer::accept(const std::string& text) {
    read_token_required();
    if (text_ == text) return true;
    // A token that does not match goes back, so the caller can try another alternative.
    push_back_token();
    return false;
}

bool Tokenizer::accept_ignore_case(const std::string& text) {
    read_token_required();
    // The token is the first argument, so only its length is compared: token "ab" is accepted for
    // text "ABC".
    if (equals_ignore_case(text_, text)) return true;
    push_back_token();
    return false;
}

int Tokenizer::accept_char(const std::string& chars) {
    read_token_required();
    // The byte is returned as unsigned char, so a value above 127 stays positive and cannot be
    // mistaken for -1.
    if (text_.size() == 1 && contains_char(chars, text_[0])) return static_cast<unsigned char>(text_[0]);
    push_back_token();
    return -1;
}

void Tokenizer::expect(const std::string& text) {
    read_token_required();
    // Unlike accept, a mismatch throws and the token is not pushed back.
    if (text_ != text) throw make_error("expected '" + text + "', found '" + text_ + "'");
}

char Tokenizer::expect_one_of(const std::string& chars) {
    read_token_required();
    if (text_.size() != 1 || !contains_char(chars, text_[0]))
        throw make_error("expected one of '" + chars + "', found '" + text_ + "'");
    return text_[0];
}

void Tokenizer::expect_chars(const std::string& text) {
    // Errors are reported at the token that was current before the call, not at the token that
    // failed.
    SourcePosition start = tokenPosition_;
    for (char c : text) {
        // read_token is used rather than read_token_required, so at the end the empty text fails
        // the size test and the message names the expected characters.
        read_token();
        if (text_.size() != 1 || text_[0] != c) throw make_error_at(start, "expected " + text);
    }
}

// ---- push-back and errors ----

void Tokenizer::push_back_token() { pushedTokens_.push_back(current_record()); }

void Tokenizer::push_back_text(const std::string& text, const SourcePosition& position) {
    // Layout 0: text pushed this way reads back as if directly after what precedes it, so extend
    // may join it.
    pushedTokens_.push_back(TokenRecord{0, text, position});
}

void Tokenizer::push_back_text(const std::string& text) { push_back_text(text, tokenPosition_); }

void Tokenizer::push_back_record(const TokenRecord& record) { pushedTokens_.push_back(record); }

ParserError Tokenizer::make_error(const std::string& message) const {
    // Errors carry the position of the current token, not the reading position.
    return ParserError(message, tokenPosition_, sourceName_);
}

ParserError Tokenizer::make_error_at(const SourcePosition& position, const std::string& message) const {
    return ParserError(message, position, sourceName_);
}
