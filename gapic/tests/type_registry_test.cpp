/*
 * Tests the type descriptors of the registry. Building a gapic_type queues it with an id that
 * follows construction order. GAPICRegisterAllTypes moves the queued descriptors into
 * the_gapic_type_registry sorted by name, and lookups then find them by name or by symbol. A
 * descriptor leaves the registry when it is destroyed. The QueueLater and Abstract flags hold a
 * type out of the queue until RegisterYourself is called.
 */
#include <memory>

#include "bridge_fixture.h"

namespace bridge_test {
namespace {

using RegistryTest = BridgeTest;

TEST_F(RegistryTest, DescriptorsEnterSortedByNameAndLeaveWhenDestroyed) {
    {
        gapic_type b("reg_b", nullptr, nullptr);
        gapic_type a("reg_a", nullptr, nullptr);
        gapic_type c("reg_c", nullptr, nullptr);
        // Ids follow construction order, not name order: b was built first.
        EXPECT_EQ(a.id, b.id + 1);
        EXPECT_EQ(gapic_type_queue()[static_cast<size_t>(c.id)], &c);
        GAPICRegisterAllTypes();
        GAPICRegisterAllTypes();  // idempotent
        const auto &r = the_gapic_type_registry;
        // Strictly ascending names: the registry is sorted and holds no duplicates.
        for (size_t i = 1; i < r.size(); ++i) EXPECT_LT(std::string(r[i - 1]->name), r[i]->name);
        EXPECT_EQ(gapic_find_registered_type("reg_a"), &a);
        EXPECT_EQ(gapic_find_registered_type("reg_c"), &c);
        EXPECT_EQ(gapic_find_registered_type("reg_d"), nullptr);
        EXPECT_EQ(gapic_find_registered_type(a.name_symbol), &a);
    }
    // Leaving the scope ran the destructors, which took all three descriptors out of the registry.
    EXPECT_EQ(gapic_find_registered_type("reg_a"), nullptr);
    for (gapic_type *t : the_gapic_type_registry) EXPECT_NE(std::string(t->name), "reg_b");
}

TEST_F(RegistryTest, FlagsDecideQueueing) {
    // Neither flagged type is queued at construction, so both keep the id -1.
    gapic_type later("reg_later", nullptr, nullptr, gapic_type::QueueLater);
    gapic_type abstract(nullptr, nullptr, nullptr, gapic_type::Abstract);
    EXPECT_EQ(later.id, -1);
    EXPECT_EQ(abstract.id, -1);
    later.RegisterYourself();
    const int id = later.id;
    later.RegisterYourself();
    EXPECT_EQ(later.id, id);
    // A non-abstract type with no name is reported on the error stream.
    auto c = capture([] { gapic_type unnamed(nullptr, nullptr, nullptr, gapic_type::QueueLater); });
    EXPECT_EQ(c.err, "gapic_type::gapic_type : non-abstract type with NULL name\n");
}

TEST_F(RegistryTest, BridgeTypesAreRegistered) {
    for (const char *name : {"Collectable", "int_array", "float_array", "atom_array",
                             "weighted_int_array", "weighted_float_array", "weighted_atom_array"})
        EXPECT_NE(gapic_find_registered_type(name), nullptr) << name;
    EXPECT_LT(gapic_find_registered_type("atom_array")->id,
              gapic_find_registered_type("int_array")->id);
}

TEST_F(RegistryTest, EmptyRegistryFindsNothing) {
    std::vector<gapic_type *> saved;
    // Swaps the registry out to test lookup on an empty registry, then swaps it back.
    saved.swap(the_gapic_type_registry);
    EXPECT_EQ(gapic_find_registered_type("int_array"), nullptr);
    saved.swap(the_gapic_type_registry);
}

}  // namespace
}  // namespace bridge_test
