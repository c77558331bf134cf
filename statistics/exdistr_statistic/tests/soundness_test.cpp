// What the statistics, heuristics and the threshold search do with input they cannot count:
// a resize that runs out of memory, numbers that are not finite, a search whose steps fail.
#include <climits>
#include <cmath>
#include <limits>
#include <random>

#include "gapic/predicate_table.h"
#include "nodemetrics/nominal_heuristics.h"
#include "nodemetrics/real_statistics.h"
#include "nodemetrics_fixture.h"

namespace nodemetrics_test {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A statistic that never gets memory for new groups.
class StarvedES : public WCountES {
public:
    void reserve_groups(int, int) override { throw std::bad_alloc(); }
};

class SoundnessTest : public NodemetricsTest {
protected:
    // Each of these handles is set by classes(), which every test calls first.
    term_cell target = 0, node = 0, split = 0, heuristic = 0;

    // A two-class target over examples 0 .. n-1, all counted in the node.
    void classes(const std::vector<int> &of) {
        const int n = static_cast<int>(of.size());
        target = nominal_target(2, n);
        for (int e = 0; e < n; ++e) EXPECT_EQ(call(sna_set_value, {target, integer(e), integer(of[static_cast<size_t>(e)])}), 1);
        // Node and split count one group each. Only node gets the examples.
        node = class_counts(target, 1);
        split = class_counts(target, 1);
        for (int e = 0; e < n; ++e) {
            EXPECT_EQ(call(sa_select_target, {target, integer(e), var()}), 1);
            EXPECT_EQ(call(exdistr_statistic_update, {node, integer(0), flt(1.0)}), 1);
        }
        EXPECT_EQ(call(set_heur_total, {integer(n)}), 1);
        // The gain heuristic on query 1 scores every search.
        heuristic = create("gain_esh", s("f", {integer(1), owner()}));
    }
    term_cell search(const char *mode, term_cell split_stat, const std::vector<std::vector<double>> &values,
                     int first_example = 0) {
        // The init term is f(off, Mode, full, 0.0). CreationErrors and the non-finite cases show
        // that its fourth argument is the partial fraction.
        const term_cell h = create("nsplit", s("f", {atom("off"), atom(mode), atom("full"), flt(0.0)}));
        EXPECT_EQ(call(nsplit_init, {h, target, node, split_stat, heuristic}), 1);
        EXPECT_EQ(call(nsplit_nb_examples, {h, integer(static_cast<int>(values.size()))}), 1);
        for (size_t e = 0; e < values.size(); ++e) {
            term_cell l = nil_atom;
            // Builds each example's list back to front, since list() puts its elements in front of
            // the given tail.
            for (auto it = values[e].rbegin(); it != values[e].rend(); ++it) l = list({flt(*it)}, l);
            // Example ids start at first_example, and each example has weight 1.
            EXPECT_EQ(call(nsplit_add_example, {h, integer(first_example + static_cast<int>(e)), flt(1.0), l}), 1);
        }
        return h;
    }
    // "Threshold Value Op", or "failed" when the search fails.
    std::string best(term_cell h) {
        const term_cell t = var(), v = var(), op = var();
        // A failing search yields "failed" instead of unbound text.
        if (call(nsplit_find_best_split, {h, t, v, op}) == 0) return "failed";
        return text(t) + " " + text(v) + " " + text(op);
    }
};

TEST_F(SoundnessTest, AResizeWithoutMemoryLeavesTheStatisticAsItWas) {
    const term_cell t = create("stored_real_attribute", integer(3));
    const term_cell slr = create("slr_real_es", t);
    // Three examples in two groups give a shape that must survive the failed resizes.
    EXPECT_EQ(call(exdistr_statistic_resize, {slr, integer(3), integer(2)}), 1);
    // 2^27 - 1 examples in as many groups: more bytes than the address space.
    const term_cell huge = integer(134217727);
    // The predicate raises a resource error instead of failing. A[1] holds the error term.
    EXPECT_EQ(call(exdistr_statistic_resize, {slr, huge, huge}), FOREIGN_RAISE);
    EXPECT_EQ(text(m->A[1]), "error(resource_error(memory),/(exdistr_statistic_resize,3))");
    auto *stat = object<SlrRealES>(slr);
    EXPECT_EQ(stat->groups, 2);
    EXPECT_EQ(stat->examples, 3);
    // Called directly, the C++ resize lets bad_alloc through and still keeps two groups.
    EXPECT_THROW(stat->resize(INT_MAX, INT_MAX), std::bad_alloc);
    EXPECT_EQ(stat->groups, 2);
    // Still usable with its old shape.
    stat->example_number = {0, 1, 2};
    EXPECT_EQ(call(sa_select_target, {t, integer(1), var()}), 1);
    EXPECT_EQ(call(exdistr_statistic_update, {slr, integer(1), flt(2.0)}), 1);
    // Group 5 is outside the two kept groups, so the update is refused.
    capture([&] { EXPECT_EQ(call(exdistr_statistic_update, {slr, integer(5), flt(1.0)}), 0); });

    // A bundle reserves for every member before any changes: the first member keeps 3 groups
    // when the second cannot grow.
    auto *starved = new StarvedES();
    const term_cell weights = create("weightcount_es", atom("x"));
    EXPECT_EQ(call(exdistr_statistic_resize, {weights, integer(0), integer(3)}), 1);
    EXPECT_EQ(call(exdistr_statistic_update, {weights, integer(2), flt(1.5)}), 1);
    GroupES group;
    group.members.emplace_back(object<ExdistrStatistic>(weights));
    // The bundle adopts the starved statistic as its second member.
    group.members.push_back(nodemetrics::Counted<ExdistrStatistic>::adopt(starved));
    EXPECT_THROW(group.resize(0, 7), std::bad_alloc);
    // The weights member neither grows nor loses its count of 1.5.
    EXPECT_EQ(object<WCountES>(weights)->groups, 3);
    EXPECT_EQ(object<WCountES>(weights)->weight(2), 1.5);
}

TEST_F(SoundnessTest, WeightsThatAreNotFiniteAreRefused) {
    classes({0, 1});
    for (double w : {NaN, Inf, -Inf}) {
        EXPECT_EQ(call(sa_select_target, {target, integer(0), var()}), 1);
        auto c = capture([&] { EXPECT_EQ(call(exdistr_statistic_update, {split, integer(0), flt(w)}), 0) << w; });
        EXPECT_NE(c.err.find("exdistr_statistic_update/3: the weight is not a finite number"), std::string::npos) << c.err;
        c = capture([&] {
            // The list pairs a finite weight for class 0 with the bad weight for class 1. The
            // whole list is refused.
            EXPECT_EQ(call(es_update_l, {target, split, integer(0), list({list({integer(0)}, flt(1.0)), list({integer(1)}, flt(w))})}),
                      0);
        });
        EXPECT_NE(c.err.find("a weight is not a finite number"), std::string::npos) << c.err;
        // Scaling by a weight that is not finite is refused too.
        capture([&] { EXPECT_EQ(call(exdistr_statistic_scale, {split, flt(w)}), 0); });
    }
    // Nothing was counted, not even the finite first element of the list.
    EXPECT_EQ(float_out(exdistr_statistic_get_sum_weight, {split, integer(0)}), 0.0);
}

// A setting that is not a finite number compares with nothing as a setting must (a NaN
// description length let the MDL guard accept any test): the predicate or the creation is
// refused with a message, and the setting before stays.
TEST_F(SoundnessTest, SettingsThatAreNotFiniteAreRefused) {
    // A finite setting is accepted and announced on standard output.
    ASSERT_EQ(capture([&] { EXPECT_EQ(call(set_special_min, {flt(2.5)}), 1); }).out, "Setting special min to 2.5\n");
    const term_cell mdl = create("mdl_esh", s("f", {integer(1), owner()}));
    ASSERT_EQ(call(mdl_esh_set_dl_leaf, {mdl, flt(1000.0)}), 1);
    const term_cell gain = create("gain_esh", s("f", {integer(1), owner()}));
    for (double bad : {NaN, Inf, -Inf}) {
        SCOPED_TRACE(bad);
        // Each message quotes the refused number as this text.
        const std::string text = gapic::non_finite_text(bad);
        auto c = capture([&] { EXPECT_EQ(call(set_special_min, {flt(bad)}), 0); });
        EXPECT_EQ(c.out, "");
        EXPECT_EQ(c.err, "set_special_min/1: the special minimum is not a finite number: " + text + "\n");
        EXPECT_EQ(nodemetrics_settings().special_min, 2.5);
        c = capture([&] { EXPECT_EQ(call(mdl_esh_set_dl_leaf, {mdl, flt(bad)}), 0); });
        EXPECT_EQ(c.err, "mdl_esh_set_dl_leaf/2: the description length of a leaf is not a finite number: " + text + "\n");
        EXPECT_EQ(float_out(mdl_esh_get_dl_leaf, {mdl}), 1000.0);

        // Each creation passes the bad number in the argument that the message names.
        const struct {
            const char *type;
            term_cell init;
            std::string message;
        } creations[] = {
            {"chi_esh", s("f", {integer(2), owner(), flt(bad)}), "chi_esh: Significance (argument 3)"},
            {"single_nominal_esc", s("f", {integer(2), flt(bad), owner()}), "single_nominal_esc: Level (argument 2)"},
            {"esh_ftest", s("f", {flt(bad), owner(), list({gain})}), "esh_ftest: Level (argument 1)"},
            {"nsplit", s("f", {atom("off"), atom("minmax"), atom("partial"), flt(bad)}),
             "nsplit: the partial fraction (argument 4)"},
            {"randomisation_esh", s("f", {integer(10), gain, owner(), flt(bad), integer(1)}),
             "RandomisationESH::RandomisationESH : arg 4 (Significance) of init term"},
        };
        for (const auto &k : creations)
            EXPECT_EQ(refused(k.type, k.init), k.message + " is not a finite number: " + text + "\n") << k.type;
    }
}

TEST_F(SoundnessTest, NoHeuristicCallsAScoreThatIsNotFiniteAcceptable) {
    for (const char *type : {"gain_esh", "gainratio_esh", "gini_esh", "chi_esh", "mdl_esh"}) {
        for (double bad : {NaN, Inf}) {
            classes({0, 1, 0, 1, 0, 1});
            // A two-group split statistic is used, so that one of its counts can be made NaN or
            // Inf.
            const term_cell split2 = class_counts(target, 2);
            EXPECT_EQ(call(sa_select_target, {target, integer(0), var()}), 1);
            // Example 0 is counted in group 1 with weight 2 before the count is overwritten.
            EXPECT_EQ(call(exdistr_statistic_update, {split2, integer(1), flt(2.0)}), 1);
            object<StdNominalES>(split2)->counts[3] = bad;  // through the C++ entry, which takes any number
            // The init term is f(1, owner, 0.5). chi_esh reads the third argument as its
            // significance.
            const term_cell h = create(type, s("f", {integer(1), owner(), flt(0.5)}));
            EXPECT_EQ(call(exsplit_heuristic_calculate, {h, split2, node, integer(1)}), 1);
            const term_cell out = var();
            EXPECT_EQ(call(exsplit_heuristic_get_value, {h, out}), 1);
            // A heuristic whose score is not finite reports no value.
            EXPECT_EQ(text(out), "none") << type << " " << bad;
        }
    }
}

TEST_F(SoundnessTest, TheSearchSkipsValuesThatAreNotFinite) {
    // Each search answers as the same search over the finite values alone (an example left
    // without any is not counted).
    const std::vector<std::vector<double>> cases[] = {
        {{1}, {2}, {3}, {4}, {NAN}},
        {{1}, {2}, {3}, {4}, {Inf}},
        {{1, -Inf}, {2}, {3}, {4, Inf}, {NaN, Inf}},
        {{NAN}, {2}, {Inf}, {4}, {-Inf}},
    };
    for (const char *mode : {"minmax", "weights"})
        for (const auto &values : cases) {
            // Keeps only the finite values of each example. An example left empty is not counted.
            std::vector<std::vector<double>> finite;
            for (const auto &v : values) {
                finite.emplace_back();
                for (double x : v)
                    if (std::isfinite(x)) finite.back().push_back(x);
            }
            // Each search gets fresh statistics, so counts from one case do not carry into the
            // next.
            classes({0, 0, 1, 1, 1});
            const std::string expected = best(search(mode, split, finite));
            EXPECT_EQ(best(search(mode, split, values)), expected) << mode;
            EXPECT_EQ(expected.find("nan"), std::string::npos);
            EXPECT_EQ(expected.find("inf"), std::string::npos);
        }
}

TEST_F(SoundnessTest, TheSearchFailsWhenItCannotCount) {
    for (const char *mode : {"minmax", "weights"}) {
        classes({0, 0, 1, 1});
        // A split statistic never resized.
        const term_cell unsized = create("std_nominal_es", target);
        term_cell h = search(mode, unsized, {{1}, {2}, {3}, {4}});
        auto c = capture([&] { EXPECT_EQ(best(h), "failed") << mode; });
        EXPECT_NE(c.err.find("no group 0"), std::string::npos) << c.err;
        // Examples outside the target (it has 4).
        h = search(mode, split, {{1}, {2}, {3}, {4}}, 2);
        c = capture([&] { EXPECT_EQ(best(h), "failed") << mode; });
        EXPECT_FALSE(c.err.empty());
        // The same object searches soundly afterwards.
        h = search(mode, split, {{1}, {2}, {3}, {4}});
        // Classes 0, 0, 1, 1 on values 1..4 split cleanly at 2.5.
        EXPECT_EQ(best(h).substr(0, 3), "2.5") << mode;
    }
}

// In weights mode the scans score fractional weights; the value reported with the chosen test
// is that test's score with weight 1.0 per example, computed here from scratch.
TEST_F(SoundnessTest, WeightsModeReportsTheExactScoreOfTheChosenTest) {
    // The fixed seed makes all 120 runs repeat.
    std::mt19937 random(7);
    for (int run = 0; run < 120; ++run) {
        // Six to fifteen examples, each with one to three values in 0..19.
        const int n = 6 + static_cast<int>(random() % 10);
        std::vector<int> of;
        std::vector<std::vector<double>> values;
        for (int e = 0; e < n; ++e) {
            of.push_back(static_cast<int>(random() % 2));
            std::vector<double> v;
            for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k) v.push_back(static_cast<double>(random() % 20));
            values.push_back(v);
        }
        classes(of);
        const term_cell h = search("weights", split, values);
        const term_cell t = var(), v = var(), op = var();
        ASSERT_EQ(call(nsplit_find_best_split, {h, t, v, op}), 1);
        // A run whose search found no test has no score to check.
        if (text(v) == "none") continue;
        const double threshold = float_at(cell_ptr(deref(t)));
        // Op "0" covers an example whose smallest value is below the threshold. Any other op
        // covers one whose largest value is above it.
        const bool smaller = text(op) == "0";
        const term_cell exact = class_counts(target, 1);
        for (int e = 0; e < n; ++e) {
            const auto &x = values[static_cast<size_t>(e)];
            const bool covered = smaller ? *std::min_element(x.begin(), x.end()) < threshold
                                         : *std::max_element(x.begin(), x.end()) > threshold;
            if (!covered) continue;
            EXPECT_EQ(call(sa_select_target, {target, integer(e), var()}), 1);
            EXPECT_EQ(call(exdistr_statistic_update, {exact, integer(0), flt(1.0)}), 1);
        }
        // Scores the covered examples, each counted with weight 1, against the node, just as the
        // search's value is reported.
        EXPECT_EQ(call(exsplit_heuristic_calculate, {heuristic, exact, node, integer(0)}), 1);
        const term_cell score = var();
        EXPECT_EQ(call(exsplit_heuristic_get_value, {heuristic, score}), 1);
        EXPECT_EQ(text(v), text(score)) << "run " << run;
    }
}

}  // namespace
}  // namespace nodemetrics_test
