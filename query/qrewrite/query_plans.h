// The regrouping of a stored query's body: from the variable numbers of its literals, a plan
// says which literals stay in place and which groups get wrapped in once/1. Works on a copy of
// the literals' variable lists, so one stored query can be transformed any number of times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrewrite {

enum class Transformation { Once, OnceNr, Cut, CutNr, Smart, SmartOnce, Dummy };

struct PlanEntry {
    uint8_t kind;  // Literal or SubPlan
    int value;     // a literal's index, or a plan's number
    static constexpr uint8_t Literal = 0;
    static constexpr uint8_t SubPlan = 1;
};

struct Plan {
    std::vector<int> vars;  // ascending
    std::vector<PlanEntry> members;
};

class QueryPlanner {
public:
    // literal_vars[k]: the variable numbers of literal k (0 is the key); variable_span: one past
    // the largest variable number; fixed_count: 0, or 1 + the length of the fixed prefix.
    QueryPlanner(const std::vector<std::vector<int>> &literal_vars, int variable_span, int fixed_count);

    // Makes the plan of the transformation; returns its number.
    int run(Transformation t);
    const Plan &plan(int number) const { return pool_[static_cast<size_t>(number)]; }

private:
    std::vector<std::vector<int>> vars_;  // the working copy
    int span_;
    int fixed_count_;
    std::vector<Plan> pool_;
    std::vector<int> parent_, rank_, group_;
    std::vector<char> marks_;  // per variable, while a set of them is collected
    std::vector<int> local_;   // per variable, its number within the group being refined, or -1

    int take_plan();
    int literal_plan(int first, int end, bool all_vars);
    void remove_first_vars(int g);
    void mark(const std::vector<int> &v, std::vector<int> &added);
    bool marked(const std::vector<int> &v) const;
    void unmark(std::vector<int> &added);
    void ordered_groups(int g, int p);
    void components(int g, int p);
    void group_into(int g, int p, bool ordered);
    int find_root(int v);
    void unite(int a, int b);
    void flatten_last(int p);
    void refine(int g, bool ordered);
    int split(bool ordered, int w0);
    int smart_selection(bool keep_first);
};

}  // namespace qrewrite
