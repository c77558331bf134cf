// Benchmark of the query packs: merging 10,000 random goal/3 queries into a merged pack, building
// the goal of a 10,000-node query pack with the statistics hooks, and hashing a term of about a
// million cells. Prints each time and a check value (that the work was done).
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "gapic/module_init.h"
#include "gapic/object_predicates.h"
#include "logicore/logicore.h"
#include "nodemetrics/predicates.h"
#include "qbundle/predicates.h"

namespace {

machine *m = nullptr;

term_cell cell_struct(const char *name, std::initializer_list<term_cell> args) {
    term_cell *p = m->H;
    p[0] = functor_header_cell(0, static_cast<int32_t>(args.size()), name);
    int i = 1;
    for (term_cell a : args) p[i++] = a;
    m->H += args.size() + 1;
    return make_ref(p);
}

term_cell fresh_var() {
    term_cell *v = m->H++;
    make_unbound(v);
    return make_ref(v);
}

term_cell pair(term_cell head, term_cell tail) {
    term_cell *p = m->H;
    p[0] = head;
    p[1] = tail;
    m->H += 2;
    return make_list(p);
}

// Calls a predicate with the arguments; the value of the last one afterwards.
term_cell call(int (*pred)(machine *), std::initializer_list<term_cell> args) {
    int n = 1;
    for (term_cell a : args) m->A[n++] = a;
    const int32_t saved = m->term_ref_count;
    if (pred(m) != 1) std::fprintf(stderr, "a call failed\n");
    m->term_ref_count = saved;
    return deref(m->A[n - 1]);
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

term_cell new_pack(const char *type, term_cell *store) {
    *store = fresh_var();
    const term_cell h = fresh_var();
    call(register_c_object, {atom_cell(0, type), cell_struct("store", {*store}), h});
    *store = deref(*store);
    return deref(h);
}

}  // namespace

int main(int argc, char **argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    init_symbol_tables();
    intern_well_known_symbols();
    machine_sizes sizes;
    sizes.heap_cells = 1 << 23;
    m = create_machine(sizes, 0);
    gapic_module_init_gapic_bridgelib(m);
    gapic_module_init_statistics_exdistr_statistic_nodemetrics(m);
    gapic_module_init_language_qbundle_qbundle(m);
    std::mt19937 random(20261214);

    // Merging: queries of 2 to 8 literals over 6 keys, all starting with key 0.
    term_cell store = 0;
    const term_cell merged = new_pack("cadpack_impl", &store);
    auto start = std::chrono::steady_clock::now();
    long leafSum = 0;
    for (int q = 0; q < count; ++q) {
        const int length = 2 + static_cast<int>(random() % 7);
        term_cell list = nil_atom;
        for (int i = length - 1; i >= 0; --i) {
            const int key = i == 0 ? 0 : static_cast<int>(random() % 6);
            list = pair(cell_struct("goal", {fresh_var(), fresh_var(), make_int(key)}), list);
        }
        leafSum += int_value(call(cadpack_impl_merge, {merged, store, list, fresh_var()}));
    }
    std::printf("merge: %d random queries in %.1f ms; leaf ids sum to %ld\n", count, since(start), leafSum);

    // The goal of a random tree of `count` nodes, every node a query end, all selected.
    const term_cell pack = new_pack("c_query_pack", &store);
    for (int n = 1; n < count; ++n) {
        const int parent = static_cast<int>(random() % static_cast<unsigned>(n));
        const int node = int_value(call(hierstore_add_child, {pack, make_int(parent), fresh_var()}));
        call(hierstore_set_literals, {pack, store, make_int(node), pair(cell_struct("lit", {make_int(n), fresh_var()}), nil_atom)});
        call(cpack_impl_set_query, {pack, make_int(node), fresh_var()});
        call(hierstore_select_path, {pack, make_int(node)});
    }
    start = std::chrono::steady_clock::now();
    const term_cell goal = call(cpack_impl_create_prolog_pack, {pack, store, make_int(0x02), fresh_var()});
    std::printf("pack goal: %d nodes in %.1f ms; %d heap cells in use\n", count, since(start),
                static_cast<int>(m->H - m->heap_start));
    (void)goal;

    // Hashing a list of 200,000 terms f(I, a) (about a million cells).
    const term_cell *before = m->H;
    term_cell big = nil_atom;
    for (int i = 0; i < 200000; ++i) big = pair(cell_struct("f", {make_int(i % 5000), atom_cell(0, "a")}), big);
    start = std::chrono::steady_clock::now();
    const term_cell h = call(compute_term_hash, {big, fresh_var()});
    std::printf("hash: a term of %d cells in %.1f ms; hash %d\n", static_cast<int>(m->H - before), since(start), int_value(h));
    return 0;
}
