// Small services of the whole engine: the clock, environment and file-name expansion,
// list-to-string conversion, the initialiser hook and the symbol-slot array.
#include "logicore/utilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logicore/symbols.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/process.h"

int quiet_flag = 1;

namespace {

machine_initializer the_initializer = nullptr;

// Length of the variable name that starts at text: up to the next "/" or the end.
size_t variable_name_length(const char *text) {
    const char *slash = std::strchr(text, '/');
    return slash != nullptr ? static_cast<size_t>(slash - text) : std::strlen(text);
}

// Appends the value of the named variable; false when it is unset.
bool append_variable(std::string &out, const std::string &name) {
    char *value = get_env_copy(name.c_str());
    if (value == nullptr) return false;
    out += value;
    std::free(value);
    return true;
}

// Walks a list, turning each element into one byte with element_char (false: not allowed).
// Room is checked at the head of every step, the end of the list included, so nothing is ever
// stored beyond the buffer: a list of size or more characters is refused.
template <typename ElementChar>
int list_to_string(term_cell list, char *buffer, int size, ElementChar element_char) {
    int room = size - 1;
    int count = 0;
    term_cell *where;
    for (;;) {
        if (room < 0) {
            std::fputs("List too long for creating a string\n", stderr);
            return -1;
        }
        const term_cell c = deref_value(list, &where);
        if (!is_list(c)) {
            if (!is_nil(c)) return -1;
            buffer[count] = '\0';
            return count;
        }
        const term_cell *pair = list_pair(c);
        char ch;
        if (!element_char(deref_value(pair[0], &where), &ch)) return -1;
        buffer[count++] = ch;
        --room;
        list = pair[1];
    }
}

}  // namespace

int32_t clock_ms() { return cpu_clock_ms(); }

char *get_env_copy(const char *name) {
    const long size = platform_getenv(name, nullptr, 0);
    if (size < 0) return nullptr;
    char *value = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
    if (value == nullptr) return nullptr;
    const long again = platform_getenv(name, value, static_cast<size_t>(size) + 1);
    if (again < 0 || again > size) {  // changed or vanished between the two reads
        std::free(value);
        return nullptr;
    }
    return value;
}

char *expand_file_name(const char *name) {
    std::string out;
    const char *p = name;
    // A name with an unset variable names no file: it is not expanded as if the variable were
    // empty (which could name another file).
    if (p[0] == '~' && p[1] == '/') {
        if (!append_variable(out, "HOME")) return nullptr;
        out += '/';
        p += 2;
    }
    while (*p != '\0') {
        if (*p != '$') {
            out += *p++;
            continue;
        }
        ++p;
        const size_t length = variable_name_length(p);
        if (!append_variable(out, std::string(p, length))) return nullptr;
        p += length;
    }
    char *result = static_cast<char *>(std::malloc(out.size() + 1));
    if (result == nullptr) fatal_exit("not enough memory to expand a file name");
    std::memcpy(result, out.c_str(), out.size() + 1);
    return result;
}

int code_list_to_string(term_cell list, char *buffer, int size) {
    return list_to_string(list, buffer, size, [](term_cell c, char *ch) {
        if (!is_int(c)) return false;
        *ch = static_cast<char>(static_cast<unsigned char>(int_value(c)));
        return true;
    });
}

int char_list_to_string(term_cell list, char *buffer, int size) {
    return list_to_string(list, buffer, size, [](term_cell c, char *ch) {
        if (!is_atom(c)) return false;
        const char *name = atom_cell_name(c);
        if (name[0] == '\0' || name[1] != '\0') return false;
        *ch = name[0];
        return true;
    });
}

void plurn_set_initializer(machine_initializer hook) { the_initializer = hook; }

machine_initializer initializer_hook() { return the_initializer; }

void expand_symbol_refs(machine *m) {
    const int32_t old_capacity = m->symbol_slot_capacity;
    const int32_t capacity = old_capacity * 2;
    auto *slots = static_cast<uint32_t *>(std::realloc(m->symbol_slots, sizeof(uint32_t) * capacity));
    if (slots == nullptr) {
        std::puts("allocating memory for used atoms failed");
        std::fflush(stdout);
        engine_exit(1);
    }
    for (int32_t i = old_capacity; i < capacity - 1; ++i) slots[i] = static_cast<uint32_t>(i + 1);
    slots[capacity - 1] = static_cast<uint32_t>(-1);
    m->symbol_slots = slots;
    m->symbol_slot_capacity = capacity;
    m->symbol_slot_free = old_capacity;
}
