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
        // Start-up prints a banner, so it runs inside capture. Every test then starts with one
        // empty model, whose handle term is kept in theory.
        capture([] { gapic_module_init_inc_simlearn_simlearn(test_machine()); });
        const term_cell h = var();
        ASSERT_EQ(call(new_c_object, {atom("simlearn_theory"), h}), 1);
        theory = deref(h);
    }

    SimlearnTheory &model() {
        int id = -1;
        // The handle term yields the heap id, and the model is that live heap entry's data.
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
        // Arguments fill A[1], A[2], ... in order, with the output last. The predicate is called
        // directly, and the term reference count is restored afterwards, so repeated calls in one
        // test leave it as they found it.
        for (size_t k = 0; k < args.size(); ++k) m->A[k + 1] = args[k];
        const int32_t saved = m->term_ref_count;
        const int ok = p(m);
        m->term_ref_count = saved;
        if (!ok) return NAN;
        const term_cell v = deref(out);
        // A bound result that is not a float also gives NAN, so an EXPECT_EQ against a number
        // fails in both cases.
        return is_float_term(v) ? float_at(cell_ptr(v)) : NAN;
    }
    // call() on arguments held in a vector.
    int call_with(pred p, const std::vector<term_cell> &args) {
        for (size_t k = 0; k < args.size(); ++k) m->A[k + 1] = args[k];
        const int32_t saved = m->term_ref_count;
        const int result = p(m);
        m->term_ref_count = saved;
        return result;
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
    // A second start-up prints the banner again: the heading, then an empty list.
    const auto c = capture([] { EXPECT_EQ(gapic_module_init_inc_simlearn_simlearn(test_machine()), 1); });
    EXPECT_EQ(c.out, "simlearn test:\n[]\n");
    EXPECT_NE(gapic_find_registered_type("simlearn_theory"), nullptr);
    // Creation with an initial term ignores the term.
    const term_cell h = var();
    // The object is made even though an initial term f(x) is passed.
    EXPECT_EQ(call(register_c_object, {atom("simlearn_theory"), s("f", {atom("x")}), h}), 1);
}

TEST_F(SimlearnTest, OneFinalisedElementHoldsTheRegularisedKernelAndItsInverse) {
    // The first add takes index 0 and makes dim 1.
    EXPECT_EQ(add(2.0), 0);
    EXPECT_EQ(dim(), 1);
    store(0, 0, 3.0);
    const term_cell r = var();
    ASSERT_EQ(call(simlearn_theory_finalize_add, {theory, r}), 1);
    EXPECT_EQ(deref(r), integer(1));
    // After finalising, the stored 3 reads back as 4 because the ridge 1 is now on the diagonal,
    // and the inverse is 1/4.
    EXPECT_EQ(real_result(simlearn_theory_get_kernel_value, {theory, integer(0), integer(0)}), 4.0);
    EXPECT_EQ(model().inverseAt(0, 0), 0.25L);
    EXPECT_EQ(printout(), "0 | 4 \n\n0 i| 0.25 \n\n");
    // get_value returns the element's target, not a prediction.
    EXPECT_EQ(real_result(simlearn_theory_get_value, {theory, integer(0)}), 2.0);
}

TEST_F(SimlearnTest, SecondElementIsPredictedFromTheFirst) {
    add(2.0);
    store(0, 0, 3.0);
    ASSERT_TRUE(finalize());
    EXPECT_EQ(add(5.0), 1);
    store(1, 0, 2.0);
    store(1, 1, 7.0);
    // Inverse 0.25 times target 2 gives alpha 0.5, and alpha times k(1,0) = 2 gives 1.
    EXPECT_DOUBLE_EQ(real_result(simlearn_theory_max_predict, {theory, integer(1)}), 1.0);
    // The kernel entry serves both orders.
    EXPECT_EQ(real_result(simlearn_theory_get_kernel_value, {theory, integer(0), integer(1)}), 2.0);
    // Here prob_predict succeeds and binds 0.0.
    EXPECT_EQ(real_result(simlearn_theory_prob_predict, {theory, integer(1), flt(5.0)}), 0.0);
    // Finalising element 1 forms kernel + I = [[4, 2], [2, 8]].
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
    // Retracting the open position 1 makes it inactive. Its stored k(1,0) = 0.5 is kept until the
    // position is handed out again.
    EXPECT_EQ(call(simlearn_theory_retract_add, {theory, integer(1)}), 1);
    EXPECT_EQ(call(simlearn_theory_is_active, {theory, integer(1)}), 0);
    EXPECT_EQ(call(simlearn_theory_is_active, {theory, integer(0)}), 1);
    // Only present positions are printed.
    EXPECT_EQ(printout(), "0 | 2 \n\n0 i| 0.5 \n\n");
    // The retracted index comes back instead of a fresh one, so dim stays 2.
    EXPECT_EQ(add(4.0), 1);
    EXPECT_EQ(dim(), 2);
    // The reused position starts without the kernel values of the element given back.
    EXPECT_EQ(real_result(simlearn_theory_get_kernel_value, {theory, integer(1), integer(0)}), 0.0);
    EXPECT_EQ(real_result(simlearn_theory_get_value, {theory, integer(1)}), 4.0);
    ASSERT_TRUE(finalize());
    // Both positions are now finalised and no slot is free, so the next add takes fresh index 2
    // and dim becomes 3.
    EXPECT_EQ(add(5.0), 2);

    const term_cell l = var();
    ASSERT_EQ(call(simlearn_theory_get_base_examples, {theory, l}), 1);
    // Base examples run from dim − 1 down to 0.
    EXPECT_EQ(text(l), "[2,1,0]");
    // A given list that differs from [2,1,0] fails.
    EXPECT_EQ(call(simlearn_theory_get_base_examples, {theory, list({integer(2), integer(1)})}), 0);
}

TEST_F(SimlearnTest, RefusedCallsSayWhyAndChangeNothing) {
    add(2.0);
    store(0, 0, 3.0);
    ASSERT_TRUE(finalize());
    add(1.0);  // position 1: the newest, open
    const term_cell other_type = var();
    // A live object of another type, for the wrong-handle case.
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
        {"add while the newest is open", simlearn_theory_add_element, {theory, flt(3.0), var()},
         "simlearn_theory_add_element/3: element 1 is neither finalised nor retracted\n"},
    };
    // The printout and the kernel are taken before the loop, so that afterwards they show that no
    // refused call touched the model.
    std::ostringstream before;
    model().Print(before);
    const auto snapshot = model().kernel;
    for (const Case &c : cases) {
        int result = -1;
        const auto out = capture([&] { result = call_with(c.p, c.args); });
        EXPECT_EQ(result, 0) << c.what;
        // Only the message fragment is required somewhere in the error output.
        EXPECT_NE(out.err.find(c.message), std::string::npos) << c.what << ": " << out.err;
    }
    std::ostringstream after;
    model().Print(after);
    EXPECT_EQ(after.str(), before.str());
    EXPECT_EQ(model().kernel, snapshot);
    // dim is still 2, so the refused add grew nothing.
    EXPECT_EQ(dim(), 2);
}

TEST_F(SimlearnTest, FinaliseAndRetractTakeOnlyAnOpenNewestElement) {
    auto refused = [&](pred p, std::initializer_list<term_cell> args, const char *message) {
        int result = -1;
        const auto out = capture([&] { result = call(p, args); });
        EXPECT_EQ(result, 0) << message;
        EXPECT_NE(out.err.find(message), std::string::npos) << out.err;
    };
    // On an empty model there is no newest element to finalise.
    refused(simlearn_theory_finalize_add, {theory, var()}, "the model has no element");
    // Index 0 is past dim 0, so the range check refuses it before the newest check.
    refused(simlearn_theory_max_predict, {theory, integer(0), var()}, "index out of range: 0");
    add(1.0);
    store(0, 0, 1.0);
    ASSERT_TRUE(finalize());
    refused(simlearn_theory_finalize_add, {theory, var()}, "element already finalised: 0");
    refused(simlearn_theory_retract_add, {theory, integer(0)}, "element already finalised: 0");
    add(2.0);
    // Retracting the open newest element succeeds once.
    ASSERT_EQ(call(simlearn_theory_retract_add, {theory, integer(1)}), 1);
    refused(simlearn_theory_retract_add, {theory, integer(1)}, "element retracted: 1");
    refused(simlearn_theory_finalize_add, {theory, var()}, "element retracted: 1");
    // Only one slot is free, so the refused second retract did not push it again.
    EXPECT_EQ(model().freeSlots, std::vector<int>{1});
    // A result that cannot match fails before the model changes.
    EXPECT_EQ(call(simlearn_theory_add_element, {theory, flt(3.0), integer(7)}), 0);
    EXPECT_EQ(model().freeSlots, std::vector<int>{1});
    EXPECT_EQ(add(3.0), 1);
    store(1, 1, 1.0);
    // An output other than 1 makes finalise fail and leaves element 1 open; the call with 1 then
    // succeeds.
    EXPECT_EQ(call(simlearn_theory_finalize_add, {theory, integer(2)}), 0);
    EXPECT_EQ(model().finalised[1], 0);
    EXPECT_EQ(call(simlearn_theory_finalize_add, {theory, integer(1)}), 1);
}

TEST_F(SimlearnTest, SingularUpdateIsRefusedAndTheRidgeUndone) {
    add(1.0);
    // With k = −1 and no element before it, s = −1 + 1 = 0.
    store(0, 0, -1.0);  // s = k + 1 = 0
    const auto out = capture([&] { EXPECT_FALSE(finalize()); });
    EXPECT_EQ(out.err, "simlearn_theory_finalize_add/2: element 0 cannot be finalised: its pivot is 0\n");
    // The refusal came before the +1, so the entry still reads −1 and the inverse is still 0.
    EXPECT_EQ(real_result(simlearn_theory_get_kernel_value, {theory, integer(0), integer(0)}), -1.0);
    EXPECT_EQ(model().inverseAt(0, 0), 0.0L);
    // Storing 3 makes s = 4, which finalises with inverse 1/4.
    store(0, 0, 3.0);
    EXPECT_TRUE(finalize());
    EXPECT_EQ(model().inverseAt(0, 0), 0.25L);
}

// Every real a call takes must be a finite number; a prediction beyond a double's range is
// refused as well. Each refusal names the predicate and the value, and changes nothing.
TEST_F(SimlearnTest, ValuesThatAreNotFiniteAreRefused) {
    // Target 1e308 with k(0,0) = 0 gives s = 1 and inverse 1.
    add(1e308);
    store(0, 0, 0.0);
    ASSERT_TRUE(finalize());
    add(2.0);
    // k(1,0) = 1e308 makes the prediction 1 · 1e308 · 1e308 = 1e616, beyond a double's range,
    // which the max_predict case expects to be refused as inf.
    store(1, 0, 1e308);
    const struct {
        pred p;
        std::vector<term_cell> args;
        const char *message;
    } cases[] = {
        {simlearn_theory_add_element, {theory, flt(NAN), var()}, "simlearn_theory_add_element/3: the target is not a finite number: nan\n"},
        {simlearn_theory_add_element, {theory, flt(INFINITY), var()}, "simlearn_theory_add_element/3: the target is not a finite number: inf\n"},
        {simlearn_theory_store_kernel_value, {theory, integer(1), integer(1), flt(NAN)},
         "simlearn_theory_store_kernel_value/4: the kernel value is not a finite number: nan\n"},
        {simlearn_theory_store_kernel_value, {theory, integer(1), integer(0), flt(-INFINITY)},
         "simlearn_theory_store_kernel_value/4: the kernel value is not a finite number: -inf\n"},
        {simlearn_theory_prob_predict, {theory, integer(1), flt(INFINITY), var()},
         "simlearn_theory_prob_predict/4: the target is not a finite number: inf\n"},
        {simlearn_theory_max_predict, {theory, integer(1), var()},
         "simlearn_theory_max_predict/3: the prediction is not a finite number: inf\n"},
    };
    std::ostringstream before;
    model().Print(before);
    // Each refusal must print exactly its one message.
    for (const auto &c : cases) {
        const auto out = capture([&] { EXPECT_EQ(call_with(c.p, c.args), 0); });
        EXPECT_EQ(out.err, c.message);
    }
    std::ostringstream after;
    model().Print(after);
    EXPECT_EQ(after.str(), before.str());
    EXPECT_EQ(dim(), 2);
}

// ---- Call sequences against kernel ridge regression (ridge 1) -----------------------------------
//
// The expected predictions are numpy's k_x . solve(K + I, y) over the finalised elements, e.g.
// [.5, .5] . solve([[2, .5], [.5, 2]], [1, 2]) = 0.6.

struct Step {
    // One call of a scripted sequence; the helpers below build each kind.
    enum Op { Add, Store, Finalize, Retract, Predict } op;
    int i = 0;  // Add: the index expected; Store, Retract, Predict: the element
    int j = 0;  // Store: the other element
    double v = 0;  // Add: the target; Store: the kernel value; Predict: the prediction expected
    // When set, the step must fail with this text, and the sequence goes on.
    const char *refusal = nullptr;  // the message of a call that must be refused
};

Step added(double y, int index) { return {Step::Add, index, 0, y}; }
Step kernel(int i, int j, double v) { return {Step::Store, i, j, v}; }
Step finalised() { return {Step::Finalize}; }
Step retracted(int i) { return {Step::Retract, i}; }
Step predicted(int i, double v) { return {Step::Predict, i, 0, v}; }
Step refused(Step s, const char *message) {
    s.refusal = message;
    return s;
}

TEST_F(SimlearnTest, CallSequencesPredictAsKernelRidgeRegression) {
    // Elements 0 and 1 with targets 1 and 2, k(0,0) = k(1,1) = 1, k(0,1) = 0.5; the last one
    // added has k = 0.5 with both and target 3.
    const std::vector<Step> third_element = {added(3.0, 2), kernel(2, 0, 0.5), kernel(2, 1, 0.5), kernel(2, 2, 1.0),
                                             predicted(2, 0.6)};
    struct Case {
        const char *what;
        std::vector<Step> steps;
    };
    // In the first case the second element's prediction is 0.5 · 1/2 = 0.25. In the second it is
    // 0.9 · 1/2 = 0.45 before the retract and 0 after it, because the reused row starts at 0.
    std::vector<Case> cases = {
        {"a second add before the first is finalised is refused",
         {added(1.0, 0), kernel(0, 0, 1.0),
          refused(added(2.0, 1), "simlearn_theory_add_element/3: element 0 is neither finalised nor retracted"),
          refused(added(2.0, 1), "simlearn_theory_add_element/3: element 0 is neither finalised nor retracted"),
          finalised(), added(2.0, 1), kernel(1, 0, 0.5), kernel(1, 1, 1.0), predicted(1, 0.25),
          refused(added(3.0, 2), "simlearn_theory_add_element/3: element 1 is neither finalised nor retracted"),
          finalised()}},
        {"a retracted element's position is reused, without its kernel values",
         {added(1.0, 0), kernel(0, 0, 1.0), finalised(), added(5.0, 1), kernel(1, 0, 0.9), kernel(1, 1, 1.0),
          predicted(1, 0.45), retracted(1), added(2.0, 1), predicted(1, 0.0), kernel(1, 0, 0.5), kernel(1, 1, 1.0),
          finalised()}},
        {"refused finalise, retract and predict change nothing",
         {refused(finalised(), "simlearn_theory_finalize_add/2: the model has no element"),
          added(7.0, 0), predicted(0, 0.0), retracted(0), added(1.0, 0), kernel(0, 0, 1.0), finalised(),
          refused(finalised(), "element already finalised: 0"), refused(retracted(0), "element already finalised: 0"),
          added(9.0, 1), refused(predicted(0, 0.0), "not the newest element: 0"),
          refused(retracted(0), "not the newest element: 0"), retracted(1),
          refused(retracted(1), "element retracted: 1"), refused(finalised(), "element retracted: 1"),
          added(2.0, 1), kernel(1, 0, 0.5), kernel(1, 1, 1.0), finalised()}},
    };
    // Every case ends with elements 0 and 1 holding targets 1 and 2 and kernel values 1, 0.5 and
    // 1, so the shared tail adds element 2 and expects 0.6.
    for (Case &c : cases) c.steps.insert(c.steps.end(), third_element.begin(), third_element.end());

    // Four points on a line under a Gaussian kernel, each predicted from those before it, with
    // an element added, predicted and retracted before each.
    const double x[] = {0.0, 0.5, 1.5, 2.0}, y[] = {1.0, -2.0, 0.5, 3.0};
    // The first prediction is 0 because no element comes before it.
    const double expected[] = {0.0, 0.44124845129229767, -0.539882640537409, 0.1156988985347791};
    // Gaussian kernel exp(−d²/2); for example, k(1,0) = exp(−0.125).
    auto k = [&](int a, int b) { return std::exp(-(x[a] - x[b]) * (x[a] - x[b]) / 2); };
    Case gaussian{"a Gaussian kernel, with decoys", {}};
    for (int e = 0; e < 4; ++e) {
        if (e > 0) {
            // The decoy takes fresh index e with target 99 and kernel 0.25. After it is retracted,
            // the real element reuses e, and its prediction shows that no decoy value survived.
            gaussian.steps.push_back(added(99.0, e));
            for (int j = 0; j <= e; ++j) gaussian.steps.push_back(kernel(e, j, 0.25));
            gaussian.steps.push_back(retracted(e));
        }
        gaussian.steps.push_back(added(y[e], e));
        for (int j = 0; j <= e; ++j) gaussian.steps.push_back(kernel(e, j, k(e, j)));
        gaussian.steps.push_back(predicted(e, expected[e]));
        gaussian.steps.push_back(finalised());
    }
    cases.push_back(gaussian);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model for each case, so earlier cases leave nothing behind.
        SetUp();
        for (size_t n = 0; n < c.steps.size(); ++n) {
            const Step &s = c.steps[n];
            SCOPED_TRACE("step " + std::to_string(n));
            const term_cell out = var();
            int result = 0;
            const auto said = capture([&] {
                switch (s.op) {
                case Step::Add: result = call(simlearn_theory_add_element, {theory, flt(s.v), out}); break;
                case Step::Store:
                    result = call(simlearn_theory_store_kernel_value, {theory, integer(s.i), integer(s.j), flt(s.v)});
                    break;
                case Step::Finalize: result = call(simlearn_theory_finalize_add, {theory, out}); break;
                case Step::Retract: result = call(simlearn_theory_retract_add, {theory, integer(s.i)}); break;
                case Step::Predict: result = call(simlearn_theory_max_predict, {theory, integer(s.i), out}); break;
                }
            });
            // A refused step checks only its result and message; later steps still run on the same
            // model.
            if (s.refusal != nullptr) {
                EXPECT_EQ(result, 0);
                EXPECT_NE(said.err.find(s.refusal), std::string::npos) << said.err;
                continue;
            }
            ASSERT_EQ(result, 1) << said.err;
            if (s.op == Step::Add) {
                EXPECT_EQ(deref(out), integer(s.i));
            } else if (s.op == Step::Predict) {
                // Predictions are compared to the expected values within 1e-12.
                EXPECT_NEAR(float_at(cell_ptr(deref(out))), s.v, 1e-12);
            }
        }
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
    // The calls pass the second cell of each handle term. Here the existing model is copied into
    // the new object, as the dim check on the copy shows.
    ASSERT_EQ(call(copy_c_object, {cell_ptr(deref(h))[1], cell_ptr(theory)[1]}), 1);
    const term_cell original = theory;
    theory = deref(h);
    EXPECT_EQ(dim(), 2);
    // The copy carries open element 1 with k(1,0) = 2, so it predicts 1 like the original.
    EXPECT_DOUBLE_EQ(real_result(simlearn_theory_max_predict, {theory, integer(1)}), 1.0);
    store(1, 1, 7.0);
    ASSERT_TRUE(finalize());
    EXPECT_EQ(add(9.0), 2);
    theory = original;
    // Finalising and adding on the copy leave the original at dim 2.
    EXPECT_EQ(dim(), 2);
    // del_element reports that it is unsupported on standard error and still succeeds.
    const auto out = capture([&] { EXPECT_EQ(call(simlearn_theory_del_element, {theory, integer(0)}), 1); });
    EXPECT_EQ(out.err, "unsupported:  CSimlearnTheory::delElement\n");
}

}  // namespace
}  // namespace bridge_test
