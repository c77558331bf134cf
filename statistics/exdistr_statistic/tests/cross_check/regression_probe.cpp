// Reads samples from standard input and writes what the library computes for them, for the
// cross-check of the regression measures against an independent implementation.
//   regress N y_1 .. y_N C     ->  covered rest parent value of the mean difference (the first C
//                                  examples covered), and mean, standard error, SS of the leaf
//   spread N x_1 .. x_N y_1 .. y_N  ->  residual spread of the least-squares line
//   error R K a_11 .. a_RK b_11 .. b_RK  ->  correlation, mean absolute and squared error per column
//   split H N x_1 .. x_N t_1 .. t_N ->  threshold and value of the best single cut (H: gain, gini
//                                  with class targets t, ss with real targets)
//   fcrit I DF                 ->  the critical value of F(1, DF) at level index I
#include <cmath>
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
#include "nodemetrics/regression_heuristics.h"
#include "nodemetrics/std_nominal_es.h"

namespace {

// Reads n whitespace-separated numbers from the rest of the line. The vector starts zeroed, so a
// short line leaves its trailing entries at 0 rather than failing.
std::vector<double> read(std::istringstream &in, int n) {
    std::vector<double> v(static_cast<size_t>(n));
    for (double &x : v) in >> x;
    return v;
}

// Builds the float list from back to front, consing each value onto the list built so far, so v[0]
// ends up at the head. Heap room for every cell is reserved before the first cell is built, and
// the list comes back as a pushed reference.
long list_of(const std::vector<double> &v) {
    gapic_heap_room(5 * static_cast<long>(v.size()) + 2);
    term_cell l = nil_atom;
    for (auto it = v.rbegin(); it != v.rend(); ++it) l = gapic_build_pair(gapic_build_float(*it), l);
    return gapic_push_ref(l);
}

// f([0], [0]).
term_cell owner_cell() {
    // Returns the raw cell rather than a reference; heuristic_init pushes it before it reserves
    // heap room again.
    gapic_heap_room(8);
    const term_cell zero = gapic_build_pair(make_int(0), nil_atom);
    const term_cell owner = gapic_build_struct(functor_header_cell(0, 2, "f"));
    cell_ptr(owner)[1] = zero;
    cell_ptr(owner)[2] = zero;
    return owner;
}

// f(MinCases, f([0], [0])).
long heuristic_init(int min_cases) {
    // The owner is pushed first and read back through gapic_ref after the second heap reservation,
    // instead of being kept as a raw cell across that reservation.
    const long owner = gapic_push_ref(owner_cell());
    gapic_heap_room(4);
    const term_cell init = gapic_build_struct(functor_header_cell(0, 2, "f"));
    cell_ptr(init)[1] = make_int(min_cases);
    cell_ptr(init)[2] = gapic_ref(owner);
    return gapic_push_ref(init);
}

// Follows reference t to its compound, dereferences argument n and reads it as a float. In regress
// the compound is the leaf description that build_info binds, and its arguments 1 to 3 are
// printed.
double float_arg(long t, int n) { return float_at(cell_ptr(deref(cell_ptr(gapic_value(t))[n]))); }

StoredRealAttribute *real_target(const std::vector<double> &y) {
    // The attribute is initialised with the example count, and then example e is given the value
    // y[e].
    auto *t = new StoredRealAttribute(gapic_push_ref(make_int(static_cast<int32_t>(y.size()))));
    for (size_t e = 0; e < y.size(); ++e) t->set_value(static_cast<int>(e), y[e]);
    return t;
}

// Builds two real statistics over one target: node counts every example with weight 1, and split
// counts only the first C. With N = 4, y = 1 2 3 4 and C = 2, the covered side holds y = 1 and 2
// and the rest holds 3 and 4. The heuristic is asked about test 0 of split against node, and the
// leaf description is built from node alone.
void regress(std::istringstream &in) {
    int n = 0, c = 0;
    in >> n;
    const std::vector<double> y = read(in, n);
    in >> c;
    StoredRealAttribute *target = real_target(y);
    StdRealES node(target), split(target);
    node.resize(0, 1);
    split.resize(0, 1);
    for (int e = 0; e < n; ++e) {
        target->select_example(e);
        node.update(0, 1.0);
        // A C above N covers every example, and a C of zero or less covers none.
        if (e < c) split.update(0, 1.0);
    }
    // The heuristic total is set to the example count before calculate; the heuristics tests show
    // that a zero total makes a gain test unacceptable.
    nodemetrics_settings().heuristic_total = n;
    RegressionESH h(heuristic_init(0));
    h.calculate(&split, &node, 0);
    MIStdReal leaf(gapic_push_ref(owner_cell()));
    // A fresh unbound variable that build_info binds to the leaf description.
    const long info = gapic_new_var();
    leaf.build_info(&node, info);
    std::printf("%.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", h.branch_impurity, h.rest_impurity, h.node_impurity,
                h.value, float_arg(info, 1), float_arg(info, 2), float_arg(info, 3));
    target->release();
}

// The sums go to residual_spread with the y sums before the x sums, as (n, sy, sx, sxy, syy, sxx).
// For x = 1 2 3 and y = 2 4 6 the arguments are 3, 12, 6, 28, 56, 14.
void spread(std::istringstream &in) {
    int n = 0;
    in >> n;
    const std::vector<double> x = read(in, n), y = read(in, n);
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        const double a = x[static_cast<size_t>(i)], b = y[static_cast<size_t>(i)];
        sx += a;
        sy += b;
        sxx += a * a;
        sxy += a * b;
        syy += b * b;
    }
    std::printf("%.17g\n", nodemetrics::residual_spread(n, sy, sx, sxy, syy, sxx));
}

void error(std::istringstream &in) {
    int rows = 0, cols = 0;
    in >> rows >> cols;
    // Both matrices are read row by row, R times K values each.
    const std::vector<double> a = read(in, rows * cols), b = read(in, rows * cols);
    RealError e;
    for (int r = 0; r < rows; ++r) {
        // Row r starts at r·K, so with K = 3 row 1 passes a[3..5] and b[3..5] as two float lists.
        // The product is widened to long before the offset is formed.
        const auto from = static_cast<long>(r) * cols;
        e.update(list_of({a.begin() + from, a.begin() + from + cols}), list_of({b.begin() + from, b.begin() + from + cols}));
    }
    // get binds out to a list of lists. The loops below print every inner element on one line,
    // each followed by a space, and each loop stops at the first tail that is not a list.
    const long out = gapic_new_var();
    e.get(out);
    for (term_cell l = gapic_value(out); is_list(l); l = deref(list_pair(l)[1]))
        for (term_cell c = deref(list_pair(l)[0]); is_list(c); c = deref(list_pair(c)[1]))
            std::printf("%.17g ", float_at(cell_ptr(deref(list_pair(c)[0]))));
    std::printf("\n");
}

// Chooses the target and heuristic by name. "ss" takes real targets and a sum-of-squares reduction
// over one regression member. "gain" takes the gain heuristic on two classes, and any other name
// takes the Gini heuristic on two classes. The nominal heuristics get MinCases 1 and the
// regression member MinCases 0.
void split(std::istringstream &in) {
    std::string heuristic;
    int n = 0;
    in >> heuristic >> n;
    const std::vector<double> x = read(in, n), t = read(in, n);
    nodemetrics_settings().heuristic_total = n;
    StoredAttribute *target = nullptr;
    ExdistrStatistic *node = nullptr, *cut = nullptr;
    ExsplitHeuristic *h = nullptr;
    if (heuristic == "ss") {
        target = real_target(t);
        node = new StdRealES(target);
        cut = new StdRealES(target);
        auto *member = new RegressionESH(heuristic_init(0));
        // The member heuristic is registered in the heap and its id is written through
        // IntToPrologID into the reference members. The result is then wrapped in a one-element
        // list, which SSReductionESH is built from.
        const long members = gapic_push_ref(nil_atom);
        const int id = nodemetrics::register_in_heap<ExsplitHeuristicCollectable>(member);
        gapic_heap_room(4);
        gapic_ref(members) = gapic_build_pair(0, nil_atom);
        IntToPrologID(id, members);
        gapic_ref(members) = gapic_build_pair(gapic_ref(members), nil_atom);
        h = new SSReductionESH(members);
        member->release();
    } else {
        gapic_heap_room(4);
        // The class values are 0 and 1, so the initialisation term is f([0, 1], N).
        const long values = gapic_push_ref(gapic_build_pair(make_int(0), gapic_build_pair(make_int(1), nil_atom)));
        const long init = gapic_push_ref(nil_atom);
        gapic_heap_room(4);
        gapic_ref(init) = gapic_build_struct(functor_header_cell(0, 2, "f"));
        cell_ptr(gapic_ref(init))[1] = gapic_ref(values);
        cell_ptr(gapic_ref(init))[2] = make_int(n);
        auto *nominal = new StoredNominalAttribute(init);
        // Each target is cast to an int class index, so 1.9 becomes class 1.
        for (int e = 0; e < n; ++e) nominal->set_class_of_example(e, static_cast<int>(t[static_cast<size_t>(e)]));
        target = nominal;
        node = new StdNominalES(target);
        cut = new StdNominalES(target);
        if (heuristic == "gain")
            h = new GainESH(heuristic_init(1));
        else
            h = new GiniESH(heuristic_init(1));
    }
    // Both statistics get one group. Only node is filled here, with every example at weight 1, and
    // cut starts empty.
    node->resize(0, 1);
    cut->resize(0, 1);
    for (int e = 0; e < n; ++e) {
        target->select_example(e);
        node->update(0, 1.0);
    }
    // The search configuration is f(full, minmax, full, 0.0).
    gapic_heap_room(16);
    const long config = gapic_push_ref(nil_atom);
    gapic_ref(config) = gapic_build_struct(functor_header_cell(0, 4, "f"));
    for (int i = 1; i <= 3; ++i) cell_ptr(gapic_ref(config))[i] = atom_cell(0, i == 2 ? "minmax" : "full");
    cell_ptr(gapic_ref(config))[4] = gapic_build_float(0.0);
    // The search takes init, then the example count, then each example's value as a one-element
    // list, all before find_best_split.
    NSplit search(config);
    search.init(target, node, cut, h);
    search.nb_examples(n);
    for (int e = 0; e < n; ++e) search.add_example(e, list_of({x[static_cast<size_t>(e)]}));
    NSplit::Result r;
    search.find_best_split(&r);
    // Prints the threshold, the value (or 0.0 when no cut was found) and the operator code.
    std::printf("%.17g %.17g %d\n", r.threshold, r.found ? r.value : 0.0, r.op);
    // Releases in the reverse order of creation: heuristic, cut statistic, node statistic, target.
    for (nodemetrics::CountedObject *o : std::initializer_list<nodemetrics::CountedObject *>{h, cut, node, target}) o->release();
}

}  // namespace

// Sets up the symbol tables and a machine and initialises the bridge and nodemetrics modules. It
// then answers one input line at a time, dispatching on the line's first word; a line with an
// unknown word prints nothing.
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
        // Resetting the reference count drops the references pushed while answering the previous
        // line.
        m->term_ref_count = 0;
        if (what == "regress") regress(in);
        if (what == "spread") spread(in);
        if (what == "error") error(in);
        if (what == "split") split(in);
        if (what == "fcrit") {
            int index = 0, df = 0;
            in >> index >> df;
            std::printf("%.17g\n", nodemetrics::f_critical(index, df));
        }
        // Flushing after each line lets a process reading the pipe receive each answer before it
        // sends the next line.
        std::fflush(stdout);
    }
    return 0;
}
