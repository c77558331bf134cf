/*
 * Runs the copy, variant, variable list, findall, numbervars and unnumbervars builtins on a term
 * nested 300000 levels deep, on a machine rebuilt with a heap large enough to hold it.
 */
#include "builtin_machine.h"
#include "services/findall.h"
#include "services/sorting.h"
#include "services/term_utils.h"

namespace {

// Terms nested far deeper than native recursion could follow.
class DeepTermBuiltins : public BuiltinMachine {
public:
    static constexpr int DEPTH = 300000;

    // The machine from the base SetUp is replaced, so its record table is freed before it is
    // destroyed and set up again on the new machine.
    void SetUp() override {
        BuiltinMachine::SetUp();
        record_table_release(m);
        destroy_machine(m);
        machine_sizes sizes;
        // Each level takes 3 cells (header plus two arguments), so the term uses 900000 cells, and
        // a copy of it, at most a quarter of the 3600000 allowed.
        sizes.heap_cells = 12 * DEPTH;
        m = create_machine(sizes, 0);
        record_table_init(m);
        m->saved_P = instruction;
    }

    // g(g(...g(Leaf)...)) with the nesting in the first argument of a two-argument functor.
    term_cell nested(term_cell leaf) {
        term_cell t = leaf;
        for (int i = 0; i < DEPTH; ++i) t = s("g", {t, atom("x")});
        return t;
    }
};

TEST_F(DeepTermBuiltins, CopyVariantNumberingAndCollectionWalkAnyDepth) {
    const term_cell leaf = var();
    const term_cell deep = nested(leaf);
    const term_cell copy = var();
    m->A[1] = deep;
    m->A[2] = copy;
    ASSERT_EQ(b_dollar_copy_2(m, 1), 1);

    args({deep, copy});
    EXPECT_EQ(b_variant_2(m), 1);

    const term_cell vars = var();
    args({deep, vars});
    ASSERT_EQ(b_dollar_varlist_2(m), 1);
    EXPECT_TRUE(same_variable(list_pair(deref(vars))[0], leaf));

    const int32_t h = findall_init();
    args({deep, integer(h)});
    ASSERT_EQ(b_dollar_dollar_findall_add_2(m), 1);
    const term_cell list = var(), tail = var();
    args({list, tail, integer(h)});
    ASSERT_EQ(b_dollar_dollar_findall_get_solutions_3(m), 1);

    const term_cell end = var();
    args({deep, integer(0), end});
    ASSERT_EQ(b_dollar_numbervars_3(m), 1);
    // The leaf is the term's only variable, so numbering from 0 ends at 1.
    EXPECT_EQ(int_value(deref(end)), 1);
    args({deep, integer(0), integer(1)});
    EXPECT_EQ(b_unnumbervars_3(m), 1);
}

}  // namespace
