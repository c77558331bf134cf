/*
 * Checks the module's start-up work. The shared symbol slots must hold their expected atom and
 * functor-header cells, and running the module initialiser again must allocate no new slots.
 * Statically declared functors must be initialised by the delayed initialisation pass, in the
 * order they were constructed, and must drop out of that pass once destroyed.
 */
#include <memory>

#include "bridge_fixture.h"

namespace bridge_test {
namespace {

using ModuleInitTest = BridgeTest;

TEST_F(ModuleInitTest, SharedSymbolsHoldTheirAtomsAndFunctors) {
    EXPECT_EQ(gapic_symbol_cell(_gapic_atom_nil_0), nil_atom);
    EXPECT_EQ(gapic_symbol_cell(_gapic_atom_true_0), atom("true"));
    EXPECT_EQ(gapic_symbol_cell(_gapic_functor_conj_2), functor_header_cell(0, 2, ","));
    EXPECT_EQ(gapic_symbol_cell(_gapic_functor_colon_minus_2), functor_header_cell(0, 2, ":-"));
    // A second start-up takes no new slots.
    const int32_t free_head = m->symbol_slot_free;
    EXPECT_EQ(call(gapic_module_init_gapic_bridgelib, {}), 1);
    EXPECT_EQ(m->symbol_slot_free, free_head);
}

TEST_F(ModuleInitTest, DelayedInitialisersRunOnceAndLeaveTheListWhenDestroyed) {
    auto pair = std::make_unique<GAPIC_functor_static>("pair", 2);
    GAPIC_functor_static unit("unit", 0);
    auto c = capture([&] {
        EXPECT_EQ(call(gapic_delayed_initialization, {}), 1);
        GAPICRegisterAllTypes();
    });
    EXPECT_EQ(c.out, "GAPIC initializing: pair/2\nGAPIC initializing: unit/0\n");
    EXPECT_EQ(pair->cell(), functor_header_cell(0, 2, "pair"));
    EXPECT_EQ(unit.cell(), atom("unit"));
    // Destroying pair has to take it off the pending list. The second pass then prints nothing,
    // which also shows that unit is not initialised a second time.
    pair.reset();
    c = capture([&] { call(gapic_delayed_initialization, {}); });
    EXPECT_EQ(c.out, "");
}

}  // namespace
}  // namespace bridge_test
