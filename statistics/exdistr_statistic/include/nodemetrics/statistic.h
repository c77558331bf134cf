// Example-distribution statistics: the protocol every statistic follows, the weight-only
// statistic WCountES, the bundle GroupES, and the owner records through which heuristics, stop
// criteria and model builders pick a bundle member.
//
// Group 0 of a statistic holds all examples of a node; further groups hold the examples that
// satisfy a test. Operations that a caller may get wrong (a group, member or class out of range,
// a statistic of another class) refuse with a message on the error stream and a false result.
#pragma once

#include <iosfwd>
#include <new>
#include <vector>

#include "gapic/collectable.h"
#include "nodemetrics/counted.h"

// Descriptor of the statistic wrapper "nodemetrics": every statistic, whatever its class, is
// found through it.
extern gapic_type ExdistrStatisticType;

class ExdistrStatistic : public GapicIDObject, public nodemetrics::CountedObject {
public:
    // Whether register_ex must be called for each example before counting.
    virtual void needs_ex_reg(int *out);
    virtual void register_ex(int example);
    virtual void finish_ex_reg();
    // Every accumulator back to 0, the number of groups kept.
    virtual void reset() = 0;
    virtual void scale(double factor) = 0;
    // `groups` groups, all zero; `member` is passed on by bundles. False for a negative count.
    // Every resize allocates first (reserve_groups) and then commits: when memory runs out it
    // throws std::bad_alloc with the statistic as it was.
    virtual bool resize(int member, int groups) = 0;
    // Allocates what resize(member, groups) needs without changing anything a caller sees;
    // throws std::bad_alloc when it cannot. A bundle reserves for all its members before any of
    // them is resized.
    virtual void reserve_groups(int member, int groups);
    // Adds `other`'s accumulators element by element; false (nothing added) when `other` is of
    // another class or shape.
    virtual bool add(ExdistrStatistic *other) = 0;
    // Counts one example with `weight` in `group`; false (nothing counted) when it cannot.
    virtual bool update(int group, double weight) = 0;
    // A new statistic of the same class and configuration, without groups.
    virtual ExdistrStatistic *create_empty() = 0;
    // Group `group` of member `member` as a term unified with the term reference `result`.
    virtual bool to_term(int member, int group, long result) = 0;
    // A summary of the statistic unified with `result`.
    virtual bool rule_info(long result);
    // The weight of a group; -1.0 when the statistic keeps none for it.
    virtual double getSumWeight(int group);
    // Announcements about the candidate tests; false (after a message) when refused.
    virtual bool announce_query2attr(int query, int attribute);
    virtual bool announce_regrvalues(int query, int example, double x, double b, double c);
    virtual bool announce_querytype(int query, int type);
    virtual bool announce_example_ids(long list);
    // Member k of a bundle (null when there is none); a single statistic is its own member.
    virtual ExdistrStatistic *getStatistic(int k);
    virtual std::ostream &print_on(std::ostream &os) const = 0;

    // Whether the statistic is of the class named `kind` or derives from it (names are the
    // classes' type names, e.g. "std_nominal_es"); the base answers only for "nodemetrics".
    virtual bool has_kind(const char *kind) const;
    // Whether `group` is a group the statistic holds now (the base cannot tell: true).
    virtual bool has_group(int group) const;

    void Print(std::ostream &os) const;

    // The slot of the statistic's own handle is its id.
    void slot_taken(int slot) override;
    void slot_left(int slot) override;

    ~ExdistrStatistic() override;

protected:
    ExdistrStatistic() = default;
    ExdistrStatistic(const ExdistrStatistic &) = default;
};

// A statistic that is not a bundle.
class SingleES : public ExdistrStatistic {
public:
    bool has_kind(const char *kind) const override;
};

// One accumulated weight per group.
class WCountES : public SingleES {
public:
    int groups = -1;  // -1 until the first resize
    std::vector<double> weights;

    WCountES() = default;
    explicit WCountES(long init_term);

    void reset() override;
    void scale(double factor) override;
    bool resize(int member, int groups) override;
    void reserve_groups(int member, int groups) override;
    bool add(ExdistrStatistic *other) override;
    bool update(int group, double weight) override;
    ExdistrStatistic *create_empty() override;
    bool to_term(int member, int group, long result) override;
    double getSumWeight(int group) override;
    std::ostream &print_on(std::ostream &os) const override;
    bool has_kind(const char *kind) const override;
    bool has_group(int group) const override;

    double weight(int group) const { return weights[static_cast<size_t>(group)]; }
};

// A bundle of member statistics, which it holds (one reference each) but does not own alone.
class GroupES : public ExdistrStatistic {
public:
    std::vector<nodemetrics::Counted<ExdistrStatistic>> members;

    // From a list of statistic handles; any other element refuses the creation.
    explicit GroupES(long list);
    GroupES() = default;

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
    double getSumWeight(int group) override;
    bool announce_query2attr(int query, int attribute) override;
    bool announce_regrvalues(int query, int example, double x, double b, double c) override;
    bool announce_querytype(int query, int type) override;
    bool announce_example_ids(long list) override;
    ExdistrStatistic *getStatistic(int k) override;
    std::ostream &print_on(std::ostream &os) const override;
    bool has_kind(const char *kind) const override;
    bool has_group(int group) const override;

    int n() const { return static_cast<int>(members.size()); }
};

// ---- Statistic owners ---------------------------------------------------------------------------
// Read from an owner term f(SplitIndices, NodeIndices) (the functor is not examined): lists of
// member numbers of the split and the node statistic.

// Both lists whole.
class VStatOwner {
public:
    std::vector<int> split_indices;
    std::vector<int> node_indices;
    // `who` names the class in the refusal of a term that is no owner term or whose lists hold
    // anything but integers; at least one node index is required.
    VStatOwner(const char *who, long owner);
    VStatOwner() = default;
    virtual ~VStatOwner();
    int split_count() const { return static_cast<int>(split_indices.size()); }
    int node_count() const { return static_cast<int>(node_indices.size()); }
};

// The heads of both lists.
class SingleStatOwner {
public:
    int split_index = -1;
    int node_index = -1;
    SingleStatOwner(const char *who, long owner);
    SingleStatOwner() = default;
    virtual ~SingleStatOwner() = default;
};

template <int N>
class NStatOwner : public SingleStatOwner {
public:
    using SingleStatOwner::SingleStatOwner;
};

namespace nodemetrics {

// Gives `v` room for n elements (its contents unchanged); std::bad_alloc when it cannot, at once
// when the elements would take more than a process's address space (128 TiB on x86-64).
template <class T>
void reserve_room(std::vector<T> &v, size_t n) {
    constexpr size_t AddressSpace = size_t{1} << 47;
    if (n > AddressSpace / sizeof(T)) throw std::bad_alloc();
    v.reserve(n);
}

// The integers of list `list` (1: split, 2: node) of an owner term; refuses the creation of
// `who` when the term is no owner term or the list holds anything but integers.
std::vector<int> owner_list(const char *who, long owner, int list);
// The head of the owner's first (split) or second (node) list; refuses the creation of `who`
// (GapicObjectCreationError naming the argument) when there is none.
int owner_head(const char *who, long owner, int list);
// Member `k` of `stat` when it is a statistic of class `kind`, else null after a message that
// names `who`.
ExdistrStatistic *member_of_kind(const char *who, ExdistrStatistic *stat, int k, const char *kind);

}  // namespace nodemetrics
