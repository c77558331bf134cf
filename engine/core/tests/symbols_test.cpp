#include <gtest/gtest.h>

#include "logicore/logicore.h"

namespace {

TEST(Symbols, InterningIsStablePerModuleAndArity) {
    init_symbol_tables();
    const int32_t a = atom_lookup(0, "apple");
    EXPECT_EQ(atom_lookup(0, "apple"), a);
    EXPECT_NE(atom_lookup(1, "apple"), a);
    EXPECT_STREQ(atom_name(a), "apple");
    const int32_t f2 = func_lookup(0, 2, "pair");
    EXPECT_EQ(func_lookup(0, 2, "pair"), f2);
    EXPECT_NE(func_lookup(0, 3, "pair"), f2);
    EXPECT_EQ(functab[f2].arity, 2);
    EXPECT_STREQ(functab[f2].name, "pair");
    EXPECT_EQ(entries[f2], 0u);
}

}  // namespace
