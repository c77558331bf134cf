// Code streams: the token readers of compiled code, over a file, an in-memory image or a list
// of instruction terms, in text mode 0 (with names), 1 (plain) or 2 (LZW-compressed text).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "code/lzw.h"
#include "core/builtins.h"
#include "logicore/logicore.h"

enum class code_source : uint8_t { file, memory, terms };

// Statuses of the readers.
constexpr int READ_OK = 1;
constexpr int READ_BAD = 0;       // the next token is not of the kind asked for
constexpr int READ_END = -1;      // the source holds no more tokens
constexpr int READ_CORRUPT = -2;  // compressed data that no encoder writes

// Module and symbol names: any atom the engine can make (see MAX_ATOM_LENGTH); the name's
// length comes first, so it is read without a buffer of that size.
constexpr size_t MAX_NAME_LENGTH = MAX_ATOM_LENGTH;
constexpr size_t MAX_WORD_LENGTH = 1023;  // instruction and predicate names of mode 0
constexpr size_t MAX_NUMBER_LENGTH = 123; // integer and float tokens

struct code_stream {
    code_source source = code_source::memory;
    int mode = 1;
    FILE *file = nullptr;
    const unsigned char *text = nullptr;  // memory source: the next byte
    lzw_decoder decoder;                  // mode 2
    int pushed_back = -3;                 // a character put back, or none (-3)
    // Term mode: the rest of the instruction list, and the argument cursor of the element
    // being read (its argument cells, the next index, and a list argument being walked).
    term_cell rest = 0;
    term_cell *arguments = nullptr;
    int argument_count = 0;
    int next_argument = 0;
    term_cell list_argument = 0;
    // Term mode: whether a list argument may stand for a run of integer operands (only the
    // variable-length operands of active_yvar take one); any other list argument is refused.
    bool list_operands = false;
};

void open_file_stream(code_stream &stream, FILE *file, int mode);
void open_memory_stream(code_stream &stream, const unsigned char *text, int mode);
void open_term_stream(code_stream &stream, term_cell list);
void close_code_stream(code_stream &stream);

// The next character: 0..255, READ_END or READ_CORRUPT.
int read_char(code_stream &stream);
// An optionally signed decimal integer (64-bit, range-checked by the caller).
int read_integer(code_stream &stream, int64_t &value);
// A run of characters other than blank and newline, at most max_length long.
int read_word(code_stream &stream, std::string &word, size_t max_length);
// A length-prefixed name: length, one separator character, then that many raw characters.
int read_name(code_stream &stream, std::string &name);
// A decimal floating-point literal.
int read_float(code_stream &stream, double &value);
// Skips characters up to and including the next newline.
void skip_line(code_stream &stream);

// Term mode: steps to the next element of the instruction list (a compound term) and makes
// its arguments current. READ_END when the list ends in an atom, READ_BAD otherwise.
int next_instruction_term(code_stream &stream);
// Term mode: the current argument (or the head of the list argument being walked), moving on.
int read_term_argument(code_stream &stream, term_cell &value);
// Term mode: whether the element being read has no argument left (a list argument walked to
// its []); always true in the other modes.
bool term_operands_used_up(const code_stream &stream);
// Term mode: the rest of the instruction list, dereferenced.
term_cell remaining_terms(const code_stream &stream);
