// Heuristics of regression trees: the difference of the means with the sums of squares
// (RegressionESH), the same with the spreads of simple linear regressions (SLRRegressionESH),
// the sum-of-squares reductions over member heuristics, and the F-test filter.
#pragma once

#include "nodemetrics/heuristic.h"
#include "nodemetrics/real_statistics.h"

namespace nodemetrics {

// The index of a significance level: 0 for 1.0 (no test), then 0.05, 0.01, 0.1, 0.005, 0.001;
// -1 for another level.
int significance_index(double level);
// The critical value of F(1, df) at a level index (1 to 5).
double f_critical(int index, int df);
// Whether df (A - B) / B passes the critical value of the level index.
bool f_test(int index, double a, double b, int df);
// The standard deviation of the residuals of the least-squares line of y on x.
double residual_spread(double n, double sy, double sx, double sxy, double syy, double sxx);

}  // namespace nodemetrics

class RegressionESH : public ExsplitNStatOwnerHeuristic<2u> {
public:
    int min_cases = 2;
    // From f(MinCases, Owner).
    explicit RegressionESH(long init_term);
    bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) override;
    bool has_kind(const char *kind) const override;
};

class SLRRegressionESH : public ExsplitNStatOwnerHeuristic<2u> {
public:
    int min_cases = 2;
    int best_test = 0;
    double initial_spread = -1.0;

    explicit SLRRegressionESH(long init_term);
    bool announce_query2attr(int query, int attribute, ExdistrStatistic *split, ExdistrStatistic *node) override;
    bool announce_best_test() override;
    bool announce_querytype(int query, int type, ExdistrStatistic *split, ExdistrStatistic *node) override;
    bool announce_regrvalues(int query, int example, double x, double b, double c, ExdistrStatistic *split,
                             ExdistrStatistic *node) override;
    bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) override;
    bool has_kind(const char *kind) const override;

private:
    bool score(SlrRealES &p, SlrRealES &t, int g);
    // Replaces the targets of the node's examples by their residuals after a best test.
    bool rewrite_targets(SlrRealES &p, SlrRealES &t, int g, double sx, double sxx, double sxy);
};

// Sum-of-squares reduction over the member heuristics: parent - covered - rest.
class SSReductionESH : public NCompoundESH {
public:
    explicit SSReductionESH(long list) : NCompoundESH(list) {}
    bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) override;
    bool has_kind(const char *kind) const override;

protected:
    // Sums the members' partial results; false when a member refused.
    bool sum_members(ExdistrStatistic *split, ExdistrStatistic *node, int g);
};

// The same sums; the value is -(covered + rest).
class SLRSSReductionESH : public SSReductionESH {
public:
    explicit SLRSSReductionESH(long list) : SSReductionESH(list) {}
    bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) override;
    bool has_kind(const char *kind) const override;
};

// Accepts the heuristic under test only where its reduction passes the F-test.
class FTestESH : public SCompoundESH {
public:
    int level = 1;  // the level's index
    int node_index = 0;

    // From (Level, Owner, Heuristics): Level a float.
    explicit FTestESH(long init_term);
    bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) override;
    bool has_kind(const char *kind) const override;
};
