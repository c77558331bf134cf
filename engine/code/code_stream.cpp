// Token readers over files, in-memory images and instruction-term lists.
#include "code/code_stream.h"
#include "code/code_state.h"
#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Marks an empty push-back slot; read_char compares against it. Since put_back stores only
// characters of zero or more, an end or corrupt marker is never replayed.
constexpr int NO_CHAR = -3;

bool is_separator(int c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Compressed streams (mode 2) read through the LZW decoder whatever the source. A file maps EOF to
// READ_END. Memory text ends at its first zero byte. A term source, or a null text, yields
// READ_END at once.
int raw_char(code_stream &stream)
{
    if (stream.mode == 2) {
        int c = lzw_decode_char(stream.decoder);
        return c == LZW_END ? READ_END : c;
    }
    if (stream.source == code_source::file) {
        int c = std::fgetc(stream.file);
        return c == EOF ? READ_END : c;
    }
    if (stream.source == code_source::memory && stream.text && *stream.text)
        return *stream.text++;
    return READ_END;
}

// The slot holds one character, so a second put-back before a read replaces the first. Negative
// status codes are dropped, so a later read asks the source again.
void put_back(code_stream &stream, int c)
{
    if (c >= 0)
        stream.pushed_back = c;
}

// Skips separators; returns the first other character (or READ_END / READ_CORRUPT).
int skip_layout(code_stream &stream)
{
    int c;
    do
        c = read_char(stream);
    while (c >= 0 && is_separator(c));
    return c;
}

// Gathers a token up to the next separator, which is put back; READ_BAD when too long.
int read_token(code_stream &stream, std::string &token, size_t max_length)
{
    token.clear();
    int c = skip_layout(stream);
    if (c < 0)
        return c;
    while (c >= 0 && !is_separator(c)) {
        // The length is checked before each push. A token of exactly max_length characters is
        // accepted; a longer one gives READ_BAD and leaves the stream in the middle of the token.
        if (token.size() == max_length)
            return READ_BAD;
        token.push_back(static_cast<char>(c));
        c = read_char(stream);
    }
    // A corrupt read fails the token even after characters were gathered. READ_END after
    // characters still gives READ_OK, so the last token may end at end of input.
    if (c == READ_CORRUPT)
        return READ_CORRUPT;
    put_back(stream, c);
    return READ_OK;
}

// Ends the process when a compressed stream runs out while an integer is expected.
[[noreturn]] void end_inside_integer()
{
    std::fprintf(stderr, "Exiting because ... end of file while reading int\n");
    engine_exit(1);
}

} // namespace

// Overwrites every field first, so a push-back or term cursor left over from earlier use does not
// leak into the new stream.
void open_file_stream(code_stream &stream, FILE *file, int mode)
{
    stream = code_stream{};
    stream.source = code_source::file;
    stream.file = file;
    stream.mode = mode;
    if (mode == 2)
        lzw_decoder_start_file(stream.decoder, file);
}

void open_memory_stream(code_stream &stream, const unsigned char *text, int mode)
{
    stream = code_stream{};
    stream.source = code_source::memory;
    stream.text = text;
    stream.mode = mode;
    if (mode == 2)
        lzw_decoder_start_memory(stream.decoder, text);
}

// Only mode 2 holds decoder resources. The file itself stays open for the caller.
void close_code_stream(code_stream &stream)
{
    if (stream.mode == 2)
        lzw_decoder_release(stream.decoder);
}

int read_char(code_stream &stream)
{
    if (stream.pushed_back != NO_CHAR) {
        int c = stream.pushed_back;
        stream.pushed_back = NO_CHAR;
        return c;
    }
    return raw_char(stream);
}

int read_integer(code_stream &stream, int64_t &value)
{
    // For term sources the operand comes from the instruction term and must be an integer cell. No
    // text is parsed.
    if (stream.source == code_source::terms) {
        term_cell cell;
        int status = read_term_argument(stream, cell);
        if (status != READ_OK)
            return status;
        if (!is_int(cell))
            return READ_BAD;
        value = int_value(cell);
        return READ_OK;
    }
    std::string token;
    int status = read_token(stream, token, MAX_NUMBER_LENGTH);
    // In mode 2, a missing integer ends the process unless a user's file is being loaded. In that
    // case READ_END is returned.
    if (status == READ_END && stream.mode == 2 && !code_state.broken_code_recoverable)
        end_inside_integer();
    if (status != READ_OK)
        return status;
    // Decimal digits after an optional minus sign, within 64 bits (the code files hold hundreds
    // of thousands of them, so they are read here rather than through the C library).
    const bool negative = token[0] == '-';
    const char *digit = token.c_str() + (negative ? 1 : 0);
    // A lone "-" has no digits. read_token only succeeds with at least one character, so token[0]
    // exists.
    if (*digit == 0)
        return READ_BAD;
    // A negative value may reach 2^63 so INT64_MIN is readable. For "-9223372036854775808", the
    // last step has 922337203685477580 and d=8, giving (limit-8)/10 = 922337203685477580, which is
    // accepted. The positive form fails because (2^63-1-8)/10 is one less.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (; *digit != 0; ++digit) {
        if (*digit < '0' || *digit > '9')
            return READ_BAD;
        const uint64_t d = static_cast<uint64_t>(*digit - '0');
        if (magnitude > (limit - d) / 10)
            return READ_BAD;
        magnitude = magnitude * 10 + d;
    }
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return READ_OK;
}

int read_word(code_stream &stream, std::string &word, size_t max_length)
{
    if (stream.source == code_source::terms) {
        term_cell atom;
        int status = read_term_argument(stream, atom);
        if (status != READ_OK)
            return status;
        if (!is_atom(atom) || std::strlen(atom_cell_name(atom)) > max_length)
            return READ_BAD;
        word = atom_cell_name(atom);
        return READ_OK;
    }
    int status = read_token(stream, word, max_length);
    // read_token put the separator back; reading it here drops it.
    if (status == READ_OK)
        read_char(stream);  // the separator belongs to the word
    return status;
}

int read_name(code_stream &stream, std::string &name)
{
    int64_t length;
    int status = read_integer(stream, length);
    if (status != READ_OK)
        return status;
    // A name is a length, one separator character, then exactly that many raw characters, which
    // may include separators. For example, "3 a b" gives "a b".
    if (length < 0 || length > static_cast<int64_t>(MAX_NAME_LENGTH))
        return READ_BAD;
    int separator = read_char(stream);
    if (separator < 0)
        return separator == READ_CORRUPT ? READ_CORRUPT : READ_BAD;
    name.clear();
    for (int64_t i = 0; i < length; ++i) {
        int c = read_char(stream);
        if (c < 0)
            return c == READ_CORRUPT ? READ_CORRUPT : READ_BAD;
        name.push_back(static_cast<char>(c));
    }
    return READ_OK;
}

int read_float(code_stream &stream, double &value)
{
    if (stream.source == code_source::terms) {
        term_cell cell;
        int status = read_term_argument(stream, cell);
        if (status != READ_OK)
            return status;
        // The argument must be a reference to a cell with a float header.
        if (!is_ref(cell) || !is_float_header(*cell_ptr(cell)))
            return READ_BAD;
        value = float_at(cell_ptr(cell));
        return READ_OK;
    }
    std::string token;
    int status = read_token(stream, token, MAX_NUMBER_LENGTH);
    if (status != READ_OK)
        return status;
    char *end = nullptr;
    value = std::strtod(token.c_str(), &end);
    // The whole token must convert, so "1.5x" gives READ_BAD.
    return *end == 0 ? READ_OK : READ_BAD;
}

void skip_line(code_stream &stream)
{
    int c;
    do
        c = read_char(stream);
    while (c >= 0 && c != '\n');
}

void open_term_stream(code_stream &stream, term_cell list)
{
    stream = code_stream{};
    stream.source = code_source::terms;
    stream.rest = list;
}

// Any atom as the rest ends the list, not only nil. The argument cursor is set to the new
// element's arguments, and rest moves past it.
int next_instruction_term(code_stream &stream)
{
    term_cell rest = deref(stream.rest);
    if (is_atom(rest))
        return READ_END;
    if (!is_list(rest))
        return READ_BAD;
    term_cell *pair = list_pair(rest);
    term_cell element = deref(pair[0]);
    if (!is_ref(element) || !is_functor_header(*cell_ptr(element)))
        return READ_BAD;
    term_cell *header = cell_ptr(element);
    stream.arguments = header + 1;
    stream.argument_count = static_cast<int>(structure_arity(*header));
    stream.next_argument = 0;
    stream.list_argument = 0;
    stream.rest = pair[1];
    return READ_OK;
}

// When list_operands is set, the elements of a list argument are returned one at a time before the
// next argument. Whatever tail ends that list is skipped silently. Asking past the arity gives
// READ_BAD.
int read_term_argument(code_stream &stream, term_cell &value)
{
    for (;;) {
        if (stream.list_argument != 0) {
            term_cell list = deref(stream.list_argument);
            if (is_list(list)) {
                value = deref(list_pair(list)[0]);
                stream.list_argument = list_pair(list)[1];
                return READ_OK;
            }
            stream.list_argument = 0;  // the list argument is used up: on to the next one
            continue;
        }
        if (stream.next_argument >= stream.argument_count)
            return READ_BAD;
        term_cell argument = deref(stream.arguments[stream.next_argument++]);
        if (!is_list(argument)) {
            value = argument;
            return READ_OK;
        }
        if (!stream.list_operands)
            return READ_BAD;
        stream.list_argument = argument;
    }
}

// Text sources always count as used up. A pending list argument counts only once it has reached
// nil, so a list ending in another tail is reported as not used up.
bool term_operands_used_up(const code_stream &stream)
{
    if (stream.source != code_source::terms)
        return true;
    return stream.next_argument >= stream.argument_count &&
           (stream.list_argument == 0 || deref(stream.list_argument) == nil_atom);
}

term_cell remaining_terms(const code_stream &stream)
{
    return deref(stream.rest);
}
