// Class counts per group: the weight of each class among the examples of each group, the class
// of an example being the current class of a nominal target.
#pragma once

#include <vector>

#include "nodemetrics/statistic.h"
#include "nodemetrics/target_value.h"

class StdNominalES : public SingleES {
public:
    nodemetrics::Counted<TargetValue> target;
    int nb_classes = -1;
    int groups = -1;  // -1 until the first resize
    int chi_acceptable = 0;
    std::vector<double> counts;  // group-major: class c of group g at g * nb_classes + c

    // From the handle of a target with class values.
    explicit StdNominalES(long init_term);
    explicit StdNominalES(TargetValue *target);

    void reset() override;
    void scale(double factor) override;
    bool resize(int member, int groups) override;
    void reserve_groups(int member, int groups) override;
    bool add(ExdistrStatistic *other) override;
    // Group -1 counts as group 0.
    bool update(int group, double weight) override;
    ExdistrStatistic *create_empty() override;
    bool to_term(int member, int group, long result) override;
    bool rule_info(long result) override;
    double getSumWeight(int group) override;
    std::ostream &print_on(std::ostream &os) const override;
    bool has_kind(const char *kind) const override;
    bool has_group(int group) const override;

    double count(int group, int c) const {
        return counts[static_cast<size_t>(group) * static_cast<size_t>(nb_classes) + static_cast<size_t>(c)];
    }
    double total_weight(int group) const;
    double entropy(int group) const;
    // The list of Value:Count pairs of a group into the term reference (no unification).
    bool distribution_term(int group, long result) const;
};
