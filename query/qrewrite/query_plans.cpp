// Plans of the cut, once, smart and dummy transformations.
#include "query_plans.h"

#include <algorithm>

namespace qrewrite {

// The variable numbers are replaced by their ranks among the numbers in use: the plans come out
// the same (numbers that no literal uses never join a group), and a large '$CTVAR'(N) written by
// the caller costs no storage.
QueryPlanner::QueryPlanner(const std::vector<std::vector<int>> &literal_vars, int variable_span, int fixed_count)
    : vars_(literal_vars), span_(variable_span), fixed_count_(fixed_count) {
    std::vector<int> in_use;
    for (const std::vector<int> &v : vars_) in_use.insert(in_use.end(), v.begin(), v.end());
    std::sort(in_use.begin(), in_use.end());
    in_use.erase(std::unique(in_use.begin(), in_use.end()), in_use.end());
    for (std::vector<int> &v : vars_)
        for (int &x : v) x = static_cast<int>(std::lower_bound(in_use.begin(), in_use.end(), x) - in_use.begin());
    span_ = std::min(span_, static_cast<int>(in_use.size()));
    parent_.resize(static_cast<size_t>(span_));
    rank_.resize(static_cast<size_t>(span_));
    group_.resize(static_cast<size_t>(span_));
    marks_.resize(static_cast<size_t>(span_));
    local_.resize(static_cast<size_t>(span_), -1);
}

int QueryPlanner::take_plan() {
    pool_.emplace_back();
    return static_cast<int>(pool_.size()) - 1;
}

// A plan of the literals first .. end-1; with all_vars its vars are 0 .. span-1.
int QueryPlanner::literal_plan(int first, int end, bool all_vars) {
    const int p = take_plan();
    for (int k = first; k < end; ++k) pool_[static_cast<size_t>(p)].members.push_back({PlanEntry::Literal, k});
    if (all_vars)
        for (int v = 0; v < span_; ++v) pool_[static_cast<size_t>(p)].vars.push_back(v);
    return p;
}

// Removes the first literal's variables from the other literals of plan g.
void QueryPlanner::remove_first_vars(int g) {
    const std::vector<PlanEntry> &m = pool_[static_cast<size_t>(g)].members;
    if (m.empty()) return;
    const std::vector<int> first = vars_[static_cast<size_t>(m[0].value)];
    for (size_t i = 1; i < m.size(); ++i)
        std::erase_if(vars_[static_cast<size_t>(m[i].value)],
                      [&](int x) { return std::binary_search(first.begin(), first.end(), x); });
}

// Marks the variables of v not marked yet, appending them to added.
void QueryPlanner::mark(const std::vector<int> &v, std::vector<int> &added) {
    for (int x : v)
        if (marks_[static_cast<size_t>(x)] == 0) {
            marks_[static_cast<size_t>(x)] = 1;
            added.push_back(x);
        }
}

bool QueryPlanner::marked(const std::vector<int> &v) const {
    for (int x : v)
        if (marks_[static_cast<size_t>(x)] != 0) return true;
    return false;
}

// Sorts the marked variables in `added` and takes their marks away.
void QueryPlanner::unmark(std::vector<int> &added) {
    for (int x : added) marks_[static_cast<size_t>(x)] = 0;
    std::sort(added.begin(), added.end());
}

// Groups in order: a group takes every literal up to the last one that shares a variable with it.
// The group's variables are marked while it grows, so each test costs the literal's variables.
void QueryPlanner::ordered_groups(int g, int p) {
    const std::vector<PlanEntry> members = pool_[static_cast<size_t>(g)].members;
    const size_t count = members.size();
    size_t s = 1;
    while (s < count) {
        const int q = take_plan();
        pool_[static_cast<size_t>(p)].members.push_back({PlanEntry::SubPlan, q});
        Plan &group = pool_[static_cast<size_t>(q)];
        size_t e = s;
        for (;;) {
            for (size_t k = s; k <= e; ++k) {
                group.members.push_back(members[k]);
                mark(vars_[static_cast<size_t>(members[k].value)], group.vars);
            }
            s = e + 1;
            size_t j = s;
            while (j < count && !marked(vars_[static_cast<size_t>(members[j].value)])) ++j;
            if (j == count) break;
            e = j;
        }
        unmark(group.vars);
    }
}

namespace {

// The root of v in a union-find forest, with the path to it compressed.
int root_in(std::vector<int> &parent, int v) {
    int root = v;
    while (parent[static_cast<size_t>(root)] != root) root = parent[static_cast<size_t>(root)];
    while (parent[static_cast<size_t>(v)] != root) {
        const int next = parent[static_cast<size_t>(v)];
        parent[static_cast<size_t>(v)] = root;
        v = next;
    }
    return root;
}

}  // namespace

int QueryPlanner::find_root(int v) { return root_in(parent_, v); }

void QueryPlanner::unite(int a, int b) {
    const int ra = find_root(a);
    const int rb = find_root(b);
    if (ra == rb) return;
    if (rank_[static_cast<size_t>(rb)] < rank_[static_cast<size_t>(ra)]) {
        parent_[static_cast<size_t>(rb)] = ra;
    } else {
        parent_[static_cast<size_t>(ra)] = rb;
        if (rank_[static_cast<size_t>(ra)] == rank_[static_cast<size_t>(rb)]) ++rank_[static_cast<size_t>(rb)];
    }
}

// Groups by shared variables, in the order of each group's first literal.
void QueryPlanner::components(int g, int p) {
    const Plan source = pool_[static_cast<size_t>(g)];
    for (int v : source.vars) {
        parent_[static_cast<size_t>(v)] = v;
        rank_[static_cast<size_t>(v)] = 0;
        group_[static_cast<size_t>(v)] = -1;
    }
    for (size_t i = 1; i < source.members.size(); ++i) {
        const std::vector<int> &v = vars_[static_cast<size_t>(source.members[i].value)];
        for (size_t k = 1; k < v.size(); ++k) unite(v[0], v[k]);
    }
    std::vector<int> groups;  // group number -> plan number
    for (size_t i = 1; i < source.members.size(); ++i) {
        const std::vector<int> &v = vars_[static_cast<size_t>(source.members[i].value)];
        int target = -1;
        if (!v.empty()) {
            int &group = group_[static_cast<size_t>(find_root(v[0]))];
            if (group < 0) group = static_cast<int>(groups.size());
            else target = groups[static_cast<size_t>(group)];
        }
        if (target < 0) {
            target = take_plan();
            groups.push_back(target);
            pool_[static_cast<size_t>(p)].members.push_back({PlanEntry::SubPlan, target});
        }
        pool_[static_cast<size_t>(target)].members.push_back(source.members[i]);
    }
    for (int v : source.vars) {
        const int group = group_[static_cast<size_t>(find_root(v))];
        if (group >= 0) pool_[static_cast<size_t>(groups[static_cast<size_t>(group)])].vars.push_back(v);
    }
}

void QueryPlanner::group_into(int g, int p, bool ordered) {
    if (ordered) ordered_groups(g, p);
    else components(g, p);
}

// The last entry, a sub-plan, is replaced by its entries: the last group is not wrapped.
void QueryPlanner::flatten_last(int p) {
    std::vector<PlanEntry> &m = pool_[static_cast<size_t>(p)].members;
    if (m.empty() || m.back().kind != PlanEntry::SubPlan) return;
    const int sub = m.back().value;
    m.pop_back();
    const std::vector<PlanEntry> inner = pool_[static_cast<size_t>(sub)].members;
    pool_[static_cast<size_t>(p)].members.insert(pool_[static_cast<size_t>(p)].members.end(), inner.begin(), inner.end());
}

// Once the group's first literal has bound its variables, the rest splits again, and each new
// group in turn; a group's last sub-plan is flattened into it. Every literal of the group is in
// the end the first of a group of its own, and its variables that no earlier literal holds are
// the ones taken away from the rest when it is: so the groups that a literal's removal leaves
// are those of the literals after it, joined by the variables of later literals only. Those are
// made in one walk from the last literal back (a literal joins the groups its variables reach),
// and each group's plan is laid out from its first literal: linear in the group's size.
void QueryPlanner::refine(int g0, bool ordered) {
    const std::vector<PlanEntry> seq = pool_[static_cast<size_t>(g0)].members;
    const int m = static_cast<int>(seq.size());
    auto vars_at = [&](int i) -> const std::vector<int> & { return vars_[static_cast<size_t>(seq[static_cast<size_t>(i)].value)]; };
    // The group's variables numbered from 0 (local_ is reset before returning), with the first
    // and last positions of each.
    std::vector<int> touched;
    for (int i = 0; i < m; ++i)
        for (int x : vars_at(i))
            if (local_[static_cast<size_t>(x)] < 0) {
                local_[static_cast<size_t>(x)] = static_cast<int>(touched.size());
                touched.push_back(x);
            }
    auto id = [&](int x) { return static_cast<size_t>(local_[static_cast<size_t>(x)]); };
    std::vector<int> first(touched.size(), -1), last(touched.size(), -1);
    for (int i = 0; i < m; ++i)
        for (int x : vars_at(i)) {
            if (first[id(x)] < 0) first[id(x)] = i;
            last[id(x)] = i;
        }
    // children[i]: the first positions of the groups that removing literal i leaves, ascending.
    std::vector<std::vector<int>> children(static_cast<size_t>(m));
    if (ordered) {
        // Groups are runs of positions: a literal's group runs to the end of the group that holds
        // the last place its own variables reach.
        struct Run {
            int start, end;
        };
        std::vector<Run> runs;  // the runs after i, the first one on top
        for (int i = m - 1; i >= 0; --i) {
            int reach = i;
            for (int x : vars_at(i))
                if (first[id(x)] == i) reach = std::max(reach, last[id(x)]);
            int end = i;
            while (!runs.empty() && runs.back().start <= reach) {
                children[static_cast<size_t>(i)].push_back(runs.back().start);
                end = runs.back().end;
                runs.pop_back();
            }
            runs.push_back({i, end});
        }
    } else {
        // Groups are the components of the literals after i; each is known by its first literal.
        std::vector<int> start(touched.size() + 1, 0);
        for (int i = 0; i < m; ++i)
            for (int x : vars_at(i))
                if (first[id(x)] != i) ++start[id(x) + 1];
        for (size_t x = 1; x < start.size(); ++x) start[x] += start[x - 1];
        std::vector<int> positions(static_cast<size_t>(start.back()));  // each variable's places after its first
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 0; i < m; ++i)
            for (int x : vars_at(i))
                if (first[id(x)] != i) positions[static_cast<size_t>(fill[id(x)]++)] = i;
        std::vector<int> parent(static_cast<size_t>(m)), head(static_cast<size_t>(m));
        for (int i = m - 1; i >= 0; --i) {
            parent[static_cast<size_t>(i)] = i;
            std::vector<int> &kids = children[static_cast<size_t>(i)];
            for (int x : vars_at(i)) {
                if (first[id(x)] != i) continue;
                for (int k = start[id(x)]; k < start[id(x) + 1]; ++k) {
                    const int r = root_in(parent, positions[static_cast<size_t>(k)]);
                    if (r == i) continue;
                    kids.push_back(head[static_cast<size_t>(r)]);
                    parent[static_cast<size_t>(r)] = i;
                }
            }
            head[static_cast<size_t>(i)] = i;
            std::sort(kids.begin(), kids.end());
        }
    }
    // A group's plan: its first literal, a sub-plan for each group its removal leaves but the
    // last, whose entries follow in place (and so on down the last groups).
    std::vector<int> plan_of(static_cast<size_t>(m), -1);
    plan_of[0] = g0;
    for (int i = 0; i < m; ++i) {
        const std::vector<int> &kids = children[static_cast<size_t>(i)];
        for (size_t k = 0; k + 1 < kids.size(); ++k) plan_of[static_cast<size_t>(kids[k])] = take_plan();
    }
    for (int i = 0; i < m; ++i) {
        if (plan_of[static_cast<size_t>(i)] < 0) continue;
        std::vector<PlanEntry> members;
        for (int at = i;;) {
            members.push_back(seq[static_cast<size_t>(at)]);
            const std::vector<int> &kids = children[static_cast<size_t>(at)];
            if (kids.empty()) break;
            for (size_t k = 0; k + 1 < kids.size(); ++k)
                members.push_back({PlanEntry::SubPlan, plan_of[static_cast<size_t>(kids[k])]});
            at = kids.back();
        }
        pool_[static_cast<size_t>(plan_of[static_cast<size_t>(i)])].members = std::move(members);
    }
    for (int x : touched) local_[static_cast<size_t>(x)] = -1;
}

int QueryPlanner::smart_selection(bool keep_first) {
    const int n = static_cast<int>(vars_.size());
    const int fixed = std::clamp(fixed_count_, 1, n);
    const int f = literal_plan(0, fixed, true);
    const int r = literal_plan(fixed, n, true);
    remove_first_vars(f);
    const std::vector<int> key = vars_[0];
    for (const PlanEntry &e : pool_[static_cast<size_t>(r)].members) {
        std::vector<int> &v = vars_[static_cast<size_t>(e.value)];
        std::vector<int> rest;
        for (int x : v)
            if (!std::binary_search(key.begin(), key.end(), x)) rest.push_back(x);
        v.swap(rest);
    }
    const int fixed_groups = take_plan();
    components(f, fixed_groups);
    std::vector<int> rest_vars;
    for (const PlanEntry &e : pool_[static_cast<size_t>(r)].members) mark(vars_[static_cast<size_t>(e.value)], rest_vars);
    const int s = take_plan();
    if (keep_first) pool_[static_cast<size_t>(s)].members.push_back({PlanEntry::Literal, 0});
    const std::vector<PlanEntry> groups = pool_[static_cast<size_t>(fixed_groups)].members;
    for (const PlanEntry &g : groups) {
        const Plan &group = pool_[static_cast<size_t>(g.value)];
        if (!marked(group.vars)) continue;
        const std::vector<PlanEntry> literals = group.members;
        pool_[static_cast<size_t>(s)].members.insert(pool_[static_cast<size_t>(s)].members.end(), literals.begin(), literals.end());
    }
    unmark(rest_vars);
    const std::vector<PlanEntry> rest = pool_[static_cast<size_t>(r)].members;
    pool_[static_cast<size_t>(s)].members.insert(pool_[static_cast<size_t>(s)].members.end(), rest.begin(), rest.end());
    return s;
}

// Splits plan w0 (entries all literals, the first being the key) into its groups.
int QueryPlanner::split(bool ordered, int w0) {
    remove_first_vars(w0);
    const int p = take_plan();
    group_into(w0, p, ordered);
    return p;
}

int QueryPlanner::run(Transformation t) {
    const int n = static_cast<int>(vars_.size());
    if (t == Transformation::Dummy) return literal_plan(1, n, false);
    for (std::vector<int> &v : vars_) std::sort(v.begin(), v.end());
    const bool ordered = t == Transformation::OnceNr || t == Transformation::CutNr;
    switch (t) {
    case Transformation::Smart:
        return smart_selection(false);
    case Transformation::SmartOnce: {
        const int s = smart_selection(true);
        pool_[static_cast<size_t>(s)].vars.clear();
        for (int v = 0; v < span_; ++v) pool_[static_cast<size_t>(s)].vars.push_back(v);
        const int p = split(false, s);
        const std::vector<PlanEntry> groups = pool_[static_cast<size_t>(p)].members;
        for (const PlanEntry &g : groups)
            if (pool_[static_cast<size_t>(g.value)].members.size() > 2) refine(g.value, false);
        flatten_last(p);
        return p;
    }
    default: {
        const int p = split(ordered, literal_plan(0, n, true));
        if (t == Transformation::Once || t == Transformation::OnceNr) {
            const std::vector<PlanEntry> groups = pool_[static_cast<size_t>(p)].members;
            for (const PlanEntry &g : groups)
                if (pool_[static_cast<size_t>(g.value)].members.size() > 2) refine(g.value, ordered);
        }
        flatten_last(p);
        return p;
    }
    }
}

}  // namespace qrewrite
