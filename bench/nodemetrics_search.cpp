// Times the threshold search over a million values in each sort mode, and ten thousand
// permutations of the randomisation test's generator.
// usage: build/bench/nodemetrics_search [values]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "gapic/module_init.h"
#include "logicore/logicore.h"
#include "nodemetrics/module_symbols.h"
#include "nodemetrics/nsplit.h"
#include "nodemetrics/regression_heuristics.h"
#include "random_draws.h"

namespace {

// Seconds since start on the steady clock, so a change of the system clock during a run does not
// bend the timings.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds f(1, f([0], [0])) as the init term of RegressionESH and returns the reference
// gapic_push_ref gives it; the 16 cells asked for cover the list cell and both structures.
long heuristic_init() {
    gapic_heap_room(16);
    const term_cell zero = gapic_build_pair(make_int(0), nil_atom);
    const term_cell owner = gapic_build_struct(functor_header_cell(0, 2, "f"));
    cell_ptr(owner)[1] = zero;
    cell_ptr(owner)[2] = zero;
    const term_cell init = gapic_build_struct(functor_header_cell(0, 2, "f"));
    cell_ptr(init)[1] = make_int(1);
    cell_ptr(init)[2] = owner;
    return gapic_push_ref(init);
}

// Builds f(off, minmax, Sort, 0.001) as NSplit's configuration; only the third argument, the sort
// mode, changes between the three timed runs.
long config(const char *sort) {
    gapic_heap_room(16);
    const term_cell c = gapic_build_struct(functor_header_cell(0, 4, "f"));
    cell_ptr(c)[1] = atom_cell(0, "off");
    cell_ptr(c)[2] = atom_cell(0, "minmax");
    cell_ptr(c)[3] = atom_cell(0, sort);
    cell_ptr(c)[4] = gapic_build_float(0.001);
    return gapic_push_ref(c);
}

}  // namespace

int main(int argc, char **argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    init_symbol_tables();
    intern_well_known_symbols();
    machine_sizes sizes;
    machine *m = create_machine(sizes, 0);
    gapic_module_init_gapic_bridgelib(m);
    gapic_module_init_statistics_exdistr_statistic_nodemetrics(m);

    // A real target whose value jumps where x passes the middle; x in a scrambled order.
    auto *target = new StoredRealAttribute(gapic_push_ref(make_int(n)));
    StdRealES node(target), split(target);
    node.resize(0, 1);
    split.resize(0, 1);
    std::vector<double> x(static_cast<size_t>(n));
    for (int e = 0; e < n; ++e) {
        // x is (e * 7919) mod n, so every value lies in [0, n); the cast to long keeps the product
        // from overflowing, since 999999 * 7919 is about 7.9e9. With n = 10, e = 1 gives 9 and e =
        // 2 gives 8.
        x[static_cast<size_t>(e)] = static_cast<double>((static_cast<long>(e) * 7919) % n);
        // The target jumps from 1.0 to 5.0 at n / 2 (integer division), which is 500000 for the
        // default n.
        target->set_value(e, x[static_cast<size_t>(e)] < n / 2 ? 1.0 : 5.0);
        target->select_example(e);
        node.update(0, 1.0);
    }
    nodemetrics_settings().heuristic_total = n;
    RegressionESH heuristic(heuristic_init());
    // One reference serves every example: its one-element list is built once per sort mode, and
    // its float is overwritten in place for each example, so adding examples uses no new heap
    // cells.
    const long one = gapic_push_ref(nil_atom);
    for (const char *sort : {"full", "well_behaved", "partial"}) {
        NSplit search(config(sort));
        search.init(target, &node, &split, &heuristic);
        search.nb_examples(n);
        gapic_heap_room(8);
        gapic_ref(one) = gapic_build_pair(gapic_build_float(0.0), nil_atom);
        for (int e = 0; e < n; ++e) {
            store_float(cell_ptr(list_pair(gapic_ref(one))[0]), x[static_cast<size_t>(e)]);
            search.add_example(e, one);
        }
        // Only find_best_split is timed; adding the examples above is left out.
        const auto start = std::chrono::steady_clock::now();
        NSplit::Result r;
        search.find_best_split(&r);
        std::printf("nsplit %-12s %d values: %.3f s (threshold %.1f, value %.3f)\n", sort, n, seconds_since(start),
                    r.threshold, r.value);
    }
    const auto start = std::chrono::steady_clock::now();
    long checksum = 0;
    // Summing the first element of each permutation uses every result, so the calls cannot be left
    // out.
    for (int i = 0; i < 10000; ++i) checksum += nodemetrics::random_permutation(1000)[0];
    std::printf("randomisation: 10000 permutations of 1000 examples: %.3f s (checksum %ld)\n", seconds_since(start),
                checksum);
    target->release();
    return 0;
}
