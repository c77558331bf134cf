/*
 * Keeps one engine machine for the whole test program and gives each test a clean view of it. A
 * global gtest environment builds the symbol tables and a machine with a 2^18-cell heap, then runs
 * the bridge and database start-up on it once. Each BridgeTest resets the heap, trail and
 * choicepoint pointers to their starts, so terms from earlier tests are abandoned rather than
 * freed. The term builders write cells at H and advance it, and call and backtrack drive
 * predicates and choicepoints the way the emulator does.
 */
#include "bridge_fixture.h"

#include <sstream>

namespace bridge_test {

namespace {

// Set by the environment's SetUp and read by every fixture; null again after TearDown.
machine *the_machine = nullptr;

// The engine's symbol tables and one machine for the whole test program, with the bridge's
// start-up run on it and its types registered.
class BridgeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        init_symbol_tables();
        intern_well_known_symbols();
        machine_sizes sizes;
        sizes.heap_cells = 1 << 18;
        the_machine = create_machine(sizes, 0);
        gapic_module_init_gapic_bridgelib(the_machine);
        gapic_module_init_gapic_db(the_machine);
    }
    void TearDown() override {
        the_gapic_heap.ClearAll();
        destroy_machine(the_machine);
        the_machine = nullptr;
        // Cleared as well, so the bridge keeps no pointer to the destroyed machine.
        gapic_global_machine = nullptr;
    }
};

// Registered during static initialization so that gtest runs SetUp before the first test; gtest
// owns the environment from here on.
const auto *environment = ::testing::AddGlobalTestEnvironment(new BridgeEnvironment);

}  // namespace

machine *test_machine() { return the_machine; }

void BridgeTest::SetUp() {
    m = the_machine;
    m->H = m->heap_start;
    m->HB = m->heap_start;
    m->TR = m->trail_start;
    m->B = m->choicepoint_start;
    m->heap_floor = nullptr;
    m->woken_count = 0;
    m->live_heap_limit = m->heap_limit;
    m->term_ref_count = 0;
    gapic_global_machine = m;
}

void BridgeTest::TearDown() { the_gapic_heap.ClearAll(); }

term_cell BridgeTest::var() {
    term_cell *v = m->H++;
    make_unbound(v);
    return make_ref(v);
}

term_cell BridgeTest::flt(double d) {
    term_cell *f = m->H;
    store_float(f, d);
    // A float takes three cells starting at f, so H moves past all of them.
    m->H += 3;
    return make_ref(f);
}

term_cell BridgeTest::s(const char *name, std::initializer_list<term_cell> args) {
    term_cell *p = m->H;
    // The header cell carries the arity, and the arguments follow in p[1..n], so a term of n
    // arguments takes n + 1 cells.
    p[0] = functor_header_cell(0, static_cast<int32_t>(args.size()), name);
    int i = 1;
    for (term_cell a : args) p[i++] = a;
    m->H += args.size() + 1;
    return make_ref(p);
}

term_cell BridgeTest::list(std::initializer_list<term_cell> items, term_cell tail) {
    // A tail of 0 means a proper list ending in nil. Pairs are built from the last item backwards
    // so each pair's second cell can point at the rest already built: for list({a, b}), the pair
    // for b gets tail [] first, then the pair for a points at it.
    term_cell result = tail == 0 ? nil_atom : tail;
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) {
        term_cell *pair = m->H;
        pair[0] = *it;
        pair[1] = result;
        m->H += 2;
        result = make_list(pair);
    }
    return result;
}

std::string BridgeTest::text(term_cell t) {
    std::ostringstream os;
    print_term(os, t);
    return os.str();
}

int BridgeTest::call(int (*pred)(machine *), std::initializer_list<term_cell> args) {
    int n = 1;
    // Arguments go into A[1] onward; A[0] is not used.
    for (term_cell a : args) m->A[n++] = a;
    const int32_t saved = m->term_ref_count;
    const int result = pred(m);
    // A predicate may push term references but must not pop below the count it was given;
    // resetting the count then drops whatever it pushed.
    EXPECT_GE(m->term_ref_count, saved);
    m->term_ref_count = saved;
    return result;
}

void BridgeTest::backtrack() {
    // The trail mark and the saved H are both read from the current choicepoint frame, so the
    // choicepoint is popped only after bindings are undone and H is reset.
    untrail_to(m, frame_ptr(m->B, CHP_TR));
    restore_heap_boundary(m);
    m->H = frame_ptr<term_cell>(m->B, CHP_H);
    pop_choicepoint(m);
}

}  // namespace bridge_test
