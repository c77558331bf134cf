// The lsqsolve plug-in on the bridge fixture's machine with nodemetrics started: the fit on
// small fixtures with known answers, the initialisation checks and the predicates' refusals.
#include <cmath>
#include <functional>
#include <vector>

#include "gapic/object_predicates.h"
#include "lsqsolve/lsq_solve.h"
#include "lsqsolve/predicates.h"
#include "nodemetrics_fixture.h"

namespace {

using bridge_test::capture;
using Rows = std::vector<double>;

// Fixture whose helpers build a real target and a model's five-argument initialisation term, then
// read results back through the two predicates, so each test drives the plug-in as the logic side
// would.
class LsqSolveTest : public nodemetrics_test::NodemetricsTest {
protected:
    void SetUp() override {
        NodemetricsTest::SetUp();
        // The static flag runs the plug-in's start-up only in the first test of the process that
        // uses this fixture; the expectation checks that it returns 1.
        static bool started = false;
        if (!started) {
            started = true;
            EXPECT_EQ(gapic_module_init_statistics_lsqsolve_lsqsolve(m), 1);
        }
    }

    // A real target whose example e holds targets[e].
    term_cell real_target(const Rows &targets) {
        // The target's size is the count of targets, so examples 0 to size - 1 exist; each value
        // is set through sra_set_value, which must succeed.
        const term_cell t = create("stored_real_attribute", integer(static_cast<int>(targets.size())));
        for (size_t e = 0; e < targets.size(); ++e)
            EXPECT_EQ(call(sra_set_value, {t, integer(static_cast<int>(e)), flt(targets[e])}), 1);
        return t;
    }

    term_cell float_list(const Rows &values) {
        term_cell l = nil_atom;
        // Consing from the last value back puts the first value at the head of the list.
        for (auto it = values.rbegin(); it != values.rend(); ++it) l = list({flt(*it)}, l);
        return l;
    }

    // Examples [[E|0.0], ...] in the order given.
    term_cell example_cells(const std::vector<int> &examples) {
        term_cell l = nil_atom;
        // Each cell pairs E with a weight of 0.0; example_numbers reads only the head of a cell.
        for (auto it = examples.rbegin(); it != examples.rend(); ++it) l = list({list({integer(*it)}, flt(0.0))}, l);
        return l;
    }

    // Each column given in example order; the initialisation term lists it in reverse.
    term_cell column_lists(const std::vector<Rows> &columns) {
        term_cell l = nil_atom;
        // Reversing undoes read_columns' placement of the k-th float at row N - k. Column {1, 2,
        // 3} goes in as [3, 2, 1], whose first float lands in row 2, so row 2 holds 3 again.
        for (auto it = columns.rbegin(); it != columns.rend(); ++it) l = list({float_list(Rows(it->rbegin(), it->rend()))}, l);
        return l;
    }

    // A model of the examples 0 .. n-1 of `target` in order, with `p` attributes.
    term_cell model(term_cell target, int n, int p, const std::vector<Rows> &columns) {
        std::vector<int> examples;
        for (int e = 0; e < n; ++e) examples.push_back(e);
        // The term lsq(N, P, Examples, Columns, Target) with examples 0 to n - 1, so row r is
        // example r.
        return create("lsqsolve", s("lsq", {integer(n), integer(p), example_cells(examples), column_lists(columns), target}));
    }

    Rows coefficients(term_cell model) {
        const term_cell out = var();
        EXPECT_EQ(call(lsqsolve_coeffs, {model, out}), 1);
        Rows values;
        // Walks the proper list the predicate bound; a non-float element is recorded as NaN so
        // that it fails the comparison rather than being skipped.
        for (term_cell c = deref(out); is_list(c); c = deref(list_pair(c)[1])) {
            const term_cell v = deref(list_pair(c)[0]);
            EXPECT_TRUE(is_float_term(v));
            values.push_back(is_float_term(v) ? float_at(cell_ptr(v)) : NAN);
        }
        return values;
    }

    // Reads R through a fresh variable; a non-float result becomes NaN.
    double residual(term_cell model) {
        const term_cell out = var();
        EXPECT_EQ(call(lsqsolve_resvar, {model, out}), 1);
        const term_cell v = deref(out);
        return is_float_term(v) ? float_at(cell_ptr(v)) : NAN;
    }

    static void expect_near(const Rows &got, const Rows &want, double tolerance) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "coefficient " << i;
    }
};

// ---- Fits with known answers -------------------------------------------------------------------

struct FitCase {
    const char *name;
    Rows targets;
    int p;
    std::vector<Rows> columns;  // in example order
    // Coefficients are [b0, ..., bp], with 0.0 for a dropped column; residual is the
    // root-mean-square residual.
    Rows coefficients;
    double residual;
};

TEST_F(LsqSolveTest, FitsKnownCases) {
    // third serves the identical-columns case. Its Gram matrix [[3,6,6],[6,14,14],[6,14,14]]
    // leaves column 2 a pivot of about 2 - 2 = 0 once columns 0 and 1 are eliminated, so that
    // column is dropped. x = 1, 2, 3 against 1, 2, 4 then gives slope 3/2 and intercept 7/3 - 3 =
    // -2/3. The squared residuals are 1/36, 4/36 and 1/36, so the RMS is sqrt(1/18).
    const double third = 1.0 / 3.0;
    // In the all-zero case the Gram pivot of column 1 is 0 and no lower row has more, so column 1
    // is dropped and the fit rerun. x = 1..4 against 2, 3, 5, 6 gives slope 7/5 = 1.4 and
    // intercept 4 - 2.5 x 1.4 = 0.5. The residuals are 0.1, -0.3, 0.3 and -0.1, giving an RMS of
    // sqrt(0.2 / 4).
    const FitCase cases[] = {
        // Listed in reverse example order: the slope is +1 only when the rows are put back.
        {"exact line", {1, 2, 3}, 1, {{1, 2, 3}}, {0.0, 1.0}, 0.0},
        {"no attributes", {1, 3}, 0, {}, {2.0}, 1.0},
        {"all-zero column dropped", {2, 3, 5, 6}, 2, {{0, 0, 0, 0}, {1, 2, 3, 4}}, {0.5, 0.0, 1.4}, std::sqrt(0.2 / 4)},
        {"fewer columns than attributes", {2, 3, 5, 6}, 2, {{1, 2, 3, 4}}, {0.5, 1.4, 0.0}, std::sqrt(0.2 / 4)},
        {"identical columns", {1, 2, 4}, 2, {{1, 2, 3}, {1, 2, 3}}, {-2 * third, 1.5, 0.0}, std::sqrt(1.0 / 18)},
        // Not collinear, but its pivot after elimination (2e-6) is under the absolute threshold.
        {"tiny column dropped", {1, 2, 3}, 1, {{0.001, 0.002, 0.003}}, {2.0, 0.0}, std::sqrt(2.0 / 3)},
        {"two attributes", {1, 4, 3, 8, 9}, 2, {{0, 1, 0, 1, 2}, {0, 0, 1, 2, 1}},
         {1.0, 3.0, 2.0}, 0.0},
    };
    for (const FitCase &c : cases) {
        SCOPED_TRACE(c.name);
        const term_cell mdl = model(real_target(c.targets), static_cast<int>(c.targets.size()), c.p, c.columns);
        // The tolerance of 1e-4 allows for the pivots and row factors rounded to single precision.
        expect_near(coefficients(mdl), c.coefficients, 1e-4);
        EXPECT_NEAR(residual(mdl), c.residual, 1e-4);
    }
}

TEST_F(LsqSolveTest, DroppedColumnsLeaveTheFitWithoutThem) {
    const Rows targets{3.5, 1.0, 4.25, 7.0, 2.0, 5.5};
    const Rows a{1, 0, 2, 3, 0, 1}, b{0.5, 2, 1, 4, 3, 2}, zero(6, 0.0);
    const term_cell t = real_target(targets);
    const Rows without = coefficients(model(t, 6, 2, {a, b}));
    // Two drops: the second stops at a position counted after the first one was removed.
    const Rows with_zeros = coefficients(model(t, 6, 4, {zero, a, zero, b}));
    // The zero columns add only zero rows and columns to the Gram matrix. Once they are dropped,
    // the same submatrix is inverted as without them, so 1e-9 holds, and their coefficients stay
    // 0.
    expect_near(with_zeros, {without[0], 0.0, without[1], 0.0, without[2]}, 1e-9);
    // A third column twice the first: collinear with a kept column, so dropped.
    const Rows with_copy = coefficients(model(t, 6, 3, {a, b, {2, 0, 4, 6, 0, 2}}));
    // The copy's pivot falls to near zero only after column 1 is eliminated, so it is dropped
    // last, at index 3.
    expect_near(with_copy, {without[0], without[1], without[2], 0.0}, 1e-6);
}

TEST_F(LsqSolveTest, TargetsAreReadByExampleNumber) {
    const term_cell t = real_target({10, 20, 30});
    // Rows are examples 2, 0, 1 (targets 30, 10, 20); the attribute is 3, 1, 2 in that order.
    const term_cell mdl = create("lsqsolve", s("lsq", {integer(3), integer(1), example_cells({2, 0, 1}),
                                                       column_lists({{3, 1, 2}}), t}));
    // The exact fit y = 10 x holds only if each row takes the target of its example number: 3 with
    // 30, 1 with 10, 2 with 20.
    expect_near(coefficients(mdl), {0.0, 10.0}, 1e-4);
}

TEST_F(LsqSolveTest, ARefitGivesTheSameCoefficientsAndResidualMatchesABoundFloat) {
    const term_cell mdl = model(real_target({1, 3}), 2, 0, {});
    // Each call refits and replaces the coefficients; the mean of 1 and 3 is exactly 2, hence the
    // tolerance of 0.
    expect_near(coefficients(mdl), {2.0}, 0);
    expect_near(coefficients(mdl), {2.0}, 0);
    // A bound float is unified: residuals -1 and 1 give an RMS of exactly 1, so 1.0 succeeds and
    // 1.5 fails.
    EXPECT_EQ(call(lsqsolve_resvar, {mdl, flt(1.0)}), 1);
    EXPECT_EQ(call(lsqsolve_resvar, {mdl, flt(1.5)}), 0);
}

TEST_F(LsqSolveTest, AFailedUnificationUndoesItsBindings) {
    const term_cell mdl = model(real_target({1, 2, 3}), 3, 1, {{1, 2, 3}});
    const term_cell first = var();
    // The coefficients are about [0, 1]. first could bind to b0 before 5.0 meets b1, and that
    // binding must not survive the failure.
    EXPECT_EQ(call(lsqsolve_coeffs, {mdl, list({first, flt(5.0)})}), 0);
    EXPECT_TRUE(is_unbound(deref(first)));
    // A one-element list fails against the two coefficients, again leaving first unbound.
    EXPECT_EQ(call(lsqsolve_coeffs, {mdl, list({first})}), 0);
    EXPECT_TRUE(is_unbound(deref(first)));
}

// ---- The target and the heap -------------------------------------------------------------------

TEST_F(LsqSolveTest, TheModelHoldsItsTargetUntilItIsDeleted) {
    const term_cell t = real_target({1, 2, 3});
    TargetValue *target = object<TargetValue>(t);
    const term_cell mdl = model(t, 3, 1, {{1, 2, 3}});
    // Two holders: the target's own handle and the model's counted reference.
    EXPECT_EQ(target->references(), 2);
    EXPECT_EQ(call(delete_c_object, {t}), 1);
    EXPECT_EQ(target->references(), 1);
    // The model still fits from its own rows after the target's handle is gone.
    expect_near(coefficients(mdl), {0.0, 1.0}, 1e-4);
    EXPECT_EQ(call(delete_c_object, {mdl}), 1);  // the last holder frees the target (ASan checks)
}

TEST_F(LsqSolveTest, ACopyIsDeepAndOutlivesItsSource) {
    const term_cell t = real_target({1, 2, 4});
    const term_cell from = model(t, 3, 1, {{1, 2, 3}});
    const term_cell to = model(real_target({0, 0}), 2, 0, {});
    coefficients(from);
    EXPECT_EQ(call(copy_c_object, {integer(id_of(to)), integer(id_of(from))}), 1);
    // Three holders: the target's handle, from, and the copy now in to.
    EXPECT_EQ(object<TargetValue>(t)->references(), 3);
    EXPECT_EQ(call(delete_c_object, {from}), 1);
    // to now fits from's rows: targets 1, 2, 4 over 1, 2, 3 give the identical-columns answer of
    // -2/3 and 1.5.
    expect_near(coefficients(to), {-2.0 / 3, 1.5}, 1e-4);
    EXPECT_NEAR(residual(to), std::sqrt(1.0 / 18), 1e-4);
}

// ---- Refused initialisation terms --------------------------------------------------------------

struct Breach {
    const char *name;
    std::function<term_cell(term_cell target)> init;
    const char *message;
};

TEST_F(LsqSolveTest, RefusesEveryBreachAndCreatesNothing) {
    // Builds lsq/5 from its five arguments in order: N, P, Examples, Columns, target.
    auto init = [&](term_cell n, term_cell p, term_cell examples, term_cell columns, term_cell target) {
        return s("lsq", {n, p, examples, columns, target});
    };
    auto ok_examples = [&] { return example_cells({0, 1, 2}); };
    auto ok_columns = [&] { return column_lists({{1, 2, 3}}); };
    // The size limits: 100 x (100000000 + 1) is about 1e10 and 20001 x 20001 about 4e8, each above
    // 2^27 = 134217728. Meanwhile 3 x 20001 is far below it, so the second case trips only the
    // square.
    const Breach breaches[] = {
        {"N an atom", [&](term_cell t) { return init(atom("three"), integer(1), ok_examples(), ok_columns(), t); },
         "Term has invalid type!\nlsqsolve: N must be a non-negative integer\n"},
        {"N negative", [&](term_cell t) { return init(integer(-3), integer(1), ok_examples(), ok_columns(), t); },
         "lsqsolve: N must be a non-negative integer\n"},
        {"P a float", [&](term_cell t) { return init(integer(3), flt(1.0), ok_examples(), ok_columns(), t); },
         "Term has invalid type!\nlsqsolve: P must be a non-negative integer\n"},
        {"P negative", [&](term_cell t) { return init(integer(3), integer(-1), ok_examples(), nil_atom, t); },
         "lsqsolve: P must be a non-negative integer\n"},
        {"N x (P+1) too large", [&](term_cell t) { return init(integer(100), integer(100000000), ok_examples(), ok_columns(), t); },
         "lsqsolve: the model would be too large"},
        {"(P+1) x (P+1) too large", [&](term_cell t) { return init(integer(3), integer(20000), ok_examples(), ok_columns(), t); },
         "lsqsolve: the model would be too large"},
        {"fewer examples than N", [&](term_cell t) { return init(integer(3), integer(1), example_cells({0, 1}), ok_columns(), t); },
         "lsqsolve: Examples must be a list of exactly N cells [E|W]\n"},
        {"more examples than N", [&](term_cell t) { return init(integer(2), integer(0), ok_examples(), nil_atom, t); },
         "lsqsolve: Examples must be a list of exactly N cells [E|W]\n"},
        {"Examples a partial list", [&](term_cell t) { return init(integer(1), integer(0), list({list({integer(0)}, flt(0))}, var()), nil_atom, t); },
         "lsqsolve: Examples must be a list of exactly N cells [E|W]\n"},
        {"an example no cell", [&](term_cell t) { return init(integer(1), integer(0), list({integer(0)}), nil_atom, t); },
         "lsqsolve: Examples must be a list of exactly N cells [E|W]\n"},
        {"an example number an atom", [&](term_cell t) { return init(integer(1), integer(0), list({list({atom("e0")}, flt(0))}), nil_atom, t); },
         "lsqsolve: Examples must be a list of exactly N cells [E|W]\n"},
        {"an example past the target", [&](term_cell t) { return init(integer(3), integer(1), example_cells({0, 3, 1}), ok_columns(), t); },
         "lsqsolve: Examples element 2: 3 is no example of the target\n"},
        {"a negative example", [&](term_cell t) { return init(integer(3), integer(1), example_cells({0, 1, -1}), ok_columns(), t); },
         "lsqsolve: Examples element 3: -1 is no example of the target\n"},
        {"more columns than P", [&](term_cell t) { return init(integer(3), integer(1), ok_examples(), column_lists({{1, 2, 3}, {1, 2, 3}}), t); },
         "lsqsolve: Columns must be a list of at most P lists\n"},
        {"Columns no list", [&](term_cell t) { return init(integer(3), integer(1), ok_examples(), atom("none"), t); },
         "lsqsolve: Columns must be a list of at most P lists\n"},
        {"a short column", [&](term_cell t) { return init(integer(3), integer(2), ok_examples(), column_lists({{1, 2, 3}, {1, 2}}), t); },
         "lsqsolve: column 2 must be a list of exactly N floats\n"},
        {"a long column", [&](term_cell t) { return init(integer(3), integer(1), ok_examples(), column_lists({{1, 2, 3, 4}}), t); },
         "lsqsolve: column 1 must be a list of exactly N floats\n"},
        {"an integer in a column", [&](term_cell t) { return init(integer(3), integer(1), ok_examples(), list({list({flt(3), integer(2), flt(1)})}), t); },
         "Term has invalid type!\nlsqsolve: column 1 must be a list of exactly N floats\n"},
        {"four arguments", [&](term_cell) { return s("lsq", {integer(3), integer(1), ok_examples(), ok_columns()}); },
         "Not that many arguments in functor\nlsqsolve: the initialisation term needs five arguments\n"},
        {"an atom", [&](term_cell) { return atom("lsq"); },
         "Term has invalid type!\nlsqsolve: the initialisation term needs five arguments\n"},
        {"target no handle", [&](term_cell) { return init(integer(3), integer(1), ok_examples(), ok_columns(), atom("target")); },
         "lsqsolve: argument 5 is no target handle\n"},
        {"target a dead handle", [&](term_cell) { return init(integer(3), integer(1), ok_examples(), ok_columns(), handle(4000)); },
         "Invalid cheap id: 4000\nHeapGetFromTerm returns 0\nlsqsolve: argument 5 is no target handle\n"},
        {"target nominal", [&](term_cell) { return init(integer(3), integer(1), ok_examples(), ok_columns(), nominal_target(2, 3)); },
         "lsqsolve: the target is no stored_real_attribute\n"},
        {"target a statistic", [&](term_cell) { return init(integer(3), integer(1), ok_examples(), ok_columns(), create("weightcount_es", nil_atom)); },
         "HeapGetFromTerm returns 0\nlsqsolve: argument 5 is no target handle\n"},
    };
    // One target serves every breach; its count returning to 1 after each one shows that the
    // refused term left no model holding it.
    const term_cell t = real_target({1, 2, 3});
    TargetValue *target = object<TargetValue>(t);
    for (const Breach &b : breaches) {
        SCOPED_TRACE(b.name);
        const term_cell term = b.init(t);
        const std::string err = refused("lsqsolve", term);
        // Other reports, such as the invalid-type line, may precede the message, so the message is
        // searched for within the output.
        EXPECT_NE(err.find(b.message), std::string::npos) << err;
        EXPECT_EQ(target->references(), 1);
    }
}

// A NaN or an infinity, among the targets or in a column, would spoil the whole fit: the model
// is refused, naming where the value stands and the value.
TEST_F(LsqSolveTest, RefusesValuesThatAreNotFinite) {
    const struct {
        Rows targets;
        std::vector<Rows> columns;  // in example order: the term lists each in reverse
        const char *message;
    } cases[] = {
        {{1, NAN, 3}, {{1, 2, 3}}, "lsqsolve: the target of example 1 is not a finite number: nan\n"},
        {{1, 2, INFINITY}, {{1, 2, 3}}, "lsqsolve: the target of example 2 is not a finite number: inf\n"},
        {{-INFINITY, 2, 3}, {}, "lsqsolve: the target of example 0 is not a finite number: -inf\n"},
        {{1, 2, 3}, {{1, 2, 3}, {1, NAN, 3}}, "lsqsolve: Columns list 2, element 2 is not a finite number: nan\n"},
        {{1, 2, 3}, {{1, 2, -INFINITY}}, "lsqsolve: Columns list 1, element 1 is not a finite number: -inf\n"},
        {{1, 2, 3}, {{INFINITY, 2, 3}}, "lsqsolve: Columns list 1, element 3 is not a finite number: inf\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const term_cell t = real_target(c.targets);
        std::vector<int> examples{0, 1, 2};
        // P is 2 and at most two columns are given, so cases with fewer leave the rest zero. A
        // column's element k is counted in the reversed list, so {1, 2, -INFINITY} becomes [-inf,
        // 2, 1] and its -inf is element 1.
        const term_cell term = s("lsq", {integer(3), integer(2), example_cells(examples), column_lists(c.columns), t});
        EXPECT_EQ(refused("lsqsolve", term), c.message);
        EXPECT_EQ(object<TargetValue>(t)->references(), 1);
    }
}

// Finite values can be too large for the normal equations (their squares overflow) or for the
// residual, whose squares are summed in single precision: refused, not answered with NaN.
TEST_F(LsqSolveTest, ValuesTooLargeForTheFitAreRefused) {
    // Column 0's row factor for row 1 is the Gram entry sum x = 6e200. It is finite as a double
    // but infinite in single precision, so the first elimination stops at coefficient 0.
    const term_cell huge = model(real_target({1e300, 2e300, 4e300}), 3, 1, {{1e200, 2e200, 3e200}});
    auto coeffs = capture([&] { EXPECT_EQ(call(lsqsolve_coeffs, {huge, var()}), 0); });
    EXPECT_EQ(coeffs.err,
              "lsqsolve_coeffs/2: the values are too large for the fit: eliminating coefficient 0 meets 6e+200, "
              "beyond single precision\n");
    // A refused fit keeps no coefficients, so the residual has none to use.
    auto no_fit = capture([&] { EXPECT_EQ(call(lsqsolve_resvar, {huge, var()}), 0); });
    EXPECT_EQ(no_fit.err, "lsqsolve_resvar/2: no coefficients yet (call lsqsolve_coeffs/2 first)\n");

    const term_cell spread = model(real_target({1e20, -1e20}), 2, 0, {});
    // The mean of 1e20 and -1e20 is 0, fitted exactly. Each residual's square, 1e40, is past
    // single precision's largest value of about 3.4e38, so the summed squares become inf.
    expect_near(coefficients(spread), {0.0}, 0);
    auto resvar = capture([&] { EXPECT_EQ(call(lsqsolve_resvar, {spread, var()}), 0); });
    EXPECT_EQ(resvar.err, "lsqsolve_resvar/2: the residuals are too large: the sum of their squares is inf in single precision\n");
}

// Targets 3, 5, 7 over the column 1, 2, 3 times a scale: the fit is [1, 2 / scale]. A scale
// whose pivot (2 scale^2 after the intercept's elimination) passes single precision's range is
// refused rather than fitted with a zero slope.
TEST_F(LsqSolveTest, AColumnTooLargeForTheSinglePrecisionPivotsIsRefused) {
    const term_cell t = real_target({3, 5, 7});
    // 2e38, the pivot for 1e19, still fits in single precision; 2e40, the pivot for 1e20, does
    // not, and that is where the refusals below begin.
    for (double scale : {1.0, 1e5, 1e10, 1e15, 1e19, -1e19}) {
        SCOPED_TRACE(scale);
        const term_cell mdl = model(t, 3, 1, {{scale, 2 * scale, 3 * scale}});
        const Rows fitted = coefficients(mdl);
        ASSERT_EQ(fitted.size(), 2u);
        EXPECT_NEAR(fitted[0], 1.0, 1e-6);
        // The slope is 2 / scale, so its product with scale is compared.
        EXPECT_NEAR(fitted[1] * scale, 2.0, 1e-6);
        EXPECT_NEAR(residual(mdl), 0.0, 1e-4);
    }
    const struct {
        double scale;
        const char *message;
    } refusals[] = {
        {1e20, "eliminating coefficient 1 meets 2e+40"},
        {-1e20, "eliminating coefficient 1 meets 2e+40"},
        {1e25, "eliminating coefficient 1 meets 2e+50"},
        {1e30, "eliminating coefficient 1 meets 2e+60"},
        // the factor of the intercept's row, 6e40, is beyond it already
        {1e40, "eliminating coefficient 0 meets 6e+40"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.scale);
        const term_cell mdl = model(t, 3, 1, {{r.scale, 2 * r.scale, 3 * r.scale}});
        auto out = capture([&] { EXPECT_EQ(call(lsqsolve_coeffs, {mdl, var()}), 0); });
        EXPECT_EQ(out.err, std::string("lsqsolve_coeffs/2: the values are too large for the fit: ") + r.message +
                               ", beyond single precision\n");
        auto no_fit = capture([&] { EXPECT_EQ(call(lsqsolve_resvar, {mdl, var()}), 0); });
        EXPECT_EQ(no_fit.err, "lsqsolve_resvar/2: no coefficients yet (call lsqsolve_coeffs/2 first)\n");
    }
    // The large column beside a small one: the coefficient names it.
    const term_cell two = model(real_target({3, 5, 7, 4}), 4, 2, {{1, 0, 1, 2}, {1e20, 2e20, 3e20, 5e20}});
    auto out = capture([&] { EXPECT_EQ(call(lsqsolve_coeffs, {two, var()}), 0); });
    EXPECT_NE(out.err.find("eliminating coefficient 2 meets"), std::string::npos) << out.err;
}

TEST_F(LsqSolveTest, AModelIsMadeOnlyFromAnInitialisationTerm) {
    const int live = the_gapic_heap.LiveCount();
    // Creation without an initialisation term fails, and the unchanged live count shows that no
    // object remains.
    capture([&] { EXPECT_EQ(call(new_c_object, {atom("lsqsolve"), var()}), 0); });
    EXPECT_EQ(the_gapic_heap.LiveCount(), live);
}

// ---- The predicates' refusals ------------------------------------------------------------------

TEST_F(LsqSolveTest, PredicatesRefuseWhatIsNoModel) {
    // A target handle names a live object of another type, 4000 names none, and an atom is no
    // handle at all, so for the atom only the driver's message appears.
    const term_cell t = real_target({1});
    struct Case {
        int (*pred)(machine *);
        term_cell handle;
        std::string err;
    };
    const Case cases[] = {
        {lsqsolve_coeffs, t, "HeapGetFromTerm returns 0\nlsqsolve_coeffs/2 - arg 1: invalid c object ID \n"},
        {lsqsolve_resvar, t, "HeapGetFromTerm returns 0\nlsqsolve_resvar/2 - arg 1: invalid c object ID \n"},
        {lsqsolve_coeffs, handle(4000), "Invalid cheap id: 4000\nHeapGetFromTerm returns 0\nlsqsolve_coeffs/2 - arg 1: invalid c object ID \n"},
        {lsqsolve_resvar, atom("model"), "lsqsolve_resvar/2 - arg 1: invalid c object ID \n"},
    };
    for (const Case &c : cases) {
        auto out = capture([&] { EXPECT_EQ(call(c.pred, {c.handle, var()}), 0); });
        EXPECT_NE(out.err.find(c.err), std::string::npos) << out.err;
    }
}

TEST_F(LsqSolveTest, ResidualNeedsAFitAndAFloatOrVariable) {
    const term_cell mdl = model(real_target({1, 2, 3}), 3, 1, {{1, 2, 3}});
    auto before = capture([&] { EXPECT_EQ(call(lsqsolve_resvar, {mdl, var()}), 0); });
    EXPECT_EQ(before.err, "lsqsolve_resvar/2: no coefficients yet (call lsqsolve_coeffs/2 first)\n");
    coefficients(mdl);
    // Once fitted, an atom output is a type error rather than a plain failed unification.
    auto atom_out = capture([&] { EXPECT_EQ(call(lsqsolve_resvar, {mdl, atom("r")}), 0); });
    EXPECT_EQ(atom_out.err, "Term has invalid type!\n");
    EXPECT_NEAR(residual(mdl), 0.0, 1e-4);
}

TEST_F(LsqSolveTest, AModelWithoutExamplesFitsNothing) {
    // With N = 0, fit returns NoPivot at once without inverting, and the predicate reports that as
    // having no examples.
    const term_cell mdl = model(real_target({}), 0, 1, {});
    auto coeffs = capture([&] { EXPECT_EQ(call(lsqsolve_coeffs, {mdl, var()}), 0); });
    EXPECT_EQ(coeffs.err, "lsqsolve_coeffs/2: the model has no examples\n");
    auto resvar = capture([&] { EXPECT_EQ(call(lsqsolve_resvar, {mdl, var()}), 0); });
    EXPECT_EQ(resvar.err, "lsqsolve_resvar/2: no coefficients yet (call lsqsolve_coeffs/2 first)\n");
}

// ---- Matrices ----------------------------------------------------------------------------------

TEST(LsqMatrix, InversionSwapsInARowForASmallPivotAndReportsWhereItStops) {
    Matrix a(3, 3);
    a(0, 1) = 2.0;  // a(0, 0) is 0: row 1 replaces row 0
    a(1, 0) = 4.0;
    a(2, 2) = 0.5;
    Matrix inverse;
    // Every swap is applied to both the copy and the inverse, so a times its inverse must come out
    // as the identity.
    EXPECT_EQ(gauss_jordan_invert(a, &inverse).outcome, Inversion::Inverted);
    const Matrix product = a.times(inverse);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0 : 0.0, 1e-6);

    Matrix singular(2, 2);
    singular(0, 0) = 1.0;
    singular(0, 1) = 2.0;
    singular(1, 0) = 2.0;
    singular(1, 1) = 4.0;
    // Column 0 leaves row 1 as 4 - 2 x 2 = 0 in column 1, with no lower row to swap in, so the
    // inversion stops at column 1.
    const Inversion stopped = gauss_jordan_invert(singular, &inverse);
    EXPECT_EQ(stopped.outcome, Inversion::NoPivot);
    EXPECT_EQ(stopped.column, 1);

    // 2e40 is a double, but beyond single precision: as a pivot it would zero its row.
    Matrix large(2, 2);
    large(0, 0) = 1.0;
    large(1, 1) = 2e40;
    const Inversion beyond = gauss_jordan_invert(large, &inverse);
    EXPECT_EQ(beyond.outcome, Inversion::BeyondSingle);
    EXPECT_EQ(beyond.column, 1);
    // The reported value is the unrounded entry, not the infinity its rounding gives.
    EXPECT_EQ(beyond.value, 2e40);
}

TEST(LsqMatrix, AccessOutsideTheDataIsReportedReadsZeroAndWritesNothing) {
    Matrix mtx(2, 2);
    const Matrix &read_only = mtx;
    auto out = capture([&] {
        // Row 5 of 2 fails the row check, which prints "...." with no newline; then the flat index
        // 5 x 2 + 0 = 10 fails the vector's check.
        mtx(5, 0) = 7.0;
        // Row 0 passes, but index 9 is past the 4 stored values, so the const read reports and
        // yields 0.
        EXPECT_EQ(read_only(0, 9), 0.0);
    });
    EXPECT_EQ(out.err,
              "....safe_real_vector: operator[](unsigned i) : i (=10) out of range\n"
              "safe_real_vector: operator[](unsigned i) const : i (=9) out of range\n");
    // The lost write went to the vector's spare slot, so every stored value is still zero.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(mtx(r, c), 0.0);
}

}  // namespace
