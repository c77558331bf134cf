// Model information: the term that describes a leaf, built from the statistic of its examples.
#pragma once

#include <vector>

#include "gapic/collectable.h"
#include "nodemetrics/counted.h"
#include "nodemetrics/statistic.h"

extern gapic_type ModelInfoType;   // "model_info"
extern gapic_type MICompoundType;  // "mi_compound"

class ModelInfo : public nodemetrics::CountedObject {
public:
    // The builder's info term, a structure with at least three arguments, into `result`.
    virtual bool build_info(ExdistrStatistic *stat, long result) = 0;
    virtual bool has_kind(const char *kind) const;
    void Print(std::ostream &os) const;
    ~ModelInfo() override;
};

// f(MajorityClass, Distribution, _) of a class-count statistic.
class MIStdNominal : public ModelInfo, public VStatOwner {
public:
    // From an owner term f(SplitIndices, NodeIndices).
    explicit MIStdNominal(long owner);
    bool build_info(ExdistrStatistic *stat, long result) override;
    bool has_kind(const char *kind) const override;
};

// Several builders combined into f(Weight, Firsts, Seconds, Sum).
class MICompound : public nodemetrics::CountedObject {
public:
    int weight_index = 0;
    std::vector<nodemetrics::Counted<ModelInfo>> infos;

    // From f(Owner, Builders): the head of Owner's second list addresses the weight statistic.
    explicit MICompound(long init_term);
    MICompound(const MICompound &) = default;
    MICompound &operator=(const MICompound &) = default;

    bool describe(ExdistrStatistic *stat, long result);
    void Print(std::ostream &os) const;
    int n() const { return static_cast<int>(infos.size()); }
    ~MICompound() override;
};
