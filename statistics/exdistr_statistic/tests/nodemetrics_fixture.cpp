/*
 * Implements the fixture's helpers. SetUp starts the library module once per process on the bridge
 * machine and resets the module settings before every test. The other helpers build objects
 * through register_c_object/3, fill a nominal target and class-count statistics by selecting
 * examples, and call foreign predicates straight through the machine's argument registers. A
 * refused creation is checked to leave the heap's live count unchanged.
 */
#include "nodemetrics_fixture.h"

namespace nodemetrics_test {

void NodemetricsTest::SetUp() {
    BridgeTest::SetUp();
    // The static flag outlives each fixture, so the module init runs only on the first test of the
    // process. The settings below are still reset on every test.
    static bool started = false;
    if (!started) {
        started = true;
        EXPECT_EQ(gapic_module_init_statistics_exdistr_statistic_nodemetrics(m), 1);
    }
    nodemetrics_settings() = NodemetricsSettings{};
}

term_cell NodemetricsTest::create(const char *type, term_cell init) {
    const term_cell h = var();
    EXPECT_EQ(call(register_c_object, {atom(type), init, h}), 1) << type;
    return deref(h);
}

std::string NodemetricsTest::refused(const char *type, term_cell init) {
    // Records the live object count so a refused creation can be shown to leave no object behind
    // on the heap.
    const int live = the_gapic_heap.LiveCount();
    auto c = capture([&] { EXPECT_EQ(call(register_c_object, {atom(type), init, var()}), 0) << type; });
    EXPECT_EQ(the_gapic_heap.LiveCount(), live);
    return c.err;
}

int NodemetricsTest::id_of(term_cell handle) {
    int id = -1;
    PrologIDToInt(ref(handle), &id);
    return id;
}

term_cell NodemetricsTest::nominal_target(int classes, int examples, std::initializer_list<int> classes_of) {
    std::vector<term_cell> values;
    // Class c becomes the one-letter atom 'a' + c; for example, 3 classes give a, b, c.
    for (int c = 0; c < classes; ++c) values.push_back(atom(std::string(1, static_cast<char>('a' + c)).c_str()));
    term_cell value_list = nil_atom;
    // The list is built from the back so it keeps the order a, b, c, ...
    for (auto it = values.rbegin(); it != values.rend(); ++it) value_list = list({*it}, value_list);
    const term_cell t = create("stored_nominal_attribute", s("f", {value_list, integer(examples)}));
    int e = 0;
    // Examples are numbered from 0 in the order of classes_of. The remaining examples keep the
    // value the target was created with.
    for (int c : classes_of) EXPECT_EQ(call(sna_set_value, {t, integer(e++), integer(c)}), 1);
    return t;
}

term_cell NodemetricsTest::class_counts(term_cell target, int groups) {
    const term_cell stat = create("std_nominal_es", target);
    EXPECT_EQ(call(exdistr_statistic_resize, {stat, integer(0), integer(groups)}), 1);
    return stat;
}

void NodemetricsTest::count(term_cell target, term_cell stat, int group, int c, double weight) {
    // Selecting example c makes it current, so the update counts under that example's class. This
    // is why example c must hold class c.
    EXPECT_EQ(call(sa_select_target, {target, integer(c), var()}), 1);
    EXPECT_EQ(call(exdistr_statistic_update, {stat, integer(group), flt(weight)}), 1);
}

double NodemetricsTest::float_out(int (*pred)(machine *), std::initializer_list<term_cell> args) {
    std::vector<term_cell> all(args);
    const term_cell out = var();
    all.push_back(out);
    int n = 1;
    // The arguments fill registers A[1] onward, with the fresh output variable last.
    for (term_cell a : all) m->A[n++] = a;
    // The term reference count is saved and restored around the direct call, so the machine is
    // left as it was.
    const int32_t saved = m->term_ref_count;
    EXPECT_EQ(pred(m), 1);
    m->term_ref_count = saved;
    const term_cell v = deref(out);
    EXPECT_TRUE(is_float_term(v));
    // -999 is returned only when the output is no float, after the expectation above has already
    // failed.
    return is_float_term(v) ? float_at(cell_ptr(v)) : -999.0;
}

}  // namespace nodemetrics_test
