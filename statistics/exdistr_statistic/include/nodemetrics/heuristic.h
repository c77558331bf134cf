// Split heuristics and stop criteria: the common layout, the compound heuristics, the weight
// stop criterion and the module settings the predicates write.
#pragma once

#include <vector>

#include "gapic/collectable.h"
#include "nodemetrics/counted.h"
#include "nodemetrics/statistic.h"

extern gapic_type ExsplitHeuristicType;  // "exdistr_heuristic"
extern gapic_type ExdistrStopCritType;   // "exdistr_stopcrit"

// Settings of the loaded library, kept until set again.
struct NodemetricsSettings {
    double heuristic_total = 0.0;  // the weight bound of every heuristic is relative to it
    int run_mode = 0;
    double special_min = 5.0;
};
NodemetricsSettings &nodemetrics_settings();

class ExsplitHeuristic : public nodemetrics::CountedObject {
public:
    double value = 0.0;
    double branch_impurity = 0.0;
    double rest_impurity = 0.0;
    double node_impurity = 0.0;
    bool acceptable = false;
    int nb_queries = 1;

    // Announcements about the candidate tests; false (after a message) when refused.
    virtual bool announce_query2attr(int query, int attribute, ExdistrStatistic *split, ExdistrStatistic *node);
    virtual bool announce_best_test();
    virtual bool announce_querytype(int query, int type, ExdistrStatistic *split, ExdistrStatistic *node);
    virtual bool announce_regrvalues(int query, int example, double x, double b, double c,
                                     ExdistrStatistic *split, ExdistrStatistic *node);
    virtual bool announce_example_ids(long list, ExdistrStatistic *stat);
    // Scores test k. False (the test unacceptable) after a message when the statistics are not
    // of the kind the heuristic reads. A score that is not a finite number is never acceptable.
    bool calculate(ExdistrStatistic *split, ExdistrStatistic *node, int k);
    // What calculate runs: the heuristic's own scoring.
    virtual bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int k) = 0;
    // 1 in *out when `term` is a float.
    virtual void global_accept(long term, int *out);

    virtual bool has_kind(const char *kind) const;

    // The result fields, which the heap's copy operation assigns.
    void copy_result_from(const ExsplitHeuristic &other);
    // "value [node,branch,rest]" or "Unacceptable", and a line end.
    void Print(std::ostream &os) const;

    ~ExsplitHeuristic() override;

protected:
    ExsplitHeuristic() = default;
};

// Runs several heuristics.
class NCompoundESH : public ExsplitHeuristic {
public:
    std::vector<nodemetrics::Counted<ExsplitHeuristic>> members;

    // From a list of heuristic handles; any other element refuses the creation.
    explicit NCompoundESH(long list);

    bool announce_query2attr(int query, int attribute, ExdistrStatistic *split, ExdistrStatistic *node) override;
    bool announce_best_test() override;
    bool announce_querytype(int query, int type, ExdistrStatistic *split, ExdistrStatistic *node) override;
    bool announce_regrvalues(int query, int example, double x, double b, double c,
                             ExdistrStatistic *split, ExdistrStatistic *node) override;
    bool announce_example_ids(long list, ExdistrStatistic *stat) override;
    bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int k) override;
    int n() const { return static_cast<int>(members.size()); }

protected:
    // Runs f on every member in order; whether all succeeded.
    template <class F>
    bool every_member(F f) {
        bool ok = true;
        for (auto &m : members) ok = f(*m) && ok;
        return ok;
    }
};

// Wraps one heuristic.
class SCompoundESH : public ExsplitHeuristic {
public:
    nodemetrics::Counted<ExsplitHeuristic> member;

    // From a list whose head is a heuristic handle; anything else refuses the creation.
    explicit SCompoundESH(long list);

    bool announce_query2attr(int query, int attribute, ExdistrStatistic *split, ExdistrStatistic *node) override;
    bool announce_best_test() override;
    bool announce_querytype(int query, int type, ExdistrStatistic *split, ExdistrStatistic *node) override;
    bool announce_regrvalues(int query, int example, double x, double b, double c,
                             ExdistrStatistic *split, ExdistrStatistic *node) override;
    bool announce_example_ids(long list, ExdistrStatistic *stat) override;
    bool compute(ExdistrStatistic *split, ExdistrStatistic *node, int k) override;
};

// Passes the announcements to members 0 and 1 of the statistics themselves.
template <unsigned N>
class ExsplitNStatOwnerHeuristic : public ExsplitHeuristic, public NStatOwner<2> {
public:
    ExsplitNStatOwnerHeuristic(const char *who, long owner) : NStatOwner<2>(who, owner) {}

    bool announce_query2attr(int query, int attribute, ExdistrStatistic *split, ExdistrStatistic *node) override {
        return each_member(split, node, [&](ExdistrStatistic *s) { return s->announce_query2attr(query, attribute); });
    }
    bool announce_querytype(int query, int type, ExdistrStatistic *split, ExdistrStatistic *node) override {
        return each_member(split, node, [&](ExdistrStatistic *s) { return s->announce_querytype(query, type); });
    }
    bool announce_regrvalues(int query, int example, double x, double b, double c, ExdistrStatistic *split,
                             ExdistrStatistic *node) override {
        return each_member(split, node,
                           [&](ExdistrStatistic *s) { return s->announce_regrvalues(query, example, x, b, c); });
    }
    bool announce_example_ids(long list, ExdistrStatistic *stat) override {
        bool ok = true;
        for (int i = 0; i < 2; ++i)
            if (ExdistrStatistic *s = stat->getStatistic(i)) ok = s->announce_example_ids(list) && ok;
        return ok;
    }

private:
    // Split member 0, node member 0, split member 1, node member 1 (members that do not exist
    // are skipped).
    template <class F>
    static bool each_member(ExdistrStatistic *split, ExdistrStatistic *node, F f) {
        bool ok = true;
        for (int i = 0; i < 2; ++i)
            for (ExdistrStatistic *stat : {split, node})
                if (ExdistrStatistic *s = stat->getStatistic(i)) ok = f(s) && ok;
        return ok;
    }
};

class ExdistrStopCrit : public nodemetrics::CountedObject {
public:
    // True: the node is to become a leaf. A statistic of a kind the criterion cannot read gives
    // false after a message.
    virtual bool stop(ExdistrStatistic *stat) = 0;
    virtual bool has_kind(const char *kind) const;
    void Print(std::ostream &os) const;
    ~ExdistrStopCrit() override;
};

// Stops a node whose weight is under twice the minimal number of cases.
class MinimalCasesESC : public ExdistrStopCrit {
public:
    int min_cases = 2;
    int node_index = 0;
    // From f(MinCases, Owner): MinCases an integer.
    explicit MinimalCasesESC(long init_term);
    bool stop(ExdistrStatistic *stat) override;
    bool has_kind(const char *kind) const override;
};
