// The numeric threshold search.
#include <pthread.h>

#include <cmath>

#include "nodemetrics/std_nominal_es.h"
#include "nodemetrics_fixture.h"

namespace nodemetrics_test {
namespace {

// Drives one search end to end. classes() builds a two-class target with node and split statistics
// and a heuristic. search() creates and initialises an nsplit on them, offer() feeds it the
// examples, and best() returns its result as text.
class NSplitTest : public NodemetricsTest {
public:
    // These handles are filled by classes() and passed to nsplit_init by search(), so classes()
    // must run before search().
    term_cell target = 0, node = 0, split = 0, heuristic = 0;

    // Examples 0 .. n-1 of the given classes (a = 0, b = 1), counted in the node.
    void classes(std::initializer_list<int> of) {
        const int n = static_cast<int>(of.size());
        target = nominal_target(2, n);
        int e = 0;
        for (int c : of) EXPECT_EQ(call(sna_set_value, {target, integer(e++), integer(c)}), 1);
        node = class_counts(target, 1);
        // The split statistic starts empty. Only the node counts every example, each with weight
        // 1.
        split = class_counts(target, 1);
        for (e = 0; e < n; ++e) {
            EXPECT_EQ(call(sa_select_target, {target, integer(e), var()}), 1);
            EXPECT_EQ(call(exdistr_statistic_update, {node, integer(0), flt(1.0)}), 1);
        }
        // The heuristic total equals the number of examples and is set before the heuristic is
        // created.
        EXPECT_EQ(call(set_heur_total, {integer(n)}), 1);
        heuristic = create("gain_esh", s("f", {integer(1), owner()}));
    }
    term_cell search(const char *mode = "minmax", const char *sort = "full", double fraction = 0.0) {
        // The arguments are the verbose switch ("off" here), the mode, the sort and the fraction,
        // in that order.
        const term_cell h = create("nsplit", s("f", {atom("off"), atom(mode), atom(sort), flt(fraction)}));
        EXPECT_EQ(call(nsplit_init, {h, target, node, split, heuristic}), 1);
        return h;
    }
    void offer(term_cell h, const std::vector<std::vector<double>> &values) {
        // The number of examples is announced before any is added. Adding more than announced is
        // refused, as RefusedUses shows.
        EXPECT_EQ(call(nsplit_nb_examples, {h, integer(static_cast<int>(values.size()))}), 1);
        for (size_t e = 0; e < values.size(); ++e) {
            term_cell l = nil_atom;
            // Each example's values become a float list, built from the back to keep their order.
            // An empty vector gives the empty list, an example without values.
            for (auto it = values[e].rbegin(); it != values[e].rend(); ++it) l = list({flt(*it)}, l);
            EXPECT_EQ(call(nsplit_add_example, {h, integer(static_cast<int>(e)), flt(1.0), l}), 1);
        }
    }
    std::string best(term_cell h) {
        const term_cell t = var(), v = var(), op = var();
        EXPECT_EQ(call(nsplit_find_best_split, {h, t, v, op}), 1);
        // Threshold, value and operator, separated by spaces. These tests read operator 0 as
        // smaller-than and 1 as greater-than.
        return text(t) + " " + text(v) + " " + text(op);
    }
};

TEST_F(NSplitTest, OneBoundaryBetweenTwoClasses) {
    // classes() is rerun for each sort, so every search works on fresh objects.
    for (const char *sort : {"full", "well_behaved", "partial"}) {
        classes({0, 0, 1, 1});
        const term_cell h = search("minmax", sort);
        offer(h, {{1}, {2}, {3}, {4}});
        // Cutting between 2 and 3 gives the midpoint 2.5. Both sides are pure, which gives the
        // value 1.
        EXPECT_EQ(best(h), "2.5 1 0") << sort;  // ties between the directions go to smaller-than
    }
}

TEST_F(NSplitTest, EqualScoresKeepTheFirstCut) {
    // a b a b: the cuts after 1 and after 3 score the same; smaller-than keeps the first.
    classes({0, 1, 0, 1});
    const term_cell h = search();
    offer(h, {{1}, {2}, {3}, {4}});
    // 1.5 is the midpoint of 1 and 2. 0.311278 equals 1 − 0.75·H(1/3, 2/3) in bits: one pure
    // example on one side and three mixed on the other. The cut after 3 mirrors this, and the cut
    // after 2 scores 0.
    EXPECT_EQ(best(h), "1.5 0.311278 0");
}

TEST_F(NSplitTest, VerboseSearchTellsItsSteps) {
    classes({0, 0, 1, 1});
    const term_cell h = create("nsplit", s("f", {atom("on"), atom("minmax"), atom("full"), flt(0.0)}));
    auto c = capture([&] {
        EXPECT_EQ(call(nsplit_init, {h, target, node, split, heuristic}), 1);
        // The examples are offered out of order, so the unsorted and the sorted listings differ in
        // the output.
        offer(h, {{2}, {1}, {3}, {4}});
        best(h);
    });
    for (const char *line : {"\nInitialized. \n", "Number of examples (examples having no values included): 4\n",
                             "\n\nList of unsorted (minimum,ID)-pairs: (2.000,0) (1.000,1) (3.000,2) (4.000,3) \n\n",
                             "\n\nList of sorted (minimum,ID)-pairs: (1.000,1) (2.000,0) (3.000,2) (4.000,3) \n\n",
                             "\nUpdated example   1 (val=1.000 class0)        No TargetValue-boundary",
                             "PosStat: [a:2,b:0] Heur: 1.0000000", "\n\nBest Heuristic Value: 1.0000000",
                             " (threshold should be somewhere between 2.000 and 3.000)\n", "\nBEST TEST:  < 2.50000\n\n"})
        EXPECT_NE(c.out.find(line), std::string::npos) << line;
    // The other modes speak too.
    for (const char *mode : {"weights", "minmax"}) {
        // "weights" is checked with the full sort and "minmax" with the partial sort, both with
        // fraction 0.5. Example 0 has two values here.
        const char *sort = std::string(mode) == "weights" ? "full" : "partial";
        const term_cell g = create("nsplit", s("f", {atom("on"), atom(mode), atom(sort), flt(0.5)}));
        c = capture([&] {
            EXPECT_EQ(call(nsplit_init, {g, target, node, split, heuristic}), 1);
            offer(g, {{2, 9}, {1}, {3}, {4}});
            best(g);
        });
        const char *expected = std::string(mode) == "weights" ? "Recalculating heuristic of the best test: heur="
                                                              : "\nUpdated example ";
        EXPECT_NE(c.out.find(expected), std::string::npos) << mode << "\n" << c.out;
    }
}

TEST_F(NSplitTest, AWholeColumnInOneCall) {
    classes({0, 0, 1, 1, 1});
    term_cell h = search();
    // The fifth example has no values; the column form below passes NaN for it. Both routes must
    // give the same best test.
    offer(h, {{3}, {1}, {4}, {2}, {}});
    const std::string expected = best(h);
    h = search();
    const term_cell examples = list({integer(0), integer(1), integer(2), integer(3), integer(4)});
    // One value is an integer among the floats, and the column is still accepted.
    EXPECT_EQ(call(nsplit_load_column, {h, examples, list({flt(3), integer(1), flt(4), flt(2), flt(NAN)})}), 1);
    EXPECT_EQ(best(h), expected);

    // Each bad column must fail with exactly its message: a length mismatch, and a value that is
    // no number.
    const struct {
        term_cell examples, values;
        const char *message;
    } refusals[] = {
        {list({integer(0), integer(1)}), list({flt(1)}), "nsplit: 2 examples with 1 values"},
        {list({integer(0)}), list({atom("x")}), "nsplit_load_column/3: argument 3 is no list of numbers"},
    };
    for (const auto &r : refusals) {
        auto c = capture([&] { EXPECT_EQ(call(nsplit_load_column, {h, r.examples, r.values}), 0); });
        EXPECT_EQ(c.err, std::string(r.message) + "\n");
    }
}

TEST_F(NSplitTest, NoTestWithoutACut) {
    classes({0, 1});
    term_cell h = search();
    // Equal values leave no place to cut, so the result is the value none with threshold 0.
    offer(h, {{2}, {2}});
    EXPECT_EQ(best(h), "0 none 0");
    h = search();
    offer(h, {{2}, {}});  // an example without values is not counted
    EXPECT_EQ(best(h), "0 none 0");
}

TEST_F(NSplitTest, RelationalValuesUseTheMinimumAndTheMaximum) {
    // Smaller-than sees the minima 1, 2, 6, 7; greater-than the maxima 9, 3, 8, 7.
    classes({0, 0, 1, 1});
    const term_cell h = search();
    offer(h, {{1, 9}, {2, 3}, {6, 8}, {7}});
    // 4 is the midpoint of the minima 2 and 6, between classes a a and b b.
    EXPECT_EQ(best(h), "4 1 0");
    classes({1, 0, 1, 0});
    const term_cell g = search();
    offer(g, {{1, 9}, {2, 3}, {6, 8}, {7}});
    // With classes b a b a, the maxima sort as 3 (a), 7 (a), 8 (b), 9 (b). The pure cut at 7.5 is
    // therefore a greater-than test, operator 1.
    EXPECT_EQ(best(g), "7.5 1 1");
}

TEST_F(NSplitTest, SpreadWeightsCountEachValuePartly) {
    classes({0, 0, 1, 1});
    const term_cell h = search("weights");
    offer(h, {{1, 5}, {2}, {6}, {7}});
    // Below the largest minimum 7: 1 (a), 2 (a), 5 (a), 6 (b), where example 0 counts 0.5 for each
    // of its values; the recomputation counts it whole.
    EXPECT_EQ(best(h), "5.5 1 0");
    // The split statistic reads 2.0, the weight of examples 0 and 1 below 5.5 after the
    // recomputation.
    EXPECT_EQ(object<StdNominalES>(split)->count(0, 0), 2.0);
}

TEST_F(NSplitTest, RefusedUses) {
    classes({0, 1});
    // The nsplit is created but not initialised, so finding a split must be refused first. Passing
    // the split statistic as the heuristic is then refused as a bad handle.
    const term_cell h = create("nsplit", s("f", {atom("off"), atom("minmax"), atom("full"), flt(0.0)}));
    auto c = capture([&] {
        EXPECT_EQ(call(nsplit_find_best_split, {h, var(), var(), var()}), 0);
        EXPECT_EQ(call(nsplit_init, {h, target, node, split, split}), 0);
    });
    EXPECT_EQ(c.err,
              "nsplit: nsplit_init has not run\n"
              "HeapGetFromTerm returns 0\nnsplit_init/5 - arg 5: invalid c object ID \n");
    // The failed init above leaves the handle usable; the right arguments still initialise it.
    EXPECT_EQ(call(nsplit_init, {h, target, node, split, heuristic}), 1);
    c = capture([&] {
        EXPECT_EQ(call(nsplit_nb_examples, {h, integer(-1)}), 0);
        EXPECT_EQ(call(nsplit_nb_examples, {h, integer(1)}), 1);
        EXPECT_EQ(call(nsplit_add_example, {h, integer(0), flt(1.0), list({flt(1.0)})}), 1);
        // Example 1 goes beyond the one announced. Only example 0 is kept, so count() reads 1.
        EXPECT_EQ(call(nsplit_add_example, {h, integer(1), flt(1.0), list({flt(2.0)})}), 0);
        // A heuristic handle is not an nsplit, so the call fails with the bad-handle message.
        EXPECT_EQ(call(nsplit_nb_examples, {heuristic, integer(1)}), 0);
    });
    EXPECT_EQ(c.err,
              "nsplit: a negative number of examples: -1\n"
              "nsplit: more examples than the 1 announced\n"
              "HeapGetFromTerm returns 0\nnsplit_nb_examples/2 - arg 1: invalid c object ID \n");
    EXPECT_EQ(object<NSplit>(h)->count(), 1);
}

// Sorting 10^5 values, in each sort mode, on a thread with a small stack.
TEST_F(NSplitTest, LargeInputsSortOnASmallStack) {
    // 10^5 examples on a real target: the first half have target 0, the rest 10.
    const int n = 100000;
    target = create("stored_real_attribute", integer(n));
    node = create("std_real_es", target);
    split = create("std_real_es", target);
    EXPECT_EQ(call(exdistr_statistic_resize, {node, integer(0), integer(1)}), 1);
    EXPECT_EQ(call(exdistr_statistic_resize, {split, integer(0), integer(1)}), 1);
    auto *values = object<StoredRealAttribute>(target);
    auto *counts = object<ExdistrStatistic>(node);
    for (int e = 0; e < n; ++e) {
        // select_example followed by update counts each example in the node directly, without
        // going through the predicate layer.
        values->set_value(e, e < n / 2 ? 0.0 : 10.0);
        values->select_example(e);
        counts->update(0, 1.0);
    }
    EXPECT_EQ(call(set_heur_total, {integer(n)}), 1);
    heuristic = create("esh_regression", s("f", {integer(1), owner()}));
    for (const char *sort : {"full", "well_behaved", "partial"}) {
        const term_cell h = search("minmax", sort, 0.01);
        EXPECT_EQ(call(nsplit_nb_examples, {h, integer(n)}), 1);
        // Descending values with long runs of equal ones; the targets split at the middle.
        auto *search = object<NSplit>(h);
        // A single one-element list is referenced once, and its element is rewritten for every
        // example.
        const long one_value = ref(list({integer(0)}));
        for (int e = 0; e < n; ++e) {
            // (n − e) / 3 gives descending values in runs of three, from 33333 down to 0. For
            // example, e = 49999 gives 16667 (target 0) and e = 50000 gives 16666 (target 10).
            list_pair(gapic_value(one_value))[0] = make_int((n - e) / 3);
            ASSERT_TRUE(search->add_example(e, one_value));
        }
        struct Run {
            NSplitTest *test;
            term_cell h;
            std::string result;
        } run{this, h, ""};
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        // The search runs on a thread with a 256 KiB stack, so a sort whose stack use grows with
        // the input would overflow here.
        pthread_attr_setstacksize(&attr, 256 * 1024);
        pthread_t thread;
        // The lambda captures nothing, so it converts to the thread function pointer. Run carries
        // the fixture, the handle and the result.
        ASSERT_EQ(pthread_create(&thread, &attr, [](void *p) -> void * {
            auto *r = static_cast<Run *>(p);
            r->result = r->test->best(r->h);
            return nullptr;
        }, &run), 0);
        // The join must come before run.result is read and before run goes out of scope.
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        // The targets change between the values 16666 and 16667 (the same score both ways: the
        // smaller-than test); the partial sort scores only the cuts it makes.
        if (std::string(sort) == "partial")
            EXPECT_EQ(run.result.find("none"), std::string::npos) << run.result;
        else
            EXPECT_EQ(run.result, "16666.5 10 0") << sort;
    }
}

}  // namespace
}  // namespace nodemetrics_test
