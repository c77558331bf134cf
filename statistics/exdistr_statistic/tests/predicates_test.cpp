// The predicate layer: module settings, argument forms and the messages of bad handles.
#include "nodemetrics_fixture.h"

namespace nodemetrics_test {
namespace {

class PredicatesTest : public NodemetricsTest {};

TEST_F(PredicatesTest, ModuleSettings) {
    auto c = capture([&] { EXPECT_EQ(call(set_special_min, {integer(2)}), 0); });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "Term has invalid type!\n");
    EXPECT_EQ(nodemetrics_settings().special_min, 5.0);
    c = capture([&] { EXPECT_EQ(call(set_special_min, {flt(2.5)}), 1); });
    EXPECT_EQ(c.out, "Setting special min to 2.5\n");
    EXPECT_EQ(call(set_heur_total, {integer(100)}), 1);
    EXPECT_EQ(nodemetrics_settings().heuristic_total, 100.0);
    EXPECT_EQ(call(set_run_mode, {integer(3)}), 1);
    EXPECT_EQ(nodemetrics_settings().run_mode, 3);
    const term_cell counts = var();
    EXPECT_EQ(call(get_stat_update_counts, {counts}), 1);
    EXPECT_EQ(text(counts), "[0,0,0,0,0,0]");
    EXPECT_EQ(call(get_stat_update_counts, {atom("foo")}), 1);
}

TEST_F(PredicatesTest, PackWalkChecksItsElements) {
    EXPECT_EQ(call(oot_calc_stats2, {list({s("p", {integer(1), atom("x")})}), integer(0), var()}), 1);
    auto c = capture([&] { EXPECT_EQ(call(oot_calc_stats2, {list({s("p", {atom("a"), atom("x")})}), integer(0), var()}), 0); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");
}

TEST_F(PredicatesTest, CountingAListOfExamples) {
    const term_cell target = nominal_target(2, 6, {0, 0, 0, 1, 1});
    const term_cell stat = class_counts(target, 1);
    EXPECT_EQ(call(es_update_l, {target, stat, integer(0), list({list({integer(3)}, flt(1.0)), s("w", {atom("e5"), flt(2.0)})})}), 1);
    const term_cell dist = var();
    EXPECT_EQ(call(exdistr_statistic_to_prolog, {stat, integer(0), integer(0), dist}), 1);
    EXPECT_EQ(text(dist), "[:(a,0),:(b,3)]");
    // A bad element anywhere counts nothing.
    auto c = capture([&] {
        EXPECT_EQ(call(es_update_l, {target, stat, integer(0), list({list({integer(0)}, flt(1.0)), list({integer(9)}, flt(1.0))})}), 0);
        EXPECT_EQ(call(es_update_l, {target, stat, integer(0), list({list({integer(0)}, flt(1.0)), list({integer(1)}, integer(1))})}), 0);
        EXPECT_EQ(call(es_update_l, {target, stat, integer(1), list({list({integer(0)}, flt(1.0))})}), 0);
    });
    EXPECT_EQ(c.err,
              "es_update_l/4: no example 9\n"
              "Term has invalid type!\n"
              "es_update_l/4: the statistic has no group 1\n");
    const term_cell same = var();
    EXPECT_EQ(call(exdistr_statistic_to_prolog, {stat, integer(0), integer(0), same}), 1);
    EXPECT_EQ(text(same), "[:(a,0),:(b,3)]");
}

TEST_F(PredicatesTest, BadHandlesFailWithTheConventionsMessage) {
    const term_cell stat = create("weightcount_es", nil_atom);
    const term_cell gain = create("gain_esh", s("f", {integer(2), owner()}));
    const term_cell packs = create("packs_info", nil_atom);
    struct Case {
        int (*pred)(machine *);
        std::vector<term_cell> args;
        std::string err;
    };
    const std::string lost = "HeapGetFromTerm returns 0\n";
    const Case cases[] = {
        {exdistr_statistic_update, {atom("x"), integer(0), flt(1.0)},
         "Illegal prolog id: -1\n" + lost + "exdistr_statistic_update/3 - arg 1: invalid c object ID \n"},
        {exdistr_statistic_update, {handle(5000), integer(0), flt(1.0)},
         "Invalid cheap id: 5000\n" + lost + "exdistr_statistic_update/3 - arg 1: invalid c object ID \n"},
        {exdistr_statistic_reset, {gain}, lost + "exdistr_statistic_reset/1 - arg 1: invalid c object ID \n"},
        {es_update_pack, {packs, flt(1.0), integer(0)}, lost + "es_update_pack/3 - arg 1: invalid c object ID \n"},
        {exsplit_heuristic_get_value, {stat, var()}, "exsplit_heuristic_get_value/2 - arg 1: invalid c object ID \n"},
        {exsplit_heuristic_calculate, {gain, stat, packs, integer(0)},
         lost + "exsplit_heuristic_calculate/4 - arg 3: invalid c object ID \n"},
        {chi_esh_set_gini_splitting, {gain, integer(1)}, lost + "chi_esh_set_gini_splitting/2 - arg 1: invalid c object ID \n"},
        {mdl_esh_set_dl_leaf, {gain, flt(1.0)}, lost + "mdl_esh_set_dl_leaf/2 - arg 1: invalid c object ID \n"},
        {std_nominal_es_total_weight, {stat, integer(0), var()},
         lost + "std_nominal_es_total_weight/3 - arg 1: invalid c object ID \n"},
        {packs_info_is_reuse_allowed, {stat}, "packs_info_is_reuse_allowed/1 - arg 1: invalid c object ID \n"},
        {mic_get_info, {packs, stat, var()}, lost + "mic_get_info/3 - arg 1: invalid c object ID \n"},
    };
    for (const Case &k : cases) {
        int n = 1;
        for (term_cell a : k.args) m->A[n++] = a;
        const int32_t saved = m->term_ref_count;
        auto c = capture([&] { EXPECT_EQ(k.pred(m), 0); });
        m->term_ref_count = saved;
        EXPECT_EQ(c.err, k.err);
    }
    // The objects are kept as they were.
    EXPECT_EQ(the_gapic_heap.live(id_of(gain))->type_name(), std::string("exdistr_heuristic"));
    EXPECT_EQ(call(packs_info_get_size, {packs, integer(0)}), 1);
}

TEST_F(PredicatesTest, ExampleKeys) {
    const term_cell target = nominal_target(2, 12, {0, 1});
    struct Case {
        term_cell key;
        int example;
    };
    const Case cases[] = {{atom("e1"), 0}, {atom("e12"), 11}, {integer(5), 5}, {atom("ex2"), -1}};
    for (const Case &k : cases) {
        if (k.example < 0) {
            auto c = capture([&] { EXPECT_EQ(call(sa_select_target, {target, k.key, var()}), 0); });
            EXPECT_EQ(c.err, "sa_select_target/3: a key is an integer or an atom with a number after its first character (e12)\n");
            continue;
        }
        EXPECT_EQ(call(sa_select_target, {target, k.key, var()}), 1);
        EXPECT_EQ(object<TargetValue>(target)->current_example, k.example);
    }
    auto c = capture([&] { EXPECT_EQ(call(sa_select_target, {target, s("e", {integer(1)}), var()}), 0); });
    EXPECT_NE(c.err.find("a key is an integer"), std::string::npos);
}

TEST_F(PredicatesTest, StartUpCreatesTheSymbolsAndRegistersTheTypes) {
    EXPECT_EQ(gapic_symbol_cell(g_atom_none), atom("none"));
    for (const char *type : {"nodemetrics", "weightcount_es", "group_es", "target_value", "stored_attribute",
                             "stored_nominal_attribute", "stored_real_attribute", "group_sa", "std_nominal_es",
                             "exdistr_heuristic", "gain_esh", "gainratio_esh", "gini_esh", "chi_esh", "mdl_esh",
                             "single_nominal_esc", "exdistr_stopcrit", "minimal_cases_esc", "model_info",
                             "mi_std_nominal", "mi_compound", "packs_info", "real_error", "std_real_es",
                             "slr_real_es", "mi_std_real", "esh_regression", "esh_slr_regression",
                             "esh_ss_reduction", "esh_slr_ss_reduction", "esh_ftest", "nsplit",
                             "randomisation_es", "randomisation_esh"})
        EXPECT_NE(gapic_find_registered_type(type), nullptr) << type;
    auto c = capture([&] { EXPECT_EQ(call(new_c_object, {atom("nodemetrics"), var()}), 0); });
    EXPECT_EQ(c.out, "new_c_object/2 fails\n");
}

}  // namespace
}  // namespace nodemetrics_test
