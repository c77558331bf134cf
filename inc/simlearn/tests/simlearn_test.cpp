// The simlearn predicates through the bridge fixture: the worked examples, the printout, the
// guards (each refused call leaves the model as it was) and the object operations.
#include <cmath>
#include <sstream>

#include "bridge_fixture.h"
#include "gapic/object_predicates.h"
#include "simlearn_predicates.h"

namespace bridge_test {
namespace {

using pred = int (*)(machine *);

class SimlearnTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        capture([] { gapic_module_init_inc_simlearn_simlearn(test_machine()); });
        const term_cell h = var();
        ASSERT_EQ(call(new_c_object, {atom("simlearn_theory"), h}), 1);
        theory = deref(h);
    }

    SimlearnTheory &model() {
        int id = -1;
        PrologIDToInt(ref(theory), &id);
        return *static_cast<SimlearnTheory *>(the_gapic_heap.live(id)->data);
    }
    int add(double y) {
        const term_cell i = var();
        EXPECT_EQ(call(simlearn_theory_add_element, {theory, flt(y), i}), 1);
        return int_value(deref(i));
    }
    void store(int i, int j, double v) {
        EXPECT_EQ(call(simlearn_theory_store_kernel_value, {theory, integer(i), integer(j), flt(v)}), 1);
    }
    bool finalize() { return call(simlearn_theory_finalize_add, {theory, var()}) == 1; }
    // A float result of a predicate whose last argument is the output; NAN when it fails.
    double real_result(pred p, std::initializer_list<term_cell> inputs) {
        std::vector<term_cell> args(inputs);
        const term_cell out = var();
        args.push_back(out);
        for (size_t k = 0; k < args.size(); ++k) m->A[k + 1] = args[k];
        const int32_t saved = m->term_ref_count;
        const int ok = p(m);
        m->term_ref_count = saved;
        if (!ok) return NAN;
        const term_cell v = deref(out);
        return is_float_term(v) ? float_at(cell_ptr(v)) : NAN;
    }
    int dim() {
        const term_cell d = var();
        EXPECT_EQ(call(simlearn_theory_get_dim, {theory, d}), 1);
        return int_value(deref(d));
    }
    std::string printout() {
        return capture([&] { EXPECT_EQ(call(print_c_object, {theory}), 1); }).out;
    }

    term_cell theory = 0;
};

TEST_F(SimlearnTest, StartUpPrintsItsBannerAndRegistersTheType) {
    const auto c = capture([] { EXPECT_EQ(gapic_module_init_inc_simlearn_simlearn(test_machine()), 1); });
    EXPECT_EQ(c.out, "simlearn test:\n[]\n");
    EXPECT_NE(gapic_find_registered_type("simlearn_theory"), nullptr);
    // Creation with an initial term ignores the term.
    const term_cell h = var();
    EXPECT_EQ(call(register_c_object, {atom("simlearn_theory"), s("f", {atom("x")}), h}), 1);
}

TEST_F(SimlearnTest, OneFinalisedElementHoldsTheRegularisedKernelAndItsInverse) {
    EXPECT_EQ(add(2.0), 0);
    EXPECT_EQ(dim(), 1);
    store(0, 0, 3.0);
    const term_cell r = var();
    ASSERT_EQ(call(simlearn_theory_finalize_add, {theory, r}), 1);
    EXPECT_EQ(deref(r), integer(1));
    EXPECT_EQ(real_result(simlearn_theory_get_kernel_value, {theory, integer(0), integer(0)}), 4.0);
    EXPECT_EQ(model().inverseAt(0, 0), 0.25L);
    EXPECT_EQ(printout(), "0 | 4 \n\n0 i| 0.25 \n\n");
    EXPECT_EQ(real_result(simlearn_theory_get_value, {theory, integer(0)}), 2.0);
}

TEST_F(SimlearnTest, SecondElementIsPredictedFromTheFirst) {
    add(2.0);
    store(0, 0, 3.0);
    ASSERT_TRUE(finalize());
    EXPECT_EQ(add(5.0), 1);
    store(1, 0, 2.0);
    store(1, 1, 7.0);
    EXPECT_DOUBLE_EQ(real_result(simlearn_theory_max_predict, {theory, integer(1)}), 1.0);
    // The kernel entry serves both orders.
    EXPECT_EQ(real_result(simlearn_theory_get_kernel_value, {theory, integer(0), integer(1)}), 2.0);
    EXPECT_EQ(real_result(simlearn_theory_prob_predict, {theory, integer(1), flt(5.0)}), 0.0);
    ASSERT_TRUE(finalize());
    // inverse of [[4, 2], [2, 8]] is [[8, -2], [-2, 4]] / 28.
    EXPECT_NEAR(static_cast<double>(model().inverseAt(0, 0)), 8.0 / 28, 1e-15);
    EXPECT_NEAR(static_cast<double>(model().inverseAt(1, 0)), -2.0 / 28, 1e-15);
    EXPECT_NEAR(static_cast<double>(model().inverseAt(1, 1)), 4.0 / 28, 1e-15);
}

TEST_F(SimlearnTest, RetractedIndexIsReusedAndDimStays) {
    add(1.0);
    store(0, 0, 1.0);
    ASSERT_TRUE(finalize());
    EXPECT_EQ(add(3.0), 1);
    store(1, 0, 0.5);
    EXPECT_EQ(call(simlearn_theory_retract_add, {theory, integer(1)}), 1);
    EXPECT_EQ(call(simlearn_theory_is_active, {theory, integer(1)}), 0);
    EXPECT_EQ(call(simlearn_theory_is_active, {theory, integer(0)}), 1);
    // Only present positions are printed.
    EXPECT_EQ(printout(), "0 | 2 \n\n0 i| 0.5 \n\n");
    EXPECT_EQ(add(4.0), 1);
    EXPECT_EQ(dim(), 2);
    // The reused position starts without the kernel values of the element given back.
    EXPECT_EQ(real_result(simlearn_theory_get_kernel_value, {theory, integer(1), integer(0)}), 0.0);
    EXPECT_EQ(real_result(simlearn_theory_get_value, {theory, integer(1)}), 4.0);
    EXPECT_EQ(add(5.0), 2);

    const term_cell l = var();
    ASSERT_EQ(call(simlearn_theory_get_base_examples, {theory, l}), 1);
    EXPECT_EQ(text(l), "[2,1,0]");
    EXPECT_EQ(call(simlearn_theory_get_base_examples, {theory, list({integer(2), integer(1)})}), 0);
}

TEST_F(SimlearnTest, RefusedCallsSayWhyAndChangeNothing) {
    add(2.0);
    store(0, 0, 3.0);
    ASSERT_TRUE(finalize());
    add(1.0);  // position 1: the newest, open
    const term_cell other_type = var();
    ASSERT_EQ(call(new_c_object, {atom("int_array"), other_type}), 1);
    struct Case {
        const char *what;
        pred p;
        std::vector<term_cell> args;
        const char *message;
    } cases[] = {
        {"unknown handle", simlearn_theory_get_dim, {handle(999), var()},
         "simlearn_theory_get_dim/2 - arg 1: invalid c object ID \n"},
        {"handle of another type", simlearn_theory_add_element, {deref(other_type), flt(1.0), var()},
         "simlearn_theory_add_element/3 - arg 1: invalid c object ID \n"},
        {"integer target", simlearn_theory_add_element, {theory, integer(2), var()},
         "simlearn_theory_add_element/3 - arg 2: Term has invalid type! (a float is expected, not an integer)\n"},
        {"float index", simlearn_theory_get_value, {theory, flt(0.0), var()},
         "simlearn_theory_get_value/3 - arg 2: Term has invalid type! (an integer is expected, not a float)\n"},
        {"index past dim", simlearn_theory_store_kernel_value, {theory, integer(2), integer(0), flt(1.0)},
         "simlearn_theory_store_kernel_value/4 - arg 2: index out of range: 2\n"},
        {"negative index", simlearn_theory_get_kernel_value, {theory, integer(0), integer(-1), var()},
         "simlearn_theory_get_kernel_value/4 - arg 3: index out of range: -1\n"},
        {"retract an older element", simlearn_theory_retract_add, {theory, integer(0)},
         "simlearn_theory_retract_add/2 - arg 2: not the newest element: 0\n"},
        {"predict an older element", simlearn_theory_max_predict, {theory, integer(0), var()},
         "simlearn_theory_max_predict/3 - arg 2: not the newest element: 0\n"},
        {"is_active past dim", simlearn_theory_is_active, {theory, integer(5)},
         "simlearn_theory_is_active/2 - arg 2: index out of range: 5\n"},
    };
    std::ostringstream before;
    model().Print(before);
    const auto snapshot = model().kernel;
    for (const Case &c : cases) {
        int result = -1;
        const auto out = capture([&] {
            for (size_t k = 0; k < c.args.size(); ++k) m->A[k + 1] = c.args[k];
            const int32_t saved = m->term_ref_count;
            result = c.p(m);
            m->term_ref_count = saved;
        });
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_NE(out.err.find(c.message), std::string::npos) << c.what << ": " << out.err;
    }
    std::ostringstream after;
    model().Print(after);
    EXPECT_EQ(after.str(), before.str());
    EXPECT_EQ(model().kernel, snapshot);
    EXPECT_EQ(dim(), 2);
}

TEST_F(SimlearnTest, FinaliseAndRetractTakeOnlyAnOpenNewestElement) {
    auto refused = [&](pred p, std::initializer_list<term_cell> args, const char *message) {
        int result = -1;
        const auto out = capture([&] { result = call(p, args); });
        EXPECT_EQ(result, 0) << message;
        EXPECT_NE(out.err.find(message), std::string::npos) << out.err;
    };
    refused(simlearn_theory_finalize_add, {theory, var()}, "the model has no element");
    refused(simlearn_theory_max_predict, {theory, integer(0), var()}, "index out of range: 0");
    add(1.0);
    store(0, 0, 1.0);
    ASSERT_TRUE(finalize());
    refused(simlearn_theory_finalize_add, {theory, var()}, "element already finalised: 0");
    refused(simlearn_theory_retract_add, {theory, integer(0)}, "element already finalised: 0");
    add(2.0);
    ASSERT_EQ(call(simlearn_theory_retract_add, {theory, integer(1)}), 1);
    refused(simlearn_theory_retract_add, {theory, integer(1)}, "element retracted: 1");
    refused(simlearn_theory_finalize_add, {theory, var()}, "element retracted: 1");
    EXPECT_EQ(model().freeSlots, std::vector<int>{1});
    // A result that cannot match fails before the model changes.
    EXPECT_EQ(call(simlearn_theory_add_element, {theory, flt(3.0), integer(7)}), 0);
    EXPECT_EQ(model().freeSlots, std::vector<int>{1});
    EXPECT_EQ(add(3.0), 1);
    store(1, 1, 1.0);
    EXPECT_EQ(call(simlearn_theory_finalize_add, {theory, integer(2)}), 0);
    EXPECT_EQ(model().finalised[1], 0);
    EXPECT_EQ(call(simlearn_theory_finalize_add, {theory, integer(1)}), 1);
}

TEST_F(SimlearnTest, SingularOrNonFiniteUpdateIsRefusedAndTheRidgeUndone) {
    for (double k : {-1.0, double(NAN), double(INFINITY)}) {
        SetUp();
        add(1.0);
        store(0, 0, k);  // s = k + 1
        const auto out = capture([&] { EXPECT_FALSE(finalize()); });
        EXPECT_NE(out.err.find("simlearn_theory_finalize_add/2: element 0 cannot be finalised"),
                  std::string::npos) << out.err;
        const double kept = real_result(simlearn_theory_get_kernel_value, {theory, integer(0), integer(0)});
        if (std::isnan(k)) EXPECT_TRUE(std::isnan(kept)); else EXPECT_EQ(kept, k);
        EXPECT_EQ(model().inverseAt(0, 0), 0.0L);
        store(0, 0, 3.0);
        EXPECT_TRUE(finalize());
        EXPECT_EQ(model().inverseAt(0, 0), 0.25L);
    }
}

TEST_F(SimlearnTest, CopyTakesEveryField) {
    add(2.0);
    store(0, 0, 3.0);
    ASSERT_TRUE(finalize());
    add(1.0);
    store(1, 0, 2.0);
    const term_cell h = var();
    ASSERT_EQ(call(new_c_object, {atom("simlearn_theory"), h}), 1);
    ASSERT_EQ(call(copy_c_object, {cell_ptr(deref(h))[1], cell_ptr(theory)[1]}), 1);
    const term_cell original = theory;
    theory = deref(h);
    EXPECT_EQ(dim(), 2);
    EXPECT_DOUBLE_EQ(real_result(simlearn_theory_max_predict, {theory, integer(1)}), 1.0);
    EXPECT_EQ(add(9.0), 2);
    theory = original;
    EXPECT_EQ(dim(), 2);
    const auto out = capture([&] { EXPECT_EQ(call(simlearn_theory_del_element, {theory, integer(0)}), 1); });
    EXPECT_EQ(out.err, "unsupported:  CSimlearnTheory::delElement\n");
}

}  // namespace
}  // namespace bridge_test
