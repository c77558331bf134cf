// Weight counts, bundles and class counts through their predicates.
#include <ostream>

#include "nodemetrics/std_nominal_es.h"
#include "nodemetrics_fixture.h"

namespace nodemetrics_test {
namespace {

// A statistic that keeps the base operations where it may: it answers no weight.
class BareES : public ExdistrStatistic {
public:
    // Every override leaves the object unchanged and reports success, so a bundle holding a BareES
    // gets past it on resize, update and add. The weight query is not overridden and comes from
    // ExdistrStatistic.
    void reset() override {}
    void scale(double) override {}
    bool resize(int, int) override { return true; }
    bool add(ExdistrStatistic *) override { return true; }
    bool update(int, double) override { return true; }
    // A fresh BareES is what a cloned bundle gets for this member, and it prints "bare" again in
    // the clone check below.
    ExdistrStatistic *create_empty() override { return new BareES(); }
    bool to_term(int, int, long) override { return true; }
    std::ostream &print_on(std::ostream &os) const override { return os << "bare"; }
};

// Fixture helpers: ready-sized weight statistics, the printed form of any handle, and a BareES
// registered in the heap.
class StatisticsTest : public NodemetricsTest {
protected:
    // Creates a weightcount_es and resizes it to the given number of groups, failing the test if
    // resize is refused. A statistic made with nil_atom reports -1 groups until it is resized (see
    // the first error below).
    term_cell weights(int groups) {
        const term_cell w = create("weightcount_es", atom("ignored"));
        EXPECT_EQ(call(exdistr_statistic_resize, {w, integer(0), integer(groups)}), 1);
        return w;
    }
    // Runs print_c_object, asserts that it succeeded and returns what it wrote to standard output.
    std::string printed(term_cell h) { return capture([&] { EXPECT_EQ(call(print_c_object, {h}), 1); }).out; }
    term_cell bare() {
        auto *b = new BareES();
        // After the release, the only way to reach b is the handle returned below; b itself is not
        // touched again.
        const int id = nodemetrics::register_in_heap<ExdistrStatisticCollectable>(b);
        b->release();  // the slot keeps the only reference
        return handle(id);
    }
};

// Checks the group range on update and read, and the scaling and shrinking of every group's
// weight.
TEST_F(StatisticsTest, WeightCountsPerGroup) {
    const term_cell w = create("weightcount_es", nil_atom);
    auto c = capture([&] { EXPECT_EQ(call(exdistr_statistic_update, {w, integer(0), flt(1.0)}), 0); });
    EXPECT_EQ(c.err, "weightcount_es: no group 0 (groups: -1)\n");
    EXPECT_EQ(call(exdistr_statistic_resize, {w, integer(0), integer(3)}), 1);
    EXPECT_EQ(call(exdistr_statistic_update, {w, integer(-1), flt(2.5)}), 1);  // group -1 is group 0
    EXPECT_EQ(call(exdistr_statistic_update, {w, integer(2), flt(1.0)}), 1);
    // Three groups print as a list with one weight per group. With a single group, as further
    // down, the weight prints without brackets.
    EXPECT_EQ(printed(w), "[2.5,0,1]");
    // A bound fourth argument is unified with group 0's weight: 2.5 matches, 2.0 fails.
    EXPECT_EQ(call(exdistr_statistic_get_sum_weight, {w, integer(0), flt(2.5)}), 1);
    EXPECT_EQ(call(exdistr_statistic_get_sum_weight, {w, integer(0), flt(2.0)}), 0);
    const term_cell weight = var();
    // The group asked for is 2, and its weight is 1.
    EXPECT_EQ(call(exdistr_statistic_to_prolog, {w, integer(0), integer(2), weight}), 1);
    EXPECT_EQ(text(weight), "1");
    // Every group is multiplied by the factor: 2.5 becomes 5, 0 stays 0, and 1 becomes 2.
    EXPECT_EQ(call(exdistr_statistic_scale, {w, flt(2.0)}), 1);
    EXPECT_EQ(printed(w), "[5,0,2]");
    // Shrinking from three groups to one drops groups 1 and 2, and what is left starts again from
    // zero.
    EXPECT_EQ(call(exdistr_statistic_resize, {w, integer(0), integer(1)}), 1);  // zeroed
    EXPECT_EQ(call(exdistr_statistic_update, {w, integer(0), flt(2.5)}), 1);
    EXPECT_EQ(printed(w), "2.5");
    // Three refusals: group 1 is past the single group, group 3 is asked for on read, and the size
    // is negative. Each one writes one line to standard error.
    c = capture([&] {
        EXPECT_EQ(call(exdistr_statistic_update, {w, integer(1), flt(1.0)}), 0);
        EXPECT_EQ(call(exdistr_statistic_get_sum_weight, {w, integer(3), var()}), 0);
        EXPECT_EQ(call(exdistr_statistic_resize, {w, integer(0), integer(-2)}), 0);
    });
    EXPECT_EQ(c.err,
              "weightcount_es: no group 1 (groups: 1)\n"
              "exdistr_statistic_get_sum_weight/3: the statistic has no group 3\n"
              "weightcount_es: a negative number of groups: -2\n");
    // None of the refused calls changed the remaining group.
    EXPECT_EQ(printed(w), "2.5");
}

// Each argument is checked for its exact term type before anything is changed. An integer weight
// is not accepted where a float is expected.
TEST_F(StatisticsTest, WrongArgumentKindsChangeNothing) {
    const term_cell w = weights(2);
    auto c = capture([&] {
        EXPECT_EQ(call(exdistr_statistic_update, {w, integer(1), integer(2)}), 0);
        EXPECT_EQ(call(exdistr_statistic_update, {w, flt(1.0), flt(2.0)}), 0);
        EXPECT_EQ(call(exdistr_statistic_resize, {w, integer(0), atom("x")}), 0);
    });
    EXPECT_EQ(c.err,
              "exdistr_statistic_update/3 - arg 3: Term has invalid type! (a float is expected, not an integer)\n"
              "exdistr_statistic_update/3 - arg 2: Term has invalid type! (an integer is expected, not a float)\n"
              "exdistr_statistic_resize/3 - arg 3: Term has invalid type! (an integer is expected, not an atom)\n");
    // All three refused calls left both groups at 0.
    EXPECT_EQ(printed(w), "[0,0]");
    // es_update_pack takes the weight before the group.
    EXPECT_EQ(call(es_update_pack, {w, flt(0.5), integer(1)}), 1);
    // The weight 0.5 went to group 1.
    EXPECT_EQ(printed(w), "[0,0.5]");
}

// Adding needs the same class and the same number of groups; a refused add leaves the receiver
// unchanged.
TEST_F(StatisticsTest, AddNeedsTheSameClassAndShape) {
    const term_cell a = weights(2), b = weights(2), three = weights(3);
    EXPECT_EQ(call(exdistr_statistic_update, {b, integer(1), flt(1.5)}), 1);
    EXPECT_EQ(call(exdistr_statistic_add, {a, b}), 1);
    // Adding b twice sums its group 1 weight 1.5 + 1.5 = 3 into a. b itself is not emptied by an
    // add.
    EXPECT_EQ(call(exdistr_statistic_add, {a, b}), 1);
    EXPECT_EQ(printed(a), "[0,3]");
    const term_cell target = nominal_target(2, 2);
    auto c = capture([&] {
        // A weightcount_es with 3 groups and a class-count statistic are both refused with the
        // same message. The target handle fails at the look-up.
        EXPECT_EQ(call(exdistr_statistic_add, {a, three}), 0);
        EXPECT_EQ(call(exdistr_statistic_add, {a, class_counts(target, 2)}), 0);
        EXPECT_EQ(call(exdistr_statistic_add, {a, target}), 0);  // quiet look-up
    });
    EXPECT_EQ(c.err,
              "weightcount_es: can only add a weightcount_es of as many groups\n"
              "weightcount_es: can only add a weightcount_es of as many groups\n"
              "exdistr_statistic_add/2 - arg 2: invalid c object ID \n");
    // The refused adds left a as it was after the two good ones.
    EXPECT_EQ(printed(a), "[0,3]");
}

TEST_F(StatisticsTest, ClassCountsPerGroupAndClass) {
    const term_cell target = nominal_target(3, 3, {0, 1, 2});
    const term_cell s = class_counts(target, 2);
    count(target, s, 1, 2, 0.5);
    // The counts are kept group by group. Counting group 1, class 2 with 2 groups of 3 classes
    // lands at index 1*3 + 2 = 5, so only counts[5] is 0.5.
    auto *counts = object<StdNominalES>(s);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(counts->counts[static_cast<size_t>(i)], i == 5 ? 0.5 : 0.0) << i;
    count(target, s, -1, 0, 3.0);  // group -1 counts as group 0
    count(target, s, 0, 1, 1.0);
    // One line per group: group 0 got a:3 and b:1, and group 1 got c:0.5.
    EXPECT_EQ(printed(s), "[a:3,b:1,c:0]\n[a:0,b:0,c:0.5]\n");
    const term_cell info = var();
    auto c = capture([&] { EXPECT_EQ(call(exdistr_statistic_rule_info, {s, info}), 1); });
    EXPECT_EQ(c.out, "blablabla\n");
    // The term is 3/4 = 0.75, which matches group 0's largest count 3 over that group's total of
    // 4.
    EXPECT_EQ(text(info), "=(/(3,4),0.75)");
    const term_cell dist = var();
    // Asks for group 1, which holds only class c's 0.5.
    EXPECT_EQ(call(exdistr_statistic_to_prolog, {s, integer(0), integer(1), dist}), 1);
    EXPECT_EQ(text(dist), "[:(a,0),:(b,0),:(c,0.5)]");
    // Group 0 totals 3 + 1 = 4.
    EXPECT_EQ(float_out(std_nominal_es_total_weight, {s, integer(0)}), 4.0);
    EXPECT_EQ(float_out(exdistr_statistic_get_sum_weight, {s, integer(1)}), 0.5);
    uint32_t *trail = m->TR;
    // The list cannot be unified with the three class:weight pairs. After the failure the trail
    // pointer must be back where it was, so no partial bindings stay recorded.
    EXPECT_EQ(call(exdistr_statistic_to_prolog, {s, integer(0), integer(1), list({var(), var(), atom("x")})}), 0);
    EXPECT_EQ(m->TR, trail);
}

TEST_F(StatisticsTest, EntropyInBits) {
    struct Case {
        std::initializer_list<double> counts;
        double bits;
    };
    const Case cases[] = {{{2, 2}, 1.0}, {{4, 0}, 0.0}, {{0, 0}, 0.0}, {{1, 1, 2}, 1.5}};
    for (const Case &k : cases) {
        const int q = static_cast<int>(k.counts.size());
        std::vector<int> classes;
        const term_cell target = nominal_target(q, q);
        // Example c is given class c, so each class value is present in the target.
        for (int c = 0; c < q; ++c) call(sna_set_value, {target, integer(c), integer(c)});
        const term_cell s = class_counts(target, 1);
        int c = 0;
        // The weights of the case are counted into group 0, one class after another.
        for (double x : k.counts) count(target, s, 0, c++, x);
        EXPECT_DOUBLE_EQ(float_out(std_nominal_es_entropy, {s, integer(0)}), k.bits);
    }
}

// A class outside the attribute's classes is refused when it is set, so no example is ever
// counted as another class.
TEST_F(StatisticsTest, ClassesAreCheckedWhereSetAndGroupsWhereRead) {
    // The classes are checked when they are set; the groups are only checked when they are read.
    const term_cell target = nominal_target(2, 3, {0, 1, 1});
    const term_cell s = class_counts(target, 1);
    // Values at and beyond the class count, and negative values, are all refused. Example 2 keeps
    // the class 1 it was built with.
    for (int bad : {2, 255, 256, 257, 300, -1, -255}) {
        auto c = capture([&] { EXPECT_EQ(call(sna_set_value, {target, integer(2), integer(bad)}), 0); });
        EXPECT_EQ(c.err, "sna_set_value/3 - arg 3: class out of range: " + std::to_string(bad) + "\n");
        const term_cell kept = var();
        EXPECT_EQ(call(sna_get_value, {target, integer(2), kept}), 1);
        EXPECT_EQ(deref(kept), integer(1)) << bad;
    }
    // Selecting example 2 makes the next update count into that example's class 1, which prints as
    // b.
    EXPECT_EQ(call(sa_select_target, {target, integer(2), var()}), 1);
    EXPECT_EQ(call(exdistr_statistic_update, {s, integer(0), flt(1.0)}), 1);
    EXPECT_EQ(printed(s), "[a:0,b:1]");
    // The statistic has one group, so group 1 is refused on read.
    auto c = capture([&] { EXPECT_EQ(call(std_nominal_es_entropy, {s, integer(1), var()}), 0); });
    EXPECT_EQ(c.err, "std_nominal_es_entropy/3: the statistic has no group 1\n");
    // Copying takes no class the attribute has not.
    const term_cell wide = nominal_target(3, 3, {2, 0, 0});
    // Example 0 of wide has class 2, which this two-class target does not have. The whole copy is
    // refused, and example 0 of target keeps class 0.
    c = capture([&] { EXPECT_EQ(call(target_value_copy_from, {target, wide}), 0); });
    EXPECT_EQ(c.err, "stored_nominal_attribute: example 0 has class 2, which this attribute has not (values: 2)\n");
    EXPECT_EQ(call(sna_get_value, {target, integer(0), integer(0)}), 1);
}

// Each case must be refused with exactly the message given. The elements of a list are numbered
// from 1 in the messages.
TEST_F(StatisticsTest, CreationRefusesWhatCannotWork) {
    const term_cell real = create("stored_real_attribute", integer(3));
    const term_cell empty = create("stored_nominal_attribute", s("f", {nil_atom, integer(3)}));
    const term_cell w = weights(1);
    struct Case {
        const char *type;
        term_cell init;
        const char *message;
    };
    const Case cases[] = {
        {"std_nominal_es", real, "std_nominal_es: the target has no class values\n"},
        {"std_nominal_es", empty, "std_nominal_es: the target has no class values\n"},
        {"std_nominal_es", w, "std_nominal_es: the initialisation term is no target handle\n"},
        {"std_nominal_es", handle(4000), "std_nominal_es: the initialisation term is no target handle\n"},
        {"group_es", list({w, atom("x")}), "group_es: element 2 of the list is no statistic\n"},
        {"group_es", list({real}), "group_es: element 1 of the list is no statistic\n"},
    };
    // refused returns the error text written when creation fails.
    for (const Case &k : cases) EXPECT_EQ(refused(k.type, k.init), k.message) << k.type;
}

// Resize and update go through to every member. BareES accepts them and changes nothing.
TEST_F(StatisticsTest, BundlesForwardToTheirMembers) {
    const term_cell a = create("weightcount_es", nil_atom), b = create("weightcount_es", nil_atom);
    const term_cell g = create("group_es", list({bare(), a, b}));
    EXPECT_EQ(call(exdistr_statistic_resize, {g, integer(0), integer(2)}), 1);
    EXPECT_EQ(call(exdistr_statistic_update, {g, integer(1), flt(2.0)}), 1);
    // Each member prints in order, separated by ", ".
    EXPECT_EQ(printed(g), "bare, [0,2], [0,2]");
    // The first member with a weight answers: BareES answers -1.0 and is skipped.
    EXPECT_EQ(float_out(exdistr_statistic_get_sum_weight, {g, integer(1)}), 2.0);
    const term_cell out = var();
    EXPECT_EQ(call(exdistr_statistic_needs_ex_reg, {g, out}), 1);
    EXPECT_EQ(deref(out), integer(0));
    // A clone has empty members of the same classes.
    const term_cell clone = var();
    EXPECT_EQ(call(exdistr_statistic_clone, {g, clone}), 1);
    // The cloned weight members have not been resized, so they print as empty lists.
    EXPECT_EQ(printed(deref(clone)), "bare, [], []");
    // The weightcount_es members have only groups 0 and 1. The failed update leaves every member's
    // weights as they were.
    auto c = capture([&] { EXPECT_EQ(call(exdistr_statistic_update, {g, integer(2), flt(1.0)}), 0); });
    EXPECT_EQ(c.err, "group_es: a member has no group 2\n");
    EXPECT_EQ(printed(g), "bare, [0,2], [0,2]");
}

// Asking twice for the same member gives back the member's existing slot each time, not a new one.
TEST_F(StatisticsTest, AMemberHasOneHandle) {
    const term_cell a = create("weightcount_es", nil_atom);
    const term_cell made = create("weightcount_es", nil_atom);
    const term_cell g = create("group_es", list({a, made}));
    const term_cell h1 = var(), h2 = var();
    EXPECT_EQ(call(group_es_get_statistic_prolog, {g, integer(0), h1}), 1);
    EXPECT_EQ(call(group_es_get_statistic_prolog, {g, integer(0), h2}), 1);
    EXPECT_EQ(id_of(deref(h1)), id_of(a));
    EXPECT_EQ(id_of(deref(h2)), id_of(a));
    // The group has members 0 and 1 only.
    auto c = capture([&] { EXPECT_EQ(call(group_es_get_statistic_prolog, {g, integer(2), var()}), 0); });
    EXPECT_EQ(c.err, "group_es_get_statistic_prolog/3: the group has no member 2\n");
    // a is not a group_es, so the look-up fails and writes its HeapGetFromTerm line before the
    // argument error.
    c = capture([&] { EXPECT_EQ(call(group_es_get_statistic_prolog, {a, integer(0), var()}), 0); });
    EXPECT_EQ(c.err, "HeapGetFromTerm returns 0\ngroup_es_get_statistic_prolog/3 - arg 1: invalid c object ID \n");
}

TEST_F(StatisticsTest, DeletingAMemberBeforeOrAfterItsBundle) {
    // The member's slot first: the bundle still counts into it, and a new handle is made for it.
    const term_cell a = create("weightcount_es", nil_atom);
    const term_cell g = create("group_es", list({a}));
    EXPECT_EQ(call(exdistr_statistic_resize, {g, integer(0), integer(1)}), 1);
    ExdistrStatistic *member = object<ExdistrStatistic>(a);
    // The two references are a's slot and the bundle.
    EXPECT_EQ(member->references(), 2);
    EXPECT_EQ(call(delete_c_object, {a}), 1);
    // Deleting the slot unregisters the member, so its id is -1, while the bundle's reference
    // keeps it alive.
    EXPECT_EQ(member->id, -1);
    EXPECT_EQ(call(exdistr_statistic_update, {g, integer(0), flt(1.5)}), 1);
    const term_cell again = var();
    // The member has no slot now, so a fresh handle is made, and it shows the 1.5 counted after
    // the deletion.
    EXPECT_EQ(call(group_es_get_statistic_prolog, {g, integer(0), again}), 1);
    EXPECT_EQ(printed(deref(again)), "1.5");
    EXPECT_EQ(call(delete_c_object, {g}), 1);
    // The new handle keeps the member readable after the bundle is deleted.
    EXPECT_EQ(printed(deref(again)), "1.5");
    EXPECT_EQ(call(delete_c_object, {deref(again)}), 1);
    // The bundle's slot first: the member lives on in its own slot.
    const term_cell b = create("weightcount_es", nil_atom);
    const term_cell g2 = create("group_es", list({b}));
    EXPECT_EQ(call(delete_c_object, {g2}), 1);
    // Deleting the bundle gave up its reference; b's slot holds the last one and b still works.
    EXPECT_EQ(object<ExdistrStatistic>(b)->references(), 1);
    EXPECT_EQ(call(exdistr_statistic_resize, {b, integer(0), integer(1)}), 1);
}

TEST_F(StatisticsTest, AStatisticOutlivesItsTargetsSlot) {
    const term_cell target = nominal_target(2, 2, {0, 1});
    const term_cell s = class_counts(target, 1);
    count(target, s, 0, 1, 1.0);
    // Deleting the target's slot does not stop the statistic from reading class names and classes
    // through its own reference.
    EXPECT_EQ(call(delete_c_object, {target}), 1);
    const term_cell dist = var();
    EXPECT_EQ(call(exdistr_statistic_to_prolog, {s, integer(0), integer(0), dist}), 1);
    EXPECT_EQ(text(dist), "[:(a,0),:(b,1)]");
    EXPECT_EQ(call(exdistr_statistic_update, {s, integer(0), flt(1.0)}), 1);  // still class b
}

TEST_F(StatisticsTest, StatisticsAreNotCopied) {
    const term_cell a = weights(1), b = weights(1);
    // The statistic's id stands for its own slot, so copying one statistic onto another is
    // refused. a's id stays unchanged.
    auto c = capture([&] { EXPECT_EQ(call(copy_c_object, {integer(id_of(a)), integer(id_of(b))}), 0); });
    EXPECT_EQ(c.err, "copy_c_object/2 : a statistic is not copied (its id is its own handle's)\n");
    EXPECT_EQ(object<ExdistrStatistic>(a)->id, id_of(a));
}

}  // namespace
}  // namespace nodemetrics_test
