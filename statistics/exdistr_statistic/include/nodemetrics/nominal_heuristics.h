// Split heuristics over class counts (information gain, gain ratio, Gini reduction, and the
// chi-square- and MDL-guarded heuristics) and the nominal stop criterion.
#pragma once

#include <vector>

#include "nodemetrics/heuristic.h"
#include "nodemetrics/std_nominal_es.h"

namespace nodemetrics {

// Entropy in bits of the q counts x (zero counts skipped) over the total `total`.
double entropy_bits(const double *x, int q, double total);
// Gini impurity 1 - sum of (x_c / total)^2.
double gini_impurity(const double *x, int q, double total);
// Split information of N examples into a and b.
double split_info(double n, double a, double b);
// Upper-tail probability of a chi-square variable with df degrees of freedom exceeding x.
double chiprob(double x, int df);

// The class counts of one test: the node's (P), the test's (S) and the rest (R), q each, with
// totals. The table points into arrays it does not own.
struct ClassCountTable {
    int q = 0;
    const double *node = nullptr, *test = nullptr, *rest = nullptr;
    double n = 0, w = 0, r = 0;
    // Pearson's statistic of the 2 x Q table of test and rest.
    double pearson() const;
};

}  // namespace nodemetrics

// The common part of the class-count heuristics: the owner's two indices, the minimal number
// of cases, and the prelude that reads the two statistics and checks the weight bound.
class ClassSingleStatESH : public ExsplitHeuristic, public SingleStatOwner {
public:
    int min_cases = 2;

    // From f(MinCases, Owner, ...): MinCases an integer (2 otherwise).
    ClassSingleStatESH(const char *who, long init_term);

    bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int k) override;
    bool has_kind(const char *kind) const override;

protected:
    // Scores a test that passed the prelude; `split` is the split statistic read.
    virtual void score(const nodemetrics::ClassCountTable &t, StdNominalES &split) = 0;
    // Information gain, gain ratio and Gini reduction; the first two write the entropy fields.
    double gain(const nodemetrics::ClassCountTable &t, bool write_fields);
    double gain_ratio(const nodemetrics::ClassCountTable &t, bool write_fields);
    double gini(const nodemetrics::ClassCountTable &t, bool write_fields);

private:
    const char *who_;
    // Reused between calls, so that scoring allocates nothing: the rest's counts, and the node
    // counts whose entropy was computed last with that entropy (a tree learner scores many
    // tests against one node).
    std::vector<double> rest_;
    std::vector<double> entropy_node_;
    double entropy_node_value_ = 0.0;
    double node_entropy(const nodemetrics::ClassCountTable &t);
};

class GainESH : public ClassSingleStatESH {
public:
    explicit GainESH(long init_term) : ClassSingleStatESH("gain_esh", init_term) {}
    bool has_kind(const char *kind) const override;

protected:
    void score(const nodemetrics::ClassCountTable &t, StdNominalES &split) override;
};

class GainRatioESH : public ClassSingleStatESH {
public:
    explicit GainRatioESH(long init_term) : ClassSingleStatESH("gainratio_esh", init_term) {}
    bool has_kind(const char *kind) const override;

protected:
    void score(const nodemetrics::ClassCountTable &t, StdNominalES &split) override;
};

class GiniESH : public ClassSingleStatESH {
public:
    explicit GiniESH(long init_term) : ClassSingleStatESH("gini_esh", init_term) {}
    bool has_kind(const char *kind) const override;

protected:
    void score(const nodemetrics::ClassCountTable &t, StdNominalES &split) override;
};

class ChiESH : public ClassSingleStatESH {
public:
    int stop_criterion = 0;
    int gainratio_splitting = 0;
    int gini_splitting = 0;
    double significance = 1.0;

    // From f(MinCases, Owner, Significance): Significance a float (1.0 otherwise).
    explicit ChiESH(long init_term);
    bool has_kind(const char *kind) const override;

protected:
    void score(const nodemetrics::ClassCountTable &t, StdNominalES &split) override;
};

class MdlESH : public ClassSingleStatESH {
public:
    int mdl_stop_criterion = 0;
    double dl_leaf = 0.0;
    int mdl_criterion = 0;
    int gainratio_splitting = 0;
    int gini_splitting = 0;

    explicit MdlESH(long init_term) : ClassSingleStatESH("mdl_esh", init_term) {}
    bool has_kind(const char *kind) const override;

protected:
    void score(const nodemetrics::ClassCountTable &t, StdNominalES &split) override;
};

// Makes a leaf of a node with too few examples, too few classes with enough examples, or a
// majority class at or above `level` of the node.
class SingleNominalESC : public ExdistrStopCrit {
public:
    int node_index = 0;
    int min_cases = 2;
    double level = 1.0;

    // From f(MinCases, Level, Owner).
    explicit SingleNominalESC(long init_term);
    bool stop(ExdistrStatistic *stat) override;
    bool has_kind(const char *kind) const override;
};
