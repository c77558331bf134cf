// Times a million scores each of information gain, Gini reduction and the chi-square-guarded
// heuristic on a two-class and a three-class table (the work a tree learner repeats for every
// candidate test), and prints the time per score.
// usage: build/bench/nodemetrics_scores [count]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gapic/module_init.h"
#include "logicore/logicore.h"
#include "nodemetrics/module_symbols.h"
#include "nodemetrics/nominal_heuristics.h"

namespace {

long heuristic_init(double significance) {
    gapic_heap_room(32);
    const term_cell zero = gapic_build_pair(make_int(0), nil_atom);
    const term_cell owner = gapic_build_struct(functor_header_cell(0, 2, "f"));
    cell_ptr(owner)[1] = zero;
    cell_ptr(owner)[2] = zero;
    const term_cell init = gapic_build_struct(functor_header_cell(0, 3, "f"));
    cell_ptr(init)[1] = make_int(2);
    cell_ptr(init)[2] = owner;
    cell_ptr(init)[3] = gapic_build_float(significance);
    return gapic_push_ref(init);
}

template <class H>
void time_scores(const char *name, H &h, ExdistrStatistic &split, ExdistrStatistic &node, long count) {
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    for (long i = 0; i < count; ++i) {
        h.calculate(&split, &node, 1);
        sum += h.value;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%-8s %ld scores in %.3f s: %.1f ns each (checksum %.6g)\n", name, count, took.count(),
                took.count() * 1e9 / static_cast<double>(count), sum);
}

}  // namespace

int main(int argc, char **argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    init_symbol_tables();
    intern_well_known_symbols();
    machine_sizes sizes;
    machine *m = create_machine(sizes, 0);
    gapic_module_init_gapic_bridgelib(m);
    gapic_module_init_statistics_exdistr_statistic_nodemetrics(m);

    // Two classes, the node {60, 40} and the test {45, 5}: the table of a binary test on a
    // two-class problem; then three classes, the node {40, 35, 25}, the test {30, 5, 10}.
    struct Table {
        const char *name;
        std::vector<double> node, test;
    };
    const Table tables[] = {{"2-class", {60, 40}, {45, 5}}, {"3-class", {40, 35, 25}, {30, 5, 10}}};
    for (const Table &table : tables) {
        const int q = static_cast<int>(table.node.size());
        auto *target = new StoredNominalAttribute(gapic_push_ref());
        for (int c = 0; c < q; ++c) {
            target->table->values.emplace_back(new CTermInt(gapic_push_ref(make_int(c))));
            target->class_of.push_back(static_cast<unsigned char>(c));
        }
        StdNominalES node(target), split(target);
        node.resize(0, 1);
        split.resize(0, 2);
        for (int c = 0; c < q; ++c) {
            target->select_example(c);
            node.update(0, table.node[static_cast<size_t>(c)]);
            split.update(1, table.test[static_cast<size_t>(c)]);
        }
        nodemetrics_settings().heuristic_total = 100;
        std::printf("%s table:\n", table.name);
        GainESH gain(heuristic_init(1.0));
        GiniESH gini(heuristic_init(1.0));
        ChiESH chi(heuristic_init(0.05));
        time_scores("gain", gain, split, node, count);
        time_scores("gini", gini, split, node, count);
        time_scores("chi", chi, split, node, count);
        target->release();
    }
    return 0;
}
