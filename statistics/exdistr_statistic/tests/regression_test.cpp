// Real-valued statistics, regression heuristics and the F-test.
#include <cmath>

#include "gapic/module_init.h"
#include "nodemetrics/regression_heuristics.h"
#include "nodemetrics_fixture.h"

namespace nodemetrics_test {
namespace {

// Builds real-valued targets and statistics over them and calls predicates either through call()
// or directly on the machine.
class RegressionTest : public NodemetricsTest {
protected:
    term_cell target = 0;

    term_cell real_target(std::initializer_list<double> values) {
        // Creates a stored real attribute with one example per value. Example e takes the e-th
        // value.
        const term_cell t = create("stored_real_attribute", integer(static_cast<int>(values.size())));
        int e = 0;
        for (double v : values) EXPECT_EQ(call(sra_set_value, {t, integer(e++), flt(v)}), 1);
        return t;
    }
    term_cell statistic(const char *type, int groups, int examples = 0) {
        const term_cell s = create(type, target);
        // Every statistic is resized before it is counted. Both examples and groups default to the
        // smallest shape the tests need.
        EXPECT_EQ(call(exdistr_statistic_resize, {s, integer(examples), integer(groups)}), 1);
        return s;
    }
    void count(term_cell stat, int group, int example, double weight = 1.0) {
        // Selects the example first, because the update reads the target value of the selected
        // example.
        EXPECT_EQ(call(sa_select_target, {target, integer(example), var()}), 1);
        EXPECT_EQ(call(exdistr_statistic_update, {stat, integer(group), flt(weight)}), 1);
    }
    std::string term_of(int (*pred)(machine *), std::initializer_list<term_cell> args) {
        std::vector<term_cell> all(args);
        const term_cell out = var();
        all.push_back(out);
        int n = 1;
        // Arguments go into the machine's argument registers from A[1] on, with the output
        // variable last.
        for (term_cell a : all) m->A[n++] = a;
        const int32_t saved = m->term_ref_count;
        EXPECT_EQ(pred(m), 1);
        // Restores the machine's term reference count, so a direct call leaves it as the fixture
        // had it.
        m->term_ref_count = saved;
        return text(out);
    }
    // Returns what print_c_object writes to standard output.
    std::string printed(term_cell h) { return capture([&] { EXPECT_EQ(call(print_c_object, {h}), 1); }).out; }
    void set_total(int total) { EXPECT_EQ(call(set_heur_total, {integer(total)}), 1); }
};

TEST_F(RegressionTest, WeightedSumsOfARealTarget) {
    target = real_target({3.0});
    const term_cell s = create("std_real_es", target);
    // A statistic that has never been resized prints nothing.
    EXPECT_EQ(printed(s), "");
    EXPECT_EQ(call(exdistr_statistic_resize, {s, integer(0), integer(2)}), 1);
    // Example 0 (value 3) is counted with weight 2. Group 0 then reads f(6,18,2): the weighted sum
    // 2·3, the weighted sum of squares 2·3², and the weight.
    count(s, -1, 0, 2.0);
    EXPECT_EQ(term_of(exdistr_statistic_to_prolog, {s, integer(0), integer(0)}), "f(6,18,2)");
    // Scaling by 0.5 halves all three sums.
    EXPECT_EQ(call(exdistr_statistic_scale, {s, flt(0.5)}), 1);
    EXPECT_EQ(term_of(exdistr_statistic_to_prolog, {s, integer(0), integer(0)}), "f(3,4.5,1)");
    EXPECT_EQ(call(exdistr_statistic_resize, {s, integer(0), integer(1)}), 1);
    const std::string empty = printed(s);
    // After the resize the printed mean is NaN. The C library may print it with or without a sign.
    EXPECT_TRUE(empty == "[nan]" || empty == "[-nan]") << empty;
}

TEST_F(RegressionTest, ErrorsOfPredictions) {
    const term_cell e = var();
    EXPECT_EQ(call(new_c_object, {atom("real_error"), e}), 1);
    const term_cell err = deref(e);
    EXPECT_EQ(call(real_error_update, {err, list({flt(1.0), flt(2.0)}), list({flt(1.0), flt(4.0)})}), 1);
    // An integer in a list is accepted as a number.
    EXPECT_EQ(call(real_error_update, {err, list({flt(3.0), integer(2)}), list({flt(2.0), flt(0.0)})}), 1);
    EXPECT_EQ(term_of(real_error_get, {err}), "[[1,nan],[0.5,2],[0.5,4]]");
    auto c = capture([&] {
        // Updates that are refused leave the accumulated errors as they were, as the get below
        // checks.
        EXPECT_EQ(call(real_error_update, {err, list({flt(1.0), atom("x")}), list({flt(1.0), flt(1.0)})}), 0);
        EXPECT_EQ(call(real_error_update, {err, list({flt(1.0), flt(1.0)}), list({flt(1.0)})}), 0);
    });
    EXPECT_EQ(c.err,
              "real_error: the lists hold something other than numbers\n"
              "real_error: the second list is shorter than the first\n");
    EXPECT_EQ(term_of(real_error_get, {err}), "[[1,nan],[0.5,2],[0.5,4]]");
    const term_cell none = var();
    EXPECT_EQ(call(new_c_object, {atom("real_error"), none}), 1);
    // Adding an error object that has seen no updates changes nothing.
    EXPECT_EQ(call(real_error_add, {err, deref(none)}), 1);
    EXPECT_EQ(term_of(real_error_get, {err}), "[[1,nan],[0.5,2],[0.5,4]]");
}

TEST_F(RegressionTest, RealLeafDescription) {
    target = real_target({1, 2, 3, 4});
    const term_cell stat = statistic("std_real_es", 1);
    for (int e = 0; e < 4; ++e) count(stat, 0, e);
    // An empty weight count is bundled with the real statistic for the model description.
    const term_cell w = create("weightcount_es", nil_atom);
    EXPECT_EQ(call(exdistr_statistic_resize, {w, integer(0), integer(1)}), 1);
    const term_cell bundle = create("group_es", list({w, stat}));
    const term_cell compound = create("mi_compound", s("f", {owner(), list({create("mi_std_real", owner(0, 1))})}));
    // The mean of 1..4 is 2.5. The checked spread equals √(5/3) / 2.
    EXPECT_EQ(term_of(mic_get_info, {compound, bundle}), "f(0,[2.5],[0.645497],5)");
    ModelInfo *info = object<MICompound>(compound)->infos[0].get();
    const long r = gapic_new_var();
    ASSERT_TRUE(info->build_info(object<ExdistrStatistic>(bundle), r));
    // Reads the same spread from the term that build_info makes, at full precision.
    EXPECT_DOUBLE_EQ(float_at(cell_ptr(deref(cell_ptr(gapic_value(r))[2]))), 0.6454972243679028);
    EXPECT_EQ(call(exdistr_statistic_reset, {stat}), 1);
    // After the reset every figure of the description is zero.
    EXPECT_EQ(term_of(mic_get_info, {compound, bundle}), "f(0,[0],[0],0)");
}

// y = 1, 2, 3 | 10, 11, 12 with the first three covered.
class RegressionSplitTest : public RegressionTest {
protected:
    // Node counts all six examples in group 0 and split counts the covered three. The heuristic
    // total is set to 6.
    term_cell node = 0, split = 0;
    void SetUp() override {
        RegressionTest::SetUp();
        target = real_target({1, 2, 3, 10, 11, 12});
        node = statistic("std_real_es", 1);
        split = statistic("std_real_es", 1);
        for (int e = 0; e < 6; ++e) count(node, 0, e);
        for (int e = 0; e < 3; ++e) count(split, 0, e);
        set_total(6);
    }
    // Returns NaN when the heuristic's value is not a float, for example when it has none.
    double value(term_cell h) {
        EXPECT_EQ(call(exsplit_heuristic_calculate, {h, split, node, integer(0)}), 1);
        const term_cell out = var();
        EXPECT_EQ(call(exsplit_heuristic_get_value, {h, out}), 1);
        const term_cell v = deref(out);
        return is_float_term(v) ? float_at(cell_ptr(v)) : NAN;
    }
};

TEST_F(RegressionSplitTest, MeansSumsOfSquaresAndTheirReductions) {
    const term_cell r = create("esh_regression", s("f", {integer(2), owner()}));
    EXPECT_DOUBLE_EQ(value(r), 9.0);
    // The node's sum of squares about 6.5 is 125.5. The covered 1, 2, 3 and the rest 10, 11, 12
    // each give 2.
    EXPECT_EQ(printed(r), "9 [125.5,2,2]\n");
    // Reduction is 125.5 − 2 − 2 = 121.5.
    EXPECT_DOUBLE_EQ(value(create("esh_ss_reduction", list({r}))), 121.5);
    // This reduction is the negated sum of the two halves' impurities, −(2 + 2).
    EXPECT_DOUBLE_EQ(value(create("esh_slr_ss_reduction", list({r}))), -4.0);
    // The F-test on a node of weight 6 (df 4): 4 (125.5 - 4) / 4 = 121.5 > 7.71.
    const term_cell weight = create("weightcount_es", nil_atom);
    EXPECT_EQ(call(exdistr_statistic_resize, {weight, integer(0), integer(1)}), 1);
    EXPECT_EQ(call(exdistr_statistic_update, {weight, integer(0), flt(6.0)}), 1);
    const term_cell both = create("group_es", list({node, weight}));
    const term_cell ss = create("esh_ss_reduction", list({r}));
    // The init term is f(Level, owner, Members). The bundle gives the F-test the node's weight of
    // 6.
    const term_cell f = create("esh_ftest", s("f", {flt(0.05), owner(0, 1), list({ss})}));
    EXPECT_EQ(call(exsplit_heuristic_calculate, {f, split, both, integer(0)}), 1);
    EXPECT_EQ(printed(f), "121.5 [125.5,2,2]\n");
    // Before a heuristic total is set every test is unacceptable.
    nodemetrics_settings().heuristic_total = 0.0;
    // With a zero total the heuristic yields no float value.
    EXPECT_TRUE(std::isnan(value(r)));
}

// A heuristic with fixed partial results.
class FixedESH : public ExsplitHeuristic {
public:
    // Only the three partial impurities are set. The reductions read them from their members and
    // ignore the statistics.
    FixedESH(double covered, double rest, double parent) {
        branch_impurity = covered;
        rest_impurity = rest;
        node_impurity = parent;
    }
    bool compute(ExdistrStatistic *, ExdistrStatistic *, int) override {
        acceptable = true;
        return true;
    }
};

TEST_F(RegressionSplitTest, ReductionsSumTheMembersPartialResults) {
    auto fixed = [&](double covered, double rest, double parent) {
        // Registers the heuristic in the heap and releases the local reference. The test then
        // reaches it only through handle(id).
        auto *h = new FixedESH(covered, rest, parent);
        const int id = nodemetrics::register_in_heap<ExsplitHeuristicCollectable>(h);
        h->release();
        return handle(id);
    };
    const term_cell members = list({fixed(2, 3, 9), fixed(1, 1, 4)});
    // (9 − 2 − 3) + (4 − 1 − 1) = 6.
    EXPECT_DOUBLE_EQ(value(create("esh_ss_reduction", members)), 6.0);
    // −(2 + 3 + 1 + 1) = −7.
    EXPECT_DOUBLE_EQ(value(create("esh_slr_ss_reduction", members)), -7.0);
}

TEST_F(RegressionSplitTest, TalkingOutput) {
    const term_cell r = create("esh_regression", s("f", {integer(2), owner()}));
    // Talking level 4 prints a trace of the calculation. The level is set back to 0 so later tests
    // print nothing.
    _gapic_talking = 4;
    auto c = capture([&] { value(r); });
    _gapic_talking = 0;
    EXPECT_EQ(c.out, "RegressionESH query =0, n_tot=6.0 n_pos=3.0 n_neg=3.0 -> 9.000000\n");
}

TEST_F(RegressionTest, SignificanceLevelsAndCriticalValues) {
    using nodemetrics::f_critical;
    using nodemetrics::significance_index;
    // A level within a small tolerance of 0.05 maps to index 1. 0.0502 matches no level and gives
    // −1.
    EXPECT_EQ(significance_index(0.0500001), 1);
    EXPECT_EQ(significance_index(0.0502), -1);
    EXPECT_EQ(significance_index(1.0), 0);
    EXPECT_EQ(significance_index(0.001), 5);
    struct Case {
        int index, df;
        double value;
    };
    const Case cases[] = {{1, 1, 161}, {1, 30, 4.17}, {1, 35, 4.08}, {1, 121, 3.84}, {3, 20, 2.9584},
                          {3, 25, 2.9}, {3, 31, 2.86}, {2, 60, 7.08}, {5, 4, 74.1321}, {4, 200, 7.9}};
    // Each case checks the table of critical values for one level index and degree of freedom.
    for (const Case &k : cases) EXPECT_EQ(f_critical(k.index, k.df), k.value) << k.index << " " << k.df;
    EXPECT_FALSE(nodemetrics::f_test(1, 0.0, 1.0, 10));
    EXPECT_TRUE(nodemetrics::f_test(1, 1.0, 0.0, 10));
    // Level index 0 passes even the case that fails at index 1.
    EXPECT_TRUE(nodemetrics::f_test(0, 0.0, 1.0, 10));
    // Zero degrees of freedom fail whatever the ratio.
    EXPECT_FALSE(nodemetrics::f_test(1, 100.0, 1.0, 0));
    // An unknown level is reported and taken as 0.05; a Level that is no float refuses the creation.
    const term_cell h = create("esh_regression", s("f", {integer(2), owner()}));
    // The unknown level is reported on standard output, but the creation still succeeds.
    auto c = capture([&] { create("esh_ftest", s("f", {flt(0.0502), owner(), list({h})})); });
    EXPECT_EQ(c.out, ">> Wrong significance level for F-Test\n");
    EXPECT_EQ(refused("esh_ftest", s("f", {integer(1), owner(), list({h})})), "esh_ftest: Level (argument 1) is no float\n");
}

TEST_F(RegressionSplitTest, FTestWithoutDegreesOfFreedom) {
    const term_cell r = create("esh_regression", s("f", {integer(0), owner()}));
    const term_cell weight = create("weightcount_es", nil_atom);
    EXPECT_EQ(call(exdistr_statistic_resize, {weight, integer(0), integer(1)}), 1);
    // A node weight of 2.4 gives the F-test no whole degree of freedom.
    EXPECT_EQ(call(exdistr_statistic_update, {weight, integer(0), flt(2.4)}), 1);
    const term_cell both = create("group_es", list({node, weight}));
    for (double level : {1.0, 0.05}) {
        const term_cell f = create("esh_ftest", s("f", {flt(level), owner(0, 1), list({r})}));
        EXPECT_EQ(call(exsplit_heuristic_calculate, {f, split, both, integer(0)}), 1);
        // Only level 1.0 accepts the split.
        EXPECT_EQ(object<ExsplitHeuristic>(f)->acceptable, level == 1.0) << level;
    }
}

// x = 1..4, y = 2, 4, 6, 8.5; the test covers x = 1, 2, 4.
class SlrTest : public RegressionTest {
protected:
    // Node and split are linear-regression statistics over four examples with one group. slr is
    // the heuristic that they announce their data to.
    term_cell node = 0, split = 0, slr = 0;
    void SetUp() override {
        RegressionTest::SetUp();
        target = real_target({2, 4, 6, 8.5});
        node = statistic("slr_real_es", 1, 4);
        split = statistic("slr_real_es", 1, 4);
        slr = create("esh_slr_regression", s("f", {integer(1), owner()}));
        const term_cell ids = list({integer(0), integer(1), integer(2), integer(3)});
        // Both statistics learn the example ids before any regression values are announced.
        EXPECT_EQ(call(esh_slr_regression_announce_example_ids, {slr, ids, node}), 1);
        EXPECT_EQ(call(esh_slr_regression_announce_example_ids, {slr, ids, split}), 1);
        for (int e = 0; e < 4; ++e) {
            // Each example is counted in the node under group −1, and its x, e + 1, is announced
            // for query 0.
            count(node, -1, e);
            EXPECT_EQ(call(esh_slr_regression_announce_regrvalues,
                           {slr, integer(0), integer(e), flt(e + 1.0), flt(0.0), flt(0.0), split, node}), 1);
        }
        EXPECT_EQ(call(esh_slr_regression_announce_querytype, {slr, integer(0), integer(2), split, node}), 1);
        // Split covers examples 0, 1 and 3, which are x = 1, 2 and 4.
        for (int e : {0, 1, 3}) count(split, 0, e);
        set_total(4);
    }
    std::string targets() { return printed(target); }
};

TEST_F(SlrTest, ABestTestThatFailsItsFTestLeavesTheNodeLinesResiduals) {
    EXPECT_EQ(call(esh_slr_regression_announce_best_test, {slr}), 1);
    EXPECT_EQ(call(exsplit_heuristic_calculate, {slr, split, node, integer(0)}), 1);
    auto *h = object<SLRRegressionESH>(slr);
    // The least-squares line over the node is y = 2.15x − 0.25. Its squared residuals sum to
    // 0.075, and √(0.075/4) ≈ 0.1369.
    EXPECT_NEAR(h->node_impurity, 0.13693063937629, 1e-12);
    EXPECT_FALSE(h->acceptable);
    // The mean of y is 5.125 and the squared deviations sum to 23.1875.
    EXPECT_NEAR(h->initial_spread, std::sqrt(23.1875 / 4), 1e-12);
    const double residuals[] = {0.1, -0.05, -0.2, 0.15};
    // Once the test fails, each target holds y minus the line: 2 − 1.9, 4 − 4.05, 6 − 6.2 and 8.5
    // − 8.35.
    for (int e = 0; e < 4; ++e) EXPECT_NEAR(float_out(sra_get_value, {target, integer(e)}), residuals[e], 1e-12) << e;
    EXPECT_EQ(h->best_test, 0);
}

TEST_F(SlrTest, ASmallSpreadStopsTheNode) {
    auto *h = object<SLRRegressionESH>(slr);
    // √(23.1875/4) ≈ 2.41 is below 5 % of 100, so the node is marked as stopped.
    h->initial_spread = 100.0;  // this node's spread, 2.41, is under 5 % of it
    EXPECT_EQ(call(exsplit_heuristic_calculate, {slr, split, node, integer(0)}), 1);
    EXPECT_FALSE(h->acceptable);
    EXPECT_EQ(object<SlrRealES>(node)->stop, 1);
    h->initial_spread = 1.0;
    // The stop mark stays on even with a smaller initial spread.
    EXPECT_EQ(call(exsplit_heuristic_calculate, {slr, split, node, integer(0)}), 1);
    EXPECT_FALSE(h->acceptable);  // until the statistic is reset
    EXPECT_EQ(call(exdistr_statistic_reset, {node}), 1);
    EXPECT_EQ(object<SlrRealES>(node)->stop, 0);
}

TEST_F(SlrTest, UnannouncedExamplesAndBadAnnouncementsStoreNothing) {
    auto c = capture([&] {
        // Example 9 was never announced, so its regression values are refused.
        EXPECT_EQ(call(esh_slr_regression_announce_regrvalues,
                       {slr, integer(0), integer(9), flt(1.0), flt(0.0), flt(0.0), split, node}), 0);
        EXPECT_EQ(call(esh_slr_regression_announce_example_ids, {slr, list({integer(0), atom("a")}), node}), 0);
        // The statistic has one group, so group 3 is refused.
        EXPECT_EQ(call(esh_slr_regression_announce_querytype, {slr, integer(3), integer(1), split, node}), 0);
    });
    // A single statistic is its own members 0 and 1: each announcement reaches it twice.
    EXPECT_EQ(c.out, "****************** 9 not found **************\n****************** 9 not found **************\n");
    EXPECT_EQ(c.err,
              "slr_real_es: an example id is no integer\n"
              "slr_real_es: an example id is no integer\n"
              "slr_real_es: no group 3 (groups: 1)\n"
              "slr_real_es: no group 3 (groups: 1)\n");
    const term_cell other = real_target({1.0, 2.0, 3.0, 4.0, 5.0});
    EXPECT_EQ(call(sa_select_target, {other, integer(4), var()}), 1);
    const term_cell stranger = create("slr_real_es", other);
    // stranger has four example slots but no ids announced.
    EXPECT_EQ(call(exdistr_statistic_resize, {stranger, integer(4), integer(1)}), 1);
    // The selected example 4 is not among its ids, so the update fails.
    c = capture([&] { EXPECT_EQ(call(exdistr_statistic_update, {stranger, integer(-1), flt(1.0)}), 0); });
    EXPECT_EQ(c.out, "****************** 4 not found **************\n");
    // A failed update leaves every sum at zero.
    EXPECT_EQ(term_of(exdistr_statistic_to_prolog, {stranger, integer(0), integer(0)}), "f(0,0,0,0,0,0,[var])");
    // The announcements of the regression heuristic need one.
    const term_cell gain = create("gain_esh", s("f", {integer(2), owner()}));
    c = capture([&] { EXPECT_EQ(call(esh_slr_regression_announce_best_test, {gain}), 0); });
    EXPECT_EQ(c.err, "HeapGetFromTerm returns 0\nesh_slr_regression_announce_best_test/1 - arg 1: invalid c object ID \n");
}

}  // namespace
}  // namespace nodemetrics_test
