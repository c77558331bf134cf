// Randomisation tests and their generator.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "nodemetrics/randomisation.h"
#include "nodemetrics_fixture.h"
#include "random_draws.h"

namespace nodemetrics_test {
namespace {

// Builds a two-class target, a class-count statistic on it and a randomisation statistic that
// wraps that statistic. The handles `target`, `counts` and `rnd` stay 0 until node() runs.
class RandomisationTest : public NodemetricsTest {
protected:
    term_cell target = 0, counts = 0, rnd = 0;

    // Resetting the generator before each test fixes the permutations it draws. The expectation
    // that permutation 0 is {4, 1, 3, 2, 0} depends on this reset.
    void SetUp() override {
        NodemetricsTest::SetUp();
        nodemetrics::random_reset();
    }
    // Examples 0 .. n-1 of classes `of`, a class-count statistic and its randomisation with
    // `permutations` permutations, the examples registered.
    void node(std::initializer_list<int> of, int permutations) {
        const int n = static_cast<int>(of.size());
        // Builds two classes over n examples. Example e takes the e-th entry of `of` as its class.
        target = nominal_target(2, n);
        int e = 0;
        for (int c : of) EXPECT_EQ(call(sna_set_value, {target, integer(e++), integer(c)}), 1);
        counts = create("std_nominal_es", target);
        // The init term is f(N, SubStat, Target), where N is the number of permuted copies.
        // CreationErrors shows that N must be a non-negative integer and that SubStat must be an
        // ExdistrStatistic.
        rnd = create("randomisation_es", s("f", {integer(permutations), counts, target}));
        // Resizes to no examples and two groups: group 0 for the node and group 1 for the split.
        EXPECT_EQ(call(exdistr_statistic_resize, {rnd, integer(0), integer(2)}), 1);
        // Every example is registered before finish_ex_reg. Updates are taken only for registered
        // examples, as the error case in the next test shows.
        for (e = 0; e < n; ++e) EXPECT_EQ(call(exdistr_statistic_register_ex, {rnd, integer(e)}), 1);
        EXPECT_EQ(call(exdistr_statistic_finish_ex_reg, {rnd}), 1);
    }
    void count(int example, int group) {
        // The example is selected on the target first. The update names only a group and a weight,
        // and the class of the selected example is what gets counted.
        EXPECT_EQ(call(sa_select_target, {target, integer(example), var()}), 1);
        EXPECT_EQ(call(exdistr_statistic_update, {rnd, integer(group), flt(1.0)}), 1);
    }
};

TEST_F(RandomisationTest, GeneratorAndPermutations) {
    // Right after the reset the draws come out as this fixed sequence.
    for (int expected : {41, 18467, 6334, 26500}) EXPECT_EQ(nodemetrics::random_draw(), expected);
    // Resets again so that the permutations below start from the beginning of the sequence.
    nodemetrics::random_reset();
    // This first permutation is the one that PermutedCopiesSeeTheSameGroupsWithPermutedTargets
    // finds as permutations[0].
    EXPECT_EQ(nodemetrics::random_permutation(5), (std::vector<int>{4, 1, 3, 2, 0}));
    EXPECT_EQ(nodemetrics::random_permutation(5), (std::vector<int>{0, 2, 3, 4, 1}));
    EXPECT_EQ(nodemetrics::random_permutation(5), (std::vector<int>{4, 3, 2, 0, 1}));
    // A single example can only map to itself.
    EXPECT_EQ(nodemetrics::random_permutation(1), (std::vector<int>{0}));
    for (int k : {7, 40000}) {
        std::vector<int> p = nodemetrics::random_permutation(k);
        std::vector<int> identity(static_cast<size_t>(k));
        std::iota(identity.begin(), identity.end(), 0);
        // For larger sizes the result must differ from the identity. Once sorted it must equal 0
        // .. k-1, so each index appears exactly once.
        EXPECT_NE(p, identity);
        std::sort(p.begin(), p.end());
        EXPECT_EQ(p, identity) << k;
    }
}

TEST_F(RandomisationTest, PermutedCopiesSeeTheSameGroupsWithPermutedTargets) {
    // Examples 0 and 1 are class a (0), examples 2 to 4 are class b (1), and there are 3 permuted
    // copies.
    node({0, 0, 1, 1, 1}, 3);
    for (int e = 0; e < 5; ++e) count(e, 0);
    // Group 1 holds examples 0 and 1 only. The original's group 1 is therefore a:2, b:0.
    for (int e : {0, 1}) count(e, 1);
    auto *r = object<RandomisationES>(rnd);
    // Every copy holds the node's distribution in group 0; group 1 holds the targets of the
    // examples the permutation gives for 0 and 1.
    for (size_t i = 0; i < r->randomised.size(); ++i) {
        EXPECT_EQ(r->randomised[i]->getSumWeight(0), 5.0);
        EXPECT_EQ(r->randomised[i]->getSumWeight(1), 2.0);
    }
    EXPECT_EQ(r->permutations[0], (std::vector<int>{4, 1, 3, 2, 0}));
    const term_cell out = var();
    EXPECT_EQ(call(exdistr_statistic_to_prolog, {rnd, integer(0), integer(1), out}), 1);
    // Permutation 0 maps examples 0, 1 to 4 (b) and 1 (a).
    EXPECT_EQ(text(out).substr(0, 41), "rnd_es([:(a,2),:(b,0)],[[:(a,1),:(b,1)],[");
    auto c = capture([&] {
        EXPECT_EQ(call(sa_select_target, {target, integer(4), var()}), 1);
        // After this further registration of example 9, example 4, which node() registered, is
        // reported as unregistered and the update returns 0.
        EXPECT_EQ(call(exdistr_statistic_register_ex, {rnd, integer(9)}), 1);  // a new registration
        EXPECT_EQ(call(exdistr_statistic_update, {rnd, integer(0), flt(1.0)}), 0);
    });
    EXPECT_EQ(c.err,
              "randomisation_es: example 4 is not registered\n"
              "randomisation: condition iter!=m_id2nr.end() does not hold\n");
    // The wrapped statistic still holds exactly the five node counts: updates reach it through the
    // randomisation statistic, and the failed update added nothing.
    EXPECT_EQ(object<ExdistrStatistic>(counts)->getSumWeight(0), 5.0);
}

TEST_F(RandomisationTest, LocalTestCountsThePermutationsThatReachTheScore) {
    // Four examples of each class, with 100 permutations.
    node({0, 0, 0, 0, 1, 1, 1, 1}, 100);
    for (int e = 0; e < 8; ++e) count(e, 0);
    // Group 1 holds exactly the class-0 examples. The unpermuted split is pure, and its gain on
    // the balanced node is 1.0.
    for (int e : {0, 1, 2, 3}) count(e, 1);
    EXPECT_EQ(call(set_heur_total, {integer(8)}), 1);
    const term_cell gain = create("gain_esh", s("f", {integer(1), owner()}));
    // The init term is f(N, SubHeur, owner, Significance, LocalRnd). LocalRnd 1 selects the local
    // test.
    const term_cell h = create("randomisation_esh", s("f", {integer(100), gain, owner(), flt(0.05), integer(1)}));
    EXPECT_EQ(call(exsplit_heuristic_calculate, {h, rnd, counts, integer(1)}), 1);
    // The number of permuted copies scoring at least the unpermuted 1.0 decides.
    auto *r = object<RandomisationES>(rnd);
    auto *g = object<ExsplitHeuristic>(gain);
    // Recomputes the gain of every permuted copy against the unpermuted node and counts how many
    // reach the unpermuted score of 1.0.
    int reached = 0;
    for (auto &copy : r->randomised) {
        g->calculate(copy.get(), r->original.get(), 1);
        reached += g->value >= 1.0 ? 1 : 0;
    }
    // The split is acceptable when at most 0.05 × 100 = 5 copies reach its score.
    EXPECT_EQ(object<ExsplitHeuristic>(h)->acceptable, reached <= 5) << reached;
    // The reported value is the unpermuted score, not a significance.
    EXPECT_EQ(object<ExsplitHeuristic>(h)->value, 1.0);
    // Global mode records the best score per permutation.
    const term_cell global = create("randomisation_esh", s("f", {integer(100), gain, owner(), flt(0.05), integer(0)}));
    EXPECT_EQ(call(exsplit_heuristic_calculate, {global, rnd, counts, integer(1)}), 1);
    // The significance of score 1.0 is the share of the 100 permutations whose best score reaches
    // it.
    EXPECT_NEAR(float_out(randomisation_es_get_heur_significance, {rnd, flt(1.0)}), reached / 100.0, 1e-12);
}

TEST_F(RandomisationTest, SignificanceBeforeAnyScore) {
    node({0, 1}, 4);
    // With no global scores recorded yet, a score of -999 gets significance 0 and a score of -1000
    // gets 1.
    EXPECT_EQ(float_out(randomisation_es_get_heur_significance, {rnd, flt(-999.0)}), 0.0);
    EXPECT_EQ(float_out(randomisation_es_get_heur_significance, {rnd, flt(-1000.0)}), 1.0);
    // With zero permutations there is nothing to compare with, so the predicate fails with a
    // message.
    node({0, 1}, 0);
    auto c = capture([&] { EXPECT_EQ(call(randomisation_es_get_heur_significance, {rnd, flt(0.0), var()}), 0); });
    EXPECT_EQ(c.err, "randomisation_es: no permutations: no significance\n");
}

TEST_F(RandomisationTest, ACloneIsAContainerForAdding) {
    node({0, 1, 1}, 2);
    for (int e = 0; e < 3; ++e) count(e, 0);
    const term_cell clone = var();
    // The clone is resized to two groups before any add.
    EXPECT_EQ(call(exdistr_statistic_clone, {rnd, clone}), 1);
    EXPECT_EQ(call(exdistr_statistic_resize, {deref(clone), integer(0), integer(2)}), 1);
    EXPECT_EQ(call(exdistr_statistic_add, {deref(clone), rnd}), 1);
    // Adding rnd twice doubles its three group-0 counts, giving 6 in the clone.
    EXPECT_EQ(call(exdistr_statistic_add, {deref(clone), rnd}), 1);
    EXPECT_EQ(object<RandomisationES>(deref(clone))->original->getSumWeight(0), 6.0);
    // The clone counts into its own original, so the wrapped statistic still holds 3.
    EXPECT_EQ(object<ExdistrStatistic>(counts)->getSumWeight(0), 3.0);  // the original's is unchanged
}

TEST_F(RandomisationTest, CreationErrors) {
    node({0, 1}, 1);
    const term_cell gain = create("gain_esh", s("f", {integer(1), owner()}));
    struct Case {
        const char *type;
        term_cell init;
        const char *message;
    };
    // Each case pairs an init term that breaks one rule with the message its creation must print.
    const Case cases[] = {
        {"randomisation_es", s("g", {integer(1), counts, target}), "RandomisationES::RandomisationES : main functor of init term must be f/3\n"},
        {"randomisation_es", s("f", {flt(1.0), counts, target}), "RandomisationES::RandomisationES : arg 1 (N) of init term must be integer\n"},
        {"randomisation_es", s("f", {integer(-1), counts, target}), "RandomisationES::RandomisationES : arg 1 (N) of init term must not be negative\n"},
        {"randomisation_es", s("f", {integer(1), target, target}),
         "RandomisationES::RandomisationES : arg 2 (SubStat) of init term must be a gapicgc object of type ExdistrStatistic\n"},
        {"randomisation_esh", s("f", {integer(1), gain, owner(), flt(0.05)}), "RandomisationESH::RandomisationESH : main functor of init term must be f/5\n"},
        {"randomisation_esh", s("f", {integer(1), counts, owner(), flt(0.05), integer(1)}),
         "RandomisationESH::RandomisationESH : arg 2 (SubHeur) of init term must be a gapicgc object of type ExsplitHeuristic\n"},
        {"randomisation_esh", s("f", {integer(1), gain, owner(), integer(0), integer(1)}),
         "RandomisationESH::RandomisationESH : arg 4 (Significance) of init term must be float\n"},
        {"randomisation_esh", s("f", {integer(1), gain, owner(), flt(0.05), integer(2)}),
         "RandomisationESH::RandomisationESH : arg 5 (LocalRnd) of init term must be 0 or 1\n"},
    };
    for (const Case &k : cases) EXPECT_EQ(refused(k.type, k.init), k.message) << k.message;
    // A split statistic that is no randomisation statistic.
    const term_cell h = create("randomisation_esh", s("f", {integer(1), gain, owner(), flt(0.05), integer(1)}));
    // counts is no randomisation statistic, so the check on the split statistic fails and the call
    // returns 0.
    auto c = capture([&] { EXPECT_EQ(call(exsplit_heuristic_calculate, {h, counts, counts, integer(0)}), 0); });
    EXPECT_EQ(c.err, "randomisation: condition pos_s!=NULL does not hold\n");
}

}  // namespace
}  // namespace nodemetrics_test
