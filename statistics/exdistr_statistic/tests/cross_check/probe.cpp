// Reads count tables and chi-square points from standard input and writes what the library
// computes for them, for the cross-check against an independent implementation.
//   table Q n_1 .. n_Q s_1 .. s_Q  ->  node entropy, information gain, gain ratio, Pearson X,
//                                      p-value
//   chiprob X DF                   ->  upper-tail probability
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "gapic/module_init.h"
#include "logicore/logicore.h"
#include "nodemetrics/heap_objects.h"
#include "nodemetrics/module_symbols.h"
#include "nodemetrics/nominal_heuristics.h"

namespace {

// A nominal target whose example c is of class c (class values 0 .. q-1).
StoredNominalAttribute *target_of(int q) {
    auto *t = new StoredNominalAttribute(gapic_push_ref());
    for (int c = 0; c < q; ++c) {
        t->table->values.emplace_back(new CTermInt(gapic_push_ref(make_int(c))));
        t->class_of.push_back(static_cast<unsigned char>(c));
    }
    return t;
}

// The initialisation term f(0, f([0], [0])): no minimal number of cases, members 0.
long heuristic_init() {
    gapic_heap_room(16);
    const term_cell f2 = functor_header_cell(0, 2, "f");
    const term_cell zero = gapic_build_pair(make_int(0), nil_atom);
    const term_cell owner = gapic_build_struct(f2);
    cell_ptr(owner)[1] = zero;
    cell_ptr(owner)[2] = zero;
    const term_cell init = gapic_build_struct(f2);
    cell_ptr(init)[1] = make_int(0);
    cell_ptr(init)[2] = owner;
    return gapic_push_ref(init);
}

void table(std::istringstream &in) {
    int q = 0;
    in >> q;
    std::vector<double> node(static_cast<size_t>(q)), test(static_cast<size_t>(q));
    for (double &x : node) in >> x;
    for (double &x : test) in >> x;
    StoredNominalAttribute *target = target_of(q);
    StdNominalES p(target), s(target);
    p.resize(0, 1);
    s.resize(0, 2);
    double n = 0;
    for (int c = 0; c < q; ++c) {
        target->select_example(c);
        p.update(0, node[static_cast<size_t>(c)]);
        s.update(1, test[static_cast<size_t>(c)]);
        n += node[static_cast<size_t>(c)];
    }
    nodemetrics_settings().heuristic_total = n;
    GainESH gain(heuristic_init());
    gain.calculate(&s, &p, 1);
    GainRatioESH ratio(heuristic_init());
    ratio.calculate(&s, &p, 1);
    std::vector<double> rest;
    for (int c = 0; c < q; ++c) rest.push_back(node[static_cast<size_t>(c)] - test[static_cast<size_t>(c)]);
    nodemetrics::ClassCountTable t;
    t.q = q;
    t.node = node.data();
    t.test = test.data();
    t.rest = rest.data();
    t.n = n;
    for (double x : test) t.w += x;
    t.r = t.n - t.w;
    const double x = t.pearson();
    std::printf("%.17g %.17g %.17g %.17g %.17g\n", p.entropy(0), gain.value, ratio.value, x, nodemetrics::chiprob(x, q - 1));
    target->release();
}

}  // namespace

int main() {
    init_symbol_tables();
    intern_well_known_symbols();
    machine_sizes sizes;
    machine *m = create_machine(sizes, 0);
    gapic_module_init_gapic_bridgelib(m);
    gapic_module_init_statistics_exdistr_statistic_nodemetrics(m);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        m->term_ref_count = 0;
        if (what == "table") {
            table(in);
        } else if (what == "chiprob") {
            double x = 0;
            int df = 0;
            in >> x >> df;
            std::printf("%.17g\n", nodemetrics::chiprob(x, df));
        }
    }
    return 0;
}
