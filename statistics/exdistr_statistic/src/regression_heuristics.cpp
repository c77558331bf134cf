// Regression heuristics, the F-test and its tables of critical values.
#include "nodemetrics/regression_heuristics.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "gapic/module_init.h"
#include "terms.h"

using nodemetrics::complain;

namespace nodemetrics {

namespace {

// Critical values of F(1, df) for df = 1 .. 30, one row per level index 1 to 5 (0.05, 0.01, 0.1,
// 0.005, 0.001); the level 0.1 row holds df 1 .. 20. Then the values for df up to 40, 60, 120 and
// beyond, and for level 0.1 the value for df 21 .. 30.
constexpr double FTable[5][30] = {
    {161, 18.5, 10.1, 7.71, 6.61, 5.99, 5.59, 5.32, 5.12, 4.96, 4.84, 4.75, 4.67, 4.6, 4.54,
     4.49, 4.45, 4.41, 4.38, 4.35, 4.32, 4.3, 4.28, 4.26, 4.24, 4.23, 4.21, 4.2, 4.18, 4.17},
    {4052, 98.5, 34.1, 21.2, 16.3, 13.7, 12.2, 11.3, 10.6, 10, 9.65, 9.33, 9.07, 8.86, 8.68,
     8.53, 8.4, 8.29, 8.18, 8.1, 8.02, 7.95, 7.88, 7.82, 7.77, 7.72, 7.68, 7.64, 7.6, 7.56},
    {39.8161, 8.5264, 5.5225, 4.5369, 4.0804, 3.7636, 3.61, 3.4596, 3.3489, 3.2761, 3.24, 3.1684, 3.1329,
     3.0976, 3.0625, 3.0625, 3.0276, 2.9929, 2.9929, 2.9584},
    {15876, 198.81, 55.5025, 31.36, 22.7529, 18.6624, 16.2409, 14.6689, 13.6161, 12.8164, 12.25, 11.7649,
     11.2896, 11.0889, 10.8241, 10.5625, 10.3684, 10.24, 10.0489, 9.9225, 9.8596, 9.7344, 9.61, 9.5481,
     9.4864, 9.4249, 9.3636, 9.3025, 9.2416, 9.1809},
    {405769, 998.56, 166.41, 74.1321, 47.0596, 35.5216, 29.16, 25.4016, 22.8484, 21.0681, 19.7136, 18.6624,
     17.8084, 17.1396, 16.5649, 16.0801, 15.6025, 15.3664, 15.0544, 14.8225, 14.5924, 14.3641, 14.2129,
     13.9876, 13.8384, 13.7641, 13.6161, 13.4689, 13.3956, 13.3225},
};
// Number of table entries in each level row; any larger df is looked up in Beyond or gets the
// fixed value below.
constexpr int TableEnd[5] = {30, 30, 20, 30, 30};
constexpr double Beyond[5][4] = {
    {4.08, 4.0, 3.92, 3.84}, {7.31, 7.08, 6.85, 6.63}, {2.86, 2.79, 2.79, 2.7},
    {8.82, 8.47, 8.18, 7.9}, {12.6, 11.98, 11.36, 10.82},
};

constexpr double Far = 1000000.0;  // the spread of what is not computed

// The heuristics' talking output (a talking level above 3): formatted only when it is printed.
void talk(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Output longer than the 240-byte buffer is cut short by vsnprintf.
void talk(const char *format, ...) {
    if (_gapic_talking <= 3) return;
    char text[240];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::cout << text << std::flush;
}

// The least-squares line (slope, intercept) from the sums of a sample.
void line_of(double k, double sy, double sx, double sxy, double sxx, double *b, double *a) {
    // d is zero when k is zero or all x are equal; the slope is then 0 and the intercept is the
    // mean of y. Trace with (0,1), (1,3), (2,5): k = 3, sx = 3, sxx = 5, sy = 9, sxy = 13, so d =
    // 6, b = 2 and a = 1.
    const double d = k * sxx - sx * sx;
    *b = d == 0 ? 0.0 : (k * sxy - sy * sx) / d;
    *a = k == 0 ? 0.0 : (sy - *b * sx) / k;
}

// Gives the sum of squared deviations q − sy²/k, or zero for a weight of 1 or less. For example, k
// = 2, sy = 4 and q = 10 give 2.
double squares(double k, double sy, double q) { return k > 1 ? q - k * (sy / k) * (sy / k) : 0.0; }

// Gives the absolute difference between the branch mean and the rest mean; an empty side counts as
// mean 0. For example, 6/3 against 4/4 gives 1.
double mean_difference(double np, double syp, double nn, double syn) {
    const double mp = np == 0 ? 0.0 : syp / np;
    return nn == 0 ? std::fabs(mp) : std::fabs(mp - syn / nn);
}

}  // namespace

// Index 0 stands for level 1.0, which f_test accepts without testing; indices 1 to 5 are the
// FTable rows. A level matches within 0.0001, and any other level gives -1.
int significance_index(double level) {
    const double levels[] = {1.0, 0.05, 0.01, 0.1, 0.005, 0.001};
    for (int i = 0; i < 6; ++i)
        if (std::fabs(level - levels[i]) <= 0.0001) return i;
    return -1;
}

// index must be 1 to 5. Within a row's table, df reads that entry; only the level-0.1 row, which
// ends at 20, can reach the 2.9 branch. For example, index 2 with df 50 gives 7.08. f_test keeps
// df below 1 from reaching here.
double f_critical(int index, int df) {
    const int row = index - 1;
    if (df >= 1 && df <= TableEnd[row]) return FTable[row][df - 1];
    if (df <= 30) return 2.9;  // level 0.1, df 21 .. 30
    if (df <= 40) return Beyond[row][0];
    if (df <= 60) return Beyond[row][1];
    if (df <= 120) return Beyond[row][2];
    return Beyond[row][3];
}

// a is the impurity before the split and b the summed impurity after it. Trace with index 1, a =
// 10, b = 4, df = 10: 10·6/4 = 15 > 4.96, so the split is significant. A zero b, a perfect fit, is
// always accepted.
bool f_test(int index, double a, double b, int df) {
    if (index == 0) return true;
    if (a <= 0) return false;
    if (b == 0) return true;
    if (df < 1) return false;  // no table entry: not significant
    return df * (a - b) / b > f_critical(index, df);
}

// Standard deviation of y's residuals about its least-squares line in x, from moments divided by
// n. Trace with points on y = 2x+1 at x = 0,1,2: cov = 4/3, vx = 2/3, vy = 8/3, so the residual
// spread is 0. fabs keeps rounding from making the root negative.
double residual_spread(double n, double sy, double sx, double sxy, double syy, double sxx) {
    double cov = 0, vx = 0, vy = 0;
    if (n != 0) {
        cov = (sxy - sx * sy / n) / n;
        vx = (sxx - sx * sx / n) / n;
        vy = (syy - sy * sy / n) / n;
    }
    return vx != 0 ? std::sqrt(std::fabs(vy - cov * cov / vx)) : std::sqrt(std::fabs(vy));
}

}  // namespace nodemetrics

namespace {

bool is_kind(const char *kind, const char *name) { return kind != nullptr && std::strcmp(kind, name) == 0; }

// Argument 1 is the minimum number of cases, which stays 2 when that argument is absent.
int min_cases_of(long init_term) {
    long arg = 0;
    int n = 2;
    if (nodemetrics::arg_of(init_term, 1, &arg)) nodemetrics::int_of(arg, &n);
    return n;
}

// Argument 2 is the owner; creation is refused without it.
long owner_of(const char *who, long init_term) {
    long owner = 0;
    if (!nodemetrics::arg_of(init_term, 2, &owner)) nodemetrics::refuse_creation(who, "no owner term (argument 2)");
    return owner;
}

// Argument 3 is the list handed to SCompoundESH as its member heuristic.
long third_argument(long init_term) {
    long arg = 0;
    if (!nodemetrics::arg_of(init_term, 3, &arg)) nodemetrics::refuse_creation("esh_ftest", "no heuristic list (argument 3)");
    return arg;
}

// Scales min_cases by the node's share of the global heuristic total; for example, 2 cases with n
// = 50 and a total of 100 give a minimum weight of 1.
double minimum_weight(int min_cases, double n) { return min_cases * n / nodemetrics_settings().heuristic_total; }

}  // namespace

// ---- RegressionESH -----------------------------------------------------------------------------

RegressionESH::RegressionESH(long init_term)
    : ExsplitNStatOwnerHeuristic<2u>("esh_regression", owner_of("esh_regression", init_term)),
      min_cases(min_cases_of(init_term)) {}

// Group g of the split statistic is the branch, group 0 of the node statistic is the whole node,
// and the rest is their difference. Impurities are sums of squared deviations, and value is the
// absolute difference of means.
bool RegressionESH::compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) {
    const char *who = "esh_regression";
    // Set first so that every early return leaves the split unacceptable.
    acceptable = false;
    auto *p = static_cast<StdRealES *>(nodemetrics::member_of_kind(who, split, split_index, "std_real_es"));
    auto *t = static_cast<StdRealES *>(nodemetrics::member_of_kind(who, node, node_index, "std_real_es"));
    if (p == nullptr || t == nullptr) return false;
    if (!p->has_group(g) || !t->has_group(0)) {
        complain(who, "the split statistic has no group " + std::to_string(g) + " or the node statistic no group 0");
        return false;
    }
    const double n = t->W(0), sy = t->S(0), q = t->Q(0);
    const double np = p->W(g), syp = p->S(g), qp = p->Q(g);
    const double nn = n - np, syn = sy - syp, qn = q - qp;
    const double min = minimum_weight(min_cases, n);
    // A split leaving either side below the minimum weight, or an empty node, is not an error:
    // compute returns true and the split stays unacceptable.
    if (n <= 0 || np < min || nn < min) {
        nodemetrics::talk("RegressionESH n_tot=%0.1f n_pos=%0.1f n_neg=%0.1f -> Unacceptable\n", n, np, nn);
        return true;
    }
    acceptable = true;
    branch_impurity = nodemetrics::squares(np, syp, qp);
    rest_impurity = nodemetrics::squares(nn, syn, qn);
    node_impurity = nodemetrics::squares(n, sy, q);
    value = nodemetrics::mean_difference(np, syp, nn, syn);
    nodemetrics::talk("RegressionESH query =%d, n_tot=%0.1f n_pos=%0.1f n_neg=%0.1f -> %f\n", g, n, np, nn, value);
    return true;
}

bool RegressionESH::has_kind(const char *kind) const { return is_kind(kind, "esh_regression") || ExsplitHeuristic::has_kind(kind); }

// ---- SLRRegressionESH --------------------------------------------------------------------------

SLRRegressionESH::SLRRegressionESH(long init_term)
    : ExsplitNStatOwnerHeuristic<2u>("esh_slr_regression", owner_of("esh_slr_regression", init_term)),
      min_cases(min_cases_of(init_term)) {}

bool SLRRegressionESH::announce_query2attr(int, int, ExdistrStatistic *, ExdistrStatistic *) { return true; }

// Marks the next compute as the final scoring of the chosen test, which enables the F-tests and
// the target rewriting in score. compute clears it again, so it lasts for one call.
bool SLRRegressionESH::announce_best_test() {
    best_test = 1;
    return true;
}

// Forwards to up to two member statistics of split. Each is tried even if an earlier one fails,
// and the results are combined with and.
bool SLRRegressionESH::announce_querytype(int query, int type, ExdistrStatistic *split, ExdistrStatistic *) {
    bool ok = true;
    for (int i = 0; i < 2; ++i)
        if (ExdistrStatistic *s = split->getStatistic(i)) ok = s->announce_querytype(query, type) && ok;
    return ok;
}

// Forwards in the same way as above; b and c pass through to the statistics unchanged.
bool SLRRegressionESH::announce_regrvalues(int query, int example, double x, double b, double c,
                                           ExdistrStatistic *split, ExdistrStatistic *) {
    bool ok = true;
    for (int i = 0; i < 2; ++i)
        if (ExdistrStatistic *s = split->getStatistic(i)) ok = s->announce_regrvalues(query, example, x, b, c) && ok;
    return ok;
}

bool SLRRegressionESH::compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) {
    const char *who = "esh_slr_regression";
    acceptable = false;
    auto *p = static_cast<SlrRealES *>(nodemetrics::member_of_kind(who, split, split_index, "slr_real_es"));
    auto *t = static_cast<SlrRealES *>(nodemetrics::member_of_kind(who, node, node_index, "slr_real_es"));
    bool ok = false;
    if (p != nullptr && t != nullptr) {
        if (!p->has_group(g) || !t->has_group(0))
            complain(who, "the split statistic has no group " + std::to_string(g) + " or the node statistic no group 0");
        else if (p->examples != t->examples)
            complain(who, "the split and node statistics hold different numbers of examples");
        else
            ok = score(*p, *t, g);
    }
    // Cleared on every path, whether scoring succeeded or not.
    best_test = 0;
    return ok;
}

// Splits the weights like RegressionESH but reads them from the SlrRealES arrays. Positions i of p
// and t are taken to hold the same example.
bool SLRRegressionESH::score(SlrRealES &p, SlrRealES &t, int g) {
    const auto gi = static_cast<size_t>(g);
    const double n = t.w[0], sy = t.s[0], q = t.q[0];
    const double np = p.w[gi], syp = p.s[gi], qp = p.q[gi];
    const double nn = n - np, syn = sy - syp, qn = q - qp;
    const double min = minimum_weight(min_cases, n);
    if (n <= 0 || np < min || nn < min) {
        nodemetrics::talk("SlrRegressionESH n_tot=%0.1f n_pos=%0.1f n_neg=%0.1f -> Unacceptable (mincases=%0.1f)\n", n,
                          np, nn, min);
        return true;
    }
    // Once the node statistic is flagged to stop, every further split returns true and stays
    // unacceptable.
    if (t.stop != 0) return true;
    // sd is the node's population standard deviation of the target. The first call stores it as
    // initial_spread (-1 means unset), and a later node whose sd drops below a twentieth of it
    // sets stop. For example, initial 2.0 and sd 0.08 stop.
    const double sd = std::sqrt(std::max(0.0, q - n * (sy / n) * (sy / n)) / n);
    if (initial_spread == -1.0) {
        initial_spread = sd;
    } else if (sd < 0.05 * initial_spread) {
        t.stop = 1;
        return true;
    }
    acceptable = true;
    value = nodemetrics::mean_difference(np, syp, nn, syn);
    // n − 2 rounded to the nearest integer; for example, n = 12.4 gives df 10.
    const int df = static_cast<int>(std::floor(n - 2 + 0.5));
    // Kind 1 weights each side's standard deviation by its weight share and sets the node impurity
    // to Far. Only in the best-test call does the 0.05 F-test then compare the node deviation with
    // their sum.
    if (p.kind[gi] == 1) {
        branch_impurity = np > 0 ? np / n * std::sqrt(nodemetrics::squares(np, syp, qp) / np) : 0.0;
        rest_impurity = nn > 0 ? nn / n * std::sqrt(nodemetrics::squares(nn, syn, qn) / nn) : 0.0;
        node_impurity = nodemetrics::Far;
        if (_gapic_talking > 3)
            std::cout << "SlrRegressionESH nominal query " << g << " : k_pos: " << np << " weighted SDPos: "
                      << branch_impurity << " k_neg: " << nn << " weighted SDNeg: " << rest_impurity << std::endl;
        if (best_test != 0)
            acceptable = nodemetrics::f_test(1, std::sqrt(nodemetrics::squares(n, sy, q) / n),
                                             branch_impurity + rest_impurity, df);
        return true;
    }
    double sx = 0, sxx = 0, sxy = 0;
    // Totals over all examples use the node's per-example weights and targets with the split
    // group's x. The rest side's sums are these totals minus the branch sums.
    for (int i = 0; i < t.examples; ++i) {
        const double x = p.x[p.at(g, i)], w = t.example_weight[static_cast<size_t>(i)];
        sx += w * x;
        sxx += w * x * x;
        sxy += w * x * t.example_target[static_cast<size_t>(i)];
    }
    const double spread_c = nodemetrics::residual_spread(np, syp, p.sx[gi], p.sxy[gi], qp, p.sxx[gi]);
    const double spread_r =
        nodemetrics::residual_spread(nn, syn, sx - p.sx[gi], sxy - p.sxy[gi], qn, sxx - p.sxx[gi]);
    const double spread_all = best_test != 0 ? nodemetrics::residual_spread(n, sy, sx, sxy, q, sxx) : nodemetrics::Far;
    // If the weighted residual spreads reach Far, all three impurities are set from Far instead.
    if (nn / n * std::fabs(spread_r) + np / n * std::fabs(spread_c) < nodemetrics::Far) {
        branch_impurity = np / n * std::fabs(spread_c);
        rest_impurity = nn / n * std::fabs(spread_r);
        node_impurity = std::fabs(spread_all);
    } else {
        branch_impurity = np / n * nodemetrics::Far;
        rest_impurity = nn / n * nodemetrics::Far;
        node_impurity = nodemetrics::Far;
    }
    // Outside the best-test call this is only a candidate score: no F-test and no rewriting.
    if (best_test == 0) return true;
    // Kind 2 is tested at level index 5 (0.001); other kinds stay acceptable.
    if (p.kind[gi] == 2) acceptable = nodemetrics::f_test(5, node_impurity, branch_impurity + rest_impurity, df);
    return rewrite_targets(p, t, g, sx, sxx, sxy);
}

// Replaces each example's target by its residual from a line. Covered examples use the branch line
// and others the rest line; if the test is not acceptable, all use the node line. For example, b =
// 2, a = 1, x = 3, y = 8 give a new target of 1.
bool SLRRegressionESH::rewrite_targets(SlrRealES &p, SlrRealES &t, int g, double sx, double sxx, double sxy) {
    const auto gi = static_cast<size_t>(g);
    double bc, ac, br, ar, bn, an;
    nodemetrics::line_of(p.w[gi], p.s[gi], p.sx[gi], p.sxy[gi], p.sxx[gi], &bc, &ac);
    nodemetrics::line_of(t.w[0] - p.w[gi], t.s[0] - p.s[gi], sx - p.sx[gi], sxy - p.sxy[gi], sxx - p.sxx[gi], &br, &ar);
    nodemetrics::line_of(t.w[0], t.s[0], sx, sxy, sxx, &bn, &an);
    TargetValue *target = t.target.get();
    for (int i = 0; i < t.examples; ++i) {
        const int e = t.example_number[static_cast<size_t>(i)];
        // The example must be selected before its value is read. A failure stops the loop, and the
        // examples already rewritten keep their new targets.
        if (!target->select_example(e)) return false;
        const double x = p.x[p.at(g, i)];
        const bool in_test = p.covered[p.at(g, i)] != 0;
        const double b = !acceptable ? bn : in_test ? bc : br;
        const double a = !acceptable ? an : in_test ? ac : ar;
        if (!target->set_value(e, target->value() - (b * x + a))) return false;
    }
    return true;
}

bool SLRRegressionESH::has_kind(const char *kind) const {
    return is_kind(kind, "esh_slr_regression") || ExsplitHeuristic::has_kind(kind);
}

// ---- Sum-of-squares reductions -----------------------------------------------------------------

bool SSReductionESH::sum_members(ExdistrStatistic *split, ExdistrStatistic *node, int g) {
    // Members are computed first, then their impurities are summed even if that failed. The sum is
    // acceptable only when every member and the compound compute are.
    const bool ok = NCompoundESH::compute(split, node, g);
    branch_impurity = rest_impurity = node_impurity = 0.0;
    acceptable = true;
    for (auto &m : members) {
        branch_impurity += m->branch_impurity;
        rest_impurity += m->rest_impurity;
        node_impurity += m->node_impurity;
        acceptable = acceptable && m->acceptable;
    }
    acceptable = acceptable && ok;
    return ok;
}

bool SSReductionESH::compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) {
    const bool ok = sum_members(split, node, g);
    // The reduction of impurity; for example, node 20, branch 6 and rest 8 give 6.
    value = node_impurity - branch_impurity - rest_impurity;
    return ok;
}

bool SSReductionESH::has_kind(const char *kind) const { return is_kind(kind, "esh_ss_reduction") || NCompoundESH::has_kind(kind); }

bool SLRSSReductionESH::compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) {
    const bool ok = sum_members(split, node, g);
    // The node impurity, which may be Far, is ignored; a smaller total residual spread gives a
    // higher value.
    value = -(branch_impurity + rest_impurity);
    return ok;
}

bool SLRSSReductionESH::has_kind(const char *kind) const {
    return is_kind(kind, "esh_slr_ss_reduction") || SSReductionESH::has_kind(kind);
}

// ---- FTestESH ----------------------------------------------------------------------------------

FTestESH::FTestESH(long init_term) : SCompoundESH(third_argument(init_term)) {
    const char *who = "esh_ftest";
    long arg = 0;
    double significance = 0;
    if (!nodemetrics::arg_of(init_term, 1, &arg) || !nodemetrics::float_of(arg, &significance))
        nodemetrics::refuse_creation(who, "Level (argument 1) is no float");
    // An unknown level prints a message and falls back to index 1 (0.05).
    level = nodemetrics::significance_index(nodemetrics::finite_setting(who, "Level (argument 1)", significance));
    if (level < 0) {
        std::cout << ">> Wrong significance level for F-Test" << std::endl;
        level = 1;
    }
    node_index = nodemetrics::owner_head(who, owner_of(who, init_term), 2);
}

bool FTestESH::compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) {
    acceptable = false;
    // If the member fails, false is returned and the split stays unacceptable.
    if (!member->calculate(split, node, g)) return false;
    auto *w = static_cast<WCountES *>(nodemetrics::member_of_kind("esh_ftest", node, node_index, "weightcount_es"));
    if (w == nullptr) return false;
    if (!w->has_group(0)) {
        complain("esh_ftest", "the weight statistic has no group 0");
        return false;
    }
    // df is the node's total weight from its weightcount_es minus 2, rounded to the nearest
    // integer.
    const int df = static_cast<int>(std::floor(w->weight(0) - 2 + 0.5));
    // nb_queries is restored after copy_result_from, so this heuristic keeps its own value.
    const int queries = nb_queries;
    copy_result_from(*member);
    nb_queries = queries;
    // Only a split the member accepted is tested. With df below 1 it passes only at index 0, which
    // means no test.
    if (acceptable) acceptable = df < 1 ? level == 0 : nodemetrics::f_test(level, node_impurity, branch_impurity + rest_impurity, df);
    return true;
}

bool FTestESH::has_kind(const char *kind) const { return is_kind(kind, "esh_ftest") || SCompoundESH::has_kind(kind); }
