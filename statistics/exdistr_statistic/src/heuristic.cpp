// The heuristic and stop-criterion bases, the compound heuristics, the weight stop criterion and
// the module settings.
#include "nodemetrics/heuristic.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

#include "nodemetrics/heap_objects.h"
#include "terms.h"

using nodemetrics::complain;
using nodemetrics::Counted;
using nodemetrics::refuse_creation;

namespace {

// An exact name match only, and a null kind matches nothing, so each has_kind tests its own name
// and then asks its base, which is how a derived object also answers to its base's name.
bool is_kind(const char *kind, const char *name) { return kind != nullptr && std::strcmp(kind, name) == 0; }

// The heuristic of a handle term, or null.
ExsplitHeuristic *heuristic_of(long t) {
    // A term that is no handle, a handle of no live object or an object of another kind all give
    // null; is_kind_of with the base name accepts every heuristic subclass.
    int id = -1;
    Collectable *c = nodemetrics::handle_id(t, &id) ? the_gapic_heap.live(id) : nullptr;
    return c != nullptr && c->is_kind_of(ExsplitHeuristicType.name) ? static_cast<ExsplitHeuristic *>(c->data)
                                                                   : nullptr;
}

}  // namespace

// One settings object for the whole module, built on the first call and shared by every caller,
// such as the heuristics that read heuristic_total.
NodemetricsSettings &nodemetrics_settings() {
    static NodemetricsSettings settings;
    return settings;
}

// ---- ExsplitHeuristic --------------------------------------------------------------------------

bool ExsplitHeuristic::announce_query2attr(int, int, ExdistrStatistic *, ExdistrStatistic *) { return true; }
// The base's announce hooks do nothing and report success, so a heuristic overrides only the ones
// it uses.
bool ExsplitHeuristic::announce_best_test() { return true; }
bool ExsplitHeuristic::announce_querytype(int, int, ExdistrStatistic *, ExdistrStatistic *) { return true; }
bool ExsplitHeuristic::announce_regrvalues(int, int, double, double, double, ExdistrStatistic *,
                                           ExdistrStatistic *) {
    return true;
}
bool ExsplitHeuristic::announce_example_ids(long, ExdistrStatistic *) { return true; }

// The entry point around compute: a score that compute left acceptable but not finite is made
// unacceptable, e.g. a gain of NaN from 0/0; compute's own flag is passed on unchanged, so false
// means failure, not an unacceptable test.
bool ExsplitHeuristic::calculate(ExdistrStatistic *split, ExdistrStatistic *node, int k) {
    const bool ok = compute(split, node, k);
    if (acceptable && !std::isfinite(value)) acceptable = false;
    return ok;
}

// A score is a finite float: NaN and the infinities are accepted by no heuristic.
void ExsplitHeuristic::global_accept(long term, int *out) {
    // Only a float term with a finite value gives 1; an integer term, NaN or an infinity gives 0.
    const term_cell c = gapic_value(term);
    *out = is_float_term(c) && std::isfinite(float_at(cell_ptr(c))) ? 1 : 0;
}

bool ExsplitHeuristic::has_kind(const char *kind) const { return is_kind(kind, ExsplitHeuristicType.name); }

void ExsplitHeuristic::copy_result_from(const ExsplitHeuristic &other) {
    value = other.value;
    branch_impurity = other.branch_impurity;
    rest_impurity = other.rest_impurity;
    node_impurity = other.node_impurity;
    acceptable = other.acceptable;
    nb_queries = other.nb_queries;
}

void ExsplitHeuristic::Print(std::ostream &os) const {
    if (acceptable)
        os << value << " [" << node_impurity << "," << branch_impurity << "," << rest_impurity << "]\n";
    else
        os << "Unacceptable\n";
}

ExsplitHeuristic::~ExsplitHeuristic() = default;

// ---- Compounds ---------------------------------------------------------------------------------

NCompoundESH::NCompoundESH(long list) {
    // Each list element must be a handle of a live heuristic; the first that is not refuses the
    // creation, its position counted from 1. An empty list gives a compound with no members.
    const std::vector<long> elements = nodemetrics::list_elements(list);
    for (size_t i = 0; i < elements.size(); ++i) {
        ExsplitHeuristic *h = heuristic_of(elements[i]);
        if (h == nullptr) refuse_creation("compound heuristic", "element " + std::to_string(i + 1) + " is no heuristic");
        members.emplace_back(h);
    }
}

bool NCompoundESH::announce_query2attr(int q, int a, ExdistrStatistic *split, ExdistrStatistic *node) {
    return every_member([&](ExsplitHeuristic &m) { return m.announce_query2attr(q, a, split, node); });
}
bool NCompoundESH::announce_best_test() {
    return every_member([&](ExsplitHeuristic &m) { return m.announce_best_test(); });
}
bool NCompoundESH::announce_querytype(int q, int t, ExdistrStatistic *split, ExdistrStatistic *node) {
    return every_member([&](ExsplitHeuristic &m) { return m.announce_querytype(q, t, split, node); });
}
bool NCompoundESH::announce_regrvalues(int q, int e, double x, double y, double z, ExdistrStatistic *split,
                                       ExdistrStatistic *node) {
    return every_member([&](ExsplitHeuristic &m) { return m.announce_regrvalues(q, e, x, y, z, split, node); });
}
bool NCompoundESH::announce_example_ids(long list, ExdistrStatistic *stat) {
    return every_member([&](ExsplitHeuristic &m) { return m.announce_example_ids(list, stat); });
}
// Each member goes through calculate, not compute, so every member's own non-finite check applies
// to its score.
bool NCompoundESH::compute(ExdistrStatistic *split, ExdistrStatistic *node, int k) {
    return every_member([&](ExsplitHeuristic &m) { return m.calculate(split, node, k); });
}

SCompoundESH::SCompoundESH(long list) {
    const std::vector<long> elements = nodemetrics::list_elements(list);
    // Only the head of the list is used and the rest is ignored; an empty list or a head that is
    // no heuristic refuses the creation.
    ExsplitHeuristic *h = elements.empty() ? nullptr : heuristic_of(elements.front());
    if (h == nullptr) refuse_creation("compound heuristic", "the head of the list is no heuristic");
    member = Counted<ExsplitHeuristic>(h);
}

bool SCompoundESH::announce_query2attr(int q, int a, ExdistrStatistic *split, ExdistrStatistic *node) {
    return member->announce_query2attr(q, a, split, node);
}
bool SCompoundESH::announce_best_test() { return member->announce_best_test(); }
bool SCompoundESH::announce_querytype(int q, int t, ExdistrStatistic *split, ExdistrStatistic *node) {
    return member->announce_querytype(q, t, split, node);
}
bool SCompoundESH::announce_regrvalues(int q, int e, double x, double y, double z, ExdistrStatistic *split,
                                       ExdistrStatistic *node) {
    return member->announce_regrvalues(q, e, x, y, z, split, node);
}
bool SCompoundESH::announce_example_ids(long list, ExdistrStatistic *stat) {
    return member->announce_example_ids(list, stat);
}
bool SCompoundESH::compute(ExdistrStatistic *split, ExdistrStatistic *node, int k) {
    // Forwards to the member's calculate, so the member's score also goes through the non-finite
    // check.
    return member->calculate(split, node, k);
}

// ---- Stop criteria -----------------------------------------------------------------------------

bool ExdistrStopCrit::has_kind(const char *kind) const { return is_kind(kind, ExdistrStopCritType.name); }
void ExdistrStopCrit::Print(std::ostream &) const {}
ExdistrStopCrit::~ExdistrStopCrit() = default;

MinimalCasesESC::MinimalCasesESC(long init_term) {
    const char *who = "minimal_cases_esc";
    long arg = 0;
    // The initialisation term is f(MinCases, Owner); a missing or non-integer MinCases refuses the
    // creation.
    if (!nodemetrics::arg_of(init_term, 1, &arg) || !nodemetrics::int_of(arg, &min_cases))
        refuse_creation(who, "MinCases (argument 1 of f(MinCases, Owner)) is no integer");
    long owner = 0;
    if (!nodemetrics::arg_of(init_term, 2, &owner))
        refuse_creation(who, "no owner (argument 2 of f(MinCases, Owner))");
    node_index = nodemetrics::owner_head(who, owner, 2);
}

bool MinimalCasesESC::stop(ExdistrStatistic *stat) {
    // When member_of_kind finds no weightcount_es the result is null and the node is not stopped.
    auto *s = static_cast<WCountES *>(nodemetrics::member_of_kind("minimal_cases_esc", stat, node_index, "weightcount_es"));
    if (s == nullptr) return false;
    if (!s->has_group(0)) {
        complain("minimal_cases_esc", "the statistic has no group 0");
        return false;
    }
    // Stops when group 0 weighs less than twice min_cases, too little to leave min_cases on each
    // side of a test: with min_cases 2, a weight of 3.5 stops and a weight of 4 does not.
    return s->weight(0) < 2.0 * min_cases;
}

bool MinimalCasesESC::has_kind(const char *kind) const {
    return is_kind(kind, "minimal_cases_esc") || ExdistrStopCrit::has_kind(kind);
}
