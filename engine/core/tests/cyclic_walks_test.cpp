#include <gtest/gtest.h>

#include <vector>

#include "core/cycle_guard.h"
#include "core/tests/term_builder.h"
#include "core/work_stack.h"
#include "logicore/utilities.h"
#include "services/records.h"

namespace {

// A large heap, the machine's own, so that a walker that waited for as many steps as the heap
// has cells before it turned cycle-safe would take millions of steps on each of these terms.
class CyclicWalks : public testing::Test {
protected:
    test_machine t{machine_sizes{4000000, 4096, 4096, 1024}};
    machine *m = t.m;
    term_builder b{m};
    CyclicWalks() { current_machine = m; }
    ~CyclicWalks() override { current_machine = nullptr; }

    // [Head|Tail] with Tail the pair itself: X = [Head|X].
    term_cell looped_list(term_cell head) {
        const term_cell pair = b.cons(head, nil_atom);
        list_pair(pair)[1] = pair;
        return pair;
    }
    // X = [X].
    term_cell inside_itself() {
        const term_cell pair = b.cons(nil_atom, nil_atom);
        list_pair(pair)[0] = pair;
        return pair;
    }
    // X = Name(X, Second).
    term_cell structure_loop(const char *name, term_cell second) {
        const term_cell s = b.structure(name, {nil_atom, second});
        cell_ptr(s)[1] = s;
        return s;
    }
    term_cell copy_of(term_cell source) {
        term_cell copy = 0, slot = source;
        EXPECT_TRUE(copy_onto_heap(m, &slot, {0, false}, "test", nullptr, &copy));
        return copy;
    }
};

TEST_F(CyclicWalks, UnifyAndCompareTakeCyclicTermsAsRationalTrees) {
    const term_cell a = b.atom("a"), z = b.atom("z");
    // [a,a|Y], Y's cycle twice as long as X's.
    const term_cell two = b.cons(a, b.cons(a, nil_atom));
    list_pair(deref(list_pair(two)[1]))[1] = two;
    struct { term_cell x, y; int equal; int order; } cases[] = {
        {inside_itself(), inside_itself(), 1, 0},
        {looped_list(a), looped_list(a), 1, 0},
        {looped_list(a), two, 1, 0},
        {looped_list(a), looped_list(z), 0, -1},
        {structure_loop("f", a), structure_loop("f", z), 0, -1},
        {structure_loop("f", z), structure_loop("f", a), 0, 1},
        {structure_loop("f", a), structure_loop("g", a), 0, -1},
        {inside_itself(), looped_list(a), 0, 1},  // [[...]] against [a, ...]: a list after an atom
    };
    for (const auto &c : cases) {
        EXPECT_EQ(compare_terms(c.x, c.y), c.order);
        EXPECT_EQ(compare_terms(c.y, c.x), -c.order);
        term_cell *h = m->H;
        EXPECT_EQ(unify_terms(c.x, c.y, m), c.equal);
        EXPECT_EQ(m->H, h);
    }
}

TEST_F(CyclicWalks, UnifyBindsTheVariablesInsideCycles) {
    const term_cell v = b.var(), w = b.var();
    const term_cell x = structure_loop("f", v), y = structure_loop("f", b.structure("g", {w}));
    const term_cell y2 = structure_loop("f", b.structure("g", {b.integer(7)}));
    ASSERT_EQ(unify_terms(x, y, m), 1);
    ASSERT_EQ(unify_terms(y, y2, m), 1);
    EXPECT_EQ(deref(w), b.integer(7));
    EXPECT_EQ(compare_terms(v, b.structure("g", {b.integer(7)})), 0);
    EXPECT_EQ(compare_terms(x, y2), 0);
}

TEST_F(CyclicWalks, CopyKeepsTheCycleAndRenamesItsVariables) {
    const term_cell v = b.var();
    const term_cell x = structure_loop("f", v);
    const term_cell copy = deref(copy_of(x));
    ASSERT_TRUE(is_ref(copy) && is_functor_header(*cell_ptr(copy)));
    const term_cell copied_var = deref(cell_ptr(copy)[2]);
    EXPECT_TRUE(is_unbound(copied_var));
    EXPECT_NE(copied_var, deref(v));
    EXPECT_EQ(deref(cell_ptr(copy)[1]), copy);  // the copy is a cycle of its own
    EXPECT_EQ(unify_terms(copy, x, m), 1);
    EXPECT_EQ(deref(copied_var), deref(v));
    const term_cell list = copy_of(inside_itself());
    EXPECT_EQ(compare_terms(list, inside_itself()), 0);
    EXPECT_EQ(copy_size(looped_list(b.atom("a"))), 3);
}

TEST_F(CyclicWalks, AcyclicTestTellsCyclesFromSharing) {
    const term_cell l = b.list({b.integer(1), b.integer(2)});
    EXPECT_EQ(is_acyclic_term(b.structure("f", {l, l})), 1);
    EXPECT_EQ(is_acyclic_term(structure_loop("f", b.atom("a"))), 0);
    EXPECT_EQ(is_acyclic_term(b.structure("g", {l, inside_itself()})), 0);
}

// A walk over a graph of compounds (each node a list of its children) as the term walkers make
// it: pop a node, push its children last first. Answers the number of compounds entered when the
// watch says to turn cycle-safe, or 0 when the walk ends first.
uint64_t entered_until_spent(const std::vector<std::vector<int>> &graph, int root) {
    cycle_budget budget;
    work_stack<int> pending;
    pending.push(root);
    for (uint64_t entered = 1; !pending.empty(); ++entered) {
        const int node = pending.pop();
        const size_t low = pending.size();
        if (budget.spent(&graph[node], low, low)) return entered;
        for (size_t i = graph[node].size(); i > 0; --i) pending.push(graph[node][i - 1]);
    }
    return 0;
}

TEST(CycleBudget, FindsACycleWithinAFewRoundsOfItAndNeverInATermWithout) {
    current_machine = nullptr;  // the bound without a machine
    // A chain of n nodes back to the first, each with a side tree of 3 nodes before its next.
    const auto ring = [](int n, bool side_trees) {
        std::vector<std::vector<int>> g;
        for (int i = 0; i < n; ++i) {
            const int next = i + 1 == n ? 0 : (side_trees ? 4 : 1) * (i + 1);
            if (!side_trees) {
                g.push_back({next});
                continue;
            }
            const int at = static_cast<int>(g.size());
            g.push_back({at + 1, next});
            g.push_back({at + 2, at + 3});
            g.push_back({});
            g.push_back({});
        }
        return g;
    };
    for (const int n : {1, 2, 3, 100, 5000}) {
        for (const bool side_trees : {false, true}) {
            const auto g = ring(n, side_trees);
            const uint64_t round = g.size();
            const uint64_t found = entered_until_spent(g, 0);
            EXPECT_GT(found, 0u) << n;
            EXPECT_LE(found, 8 * round + 16) << n << " " << side_trees;
        }
    }
    // Without cycles: a long chain, a chain of nodes sharing both children (2^40 paths), a tree.
    std::vector<std::vector<int>> chain(100000), shared(41), tree(100000);
    for (int i = 0; i + 1 < 100000; ++i) chain[i] = {i + 1};
    for (int i = 0; i < 40; ++i) shared[i] = {i + 1, i + 1};
    for (int i = 1; i < 100000; ++i) tree[(i - 1) / 2].push_back(i);
    EXPECT_EQ(entered_until_spent(chain, 0), 0u);
    EXPECT_EQ(entered_until_spent(tree, 0), 0u);
    // Sharing alone turns the walk cycle-safe only past the bound on compounds entered.
    EXPECT_GT(entered_until_spent(shared, 0), cycle_walk_bound());
}

}  // namespace
