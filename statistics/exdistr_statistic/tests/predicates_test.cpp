// The predicate layer: module settings, argument forms and the messages of bad handles.
#include <cmath>
#include <functional>
#include <limits>

#include "nodemetrics_fixture.h"

namespace nodemetrics_test {
namespace {

// Adds nothing to the library fixture. The tests use its helpers and also call predicates directly
// through the registers.
class PredicatesTest : public NodemetricsTest {};

TEST_F(PredicatesTest, ModuleSettings) {
    auto c = capture([&] {
        // special_min takes only a float and heur_total only an integer. Each wrong type fails
        // with a message on the error stream and nothing on standard output.
        EXPECT_EQ(call(set_special_min, {integer(2)}), 0);
        EXPECT_EQ(call(set_heur_total, {flt(0.5)}), 0);
    });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err,
              "set_special_min/1 - arg 1: Term has invalid type! (a float is expected, not an integer)\n"
              "set_heur_total/1 - arg 1: Term has invalid type! (an integer is expected, not a float)\n");
    // The refused calls leave the value from SetUp's reset, 5.0.
    EXPECT_EQ(nodemetrics_settings().special_min, 5.0);
    c = capture([&] { EXPECT_EQ(call(set_special_min, {flt(2.5)}), 1); });
    EXPECT_EQ(c.out, "Setting special min to 2.5\n");
    EXPECT_EQ(call(set_heur_total, {integer(100)}), 1);
    EXPECT_EQ(nodemetrics_settings().heuristic_total, 100.0);
    EXPECT_EQ(call(set_run_mode, {integer(3)}), 1);
    EXPECT_EQ(nodemetrics_settings().run_mode, 3);
    const term_cell counts = var();
    EXPECT_EQ(call(get_stat_update_counts, {counts}), 1);
    // The update counters come back as a list of six zeros.
    EXPECT_EQ(text(counts), "[0,0,0,0,0,0]");
    // An atom does not unify with the counter list, so the call fails.
    EXPECT_EQ(call(get_stat_update_counts, {atom("foo")}), 0);
}

// The heuristic total scales every weight bound: a total of 0 or below is refused and the one
// set before stays.
TEST_F(PredicatesTest, HeuristicTotalsMustBePositive) {
    // Total 2 is the value that both refusals below must leave in place.
    ASSERT_EQ(call(set_heur_total, {integer(2)}), 1);
    for (int total : {0, -5}) {
        auto c = capture([&] { EXPECT_EQ(call(set_heur_total, {integer(total)}), 0); });
        EXPECT_EQ(c.err, "set_heur_total/1 - arg 1: heuristic total out of range: " + std::to_string(total) + "\n");
        EXPECT_EQ(nodemetrics_settings().heuristic_total, 2.0);
    }
    // The guard of the minimum number of cases still holds: a node of 2 examples with at least
    // 2 cases on each side has no acceptable test.
    const term_cell target = nominal_target(2, 2, {0, 1});
    const term_cell node = class_counts(target, 1), split = class_counts(target, 2);
    count(target, node, 0, 0, 1.0);
    count(target, node, 0, 1, 1.0);
    count(target, split, 1, 0, 1.0);
    const term_cell gain = create("gain_esh", s("f", {integer(2), owner()}));
    // In the split, group 1 holds one example and group 0 none. Neither side reaches the minimum,
    // so the value below is none.
    ASSERT_EQ(call(exsplit_heuristic_calculate, {gain, split, node, integer(1)}), 1);
    const term_cell value = var();
    ASSERT_EQ(call(exsplit_heuristic_get_value, {gain, value}), 1);
    EXPECT_EQ(text(value), "none");
}

// No heuristic accepts a score that is not a finite number.
TEST_F(PredicatesTest, GlobalAcceptanceTakesOnlyFiniteScores) {
    // The cases cover positive, negative and zero floats, NaN, both infinities, and terms that are
    // not floats.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        term_cell score;
        int accepted;
    } cases[] = {{flt(0.37), 1}, {flt(-2.0), 1}, {flt(0.0), 1}, {flt(std::nan("")), 0}, {flt(inf), 0},
                 {flt(-inf), 0}, {atom("none"), 0}, {integer(1), 0}};
    for (const char *type : {"gain_esh", "gini_esh", "gainratio_esh", "mdl_esh", "esh_regression"}) {
        const term_cell h = create(type, s("f", {integer(2), owner()}));
        for (const auto &k : cases) {
            const term_cell out = var();
            // The predicate itself succeeds in every case and reports acceptance as 1 or 0 in its
            // output.
            ASSERT_EQ(call(exsplit_heuristic_global_accept, {h, k.score, out}), 1) << type;
            EXPECT_EQ(value_of(out), integer(k.accepted)) << type << " " << text(k.score);
        }
    }
}

// Every output is unified with the caller's term: one that does not match fails, and binds
// nothing.
TEST_F(PredicatesTest, OutputsThatDoNotMatchFail) {
    // Example 1 is of class b. The count below gives b a weight of 1.5 in group 0, so the sum
    // weight is 1.5.
    const term_cell target = nominal_target(2, 4, {0, 1, 1});
    const term_cell stat = class_counts(target, 1);
    count(target, stat, 0, 1, 1.5);
    const term_cell packs = create("packs_info", nil_atom);
    ASSERT_EQ(call(packs_info_add_pack, {packs, integer(3), integer(4)}), 1);
    // x stays unbound throughout. A failed unification that mentions it must not bind it.
    const term_cell x = var();
    struct Case {
        int (*pred)(machine *);
        std::vector<term_cell> args;
    };
    // Each case's last argument is a wrong value for the output. For example, the sum weight is
    // 1.5 and not 1.0, and example 1 holds class 1 and not 0.
    const Case cases[] = {
        {get_stat_update_counts, {list({integer(0)})}},
        {get_model_index, {atom("m3"), integer(3)}},
        {exdistr_statistic_get_sum_weight, {stat, integer(0), flt(1.0)}},
        {exdistr_statistic_to_prolog, {stat, integer(0), integer(0), list({x, atom("b")})}},
        {std_nominal_es_total_weight, {stat, integer(0), atom("w")}},
        {sna_get_value, {target, integer(1), integer(0)}},
        {packs_info_get_size, {packs, integer(4)}},
        {packs_info_get_statistics, {packs, x, integer(1), integer(4), integer(13)}},
        {exdistr_statistic_clone, {stat, atom("copy")}},
        {target_value_get_copy, {target, integer(7)}},
    };
    const int live = the_gapic_heap.LiveCount();
    for (const Case &k : cases) {
        int n = 1;
        for (term_cell a : k.args) m->A[n++] = a;
        const int32_t saved = m->term_ref_count;
        // The predicate is called directly so its result code can be checked; the failure must
        // print nothing.
        auto c = capture([&] { EXPECT_EQ(k.pred(m), 0) << text(k.args.back()); });
        m->term_ref_count = saved;
        EXPECT_EQ(c.err, "");
        EXPECT_EQ(value_of(x), x);
    }
    EXPECT_EQ(the_gapic_heap.LiveCount(), live);  // no copy is left behind
    // The right values do unify: sum weight 1.5, and the statistics call binds x to 3.
    EXPECT_EQ(call(exdistr_statistic_get_sum_weight, {stat, integer(0), flt(1.5)}), 1);
    EXPECT_EQ(call(packs_info_get_statistics, {packs, x, integer(1), integer(4), integer(12)}), 1);
    EXPECT_EQ(value_of(x), integer(3));
}

// Every list the library reads: a cyclic list or a term that is no list raises
// type_error(list, L), a partial list or a variable the instantiation error, and nothing is
// counted or created.
TEST_F(PredicatesTest, ListArgumentsMustBeProperLists) {
    const term_cell target = nominal_target(2, 4);
    const term_cell stat = class_counts(target, 1);
    const term_cell err = var();
    // The real_error object is created with new_c_object/2, and its handle is dereferenced where
    // it is used.
    ASSERT_EQ(call(new_c_object, {atom("real_error"), err}), 1);
    const term_cell split = create("nsplit", s("f", {atom("off"), atom("minmax"), atom("full"), flt(0.0)}));
    ASSERT_EQ(call(set_heur_total, {integer(4)}), 1);
    const term_cell gain = create("gain_esh", s("f", {integer(1), owner()}));
    // The nsplit is initialised and given 4 examples, so its list-reading predicates get as far as
    // their list arguments.
    ASSERT_EQ(call(nsplit_init, {split, target, stat, class_counts(target, 1), gain}), 1);
    ASSERT_EQ(call(nsplit_nb_examples, {split, integer(4)}), 1);
    const term_cell real = create("stored_real_attribute", integer(4));
    const term_cell slr_stat = create("slr_real_es", real);
    ASSERT_EQ(call(exdistr_statistic_resize, {slr_stat, integer(4), integer(1)}), 1);
    const term_cell slr = create("esh_slr_regression", s("f", {integer(1), owner()}));
    const term_cell ids = list({integer(0)});
    const term_cell one = list({flt(1.0)});

    using Site = std::function<void(term_cell)>;  // puts the arguments of a call with the list
    // Places the terms in registers A[1] onward for the site's predicate to read.
    auto args = [&](std::initializer_list<term_cell> a) {
        int n = 1;
        for (term_cell t : a) m->A[n++] = t;
    };
    // Builds sites that pass the list as the whole initialisation term of a type. type is captured
    // by value because the inner lambda outlives the outer call.
    auto creating = [&](const char *type) { return [&, type](term_cell l) { args({atom(type), l, var()}); }; };
    // The owner term f(Split, Node) with either index list replaced by the list under test.
    auto owner_with = [&](term_cell split_indices, term_cell node_indices) {
        return s("f", {split_indices, node_indices});
    };
    const struct {
        const char *what;
        int (*pred)(machine *);
        Site put;
    } sites[] = {
        {"set_target_vector/1", set_target_vector, [&](term_cell l) { args({l}); }},
        {"real_error_update/3 arg 2", real_error_update, [&](term_cell l) { args({deref(err), l, one}); }},
        {"real_error_update/3 arg 3", real_error_update, [&](term_cell l) { args({deref(err), one, l}); }},
        {"oot_calc_stats2/3", oot_calc_stats2, [&](term_cell l) { args({l, integer(0), var()}); }},
        {"es_update_l/4", es_update_l, [&](term_cell l) { args({target, stat, integer(0), l}); }},
        {"nsplit_add_example/4", nsplit_add_example, [&](term_cell l) { args({split, integer(0), flt(1.0), l}); }},
        {"nsplit_load_column/3 arg 2", nsplit_load_column, [&](term_cell l) { args({split, l, one}); }},
        {"nsplit_load_column/3 arg 3", nsplit_load_column, [&](term_cell l) { args({split, ids, l}); }},
        {"exsplit_heuristic_announce_example_ids/3", exsplit_heuristic_announce_example_ids,
         [&](term_cell l) { args({slr, l, slr_stat}); }},
        {"esh_slr_regression_announce_example_ids/3", esh_slr_regression_announce_example_ids,
         [&](term_cell l) { args({slr, l, slr_stat}); }},
        {"stored_nominal_attribute", register_c_object,
         [&](term_cell l) { args({atom("stored_nominal_attribute"), s("f", {l, integer(3)}), var()}); }},
        {"gain_esh split indices", register_c_object,
         [&](term_cell l) { args({atom("gain_esh"), s("f", {integer(2), owner_with(l, list({integer(0)}))}), var()}); }},
        {"gini_esh node indices", register_c_object,
         [&](term_cell l) { args({atom("gini_esh"), s("f", {integer(2), owner_with(list({integer(0)}), l)}), var()}); }},
        {"chi_esh node indices", register_c_object,
         [&](term_cell l) {
             // chi_esh takes an extra float after the owner.
             args({atom("chi_esh"), s("f", {integer(2), owner_with(list({integer(0)}), l), flt(0.5)}), var()});
         }},
        {"gainratio_esh split indices", register_c_object,
         [&](term_cell l) { args({atom("gainratio_esh"), s("f", {integer(2), owner_with(l, ids)}), var()}); }},
        {"mdl_esh node indices", register_c_object,
         [&](term_cell l) { args({atom("mdl_esh"), s("f", {integer(2), owner_with(ids, l)}), var()}); }},
        {"esh_regression node indices", register_c_object,
         [&](term_cell l) { args({atom("esh_regression"), s("f", {integer(1), owner_with(ids, l)}), var()}); }},
        {"esh_slr_regression split indices", register_c_object,
         [&](term_cell l) { args({atom("esh_slr_regression"), s("f", {integer(1), owner_with(l, ids)}), var()}); }},
        {"minimal_cases_esc node indices", register_c_object,
         [&](term_cell l) { args({atom("minimal_cases_esc"), s("f", {integer(2), owner_with(ids, l)}), var()}); }},
        {"single_nominal_esc node indices", register_c_object,
         [&](term_cell l) { args({atom("single_nominal_esc"), s("f", {integer(2), flt(0.05), owner_with(ids, l)}), var()}); }},
        {"mi_std_nominal", register_c_object, [&](term_cell l) { args({atom("mi_std_nominal"), owner_with(ids, l), var()}); }},
        {"mi_std_real", register_c_object, [&](term_cell l) { args({atom("mi_std_real"), owner_with(ids, l), var()}); }},
        {"mi_compound builders", register_c_object,
         [&](term_cell l) { args({atom("mi_compound"), s("f", {owner(), l}), var()}); }},
        {"esh_ss_reduction", register_c_object, creating("esh_ss_reduction")},
        {"esh_slr_ss_reduction", register_c_object, creating("esh_slr_ss_reduction")},
        {"esh_ftest members", register_c_object,
         [&](term_cell l) { args({atom("esh_ftest"), s("f", {flt(0.05), owner(), l}), var()}); }},
        {"group_es", register_c_object, creating("group_es")},
        {"group_sa", register_c_object, creating("group_sa")},
    };
    // These snapshots of the statistic's distribution and the error accumulator are compared
    // before and after all sites, to show nothing was counted.
    auto counts = [&] {
        const term_cell out = var();
        EXPECT_EQ(call(exdistr_statistic_to_prolog, {stat, integer(0), integer(0), out}), 1);
        return text(out);
    };
    auto errors = [&] {
        const term_cell out = var();
        EXPECT_EQ(call(real_error_get, {deref(err), out}), 1);
        return text(out);
    };
    const std::string counted = counts(), no_errors = errors();
    const int live = the_gapic_heap.LiveCount();
    for (const auto &site : sites) {
        // A two-element list whose second tail points back to its head, so walking it never
        // reaches nil. It is rebuilt for each site.
        term_cell cyclic = list({integer(0), integer(1)});
        list_pair(deref(list_pair(cyclic)[1]))[1] = cyclic;
        // The cyclic list, an atom, a compound and a list ending in an atom must give type_error.
        // A partial list and a variable must give instantiation_error.
        const struct {
            term_cell list;
            const char *formal;
        } kinds[] = {{cyclic, "type_error"}, {atom("foo"), "type_error"}, {s("f", {integer(1)}), "type_error"},
                     {list({integer(0)}, atom("bar")), "type_error"}, {list({integer(0)}, var()), "instantiation_error"},
                     {var(), "instantiation_error"}};
        for (const auto &k : kinds) {
            SCOPED_TRACE(std::string(site.what) + " " + k.formal);
            site.put(k.list);
            // The term reference count is restored after every call, including the raising ones.
            const int32_t saved = m->term_ref_count;
            const int result = site.pred(m);
            m->term_ref_count = saved;
            ASSERT_EQ(result, FOREIGN_RAISE);
            // On FOREIGN_RAISE the exception term is read back from A[1].
            const term_cell ball = deref(m->A[1]);
            ASSERT_TRUE(is_structure(ball));
            // The ball's first argument is the formal error term.
            const term_cell formal = deref(cell_ptr(ball)[1]);
            if (std::string(k.formal) == "instantiation_error") {
                EXPECT_EQ(formal, atom("instantiation_error"));
                continue;
            }
            ASSERT_TRUE(is_structure(formal));
            // For type_error, argument 1 must be the atom list and argument 2 the term that was
            // passed.
            EXPECT_EQ(text(deref(cell_ptr(formal)[1])), "list");
            EXPECT_EQ(deref(cell_ptr(formal)[2]), deref(k.list));  // the culprit is the whole term
        }
    }
    // After all sites and kinds, no heap object is left, nothing is counted and no error is
    // recorded.
    EXPECT_EQ(the_gapic_heap.LiveCount(), live);
    EXPECT_EQ(counts(), counted);
    EXPECT_EQ(errors(), no_errors);
}

TEST_F(PredicatesTest, PackWalkChecksItsElements) {
    // A pack element p(N, X) with an integer N is accepted; an atom in that place fails with the
    // bare type message.
    EXPECT_EQ(call(oot_calc_stats2, {list({s("p", {integer(1), atom("x")})}), integer(0), var()}), 1);
    auto c = capture([&] { EXPECT_EQ(call(oot_calc_stats2, {list({s("p", {atom("a"), atom("x")})}), integer(0), var()}), 0); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");
}

TEST_F(PredicatesTest, CountingAListOfExamples) {
    const term_cell target = nominal_target(2, 6, {0, 0, 0, 1, 1});
    const term_cell stat = class_counts(target, 1);
    // [3|1.0] counts example 3 (class b) with weight 1. w(e5, 2.0) counts example 4 (class b) with
    // weight 2, since e-keys number from 1. b totals 3.
    EXPECT_EQ(call(es_update_l, {target, stat, integer(0), list({list({integer(3)}, flt(1.0)), s("w", {atom("e5"), flt(2.0)})})}), 1);
    const term_cell dist = var();
    EXPECT_EQ(call(exdistr_statistic_to_prolog, {stat, integer(0), integer(0), dist}), 1);
    EXPECT_EQ(text(dist), "[:(a,0),:(b,3)]");
    // A bad element anywhere counts nothing.
    auto c = capture([&] {
        // The first element of each call is valid, so these show that nothing is counted before
        // the whole list checks out. The third call asks for group 1 of a one-group statistic.
        EXPECT_EQ(call(es_update_l, {target, stat, integer(0), list({list({integer(0)}, flt(1.0)), list({integer(9)}, flt(1.0))})}), 0);
        EXPECT_EQ(call(es_update_l, {target, stat, integer(0), list({list({integer(0)}, flt(1.0)), list({integer(1)}, integer(1))})}), 0);
        EXPECT_EQ(call(es_update_l, {target, stat, integer(1), list({list({integer(0)}, flt(1.0))})}), 0);
    });
    EXPECT_EQ(c.err,
              "es_update_l/4: no example 9\n"
              "es_update_l/4 - arg 4: Term has invalid type! (a float is expected, not an integer)\n"
              "es_update_l/4: the statistic has no group 1\n");
    const term_cell same = var();
    EXPECT_EQ(call(exdistr_statistic_to_prolog, {stat, integer(0), integer(0), same}), 1);
    // The failed calls leave the distribution exactly as the first call made it.
    EXPECT_EQ(text(same), "[:(a,0),:(b,3)]");
}

TEST_F(PredicatesTest, BadHandlesFailWithTheConventionsMessage) {
    // These handles are of the wrong kind for each case: a statistic where a heuristic is needed
    // and the reverse, or a packs_info where a statistic is needed.
    const term_cell stat = create("weightcount_es", nil_atom);
    const term_cell gain = create("gain_esh", s("f", {integer(2), owner()}));
    const term_cell packs = create("packs_info", nil_atom);
    struct Case {
        int (*pred)(machine *);
        std::vector<term_cell> args;
        std::string err;
    };
    const std::string lost = "HeapGetFromTerm returns 0\n";
    // An atom that is no handle and an unknown id each add their own line before the usual
    // message. Some predicates print the usual message without the HeapGetFromTerm line.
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
    // e1 is example 0 and e12 is example 11, so the number after the first character counts from
    // 1. An integer key is the index itself. ex2 has no number after its first character.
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
    // A compound key is refused with the same kind of message.
    auto c = capture([&] { EXPECT_EQ(call(sa_select_target, {target, s("e", {integer(1)}), var()}), 0); });
    EXPECT_NE(c.err.find("a key is an integer"), std::string::npos);
}

TEST_F(PredicatesTest, StartUpCreatesTheSymbolsAndRegistersTheTypes) {
    // Start-up has created the none symbol, and every listed type name is registered.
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
    // nodemetrics is registered, but new_c_object/2 on it fails and reports this on standard
    // output.
    auto c = capture([&] { EXPECT_EQ(call(new_c_object, {atom("nodemetrics"), var()}), 0); });
    EXPECT_EQ(c.out, "new_c_object/2 fails\n");
}

}  // namespace
}  // namespace nodemetrics_test
