/*
 * Gives the qbundle tests a Prolog machine with the nodemetrics and qbundle modules started, plus
 * helpers that build heap objects and packs by calling the library's predicates directly. The
 * `out` helper puts the arguments in the machine's argument registers and appends a fresh
 * variable. It then returns what the predicate bound there. `new_pack` rebinds the fixture's
 * `store`, which `child` and the tests then pass to the literal predicates.
 */
#include "qbundle_fixture.h"

#include "nodemetrics/predicates.h"

namespace qbundle_test {

void QbundleTest::SetUp() {
    BridgeTest::SetUp();
    // The static flag keeps module initialisation to the first test of the process, so only that
    // test checks the init banner.
    static bool started = false;
    if (!started) {
        started = true;
        EXPECT_EQ(gapic_module_init_statistics_exdistr_statistic_nodemetrics(m), 1);
        auto c = capture([&] { EXPECT_EQ(gapic_module_init_language_qbundle_qbundle(m), 1); });
        EXPECT_EQ(c.out, "Initializing Qbundle Library\n");
    }
    currentCursor = nullptr;
}

term_cell QbundleTest::create(const char *type, term_cell init) {
    const term_cell h = var();
    EXPECT_EQ(call(register_c_object, {atom(type), init, h}), 1) << type;
    return deref(h);
}

term_cell QbundleTest::new_pack(const char *type) {
    // `store` starts as a fresh variable inside the init term; dereferencing after creation reads
    // the store the pack bound into it.
    store = var();
    const term_cell p = create(type, s("store", {store}));
    store = deref(store);
    return p;
}

int QbundleTest::id_of(term_cell handle) {
    int id = -1;
    PrologIDToInt(ref(handle), &id);
    return id;
}

term_cell QbundleTest::out(int (*pred)(machine *), std::initializer_list<term_cell> args) {
    std::vector<term_cell> all(args);
    const term_cell v = var();
    all.push_back(v);
    int n = 1;
    for (term_cell a : all) m->A[n++] = a;
    // Restoring the term-ref count discards the refs the predicate allocated, so repeated calls
    // within one test do not accumulate them.
    const int32_t saved = m->term_ref_count;
    const int ok = pred(m);
    m->term_ref_count = saved;
    EXPECT_EQ(ok, 1);
    // On failure 0 is returned instead of the unbound variable, so callers such as `int_out` still
    // read an integer.
    return ok ? deref(v) : make_int(0);
}

int QbundleTest::child(term_cell pack, int parent, term_cell lits) {
    // `hierstore_add_child` binds the new node's number, which then names the node whose literals
    // are set.
    const int c = int_out(hierstore_add_child, {pack, integer(parent)});
    EXPECT_EQ(call(hierstore_set_literals, {pack, store, integer(c), lits}), 1);
    return c;
}

}  // namespace qbundle_test
