// Randomisation tests: a statistic counted again under fixed random permutations of the
// examples' targets, and a heuristic that compares a test's score with its scores under those
// permutations.
#pragma once

#include <unordered_map>
#include <vector>

#include "nodemetrics/heuristic.h"
#include "nodemetrics/statistic.h"
#include "nodemetrics/target_value.h"

class RandomisationES : public SingleES {
public:
    nodemetrics::Counted<TargetValue> target;
    nodemetrics::Counted<ExdistrStatistic> original;                  // the unpermuted statistic
    std::vector<nodemetrics::Counted<ExdistrStatistic>> randomised;  // one per permutation
    int n = 0;
    bool finished = false;
    std::vector<int> registered;  // example numbers in registration order
    std::unordered_map<int, int> position;
    std::vector<double> best_scores;
    std::vector<std::vector<int>> permutations;

    // From f(N, SubStat, Target).
    explicit RandomisationES(long init_term);
    RandomisationES(TargetValue *target, ExdistrStatistic *original, int n);

    void needs_ex_reg(int *out) override;
    void register_ex(int example) override;
    void finish_ex_reg() override;
    void reset() override;
    void scale(double factor) override;
    bool resize(int member, int groups) override;
    void reserve_groups(int member, int groups) override;
    bool add(ExdistrStatistic *other) override;
    bool update(int group, double weight) override;
    ExdistrStatistic *create_empty() override;
    bool to_term(int member, int group, long result) override;
    bool rule_info(long result) override;
    std::ostream &print_on(std::ostream &os) const override;
    bool has_kind(const char *kind) const override;
    bool has_group(int group) const override;

    // The share of permutations whose best score reaches v; false after a message without any.
    bool significance(double v, double *p) const;

private:
    // rnd_es(O, [R1, ...]) or rnd_es_ri(...) from the terms `term` makes of each statistic.
    template <class Term>
    bool pair_term(const char *name, long result, Term term);
};

class RandomisationESH : public ExsplitHeuristic, public SingleStatOwner {
public:
    nodemetrics::Counted<ExsplitHeuristic> wrapped;
    double significance = 0.05;
    int local = 1;

    // From f(N, SubHeur, Owner, Significance, LocalRnd).
    explicit RandomisationESH(long init_term);
    bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) override;
    bool has_kind(const char *kind) const override;
};
