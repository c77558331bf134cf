// The fatal exits: exhausted memory and broken invariants end the process with status 1 after
// one message on the runtime library's standard error stream.
#include <cstdio>
#include <cstdlib>

#include "logicore/utilities.h"

namespace {

fatal_term_writer term_writer = nullptr;

void begin() {
    std::fflush(stdout);
    std::fputs("Exiting because ... ", stderr);
}

[[noreturn]] void end() {
    std::fflush(stderr);
    std::exit(1);
}

}  // namespace

void fatal_exit(const char *format, long value) {
    begin();
    std::fprintf(stderr, format, value);
    std::fputc('\n', stderr);
    end();
}

void fatal_exit_alloc(const char *format, long cells, long value) {
    begin();
    std::fprintf(stderr, format, value);
    std::fprintf(stderr, "\nWhile trying to allocate %ld cells\n", cells);
    end();
}

void set_fatal_term_writer(fatal_term_writer writer) { term_writer = writer; }

void fatal_exit_term(const char *format, machine *m) {
    begin();
    std::fprintf(stderr, format, 0L);
    const term_cell term = deref(m->A[1]);
    std::fflush(stderr);
    if (term_writer != nullptr)
        term_writer(m, term);
    else
        std::fprintf(stderr, "<cell 0x%08x>", static_cast<unsigned>(term));
    std::fputc('\n', stderr);
    end();
}
