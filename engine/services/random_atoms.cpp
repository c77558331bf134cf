// Random numbers (MT19937), op/3, and the atom, name and module built-ins.
#include "services/random_atoms.h"

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <cstring>

#include "core/builtins.h"
#include "services/builtin_args.h"
#include "services/operators.h"

namespace {

// A function-local static, so every caller shares one generator and srandom/1 reseeds it for all
// later draws.
std::mt19937 &generator() {
    static std::mt19937 g;  // seeded with 5489
    return g;
}

// Matches by kind as well as value: integer 3 never equals float 3.0, and floats must be exactly
// equal.
bool same_number(term_cell d, bool integer, int32_t i, double f) {
    if (integer) return is_int(d) && int_value(d) == i;
    return is_float_term(d) && float_at(cell_ptr(d)) == f;
}

bool is_number_term(term_cell d) { return is_int(d) || is_float_term(d); }
double number_value(term_cell d) { return is_int(d) ? int_value(d) : float_at(cell_ptr(d)); }

// The text of an atom (its name, not copied), a small integer ("%ld") or a float ("%1.15g",
// written into number); false for anything else.
bool atomic_text(term_cell d, std::string *number, std::string_view *text) {
    // Atom text is a view into the atom's own name, while a number's text lives in *number, so the
    // caller must keep that string alive while it uses *text.
    char buffer[64];
    if (is_atom(d)) {
        *text = atom_cell_name(d);
        return true;
    }
    if (is_int(d))
        std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(int_value(d)));
    else if (is_float_term(d))
        std::snprintf(buffer, sizeof buffer, "%1.15g", float_at(cell_ptr(d)));
    else
        return false;
    *number = buffer;
    *text = *number;
    return true;
}

int32_t atom_module(term_cell atom) { return atom_entry_of(atom_number_of(atom))->module; }
term_cell module_atom(int32_t module) { return checked_atom_cell(module_name_atom(module)); }

// A new structure with the given header and the argument cells of the structure at args.
term_cell rebuild_structure(machine *m, term_cell header, const term_cell *args, uint32_t arity) {
    // The caller must have made room for 1 + arity cells. args points at the old structure's
    // header, so its arguments start at index 1; only the argument cells are copied, so both
    // structures share any subterms.
    term_cell *s = m->H;
    s[0] = header;
    for (uint32_t i = 1; i <= arity; ++i) s[i] = args[i];
    m->H += 1 + arity;
    return make_ref(s);
}

// The header of the functor with the name and arity of f in module.
term_cell header_in_module(int32_t functor, int32_t module) {
    const functor_entry f = functab[functor];
    return functor_header_cell(module, f.arity, f.name);
}

// add_module/3 with Qualified unbound: Qualified becomes Plain's name in Module.
int qualify(machine *m, term_cell qualified, term_cell module, term_cell plain) {  // all dereferenced
    // Module must be an atom with no module of its own, and Plain an atom or structure in module
    // 0; any other case fails, some of them after a message.
    if (!is_atom(module)) {
        std::fputs("Invalid second argument for add_module/3\n", stdout);
        return 0;
    }
    if (atom_module(module) != 0) return 0;
    const int32_t target = module_index(atom_number_of(module));
    if (is_atom(plain)) {
        if (atom_module(plain) != 0) return 0;
        bind_variable(m, cell_ptr(qualified), atom_cell(target, atom_cell_name(plain)));
        return 1;
    }
    if (is_structure(plain)) {
        const term_cell *p = cell_ptr(plain);
        const int32_t f = header_functor(*p);
        if (functab[f].module != 0) return 0;
        const uint32_t arity = structure_arity(*p);
        // After the heap check the arguments are read again from the built-in's registers instead
        // of reusing plain and qualified.
        if (!heap_room(m, 3, 1 + static_cast<int64_t>(arity), "add_module/3")) return 0;
        const term_cell header = header_in_module(f, target);
        const term_cell result = rebuild_structure(m, header, cell_ptr(builtin_deref(m, 3)), arity);
        bind_variable(m, cell_ptr(builtin_deref(m, 1)), result);
        return 1;
    }
    std::fputs("Invalid last argument for add_module/3\n", stdout);
    return 0;
}

// add_module/3 with Qualified a structure: Module and the module-0 form of it.
int unqualify_structure(machine *m, term_cell qualified) {
    const term_cell *q = cell_ptr(qualified);
    const int32_t f = header_functor(*q);
    if (!bind_or_unify(m, builtin_arg(m, 2), module_atom(functab[f].module))) return 0;
    const uint32_t arity = structure_arity(*q);
    const term_cell header = header_in_module(f, 0);
    const term_cell plain = deref(builtin_arg(m, 3));
    if (is_unbound(plain)) {
        if (!heap_room(m, 3, 1 + static_cast<int64_t>(arity), "add_module/3")) return 0;
        const term_cell result = rebuild_structure(m, header, cell_ptr(builtin_deref(m, 1)), arity);
        bind_variable(m, cell_ptr(builtin_deref(m, 3)), result);
        return 1;
    }
    // Comparing whole header cells checks name, arity and module at once.
    if (!is_structure(plain) || *cell_ptr(plain) != header) return 0;
    for (uint32_t i = 1; i <= arity; ++i)
        if (!unify_terms(cell_ptr(deref(builtin_arg(m, 1)))[i], cell_ptr(deref(builtin_arg(m, 3)))[i], m)) return 0;
    return 1;
}

}  // namespace

// mt19937 yields 32-bit values, so the cast loses nothing.
uint32_t random_next() { return static_cast<uint32_t>(generator()()); }

int b_random_3(machine *m, int) {
    const term_cell low = builtin_deref(m, 1), high = builtin_deref(m, 2);
    const term_cell r = builtin_deref(m, 3);
    if (is_int(low) && is_int(high)) {
        const int32_t lo = int_value(low), hi = int_value(high);
        if (lo >= hi) {
            std::printf("wrong range for random : %ld %ld\n", static_cast<long>(lo), static_cast<long>(hi));
            return 0;
        }
        // Span and offset are worked in unsigned arithmetic, so a range like -5..5 does not
        // overflow: span is 10, and a remainder of 3 plus the wrapped -5 comes back to -2 once
        // cast to int32_t.
        const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
        // The output is halved before the modulo, so the draw uses its top 31 bits.
        const int32_t drawn = static_cast<int32_t>((random_next() >> 1) % span + static_cast<uint32_t>(lo));
        if (is_unbound(r)) {
            bind_variable(m, cell_ptr(r), make_int(drawn));
            return 1;
        }
        // With R bound the call still draws, advancing the generator, and succeeds only when R
        // equals that draw.
        return same_number(r, true, drawn, 0) ? 1 : 0;
    }
    // A float among Low and High selects this path, with no range check; non-numbers fail without
    // a message.
    if (!is_number_term(low) || !is_number_term(high)) return 0;
    const long double lo = number_value(low), hi = number_value(high);
    // unit = output / 2^32 lies in [0, 1), so with Low 0 and High 2 an output of 2^31 gives 1.0.
    const long double unit = static_cast<long double>(random_next()) * 0x1p-32L;
    const double drawn = static_cast<double>(lo + (hi - lo) * unit);
    if (is_unbound(r)) {
        bind_variable(m, cell_ptr(r), push_float(m, drawn));
        return 1;
    }
    return same_number(r, false, 0, drawn) ? 1 : 0;
}

int b_srandom_1(machine *m) {
    const term_cell seed = builtin_deref(m, 1);
    if (!is_int(seed)) {
        std::fputs("invalid argument for srandom/1\n", stderr);
        return 0;
    }
    const int32_t s = int_value(seed);
    // The magnitude is taken in unsigned arithmetic, so -7 seeds with 7 and INT32_MIN with
    // 2147483648 without signed overflow.
    generator().seed(s < 0 ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s));
    return 1;
}

int b_op_3(machine *m) {
    const term_cell priority = builtin_deref(m, 1), type = builtin_deref(m, 2), name = builtin_deref(m, 3);
    // Arguments are checked in order and only the first wrong one is reported.
    const char *fault = nullptr;
    if (!is_int(priority)) fault = "First argument for op/3 should be an integer\n";
    else if (!is_atom(type)) fault = "Second argument for op/3 should be an atom\n";
    else if (!is_atom(name)) fault = "Third argument for op/3 should be an atom\n";
    if (fault != nullptr) {
        std::fputs(fault, stdout);
        return 0;
    }
    const int bit = operator_type_bit(atom_cell_name(type));
    if (bit == 0) {
        std::printf("Invalid type argument for op/3: %s\n", atom_cell_name(type));
        return 0;
    }
    // Priority is passed unchecked, so 0 reaches the table and later hides the class from
    // lookup_defined_operator; the call returns 1 whatever add_operator returns.
    add_operator(int_value(priority), bit, atom_cell_name(name));
    return 1;
}

int b_name_2(machine *m) {
    const term_cell x = builtin_deref(m, 1);
    if (is_unbound(x)) {
        // Codes that make no atom's name raise the errors of atom_codes/2 (the error call
        // finds which): an unbound tail or element, a tail that is no list (a cyclic list,
        // which would be read without end, included), a code that is no character of a name
        // (0 would end the name, above 255 would lose its high bits).
        std::string text;
        // The tail is checked before the loop, so the loop below ends on every list it walks.
        term_cell list = builtin_deref(m, 2);
        if (is_list(deref(skip_list_pairs(list).tail))) return -1;
        for (; is_list(list); list = deref(list_pair(list)[1])) {
            const term_cell c = deref(list_pair(list)[0]);
            if (!is_int(c) || int_value(c) < 1 || int_value(c) > 255) return -1;
            text.push_back(static_cast<char>(int_value(c)));
        }
        // A list ending in anything but [] gets the same -1 as a bad element.
        if (list != nil_atom) return -1;
        // When atom_length_allowed refuses the length the call fails with 0, not the -1 of a bad
        // code list.
        if (!atom_length_allowed(m, text.size())) return 0;
        bind_variable(m, cell_ptr(x), atom_cell(0, text.c_str()));
        return 1;
    }
    std::string number;
    std::string_view text;
    // Numbers go through their printed text: 42 yields [52, 50], and 0.5, printed with %1.15g,
    // yields the codes of "0.5".
    if (!atomic_text(x, &number, &text)) return -1;  // a compound term: no name
    // Two cells per character are checked once here, so the loop writes its pairs without further
    // checks.
    if (!heap_room(m, 2, 2 * static_cast<int64_t>(text.size()), "name/2")) return 0;
    term_cell list = nil_atom;
    // Walking the text from its end lets each pair point at the list built so far, so no reversal
    // is needed.
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
        term_cell *pair = m->H;
        pair[0] = make_int(static_cast<signed char>(*c));
        pair[1] = list;
        m->H += 2;
        list = make_list(pair);
    }
    return bind_or_unify(m, builtin_arg(m, 2), list);
}

namespace {

// The name of an atom with its length. Names never change and are never freed, so the length of
// the last atom asked for is kept: taking many pieces of one long atom measures it once.
std::string_view atom_text(term_cell atom) {
    static int32_t last_atom = -1;
    static size_t last_length = 0;
    const int32_t number = atom_number_of(atom);
    const char *name = atom_name(number);
    if (number != last_atom) {
        last_length = std::strlen(name);
        last_atom = number;
    }
    return {name, last_length};
}

// The arguments of a three-argument spec term, dereferenced; false for anything else.
bool spec_args(term_cell spec, term_cell args[3]) {
    // Index 0 of a structure is its header, so the arguments are read from indexes 1 to 3.
    if (!is_structure(spec) || structure_arity(*cell_ptr(spec)) != 3) return false;
    for (int i = 0; i < 3; ++i) args[i] = deref(cell_ptr(spec)[i + 1]);
    return true;
}

}  // namespace

int sub_atom_piece(machine *m, term_cell spec, term_cell result) {
    term_cell a[3];
    if (!spec_args(spec, a) || !is_atom(a[0]) || !is_int(a[1]) || !is_int(a[2])) return 0;
    const std::string_view text = atom_text(a[0]);
    // The values are widened to int64_t, so before + length cannot overflow. Example: "hello" with
    // Before 1 and Length 3 gives 'ell'; Before 3 and Length 3 reaches 6 > 5 and fails.
    const int64_t before = int_value(a[1]), length = int_value(a[2]);
    if (before < 0 || length < 0 || before + length > static_cast<int64_t>(text.size())) return 0;
    // The piece is copied because atom_cell takes a NUL-terminated name.
    const std::string piece(text.substr(static_cast<size_t>(before), static_cast<size_t>(length)));
    return unify_terms(result, atom_cell(0, piece.c_str()), m);
}

int sub_atom_place(machine *m, term_cell spec, term_cell result) {
    term_cell a[3];
    if (!spec_args(spec, a) || !is_atom(a[0]) || !is_atom(a[1]) || !is_int(a[2])) return 0;
    const std::string sub(atom_cell_name(a[1]));
    const std::string_view text = atom_text(a[0]);
    const int64_t from = int_value(a[2]);
    if (from < 0 || from > static_cast<int64_t>(text.size())) return 0;
    // Example: "banana" with Sub an and From 2 gives 3. From may equal the length, where only an
    // empty Sub is found.
    const size_t at = text.find(sub, static_cast<size_t>(from));
    if (at == std::string_view::npos) return 0;
    return unify_terms(result, make_int(static_cast<int32_t>(at)), m);
}

int b_atom_concat_ggf_3(machine *m) {
    const term_cell a = builtin_deref(m, 1), b = builtin_deref(m, 2);
    if (is_unbound(a) || is_unbound(b)) {
        std::fputs("First two args of atom_concat_ggf/3 must be ground\n", stdout);
        return 0;
    }
    // Each side has its own number string, since each view may point into it: concatenating ab
    // with 12 gives 'ab12'.
    std::string left_number, right_number;
    std::string_view left, right;
    if (!atomic_text(a, &left_number, &left) || !atomic_text(b, &right_number, &right)) {
        std::fputs("Invalid call to atom_concat_ggf/3\n", stderr);
        return 0;
    }
    // The joined length is checked before any copy is made.
    if (!atom_length_allowed(m, left.size() + right.size())) return 0;
    std::string joined;
    joined.reserve(left.size() + right.size());
    joined.append(left).append(right);
    return bind_or_unify(m, builtin_arg(m, 3), atom_cell(0, joined.c_str()));
}

int b_add_module_3(machine *m) {
    const term_cell qualified = builtin_deref(m, 1);
    if (is_unbound(qualified)) return qualify(m, qualified, builtin_deref(m, 2), builtin_deref(m, 3));
    // An atom's Module is its module's atom, and Plain is its module-0 atom of the same name.
    if (is_atom(qualified)) {
        if (!bind_or_unify(m, builtin_arg(m, 2), module_atom(atom_module(qualified)))) return 0;
        return bind_or_unify(m, builtin_arg(m, 3), atom_cell(0, atom_cell_name(qualified)));
    }
    if (is_structure(qualified)) return unqualify_structure(m, qualified);
    std::fputs("Invalid first argument for add_module/3\n", stdout);
    return 0;
}

int b_module_2(machine *m) {
    const term_cell atom = builtin_deref(m, 1);
    if (!is_atom(atom)) {
        std::fputs("First argument of module/2 should be an atom\n", stdout);
        return 0;
    }
    return bind_or_unify(m, builtin_arg(m, 2), module_atom(atom_module(atom)));
}

// --- entry points of built-in instructions (the opcode list binds them) -------------------------

int random_builtin(machine *m) { return b_random_3(m, 0); }
int c_random_builtin(machine *m) { return b_random_3(m, 1); }
