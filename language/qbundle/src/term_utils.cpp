// Term hash and literal renaming.
#include "qbundle/term_utils.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "logicore/logicore.h"

// Sums the full 4-byte groups, each read with its first byte lowest. It then adds the trailing 1–3
// bytes read first-byte-highest as signed chars, so bytes of 0x80 and above subtract. All
// arithmetic wraps modulo 2^32.
uint32_t qbundle_string_hash(const char *name) {
    const size_t n = std::strlen(name);
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        uint32_t word = 0;
        for (int b = 3; b >= 0; --b) word = (word << 8) | static_cast<unsigned char>(name[i + static_cast<size_t>(b)]);
        sum += word;
    }
    uint32_t rest = 0;
    for (size_t i = n - n % 4; i < n; ++i) rest = rest * 256u + static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(name[i])));
    return sum + rest;
}

namespace {

// memcpy reads the bit pattern without aliasing the double; only its low 32 bits are kept.
uint32_t low_word_of_double(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<uint32_t>(bits);
}

// Contributions of a term, collected with an explicit stack (terms may be deep).
void collect(term_cell t, std::vector<int32_t> &out) {
    std::vector<term_cell> stack{t};
    while (!stack.empty()) {
        term_cell c = deref(stack.back());
        stack.pop_back();
        if (is_list(c)) {
            // Elements in order; the cells and the final tail contribute nothing.
            for (; is_list(c); c = deref(list_pair(c)[1])) stack.push_back(list_pair(c)[0]);
        } else if (is_atom(c)) {
            // Atom and functor contributions are masked to 28 bits; integers and floats are not.
            out.push_back(static_cast<int32_t>(qbundle_string_hash(atom_cell_name(c)) & 0x0FFFFFFFu));
        } else if (is_int(c)) {
            out.push_back(int_value(c));
        } else if (is_float_term(c)) {
            out.push_back(static_cast<int32_t>(low_word_of_double(float_at(cell_ptr(c)))));
        } else if (is_structure(c)) {
            const term_cell *s = cell_ptr(c);
            const uint32_t arity = structure_arity(s[0]);
            // Adding 256 * arity keeps f/1 and f/2 apart.
            const uint32_t f = qbundle_string_hash(functab[header_functor(s[0])].name) + 256u * arity;
            out.push_back(static_cast<int32_t>(f & 0x0FFFFFFFu));
            // Arguments are pushed last first so they are popped in order. The final sort makes
            // this order irrelevant to the hash.
            for (uint32_t i = arity; i >= 1; --i) stack.push_back(s[i]);
        }
        // Unbound variables contribute nothing.
    }
}

}  // namespace

// Contributions are sorted and deduplicated before summing, so order and repetition vanish. f(a,b)
// hashes like f(b,a), and [a,a] like [a]. The sum wraps and is masked to 28 bits.
uint32_t qbundle_term_hash(term_cell t) {
    std::vector<int32_t> parts;
    collect(t, parts);
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    uint32_t sum = 0;
    for (int32_t p : parts) sum += static_cast<uint32_t>(p);
    return sum & 0x0FFFFFFFu;
}

// The two symbol slots taken here are released by the destructor. rename stores each new atom or
// header in its slot, and each call overwrites the last.
DollarRenamer::DollarRenamer(const char *prefix)
    : prefix_(prefix), atomSlot_(gapic_take_symbol()), functorSlot_(gapic_take_symbol()) {}

DollarRenamer::~DollarRenamer() {
    gapic_release_symbol(atomSlot_);
    gapic_release_symbol(functorSlot_);
}

// Heap cells rename needs: arity + 1 for a structure; 0 otherwise, since an atom is built without
// heap cells.
long DollarRenamer::cellsFor(term_cell t) {
    return is_structure(t) ? static_cast<long>(structure_arity(*cell_ptr(t))) + 1 : 0;
}

// Atoms and functors get prefix_ prepended. Any other non-structure term is returned unchanged.
// buffer_ is reused, so it holds only the latest name.
term_cell DollarRenamer::rename(term_cell t) {
    if (is_atom(t)) {
        buffer_ = prefix_ + atom_cell_name(t);
        const term_cell a = atom_cell(0, buffer_.c_str());
        gapic_global_machine->symbol_slots[*atomSlot_] = a;
        return a;
    }
    if (!is_structure(t)) return t;
    const term_cell *s = cell_ptr(t);
    const uint32_t arity = structure_arity(s[0]);
    buffer_ = prefix_ + functab[header_functor(s[0])].name;
    const term_cell header = functor_header_cell(0, static_cast<int32_t>(arity), buffer_.c_str());
    gapic_global_machine->symbol_slots[*functorSlot_] = header;
    const term_cell r = gapic_build_struct(header);
    for (uint32_t i = 1; i <= arity; ++i) {
        // Shared arguments: an unbound argument cell holds its own address, so the copy refers to it.
        cell_ptr(r)[i] = s[i];
    }
    return r;
}
