// A short tour of what the engine offers so far: interning symbols, building terms as cells,
// unifying and comparing them, and growing a stack while keeping every pointer into it valid.
#include <cstdio>
#include <string>

#include "logicore/logicore.h"

namespace {

// Enough of a term printer for the tour: atoms, integers, floats, variables, lists, structures.
std::string show(term_cell t) {
    // at is filled with the cell the value was read from; the variable, float and structure cases
    // read through it.
    term_cell *at;
    const term_cell w = deref_value(t, &at);
    // An unbound variable is named by the low 16 bits of its cell's address, so each occurrence of
    // the same variable prints alike.
    if (is_ref(w)) return "_G" + std::to_string(addr_to_word(at) & 0xffff);
    if (is_atom(w)) return atom_cell_name(w);
    if (is_int(w)) return std::to_string(int_value(w));
    if (is_float_header(w)) return std::to_string(float_at(at));
    // The loop follows each pair's tail until it is no longer a list, writing one comma between
    // elements.
    if (is_list(w)) {
        std::string s = "[";
        term_cell rest = w;
        for (;;) {
            s += show(list_pair(rest)[0]);
            rest = deref_value(list_pair(rest)[1], &at);
            if (!is_list(rest)) break;
            s += ",";
        }
        // Any tail other than [] follows a bar; it is shown through the cell it was read from when
        // there is one, so a variable tail keeps its _G name.
        if (rest != nil_atom) s += "|" + show(at != nullptr ? make_ref(at) : rest);
        return s + "]";
    }
    if (is_functor_header(w)) {
        std::string s = functab[header_functor(w)].name;
        const uint32_t n = structure_arity(w);
        // The arguments lie in the cells right after the header, at[1] to at[n]; arity 0 prints
        // the bare name.
        for (uint32_t i = 1; i <= n; ++i) s += (i == 1 ? "(" : ",") + show(at[i]);
        return n > 0 ? s + ")" : s;
    }
    return "?";
}

// A float takes three heap cells starting at the header that store_float fills; the term is a
// reference to that header.
term_cell new_float(machine *m, double d) {
    term_cell *header = m->H;
    store_float(header, d);
    m->H += 3;
    return make_ref(header);
}

term_cell new_var(machine *m) {
    make_unbound(m->H);
    return make_ref(m->H++);
}

// The header holds the name and the argument count, followed by one cell per argument; likes(X,
// [1|Y]) takes three cells.
term_cell structure(machine *m, const char *name, std::initializer_list<term_cell> args) {
    term_cell *header = m->H;
    *m->H++ = functor_header_cell(0, static_cast<int32_t>(args.size()), name);
    for (term_cell a : args) *m->H++ = a;
    return make_ref(header);
}

// A list pair is two heap cells, head then tail, and the list cell points at the first.
term_cell cons(machine *m, term_cell head, term_cell tail) {
    term_cell *pair = m->H;
    m->H[0] = head;
    m->H[1] = tail;
    m->H += 2;
    return make_list(pair);
}

}  // namespace

int main() {
    // The symbol and module tables are set up before any lookup and before the machine is created.
    init_symbol_tables();
    init_module_table();
    intern_well_known_symbols();
    machine *m = create_machine(machine_sizes{}, 0);

    std::printf("== symbols\n");
    const int32_t likes = func_lookup(0, 2, "likes");
    std::printf("atom halt = %d (used_atoms[42] = %d), likes/2 = functor %d\n", atom_lookup(0, "halt"),
                used_atoms[42], likes);
    std::printf("cells: 5 -> 0x%08x, -1 -> 0x%08x, likes/2 header -> 0x%08x\n", make_int(5), make_int(-1),
                functor_header_cell(0, 2, "likes"));

    std::printf("== unification\n");
    const term_cell x = new_var(m), y = new_var(m);
    const term_cell left = structure(m, "likes", {x, cons(m, make_int(1), y)});
    const term_cell right = structure(m, "likes", {atom_cell(0, "mary"), cons(m, make_int(1), nil_atom)});
    std::printf("%s = %s\n", show(left).c_str(), show(right).c_str());
    // Unifying likes(X, [1|Y]) with likes(mary, [1]) binds X to mary and Y to [], so the second
    // print shows likes(mary,[1]).
    const int ok = unify_terms(left, right, m);
    std::printf("  -> %s, now %s\n", ok ? "yes" : "no", show(left).c_str());

    std::printf("== standard order\n");
    const term_cell samples[] = {atom_cell(0, "b"), make_int(3), new_float(m, 2.5), cons(m, atom_cell(0, "a"), nil_atom)};
    // Every ordered pair is tested, so each pair is printed at most once, in the order that puts
    // it first.
    for (term_cell a : samples)
        for (term_cell b : samples)
            if (compare_terms(a, b) < 0) std::printf("  %s @< %s\n", show(a).c_str(), show(b).c_str());

    std::printf("== stack growth\n");
    quiet_flag = 0;  // as with --noise: growth reports itself on standard error
    // Flushing stdout first keeps the earlier output ahead of the growth report on standard error.
    std::fflush(stdout);
    // The pushed choicepoint gives B something for the barrier to name.
    push_choicepoint(m, 0, 0);
    const term_cell barrier = make_cut_barrier(m, m->B);
    uint32_t *old = m->choicepoint_start;
    expand_choicepoint_stack(m);
    // The check answers yes only if the barrier still resolves to the current B after the stack
    // has moved.
    std::printf("choicepoint stack moved by %ld bytes; the barrier still names the same choicepoint: %s\n",
                static_cast<long>(reinterpret_cast<char *>(m->choicepoint_start) - reinterpret_cast<char *>(old)),
                cut_barrier_target(m, barrier) == m->B ? "yes" : "no");
    destroy_machine(m);
    return 0;
}
