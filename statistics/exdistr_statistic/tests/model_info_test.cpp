// Leaf descriptions and the query-pack record.
#include "nodemetrics_fixture.h"

namespace nodemetrics_test {
namespace {

// Fixture for the leaf-description builders. leaf makes a class-count statistic and a separate
// weight statistic, and the tests place these into bundles.
class ModelInfoTest : public NodemetricsTest {
protected:
    // Set by leaf and read by each test.
    term_cell target = 0, counts = 0, weight = 0;

    // A leaf of weight `w` whose class counts are `group0` (class values a, b, c ...).
    void leaf(std::initializer_list<double> group0, double w) {
        const int q = static_cast<int>(group0.size());
        target = nominal_target(q, q);
        // Example c has class c, so counting at example c adds to class c.
        for (int c = 0; c < q; ++c) EXPECT_EQ(call(sna_set_value, {target, integer(c), integer(c)}), 1);
        counts = class_counts(target, 1);
        int c = 0;
        for (double x : group0) count(target, counts, 0, c++, x);
        // The weight is held in its own weightcount_es with a single group, apart from the class
        // counts; 12 beside counts {2, 5, 5} is just what the first test passes.
        weight = create("weightcount_es", nil_atom);
        EXPECT_EQ(call(exdistr_statistic_resize, {weight, integer(0), integer(1)}), 1);
        EXPECT_EQ(call(exdistr_statistic_update, {weight, integer(0), flt(w)}), 1);
    }
};

TEST_F(ModelInfoTest, CompoundOfNominalBuilders) {
    leaf({2, 5, 5}, 12.0);
    // owner(0, 1) makes the builder read member 1 of the bundle, which is the counts, while the
    // compound's owner(0, 0) reads member 0, the weight.
    const term_cell builder = create("mi_std_nominal", owner(0, 1));
    const term_cell bundle = create("group_es", list({weight, counts}));
    const term_cell compound = create("mi_compound", s("f", {owner(0, 0), list({builder, builder})}));
    const term_cell out = var();
    // The description is f(Weight, Majorities, Distributions, 0) with one entry per builder. The
    // builder is listed twice, so each entry appears twice.
    EXPECT_EQ(call(mic_get_info, {compound, bundle, out}), 1);
    // The majority's tie goes to the class of the highest index.
    EXPECT_EQ(text(out), "f(12,[c,c],[[:(a,2),:(b,5),:(c,5)],[:(a,2),:(b,5),:(c,5)]],0)");
    const term_cell none = var();
    // With no builders the compound reads only the weight, so passing the weight alone succeeds.
    EXPECT_EQ(call(mic_get_info, {create("mi_compound", s("f", {owner(), nil_atom})), weight, none}), 1);
    EXPECT_EQ(text(none), "f(12,[],[],0)");
}

TEST_F(ModelInfoTest, EmptyLeafGivesTheLastClass) {
    leaf({0, 0}, 0.0);
    const term_cell bundle = create("group_es", list({weight, counts}));
    const term_cell compound = create("mi_compound", s("f", {owner(), list({create("mi_std_nominal", owner(0, 1))})}));
    const term_cell out = var();
    EXPECT_EQ(call(mic_get_info, {compound, bundle, out}), 1);
    // With all counts at zero every class ties, and the tie rule picks b, the last of the two
    // classes.
    EXPECT_EQ(text(out), "f(0,[b],[[:(a,0),:(b,0)]],0)");
}

TEST_F(ModelInfoTest, StatisticsOfAnotherKindAreRefused) {
    leaf({1, 1}, 2.0);
    const term_cell builder = create("mi_std_nominal", owner());
    const term_cell compound = create("mi_compound", s("f", {owner(), list({builder})}));
    // Both calls fail, and their messages are captured in call order.
    auto c = capture([&] {
        EXPECT_EQ(call(mic_get_info, {compound, counts, var()}), 0);  // the weight is no weightcount_es
        EXPECT_EQ(call(mic_get_info, {compound, weight, var()}), 0);  // the counts are no std_nominal_es
    });
    EXPECT_EQ(c.err,
              "mi_compound: member 0 of the statistic is no weightcount_es\n"
              "mi_std_nominal: member 0 of the statistic is no std_nominal_es\n");
}

TEST_F(ModelInfoTest, CreationNeedsOwnerHeadsAndBuilders) {
    leaf({1}, 1.0);
    const term_cell builder = create("mi_std_nominal", owner());
    struct Case {
        const char *type;
        term_cell init;
        const char *message;
    };
    // Each case names a type, an initialisation term that the type refuses and the exact message
    // that refused returns.
    const Case cases[] = {
        {"mi_std_nominal", s("f", {list({integer(0)}), nil_atom}), "mi_std_nominal: the owner's node index list is empty\n"},
        {"mi_std_nominal", atom("f"), "mi_std_nominal: the owner is no term f(SplitIndices, NodeIndices)\n"},
        {"mi_compound", s("f", {owner(), list({builder, counts})}), "mi_compound: builder 2 is no model information builder\n"},
        {"mi_compound", s("f", {s("f", {nil_atom, nil_atom}), nil_atom}), "mi_compound: the owner's node index list is empty\n"},
        {"mi_compound", atom("x"), "mi_compound: the initialisation term is no f(Owner, Builders)\n"},
        {"gain_esh", s("f", {integer(2), s("f", {nil_atom, list({integer(0)})})}), "gain_esh: the owner's split index list is empty\n"},
        {"chi_esh", atom("x"), "chi_esh: no owner term (argument 2)\n"},
        {"single_nominal_esc", s("f", {integer(2), flt(1.0), s("f", {list({integer(0)}), nil_atom})}),
         "single_nominal_esc: the owner's node index list is empty\n"},
        {"gini_esh", s("f", {integer(2), s("f", {list({atom("a")}), list({integer(0)})})}),
         "gini_esh: the owner's split indices are no list of integers\n"},
        {"minimal_cases_esc", s("f", {flt(2.0), owner()}), "minimal_cases_esc: MinCases (argument 1 of f(MinCases, Owner)) is no integer\n"},
    };
    // refused returns the text of the creation error.
    for (const Case &k : cases) EXPECT_EQ(refused(k.type, k.init), k.message) << k.type;
}

TEST_F(ModelInfoTest, ACompoundHoldsItsBuildersAndACopyItsOwnArray) {
    leaf({3, 1}, 4.0);
    const term_cell builder = create("mi_std_nominal", owner(0, 1));
    const term_cell bundle = create("group_es", list({weight, counts}));
    const term_cell compound = create("mi_compound", s("f", {owner(), list({builder})}));
    const term_cell other = create("mi_compound", s("f", {owner(), nil_atom}));
    // The copy goes from compound to other, destination first. Deleting the builder and the source
    // afterwards still leaves other able to build the description, with majority a for counts {3,
    // 1}.
    EXPECT_EQ(call(copy_c_object, {integer(id_of(other)), integer(id_of(compound))}), 1);
    EXPECT_EQ(call(delete_c_object, {builder}), 1);
    EXPECT_EQ(call(delete_c_object, {compound}), 1);
    const term_cell out = var();
    EXPECT_EQ(call(mic_get_info, {other, bundle, out}), 1);
    EXPECT_EQ(text(out), "f(4,[a],[[:(a,3),:(b,1)]],0)");
}

TEST_F(ModelInfoTest, ModelKeys) {
    struct Case {
        int (*pred)(machine *);
        term_cell key;
        term_cell expected;
    };
    // An atom key gives the number after its first character minus one, so m3 gives 2 and x07y
    // gives 6. An integer key is taken as it is, and the b1 form adds one to either.
    const Case cases[] = {
        {get_model_index, atom("m3"), integer(2)}, {get_b1_model_index, atom("m3"), integer(3)},
        {get_model_index, atom("m12"), integer(11)}, {get_model_index, atom("x07y"), integer(6)},
        {get_model_index, integer(4), integer(4)}, {get_b1_model_index, integer(4), integer(5)},
    };
    for (const Case &k : cases) {
        const term_cell out = var();
        EXPECT_EQ(call(k.pred, {k.key, out}), 1);
        EXPECT_EQ(deref(out), k.expected);
    }
    // With a bound second argument the call checks the index instead of binding it.
    EXPECT_EQ(call(get_model_index, {atom("m12"), integer(11)}), 1);
    // m has nothing after its first character and mx has no number there. All four keys are
    // refused with the same message.
    const char *const bad[] = {"m", "mx", "[]", "m99999999999"};
    for (const char *key : bad) {
        auto c = capture([&] { EXPECT_EQ(call(get_model_index, {atom(key), var()}), 0); });
        EXPECT_EQ(c.err, "get_model_index/2: a key is an integer or an atom with a number after its first character (e12)\n")
            << key;
    }
    // A compound term is not a key.
    auto c = capture([&] { EXPECT_EQ(call(get_b1_model_index, {s("m", {integer(3)}), var()}), 0); });
    EXPECT_NE(c.err.find("a key is an integer"), std::string::npos);
}

TEST_F(ModelInfoTest, PacksInfoCounts) {
    const term_cell p = create("packs_info", atom("anything"));
    // A new record prints with both flags off and size 0.
    EXPECT_EQ(capture([&] { call(print_c_object, {p}); }).out, "PACKSINFO [allow_reuse=0, reuse=0, size=0]");
    EXPECT_EQ(call(packs_info_add_pack, {p, integer(3), integer(4)}), 1);
    EXPECT_EQ(call(packs_info_add_pack, {p, integer(5), integer(2)}), 1);
    // After packs (3, 4) and (5, 2) the arguments read 8 = 3 + 5, two packs, 6 = 4 + 2 and 22 =
    // 3·4 + 5·2. Asking for three packs fails.
    EXPECT_EQ(call(packs_info_get_statistics, {p, integer(8), integer(2), integer(6), integer(22)}), 1);
    EXPECT_EQ(call(packs_info_get_statistics, {p, integer(8), integer(3), var(), var()}), 0);
    EXPECT_EQ(call(packs_info_get_size, {p, integer(5)}), 1);
    EXPECT_EQ(call(packs_info_get_cr_nb_queries, {p, integer(5)}), 1);
    // Enabling reuse needs it allowed first; clearing the permission later keeps it enabled.
    EXPECT_EQ(call(packs_info_set_reuse_enable, {p, integer(1)}), 1);
    // Enabling reuse without the permission has no effect.
    EXPECT_EQ(call(packs_info_is_reuse_enabled, {p}), 0);
    EXPECT_EQ(call(packs_info_set_allow_reuse, {p, integer(1)}), 1);
    EXPECT_EQ(call(packs_info_set_reuse_enable, {p, integer(1)}), 1);
    EXPECT_EQ(call(packs_info_set_allow_reuse, {p, integer(0)}), 1);
    EXPECT_EQ(call(packs_info_is_reuse_enabled, {p}), 1);
    EXPECT_EQ(call(packs_info_is_reuse_allowed, {p}), 0);
    // Totals past the small integers are refused, the record unchanged.
    auto c = capture([&] { EXPECT_EQ(call(packs_info_add_pack, {p, integer(20000), integer(20000)}), 0); });
    // 20000·20000 = 400000000 would leave the small integers.
    EXPECT_EQ(c.err, "packs_info: the pack totals would leave the range of small integers\n");
    EXPECT_EQ(call(packs_info_get_statistics, {p, integer(8), integer(2), integer(6), integer(22)}), 1);
    const term_cell copy = create("packs_info", nil_atom);
    // The copy, destination first, carries the pack statistics over unchanged.
    EXPECT_EQ(call(copy_c_object, {integer(id_of(copy)), integer(id_of(p))}), 1);
    EXPECT_EQ(call(packs_info_get_statistics, {copy, integer(8), integer(2), integer(6), integer(22)}), 1);
}

}  // namespace
}  // namespace nodemetrics_test
