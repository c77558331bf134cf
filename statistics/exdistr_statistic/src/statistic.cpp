// The statistic protocol's base behaviour, WCountES, GroupES and the owner records.
#include "nodemetrics/statistic.h"

#include <cstring>
#include <iostream>
#include <string>

#include "nodemetrics/heap_objects.h"
#include "terms.h"

using nodemetrics::Counted;
using nodemetrics::complain;
using nodemetrics::refuse_creation;

namespace {

// A null kind matches nothing, so every has_kind chain that ends here answers false for nullptr
// rather than crashing in strcmp.
bool is_kind(const char *kind, const char *name) { return kind != nullptr && std::strcmp(kind, name) == 0; }

}  // namespace

// ---- ExdistrStatistic ---------------------------------------------------------------------------

void ExdistrStatistic::needs_ex_reg(int *out) { *out = 0; }
// The example-registration hooks do nothing here, and needs_ex_reg above reports 0, so a plain
// statistic never asks for registration; GroupES::needs_ex_reg ORs these flags over its members.
void ExdistrStatistic::reserve_groups(int, int) {}
void ExdistrStatistic::register_ex(int) {}
void ExdistrStatistic::finish_ex_reg() {}

bool ExdistrStatistic::rule_info(long result) {
    std::cout << "kwak" << std::endl;
    // The cell of the result reference is overwritten with the empty list rather than unified, so
    // whatever the reference held before is replaced.
    gapic_ref(result) = nil_atom;
    return true;
}

// -1.0 is the "no weight here" marker: GroupES::getSumWeight skips any negative answer and asks
// the next member.
double ExdistrStatistic::getSumWeight(int) { return -1.0; }
// The announce_* defaults succeed, so in a group's AND of answers only members that override them
// can turn the result false.
bool ExdistrStatistic::announce_query2attr(int, int) { return true; }
bool ExdistrStatistic::announce_regrvalues(int, int, double, double, double) { return true; }
bool ExdistrStatistic::announce_querytype(int, int) { return true; }
bool ExdistrStatistic::announce_example_ids(long) { return true; }
// Any k gives the statistic itself, so member_of_kind on a statistic that is not a group ignores k
// and only checks the kind.
ExdistrStatistic *ExdistrStatistic::getStatistic(int) { return this; }

// Subclasses test their own name and then fall back to this one, so every statistic answers true
// to the base kind name; a derived name such as "weightcount_es" matches only that class and its
// subclasses.
bool ExdistrStatistic::has_kind(const char *kind) const { return is_kind(kind, ExdistrStatisticType.name); }
// Accepting every group means a member without its own check never vetoes GroupES::has_group.
bool ExdistrStatistic::has_group(int) const { return true; }

void ExdistrStatistic::Print(std::ostream &os) const { print_on(os); }

// id records the slot this statistic occupies; slot_left clears it to -1 only when the slot left
// is the one held, so leaving another slot keeps id.
void ExdistrStatistic::slot_taken(int slot) { id = slot; }
void ExdistrStatistic::slot_left(int slot) {
    if (id == slot) id = -1;
}

ExdistrStatistic::~ExdistrStatistic() = default;

bool SingleES::has_kind(const char *kind) const {
    return is_kind(kind, "single_es") || ExdistrStatistic::has_kind(kind);
}

// ---- WCountES ----------------------------------------------------------------------------------

WCountES::WCountES(long) {}

// Only the values are zeroed; the number of groups and the vector's size stay.
void WCountES::reset() {
    for (double &w : weights) w = 0.0;
}

// Each group's weight is multiplied, e.g. weights [2,4] scaled by 0.5 become [1,2].
void WCountES::scale(double factor) {
    for (double &w : weights) w *= factor;
}

// The first argument is ignored. A negative n is refused with nothing changed; otherwise all
// previous weights are dropped and n zero weights take their place.
bool WCountES::resize(int, int n) {
    if (n < 0) {
        complain("weightcount_es", "a negative number of groups: " + std::to_string(n));
        return false;
    }
    reserve_groups(0, n);
    weights.assign(static_cast<size_t>(n), 0.0);
    groups = n;
    return true;
}

// Only a positive n reserves room; zero or a negative n leaves the capacity as it is.
void WCountES::reserve_groups(int, int n) {
    if (n > 0) nodemetrics::reserve_room(weights, static_cast<size_t>(n));
}

// The short-circuit order matters: the static_cast to WCountES is only reached once has_kind
// confirmed the kind, and the groups must match so the element-wise sum below stays within both
// vectors, e.g. [1,2] plus [3,4] gives [4,6].
bool WCountES::add(ExdistrStatistic *other) {
    if (other == nullptr || !other->has_kind("weightcount_es") ||
        static_cast<WCountES *>(other)->groups != groups) {
        complain("weightcount_es", "can only add a weightcount_es of as many groups");
        return false;
    }
    const auto &w = static_cast<WCountES *>(other)->weights;
    for (size_t i = 0; i < weights.size(); ++i) weights[i] += w[i];
    return true;
}

bool WCountES::update(int group, double weight) {
    // -1 stands for "no group" and counts into group 0, e.g. with one group update(-1, 2.5) adds
    // 2.5 to weights[0]; with zero groups it is refused below.
    if (group == -1) group = 0;
    if (!has_group(group)) {
        complain("weightcount_es", "no group " + std::to_string(group) + " (groups: " + std::to_string(groups) + ")");
        return false;
    }
    weights[static_cast<size_t>(group)] += weight;
    return true;
}

// A new statistic from the default constructor, not a copy of this one's groups or weights; resize
// sets its groups.
ExdistrStatistic *WCountES::create_empty() { return new WCountES(); }

bool WCountES::to_term(int, int group, long result) {
    if (!has_group(group)) {
        complain("weightcount_es", "no group " + std::to_string(group));
        return false;
    }
    // A fresh variable is bound to the group's weight; an already bound result is left alone and
    // the call still succeeds.
    if (is_unbound(gapic_value(result))) return gapic_bind_float(result, weight(group));
    return true;
}

// An out-of-range group yields the -1.0 "no weight" marker, as the base does.
double WCountES::getSumWeight(int group) { return has_group(group) ? weight(group) : -1.0; }

// One group prints as a bare number such as 3.5; any other count is bracketed, e.g. "[1,2]", and
// zero groups print "[]".
std::ostream &WCountES::print_on(std::ostream &os) const {
    if (groups != 1) os << "[";
    for (size_t i = 0; i < weights.size(); ++i) os << (i == 0 ? "" : ",") << weights[i];
    if (groups != 1) os << "]";
    return os;
}

bool WCountES::has_kind(const char *kind) const { return is_kind(kind, "weightcount_es") || SingleES::has_kind(kind); }

bool WCountES::has_group(int group) const { return group >= 0 && group < groups; }

// ---- GroupES -----------------------------------------------------------------------------------

GroupES::GroupES(long list) {
    // Each element must be a handle to a live heap object of the statistic kind; otherwise
    // creation is refused, naming the element by its 1-based position, e.g. "element 3".
    const std::vector<long> elements = nodemetrics::list_elements(list);
    for (size_t i = 0; i < elements.size(); ++i) {
        int id = -1;
        Collectable *c = nodemetrics::handle_id(elements[i], &id) ? the_gapic_heap.live(id) : nullptr;
        if (c == nullptr || !c->is_kind_of(ExdistrStatisticType.name))
            refuse_creation("group_es", "element " + std::to_string(i + 1) + " of the list is no statistic");
        // Members keep list order, so member k (as used by to_term and getStatistic) is list
        // element k+1.
        members.emplace_back(static_cast<ExdistrStatistic *>(c->data));
    }
}

void GroupES::needs_ex_reg(int *out) {
    // The flags are ORed, e.g. member flags 0 and 1 give 1; an empty group reports 0.
    int all = 0;
    for (auto &m : members) {
        int one = 0;
        m->needs_ex_reg(&one);
        all |= one;
    }
    *out = all;
}

// register_ex, finish_ex_reg, reset and scale are forwarded to each member in list order.
void GroupES::register_ex(int example) {
    for (auto &m : members) m->register_ex(example);
}
void GroupES::finish_ex_reg() {
    for (auto &m : members) m->finish_ex_reg();
}
void GroupES::reset() {
    for (auto &m : members) m->reset();
}
void GroupES::scale(double factor) {
    for (auto &m : members) m->scale(factor);
}

bool GroupES::resize(int member, int groups) {
    if (groups >= 0) reserve_groups(member, groups);  // every member has room before any changes
    bool ok = true;
    // The member call comes before "&& ok", so every member is resized even after one has failed;
    // the result is false if any member failed.
    for (auto &m : members) ok = m->resize(member, groups) && ok;
    return ok;
}

void GroupES::reserve_groups(int member, int groups) {
    for (auto &m : members) m->reserve_groups(member, groups);
}

bool GroupES::add(ExdistrStatistic *other) {
    // Member counts must match because members are added pairwise by position; the cast is reached
    // only after the kind test.
    if (other == nullptr || !other->has_kind("group_es") || static_cast<GroupES *>(other)->n() != n()) {
        complain("group_es", "can only add a group_es of as many members");
        return false;
    }
    bool ok = true;
    auto *o = static_cast<GroupES *>(other);
    // As in resize, each pair is added even after a failure, and one failure makes the result
    // false.
    for (size_t i = 0; i < members.size(); ++i) ok = members[i]->add(o->members[i].get()) && ok;
    return ok;
}

bool GroupES::update(int group, double weight) {
    // Checked first, so that no member counts an example that another cannot.
    if (group != -1 && !has_group(group)) {
        complain("group_es", "a member has no group " + std::to_string(group));
        return false;
    }
    bool ok = true;
    // -1 skips the group check above and goes to each member, which maps it on its own (WCountES
    // and StdNominalES use group 0).
    for (auto &m : members) ok = m->update(group, weight) && ok;
    return ok;
}

ExdistrStatistic *GroupES::create_empty() {
    // Each member contributes its own empty copy, so the clone has the same member kinds in the
    // same order but no counts.
    auto g = Counted<GroupES>::adopt(new GroupES());
    for (auto &m : members) {
        ExdistrStatistic *empty = m->create_empty();
        if (empty == nullptr) return nullptr;  // a member that cannot be cloned: no clone
        g->members.push_back(Counted<ExdistrStatistic>::adopt(empty));
    }
    GroupES *result = g.get();
    // The group is retained before g leaves scope, so the caller receives it with a reference of
    // its own.
    result->retain();
    return result;
}

// member selects which statistic renders the term, e.g. to_term(1, 0, r) renders group 0 of the
// second member; the member index is passed on as its first argument.
bool GroupES::to_term(int member, int group, long result) {
    if (member < 0 || member >= n()) {
        complain("group_es", "no member " + std::to_string(member));
        return false;
    }
    return members[static_cast<size_t>(member)]->to_term(member, group, result);
}

// The first member with a non-negative weight for the group wins, e.g. answers -1 then 5.0 give
// 5.0; -1.0 when none has one.
double GroupES::getSumWeight(int group) {
    for (auto &m : members) {
        const double w = m->getSumWeight(group);
        if (w >= 0) return w;
    }
    return -1.0;
}

bool GroupES::announce_query2attr(int query, int attribute) {
    // Every announce_* is sent to all members, and false comes back if any member refused.
    bool ok = true;
    for (auto &m : members) ok = m->announce_query2attr(query, attribute) && ok;
    return ok;
}
bool GroupES::announce_regrvalues(int query, int example, double x, double b, double c) {
    bool ok = true;
    for (auto &m : members) ok = m->announce_regrvalues(query, example, x, b, c) && ok;
    return ok;
}
bool GroupES::announce_querytype(int query, int type) {
    bool ok = true;
    for (auto &m : members) ok = m->announce_querytype(query, type) && ok;
    return ok;
}
bool GroupES::announce_example_ids(long list) {
    bool ok = true;
    for (auto &m : members) ok = m->announce_example_ids(list) && ok;
    return ok;
}

// Out-of-range k gives nullptr, which member_of_kind reports as a missing member.
ExdistrStatistic *GroupES::getStatistic(int k) {
    return k >= 0 && k < n() ? members[static_cast<size_t>(k)].get() : nullptr;
}

// Members are printed one after another, separated by ", ".
std::ostream &GroupES::print_on(std::ostream &os) const {
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) os << ", ";
        members[i]->print_on(os);
    }
    return os;
}

bool GroupES::has_kind(const char *kind) const { return is_kind(kind, "group_es") || ExdistrStatistic::has_kind(kind); }

bool GroupES::has_group(int group) const {
    // A group has a group index only if every member has it; an empty group accepts any index.
    for (auto &m : members)
        if (!m->has_group(group)) return false;
    return true;
}

// ---- Owners ------------------------------------------------------------------------------------

namespace nodemetrics {

// The integers of argument `list` (1 or 2) of an owner term.
std::vector<int> owner_list(const char *who, long owner, int list) {
    long l = 0;
    // The owner must be a structure with at least `list` arguments; arg_of gives false otherwise.
    // A non-proper list in that argument raises in list_elements.
    if (!arg_of(owner, list, &l)) refuse_creation(who, "the owner is no term f(SplitIndices, NodeIndices)");
    bool integers = true;
    std::vector<int> indices;
    for (long e : list_elements(l)) {
        int i = 0;
        // A non-integer element is recorded as 0 and flagged, and the creation is refused once the
        // walk ends; e.g. owner f([0,2],[5]) with list 2 gives [5].
        if (!int_of(e, &i)) integers = false;
        indices.push_back(i);
    }
    if (!integers)
        refuse_creation(who, std::string("the owner's ") + (list == 1 ? "split" : "node") +
                                 " indices are no list of integers");
    return indices;
}

int owner_head(const char *who, long owner, int list) {
    // Only the first index is used, so f([3,7],[1]) with list 1 gives 3; an empty list is refused.
    const std::vector<int> indices = owner_list(who, owner, list);
    if (indices.empty())
        refuse_creation(who, std::string("the owner's ") + (list == 1 ? "split" : "node") + " index list is empty");
    return indices.front();
}

ExdistrStatistic *member_of_kind(const char *who, ExdistrStatistic *stat, int k, const char *kind) {
    // A statistic that is not a group returns itself for any k, so there only the kind check below
    // can fail.
    ExdistrStatistic *s = stat != nullptr ? stat->getStatistic(k) : nullptr;
    if (s == nullptr) {
        complain(who, "the statistic has no member " + std::to_string(k));
        return nullptr;
    }
    if (!s->has_kind(kind)) {
        complain(who, "member " + std::to_string(k) + " of the statistic is no " + kind);
        return nullptr;
    }
    return s;
}

}  // namespace nodemetrics

VStatOwner::VStatOwner(const char *who, long owner)
    : split_indices(nodemetrics::owner_list(who, owner, 1)), node_indices(nodemetrics::owner_list(who, owner, 2)) {
    // The split index list may be empty, but the node index list may not.
    if (node_indices.empty()) refuse_creation(who, "the owner's node index list is empty");
}

VStatOwner::~VStatOwner() = default;

// Both lists must be non-empty; only the head of each is kept.
SingleStatOwner::SingleStatOwner(const char *who, long owner)
    : split_index(nodemetrics::owner_head(who, owner, 1)), node_index(nodemetrics::owner_head(who, owner, 2)) {}
