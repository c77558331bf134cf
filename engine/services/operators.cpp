// Operator table. Entries are taken from the front and never freed, so the used entries are a
// prefix of the table and every search stops at the first free entry.
#include "operators.h"

#include <cstdio>
#include <cstring>

#include "logicore/standard_operators.h"

namespace {

// One row per operator name: prefix, infix and postfix hold the priority last given for that
// class, and types holds the op_type bits the name has.
struct operator_entry {
    int prefix;
    int infix;
    int postfix;
    int types;
    char* name;  // owned copy; null for a free entry
};

operator_entry operator_table[operator_table_size];

// The entry holding `name`, or the first free entry, or null when neither exists.
operator_entry* find_entry(const char* name) {
    // When all 80 entries are used and none matches, null comes back; add_operator then reports a
    // full table and lookup_operator finds nothing.
    for (auto& entry : operator_table)
        if (entry.name == nullptr || std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

// Types of one class replace each other, with infix and postfix counted as one class. Example: an
// entry holding xfy (0x02) given xf (0x10) becomes just 0x10; given xfy again it stays 0x02; given
// fy (0x80) it becomes 0x82.
void merge_type(operator_entry& entry, int type) {
    bool replaces = false;
    if ((type & op_type::prefix_mask) && (entry.types & op_type::prefix_mask)) replaces = true;
    if ((type & op_type::infix_postfix_mask) && (entry.types & op_type::infix_postfix_mask))
        replaces = true;
    // A different type of a class the name already has replaces everything it held.
    if (replaces && !(entry.types & type))
        entry.types = type;
    else
        entry.types |= type;
}

}  // namespace

void clear_operators() {
    for (auto& entry : operator_table) {
        delete[] entry.name;
        entry = operator_entry{};
    }
}

// A replaced class keeps its old priority field; lookup_defined_operator ignores priorities whose
// type bit is gone.
int add_operator(int priority, int type, const char* name) {
    operator_entry* entry = find_entry(name);
    if (entry == nullptr) {
        std::printf("Operator table full\n");
        return 0;
    }
    merge_type(*entry, type);
    if (type & op_type::prefix_mask)
        entry->prefix = priority;
    else if (type & op_type::infix_mask)
        entry->infix = priority;
    else if (type & op_type::postfix_mask)
        entry->postfix = priority;
    if (entry->name == nullptr) {
        size_t length = std::strlen(name);
        entry->name = new char[length + 1];
        std::memcpy(entry->name, name, length + 1);
    }
    return 1;
}

int lookup_operator(const char* name, int* prefix, int* infix, int* postfix, int* types) {
    const operator_entry* entry = find_entry(name);
    // find_entry returns a free entry for an unknown name, so a non-null entry alone does not mean
    // the name was found.
    bool found = entry != nullptr && entry->name != nullptr;
    *prefix = found ? entry->prefix : 0;
    *infix = found ? entry->infix : 0;
    *postfix = found ? entry->postfix : 0;
    *types = found ? entry->types : 0;
    return found ? 1 : 0;
}

bool lookup_operator(const char* name, operator_info& info) {
    return lookup_operator(name, &info.prefix, &info.infix, &info.postfix, &info.types) != 0;
}

bool lookup_defined_operator(const char* name, operator_info& info) {
    if (!lookup_operator(name, info)) return false;
    // keep clears a class whose priority is not above 0 or whose bits are gone, and otherwise
    // yields that class's bits. Example: a name with fy 200 and yfx 500, after op(0, yfx, Name),
    // has infix 0, so types ends as 0x80.
    const auto keep = [&info](int& priority, int mask) {
        if (priority <= 0 || !(info.types & mask)) priority = 0;
        return priority > 0 ? info.types & mask : 0;
    };
    info.types = keep(info.prefix, op_type::prefix_mask) | keep(info.infix, op_type::infix_mask) |
                 keep(info.postfix, op_type::postfix_mask);
    return info.types != 0;
}

int operator_type_bit(const char* word) {
    static const struct {
        const char* word;
        int bit;
    } words[] = {{"fx", op_type::fx},   {"fy", op_type::fy},   {"xf", op_type::xf}, {"yf", op_type::yf},
                 {"xfx", op_type::xfx}, {"xfy", op_type::xfy}, {"yfx", op_type::yfx}};
    for (const auto& entry : words)
        if (std::strcmp(entry.word, word) == 0) return entry.bit;
    return 0;
}

void init_standard_operators() {
    for (const auto& op : logicore::standard_operators)
        add_operator(op.priority, operator_type_bit(op.type), op.name);
}

void reset_operators() {
    clear_operators();
    init_standard_operators();
}
