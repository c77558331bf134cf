// Times a least-squares model of 10^4 examples and 50 attributes through the plug-in's own
// path: the model's creation from its initialisation term (reading and checking 5 * 10^5
// floats), lsqsolve_coeffs/2 and lsqsolve_resvar/2, each run once on one engine machine.
// usage: build/bench/lsqsolve_fit [examples [attributes]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "gapic/module_init.h"
#include "gapic/object_predicates.h"
#include "logicore/logicore.h"
#include "lsqsolve/predicates.h"
#include "nodemetrics/module_symbols.h"
#include "nodemetrics/heap_objects.h"

namespace {

machine *m = nullptr;

// Calls a foreign predicate as the emulator does; returns its result and the seconds it took.
int run(int (*pred)(machine *), std::initializer_list<term_cell> args, double *seconds) {
    int i = 1;
    for (term_cell a : args) m->A[i++] = a;
    const int32_t refs = m->term_ref_count;
    const auto start = std::chrono::steady_clock::now();
    const int result = pred(m);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m->term_ref_count = refs;
    return result;
}

term_cell new_var() {
    term_cell *v = m->H++;
    make_unbound(v);
    return make_ref(v);
}

}  // namespace

int main(int argc, char **argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int p = argc > 2 ? std::atoi(argv[2]) : 50;
    init_symbol_tables();
    intern_well_known_symbols();
    machine_sizes sizes;
    sizes.heap_cells = 1 << 24;
    m = create_machine(sizes, 0);
    gapic_module_init_gapic_bridgelib(m);
    gapic_module_init_statistics_exdistr_statistic_nodemetrics(m);
    gapic_module_init_statistics_lsqsolve_lsqsolve(m);

    // Targets y = 1 + sum of j * x_j / p plus noise; attributes uniform on [-1, 1].
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<std::vector<double>> columns(p, std::vector<double>(n));
    std::vector<double> targets(n, 1.0);
    for (int j = 0; j < p; ++j)
        for (int r = 0; r < n; ++r) {
            columns[j][r] = uniform(rng);
            targets[r] += (j + 1) * columns[j][r] / p;
        }
    for (double &t : targets) t += 0.01 * uniform(rng);

    auto *target = new StoredRealAttribute(gapic_push_ref(make_int(n)));
    target->values = targets;

    if (!gapic_heap_room(10L * n + 5L * n * p + 64)) return 1;
    term_cell examples = nil_atom;
    for (int r = n - 1; r >= 0; --r)
        examples = gapic_build_pair(gapic_build_pair(make_int(r), gapic_build_float(1.0)), examples);
    term_cell column_lists = nil_atom;
    for (int j = p - 1; j >= 0; --j) {
        term_cell column = nil_atom;  // row n - k is the k-th element: the list runs from row 0 up
        for (int r = 0; r < n; ++r) column = gapic_build_pair(gapic_build_float(columns[j][r]), column);
        column_lists = gapic_build_pair(column, column_lists);
    }
    // The target's handle: a slot of nodemetrics' wrapper, as nodemetrics' predicates make them.
    const int target_id = nodemetrics::register_in_heap<TargetValueCollectable>(target);
    target->release();
    const term_cell handle = gapic_build_struct(functor_header_cell(0, 1, "gapicgc"));
    cell_ptr(handle)[1] = make_int(target_id);
    const term_cell init = gapic_build_struct(functor_header_cell(0, 5, "f"));
    const term_cell parts[] = {make_int(n), make_int(p), examples, column_lists, handle};
    for (int i = 0; i < 5; ++i) cell_ptr(init)[i + 1] = parts[i];

    double created, fitted, measured;
    const term_cell model = new_var(), coeffs = new_var(), residual = new_var();
    if (run(register_c_object, {atom_cell(0, "lsqsolve"), init, model}, &created) != 1 ||
        run(lsqsolve_coeffs, {model, coeffs}, &fitted) != 1 ||
        run(lsqsolve_resvar, {model, residual}, &measured) != 1)
        return 1;
    const term_cell r = deref(residual);
    std::printf("lsqsolve N = %d, P = %d: create %.3f s, lsqsolve_coeffs %.3f s, lsqsolve_resvar %.3f s "
                "(residual %.6g)\n",
                n, p, created, fitted, measured, float_at(cell_ptr(r)));
    return 0;
}
