// The table of the library's foreign predicates and their exported functions, and the reader of
// example keys.
#include "predicate_table.h"

#include <cstdint>
#include <iostream>

#include "gapic/plugin_table.h"
#include "nodemetrics/predicates.h"
#include "nodemetrics/module_symbols.h"

namespace nodemetrics {

namespace {

// The number after the first character of a name: optional sign, then digits up to the first
// non-digit; false when there is no digit or the number leaves the int range.
bool number_in_name(const char *name, int64_t *out) {
    if (name[0] == '\0') return false;
    const char *p = name + 1;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = 10 * n + (*p - '0');
        if (n > INT32_MAX) return false;
    }
    *out = negative ? -n : n;
    return true;
}

}  // namespace

bool read_key(const char *who, long t, int *out) {
    const term_cell c = gapic_value(t);
    if (is_int(c)) {
        *out = int_value(c);
        return true;
    }
    int64_t n = 0;
    if (is_atom(c) && g_global_atom != nullptr) {
        gapic_global_machine->symbol_slots[*g_global_atom] = c;  // the scratch slot holds the last key
        if (number_in_name(gapic_symbol_name(gapic_symbol_cell(g_global_atom)), &n) && n - 1 >= INT32_MIN) {
            *out = static_cast<int>(n - 1);
            return true;
        }
    }
    std::cerr << who << ": a key is an integer or an atom with a number after its first character (e12)"
              << std::endl;
    return false;
}

GAPIC_PREDICATE_TABLE(NODEMETRICS_PREDICATES)

}  // namespace nodemetrics

GAPIC_PLUGIN_ENTRY(nodemetrics, gapic_module_init_statistics_exdistr_statistic_nodemetrics,
                   NODEMETRICS_PREDICATES)
