// Statistics of real-valued targets: weighted sums per group (StdRealES), the same with the sums
// of a simple linear regression on a value each test binds (SlrRealES), the error accumulator
// RealError and the leaf builder MIStdReal.
#pragma once

#include <array>
#include <iosfwd>
#include <vector>

#include "nodemetrics/model_info.h"
#include "nodemetrics/statistic.h"
#include "nodemetrics/target_value.h"

extern gapic_type RealErrorType;  // "real_error"

// W, S and Q per group: the sums of the weights, of weight x target, of weight x target^2.
class StdRealES : public SingleES {
public:
    nodemetrics::Counted<TargetValue> target;
    int groups = -1;
    std::vector<double> sums;  // S[0..n-1], W[0..n-1], Q[0..n-1]

    // From the handle of a target.
    explicit StdRealES(long init_term);
    explicit StdRealES(TargetValue *target);

    void reset() override;
    void scale(double factor) override;
    bool resize(int member, int groups) override;
    void reserve_groups(int member, int groups) override;
    bool add(ExdistrStatistic *other) override;
    // Group -1 counts as group 0.
    bool update(int group, double weight) override;
    ExdistrStatistic *create_empty() override;
    // f(S, Q, W).
    bool to_term(int member, int group, long result) override;
    std::ostream &print_on(std::ostream &os) const override;
    bool has_kind(const char *kind) const override;
    bool has_group(int group) const override;

    double S(int g) const { return sums[static_cast<size_t>(g)]; }
    double W(int g) const { return sums[static_cast<size_t>(groups + g)]; }
    double Q(int g) const { return sums[static_cast<size_t>(2 * groups + g)]; }
};

// StdRealES's sums plus, per group, SX, SXX and SXY of the value x the group's test binds, and
// per example position what the node counted of it.
class SlrRealES : public SingleES {
public:
    nodemetrics::Counted<TargetValue> target;
    int groups = -1;
    int examples = -1;  // m
    std::vector<double> s, q, sx, sxx, sxy, w;  // per group
    std::vector<double> x;                      // groups x examples: the value of test g at position p
    std::vector<int> kind;                      // per group: 1 a test without regression value
    std::vector<double> example_weight, example_target;  // per position, as counted in the node
    std::vector<int> example_number;                     // per position, -1 until announced
    std::vector<int> covered;                            // groups x examples
    int stop = 0;  // set when the node's spread has become small

    explicit SlrRealES(long init_term);
    explicit SlrRealES(TargetValue *target);

    void reset() override;
    void scale(double factor) override;
    // `member` is the number of examples.
    bool resize(int member, int groups) override;
    void reserve_groups(int member, int groups) override;
    bool add(ExdistrStatistic *other) override;
    bool update(int group, double weight) override;
    ExdistrStatistic *create_empty() override;
    // f(S, Q, W, SX, SXX, SXY, _).
    bool to_term(int member, int group, long result) override;
    bool announce_regrvalues(int group, int example, double x, double b, double c) override;
    bool announce_querytype(int group, int kind) override;
    bool announce_example_ids(long list) override;
    std::ostream &print_on(std::ostream &os) const override;
    bool has_kind(const char *kind) const override;
    bool has_group(int group) const override;

    // The position of an example number, or -1 after the "not found" line.
    int position_of(int example) const;
    size_t at(int g, int p) const { return static_cast<size_t>(g) * static_cast<size_t>(examples) + static_cast<size_t>(p); }
};

// Per list position, the sums comparing the elements a of one list with the elements b of another.
class RealError : public nodemetrics::CountedObject {
public:
    double count = 0.0;
    // Sum b, sum b^2, sum a, sum a^2, sum a.b, sum |a - b|, sum (a - b)^2.
    std::vector<std::array<double, 7>> records;

    RealError() = default;
    RealError(const RealError &) = default;
    RealError &operator=(const RealError &) = default;

    // Lists of integers and floats, the second at least as long as the first; false after a
    // message, nothing changed, otherwise.
    bool update(long a, long b);
    void add(const RealError &other);
    // [Correlations, MeanAbsoluteErrors, MeanSquaredErrors] into the term reference.
    bool get(long result) const;
    void Print(std::ostream &os) const;
};

// f(Mean, StdErr, SS) of a StdRealES.
class MIStdReal : public ModelInfo, public VStatOwner {
public:
    explicit MIStdReal(long owner);
    bool build_info(ExdistrStatistic *stat, long result) override;
    bool has_kind(const char *kind) const override;
};
