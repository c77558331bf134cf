// Pack statistics: example-distribution statistics whose groups are the queries of a pack.
// Counting weight w in group q adds w to a double attribute of query q's end node (subset 0);
// the coverage-list statistic also appends the target's current example to an int vector
// attribute of that node. The statistic keeps no totals of its own.
#pragma once

#include "nodemetrics/statistic.h"
#include "nodemetrics/target_value.h"
#include "qbundle/query_pack.h"

class CPackWeightStat : public SingleES {
public:
    int attr = 0;
    qbundle::Held<CPackImpl> pack;

    // From F(PackHandle, Attr).
    explicit CPackWeightStat(long init);
    CPackWeightStat(const CPackWeightStat &other);

    HierstoreNodeSubset *subset() const { return pack->subset(0); }

    void reset() override {}
    void scale(double) override {}
    bool resize(int, int) override { return true; }
    bool add(ExdistrStatistic *) override { return true; }
    bool update(int group, double weight) override;
    ExdistrStatistic *create_empty() override;
    bool to_term(int, int, long) override { return true; }
    std::ostream &print_on(std::ostream &os) const override;
    bool has_kind(const char *kind) const override;

protected:
    CPackWeightStat() = default;
    // The end node of query q, or -1 after a message.
    int endNode(int q, const char *who) const;
};

class CPackCovlistStat : public CPackWeightStat {
public:
    int covAttr = 0;
    qbundle::Held<TargetValue> target;

    // From F(PackHandle, TargetHandle, Attr, CovAttr).
    explicit CPackCovlistStat(long init);
    CPackCovlistStat(const CPackCovlistStat &other) = default;

    bool update(int group, double weight) override;
    ExdistrStatistic *create_empty() override;
    std::ostream &print_on(std::ostream &os) const override;
    bool has_kind(const char *kind) const override;
};

// The pack of a handle term when it is a CPackImpl, else null (silently).
CPackImpl *qbundle_pack_of(long handle);
