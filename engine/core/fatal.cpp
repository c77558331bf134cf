// The fatal exits: exhausted memory and broken invariants end the process with status 1 after
// one message on the runtime library's standard error stream.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "logicore/utilities.h"
#include "platform/process.h"

namespace {

fatal_term_writer term_writer = nullptr;

void begin() {
    std::fflush(stdout);
    std::fputs("Exiting because ... ", stderr);
}

// Writes format with value, passing the value with the width its conversion expects ("%ld"
// takes a long, "%d" an int), so that 32-bit message values print correctly either way.
void print_with_value(const char *format, long value) {
    const char *p = format;
    while ((p = std::strchr(p, '%')) != nullptr && p[1] == '%') p += 2;
    if (p != nullptr && p[1] == 'l')
        std::fprintf(stderr, format, value);
    else
        std::fprintf(stderr, format, static_cast<int>(value));
}

[[noreturn]] void end() {
    std::fflush(stderr);
    engine_exit(1);
}

}  // namespace

void fatal_exit(const char *format, long value) {
    begin();
    print_with_value(format, value);
    std::fputc('\n', stderr);
    end();
}

void fatal_exit_alloc(const char *format, long cells, long value) {
    begin();
    print_with_value(format, value);
    std::fprintf(stderr, "\nWhile trying to allocate %ld cells\n", cells);
    end();
}

void set_fatal_term_writer(fatal_term_writer writer) { term_writer = writer; }

void fatal_exit_term(const char *format, machine *m) {
    begin();
    print_with_value(format, 0);
    const term_cell term = deref(m->A[1]);
    std::fflush(stderr);
    if (term_writer != nullptr)
        term_writer(m, term);
    else
        std::fprintf(stderr, "<cell 0x%08x>", static_cast<unsigned>(term));
    std::fputc('\n', stderr);
    end();
}
