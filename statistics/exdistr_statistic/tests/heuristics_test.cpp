// Split heuristics and stop criteria on small class-count tables.
#include <cmath>
#include <functional>

#include "nodemetrics/nominal_heuristics.h"
#include "nodemetrics_fixture.h"

namespace nodemetrics_test {
namespace {

// Fixture for the nominal heuristics. It builds a node statistic and a split statistic over one
// nominal target and reads each heuristic's value after a calculate on test 1.
class HeuristicsTest : public NodemetricsTest {
protected:
    // Set by node_and_test; value_of and the stop-criterion tests read them.
    term_cell target = 0, node = 0, split = 0;

    // A node of `node_counts` and group 1 of the split statistic holding `test_counts`.
    void node_and_test(std::initializer_list<double> node_counts, std::initializer_list<double> test_counts) {
        const int q = static_cast<int>(node_counts.size());
        std::vector<int> classes;
        for (int c = 0; c < q; ++c) classes.push_back(c);
        target = nominal_target(q, q);
        // Example c is given class c, so counting example c counts class c. For node {6, 4} and
        // test {5, 1}, group 0 of node holds six of class 0 and four of class 1, and group 1 of
        // split holds five and one.
        for (int c = 0; c < q; ++c) EXPECT_EQ(call(sna_set_value, {target, integer(c), integer(c)}), 1);
        node = class_counts(target, 1);
        split = class_counts(target, 2);
        int c = 0;
        for (double x : node_counts) count(target, node, 0, c++, x);
        c = 0;
        for (double x : test_counts) count(target, split, 1, c++, x);
    }
    // Sets the heuristic total through its predicate; the tests below show that with a total of 0
    // every test is unacceptable.
    void set_total(int total) { EXPECT_EQ(call(set_heur_total, {integer(total)}), 1); }
    // The heuristic's value after calculate on test 1: the float, or NAN for none.
    double value_of(term_cell h) {
        EXPECT_EQ(call(exsplit_heuristic_calculate, {h, split, node, integer(1)}), 1);
        const term_cell out = var();
        EXPECT_EQ(call(exsplit_heuristic_get_value, {h, out}), 1);
        const term_cell v = deref(out);
        if (v == atom("none")) return NAN;
        // A value that is neither none nor a float becomes -999, which no expected value matches.
        return is_float_term(v) ? float_at(cell_ptr(v)) : -999.0;
    }
    std::string printed(term_cell h) {
        // Captures what print_c_object writes to standard output.
        return capture([&] { EXPECT_EQ(call(print_c_object, {h}), 1); }).out;
    }
};

// Node {6,4}, test {5,1} of ten examples: the worked example.
TEST_F(HeuristicsTest, ScoresOfTheWorkedExample) {
    // The node entropy is H(0.6, 0.4) = 0.970951, the test's H(5/6, 1/6) = 0.650022 and the rest
    // {1, 3} gives H(0.25, 0.75) = 0.811278. So the gain is 0.970951 − (0.6·0.650022 +
    // 0.4·0.811278) = 0.256426, matching the printed line at the end.
    node_and_test({6, 4}, {5, 1});
    set_total(10);
    struct Case {
        const char *type;
        term_cell init;
        std::function<void(term_cell)> setup;
        double value;  // NAN: none
    };
    const term_cell min2 = integer(2);
    // Switches on the chi-square stop criterion, so a test that is not significant gives none
    // instead of the gain.
    auto chi_with_stop = [&](term_cell h) { EXPECT_EQ(call(chi_esh_set_chi_stop_criterion, {h, integer(1)}), 1); };
    // Returns a setup that switches on the MDL stop criterion, selects the given criterion, sets
    // eight queries and sets the leaf description length.
    auto mdl = [&](int criterion, double dl_leaf) {
        return [=, this](term_cell h) {
            EXPECT_EQ(call(mdl_esh_set_mdl_stop_criterion, {h, integer(1)}), 1);
            EXPECT_EQ(call(mdl_esh_set_mdl_criterion, {h, integer(criterion)}), 1);
            EXPECT_EQ(call(exsplit_heuristic_set_nb_queries, {h, integer(8)}), 1);
            EXPECT_EQ(call(mdl_esh_set_dl_leaf, {h, flt(dl_leaf)}), 1);
        };
    };
    const double gain = 0.25642589168200325;
    // Gini gives 0.48 − (0.6·10/36 + 0.4·6/16) = 0.163333, and the gain ratio divides the gain by
    // the split entropy H(0.6, 0.4). The chi-square cases use X = 3.40278 with p = 0.0650867,
    // which is significant at 0.1 but not at 0.05; the stop criterion turns the latter into none.
    const Case cases[] = {
        {"gain_esh", s("f", {min2, owner()}), nullptr, gain},
        {"gainratio_esh", s("f", {min2, owner()}), nullptr, 0.2640977750531417},
        {"gini_esh", s("f", {min2, owner()}), nullptr, 0.16333333333333333},
        {"chi_esh", s("f", {min2, owner(), flt(0.1)}), nullptr, gain},
        {"chi_esh", s("f", {min2, owner(), flt(0.05)}), chi_with_stop, NAN},
        {"chi_esh", s("f", {min2, owner(), flt(0.05)}), nullptr, gain},  // not significant, kept
        {"mdl_esh", s("f", {min2, owner()}), mdl(1, 1.0), NAN},
        {"mdl_esh", s("f", {min2, owner()}), mdl(0, 2.0), gain},
    };
    for (const Case &c : cases) {
        const term_cell h = create(c.type, c.init);
        if (c.setup) c.setup(h);
        const double v = value_of(h);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v)) << c.type << " gave " << v;
        else
            EXPECT_NEAR(v, c.value, 1e-12) << c.type;
    }
    const term_cell g = create("gain_esh", s("f", {min2, owner()}));
    value_of(g);
    // After the heuristic value come the node, test and rest entropies, each to six significant
    // digits.
    EXPECT_EQ(printed(g), "0.256426 [0.970951,0.650022,0.811278]\n");
}

TEST_F(HeuristicsTest, ChiSquareMarksTheSplitStatisticOnlyWhenSignificant) {
    node_and_test({6, 4}, {5, 1});
    set_total(10);
    const term_cell chi = create("chi_esh", s("f", {integer(2), owner(), flt(0.05)}));
    // Reads the chi-square acceptability mark kept on the split statistic, not on the heuristic.
    auto flag = [&] {
        const term_cell out = var();
        EXPECT_EQ(call(std_nominal_es_get_chi_acceptability, {split, out}), 1);
        return deref(out);
    };
    value_of(chi);  // p = 0.0650867 > 0.05
    EXPECT_EQ(flag(), integer(0));
    const term_cell lenient = create("chi_esh", s("f", {integer(2), owner(), flt(0.1)}));
    value_of(lenient);
    EXPECT_EQ(flag(), integer(1));
    // Ten queries: a p-value must be at most 0.01 for significance 0.1.
    EXPECT_EQ(call(std_nominal_es_reset_chi_acceptability, {split}), 1);
    // With ten queries the p-value 0.0650867 exceeds 0.1 / 10, so after the reset the mark reads
    // 0.
    EXPECT_EQ(call(exsplit_heuristic_set_nb_queries, {lenient, integer(10)}), 1);
    value_of(lenient);
    EXPECT_EQ(flag(), integer(0));
}

TEST_F(HeuristicsTest, PureSplitOfABalancedNode) {
    // A node entropy of 1 with both sides pure gives a gain of 1, and Gini gives 0.5 − 0 = 0.5.
    // The split entropy H(0.5, 0.5) = 1 leaves the ratio at 1.
    node_and_test({4, 4}, {4, 0});
    set_total(8);
    EXPECT_DOUBLE_EQ(value_of(create("gain_esh", s("f", {integer(2), owner()}))), 1.0);
    EXPECT_DOUBLE_EQ(value_of(create("gini_esh", s("f", {integer(2), owner()}))), 0.5);
    EXPECT_DOUBLE_EQ(value_of(create("gainratio_esh", s("f", {integer(2), owner()}))), 1.0);
}

TEST_F(HeuristicsTest, WeightBoundAndUninformativeTests) {
    // One example on the test's side is under the bound of 2: unacceptable, the value kept.
    node_and_test({4, 4}, {1, 0});
    set_total(8);
    const term_cell gain = create("gain_esh", s("f", {integer(2), owner()}));
    EXPECT_TRUE(std::isnan(value_of(gain)));
    // An unacceptable test prints Unacceptable instead of its scores.
    EXPECT_EQ(printed(gain), "Unacceptable\n");
    // A test that keeps the distribution: no gain, but the chi-square heuristic without a
    // significance test keeps it.
    node_and_test({4, 4}, {2, 2});
    // Test {2, 2} and rest {2, 2} keep the node's half-and-half split, so the gain is 0 and both
    // gain and gain ratio give none. The chi-square heuristic at level 1.0 returns X = 0.
    EXPECT_TRUE(std::isnan(value_of(create("gain_esh", s("f", {integer(2), owner()})))));
    EXPECT_TRUE(std::isnan(value_of(create("gainratio_esh", s("f", {integer(2), owner()})))));
    EXPECT_DOUBLE_EQ(value_of(create("chi_esh", s("f", {integer(2), owner(), flt(1.0)}))), 0.0);
    // Before a heuristic total is set every test is unacceptable; an empty node as well.
    nodemetrics_settings().heuristic_total = 0.0;
    node_and_test({4, 4}, {4, 0});
    EXPECT_TRUE(std::isnan(value_of(create("gain_esh", s("f", {integer(2), owner()})))));
    set_total(8);
    // With the total back at 8, a node with no examples still gives none, even with MinCases 0.
    node_and_test({0, 0}, {0, 0});
    for (const char *type : {"gain_esh", "gini_esh", "gainratio_esh"})
        EXPECT_TRUE(std::isnan(value_of(create(type, s("f", {integer(0), owner()}))))) << type;
    EXPECT_TRUE(std::isnan(value_of(create("chi_esh", s("f", {integer(0), owner(), flt(0.5)})))));
}

TEST_F(HeuristicsTest, OneClassIsNeverSignificant) {
    // With only one class and the stop criterion on, the chi-square heuristic gives none even at
    // level 0.5.
    node_and_test({6}, {3});
    set_total(6);
    const term_cell chi = create("chi_esh", s("f", {integer(1), owner(), flt(0.5)}));
    EXPECT_EQ(call(chi_esh_set_chi_stop_criterion, {chi, integer(1)}), 1);
    EXPECT_TRUE(std::isnan(value_of(chi)));
}

TEST_F(HeuristicsTest, ChiSquareTailProbabilities) {
    using nodemetrics::chiprob;
    struct Case {
        double x;
        int df;
        double p;
        double tolerance;
    };
    // 3.841 and 5.991 are the 5 % points for one and two degrees of freedom, and 3.40278 is the X
    // of the worked example. An X of 0 gives 1, and zero degrees of freedom give 0.
    const Case cases[] = {
        {3.841, 1, 0.0500, 1e-4}, {5.991, 2, 0.0500, 1e-4}, {0.5, 1, 0.4795, 1e-4},
        {3.4027777777777777, 1, 0.0650867, 1e-7}, {0.0, 3, 1.0, 1e-15}, {7.0, 0, 0.0, 1e-15},
        // Past 1000 degrees the normal approximation: near the mean it returns the upper tail
        // on the right side of the median.
        {1500.0, 1500, 0.49514, 1e-4}, {1499.5, 1500, 0.49879, 1e-4}, {1800.0, 1500, 1.2248e-7, 1e-9},
    };
    for (const Case &c : cases) EXPECT_NEAR(chiprob(c.x, c.df), c.p, c.tolerance) << c.x << " " << c.df;
}

TEST_F(HeuristicsTest, StatisticsOfAnotherKindAreRefused) {
    node_and_test({6, 4}, {5, 1});
    set_total(10);
    const term_cell gain = create("gain_esh", s("f", {integer(2), owner()}));
    const term_cell weights = create("weightcount_es", nil_atom);
    EXPECT_EQ(call(exdistr_statistic_resize, {weights, integer(0), integer(2)}), 1);
    // Member 0 of weights is a weightcount_es, not a std_nominal_es, so calculate fails and
    // reports this on standard error.
    auto c = capture([&] { EXPECT_EQ(call(exsplit_heuristic_calculate, {gain, weights, node, integer(1)}), 0); });
    EXPECT_EQ(c.err, "gain_esh: member 0 of the statistic is no std_nominal_es\n");
    // split has no group 5.
    c = capture([&] { EXPECT_EQ(call(exsplit_heuristic_calculate, {gain, split, node, integer(5)}), 0); });
    EXPECT_NE(c.err.find("no group 5"), std::string::npos);
    // A bundle without the member the owner names.
    const term_cell bundle = create("group_es", list({node}));
    // owner(0, 3) names member 3 of the node bundle, which holds a single member; after the
    // failure the heuristic's value reads none.
    const term_cell far = create("gain_esh", s("f", {integer(2), owner(0, 3)}));
    c = capture([&] { EXPECT_EQ(call(exsplit_heuristic_calculate, {far, split, bundle, integer(1)}), 0); });
    EXPECT_EQ(c.err, "gain_esh: the statistic has no member 3\n");
    const term_cell out = var();
    EXPECT_EQ(call(exsplit_heuristic_get_value, {far, out}), 1);
    EXPECT_EQ(deref(out), atom("none"));
}

TEST_F(HeuristicsTest, BundleMembersAreAddressedByTheOwner) {
    node_and_test({6, 4}, {5, 1});
    set_total(10);
    const term_cell weights = create("weightcount_es", nil_atom);
    const term_cell split_bundle = create("group_es", list({weights, split}));
    const term_cell node_bundle = create("group_es", list({node, weights}));
    // owner(1, 0) picks member 1 of the split bundle and member 0 of the node bundle. The
    // heuristic therefore sees the same two statistics as the worked example and gives the same
    // gain.
    const term_cell gain = create("gain_esh", s("f", {integer(2), owner(1, 0)}));
    EXPECT_EQ(call(exsplit_heuristic_calculate, {gain, split_bundle, node_bundle, integer(1)}), 1);
    EXPECT_NEAR(object<ExsplitHeuristic>(gain)->value, 0.25642589168200325, 1e-12);
}

TEST_F(HeuristicsTest, NominalStopCriterion) {
    struct Case {
        std::initializer_list<double> counts;
        double level;
        bool stops;
    };
    const Case cases[] = {
        {{2, 1}, 1.0, true},    // 2 * 2 > 3 examples
        {{5, 1}, 1.0, true},    // only one class reaches the threshold 1.5
        {{5, 2}, 1.0, false},   // two classes, the largest 5 < 7
        {{5, 2}, 0.7, true},    // 5 >= 0.7 * 7
        {{2, 2, 2}, 1.0, false},
    };
    for (const Case &c : cases) {
        // Only node is passed to esc_stop_crit; the test counts just mirror it.
        node_and_test(c.counts, c.counts);
        // Built with MinCases 2, the case's level and the plain owner.
        const term_cell esc = create("single_nominal_esc", s("f", {integer(2), flt(c.level), owner()}));
        EXPECT_EQ(call(esc_stop_crit, {esc, node}), c.stops ? 1 : 0);
    }
}

TEST_F(HeuristicsTest, MinimalCasesStopCriterionReadsAWeightCount) {
    const term_cell esc = create("minimal_cases_esc", s("f", {integer(2), owner()}));
    const term_cell w = create("weightcount_es", nil_atom);
    EXPECT_EQ(call(exdistr_statistic_resize, {w, integer(0), integer(1)}), 1);
    EXPECT_EQ(call(exdistr_statistic_update, {w, integer(0), flt(3.9)}), 1);
    // With MinCases 2 a weight of 3.9 stops, since 2·2 = 4 > 3.9. Adding 0.1 reaches 4.0, and then
    // it no longer stops.
    EXPECT_EQ(call(esc_stop_crit, {esc, w}), 1);
    EXPECT_EQ(call(exdistr_statistic_update, {w, integer(0), flt(0.1)}), 1);
    EXPECT_EQ(call(esc_stop_crit, {esc, w}), 0);
    node_and_test({6, 4}, {5, 1});
    // A std_nominal_es as member 0 is refused with a message rather than read as a weight.
    auto c = capture([&] { EXPECT_EQ(call(esc_stop_crit, {esc, node}), 0); });
    EXPECT_EQ(c.err, "minimal_cases_esc: member 0 of the statistic is no weightcount_es\n");
}

TEST_F(HeuristicsTest, GlobalAcceptanceAndHeuristicCopies) {
    node_and_test({4, 4}, {4, 0});
    set_total(8);
    const term_cell gain = create("gain_esh", s("f", {integer(2), owner()}));
    const term_cell out = var();
    // A value of none is not accepted globally (0), while the float 0.37 is accepted (1).
    EXPECT_EQ(call(exsplit_heuristic_global_accept, {gain, atom("none"), out}), 1);
    EXPECT_EQ(deref(out), integer(0));
    EXPECT_EQ(call(exsplit_heuristic_global_accept, {gain, flt(0.37), integer(1)}), 1);
    // copy_c_object/2 copies the result fields.
    value_of(gain);
    const term_cell other = create("gini_esh", s("f", {integer(2), owner()}));
    // The destination id comes first and the source second, so other receives gain's results for
    // the pure split {4, 4}/{4, 0}, although it was created as a Gini heuristic.
    EXPECT_EQ(call(copy_c_object, {integer(id_of(other)), integer(id_of(gain))}), 1);
    EXPECT_EQ(printed(other), "1 [1,-0,-0]\n");  // entropies of pure groups are negative zeros
}

}  // namespace
}  // namespace nodemetrics_test
