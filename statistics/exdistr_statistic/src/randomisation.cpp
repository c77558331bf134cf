// Randomisation tests.
#include "nodemetrics/randomisation.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

#include "gapic/predicate_table.h"
#include "nodemetrics/heap_objects.h"
#include "random_draws.h"
#include "terms.h"

using nodemetrics::complain;
using nodemetrics::Counted;

namespace {

// A null kind matches nothing, so has_kind(nullptr) is false.
bool is_kind(const char *kind, const char *name) { return kind != nullptr && std::strcmp(kind, name) == 0; }

// A condition the caller had to meet, reported by its text; false.
bool violated(const char *condition) {
    // Prints the condition to standard error and returns false, so callers can write return
    // violated(...).
    std::cerr << "randomisation: condition " << condition << " does not hold" << std::endl;
    return false;
}

// Throws GapicObjectCreationError, so a constructor that refuses creates no object.
[[noreturn]] void refuse(const char *text) { throw GapicObjectCreationError(text); }

// The object of a handle of the wrapper named `type`, or null.
void *object_of(long t, const char *type) {
    int id = -1;
    // Null for a non-handle, a dead slot or a wrapper of another type.
    Collectable *c = nodemetrics::handle_id(t, &id) ? the_gapic_heap.live(id) : nullptr;
    return c != nullptr && c->is_kind_of(type) ? c->data : nullptr;
}

// Argument n of a structure f/arity (checked by the caller).
long argument(long t, int n) {
    long a = 0;
    // a stays 0 when arg_of fails; every caller checks f/arity first.
    nodemetrics::arg_of(t, n, &a);
    return a;
}

bool is_f(long t, int arity) {
    const term_cell c = gapic_value(t);
    // Only a structure f/arity passes; an atom fails silently, anything else fails after the
    // message.
    if (!is_atom(c) && !is_structure(c)) std::cerr << "Term is not an atom nor a structure\n";
    return is_structure(c) && *cell_ptr(c) == nodemetrics::functor_cell("f", arity);
}

int count_of(long init_term) {
    if (!is_f(init_term, 3)) refuse("RandomisationES::RandomisationES : main functor of init term must be f/3");
    int n = 0;
    if (!nodemetrics::int_of(argument(init_term, 1), &n))
        refuse("RandomisationES::RandomisationES : arg 1 (N) of init term must be integer");
    // N = 0 is accepted; it makes no copies, and significance then refuses.
    if (n < 0) refuse("RandomisationES::RandomisationES : arg 1 (N) of init term must not be negative");
    return n;
}

ExdistrStatistic *original_of(long init_term) {
    auto *s = static_cast<ExdistrStatistic *>(object_of(argument(init_term, 2), ExdistrStatisticType.name));
    if (s == nullptr)
        refuse("RandomisationES::RandomisationES : arg 2 (SubStat) of init term must be a gapicgc object of type "
               "ExdistrStatistic");
    return s;
}

TargetValue *target_of(long init_term) {
    auto *t = static_cast<TargetValue *>(object_of(argument(init_term, 3), TargetValueType.name));
    if (t == nullptr) refuse("RandomisationES::RandomisationES : arg 3 (Target) of init term must be a target");
    return t;
}

// Argument 1 must be an integer but is not kept; only argument 3 is returned, for SingleStatOwner.
long heuristic_owner(long init_term) {
    if (!is_f(init_term, 5)) refuse("RandomisationESH::RandomisationESH : main functor of init term must be f/5");
    int n = 0;
    if (!nodemetrics::int_of(argument(init_term, 1), &n))
        refuse("RandomisationESH::RandomisationESH : arg 1 (N) of init term must be integer");
    return argument(init_term, 3);
}

}  // namespace

// ---- RandomisationES ---------------------------------------------------------------------------

RandomisationES::RandomisationES(long init_term)
    : RandomisationES(target_of(init_term), original_of(init_term), count_of(init_term)) {}

RandomisationES::RandomisationES(TargetValue *t, ExdistrStatistic *o, int count) : target(t), original(o), n(count) {
    // One empty copy of the original per permutation; Counted::adopt takes over create_empty's
    // reference.
    for (int r = 0; r < n; ++r) {
        ExdistrStatistic *copy = original->create_empty();
        // Copies made so far are held by randomised and released with it when the throw unwinds
        // the constructor.
        if (copy == nullptr) refuse("RandomisationES::RandomisationES : the statistic cannot be copied");
        randomised.push_back(Counted<ExdistrStatistic>::adopt(copy));
    }
}

// Always 1: updates map each example to its registered position, so every example must be
// registered first.
void RandomisationES::needs_ex_reg(int *out) { *out = 1; }

void RandomisationES::register_ex(int example) {
    // The first register after finish_ex_reg starts a fresh list; before it, examples append.
    if (finished) {
        registered.clear();
        position.clear();
        permutations.clear();
        finished = false;
    }
    registered.push_back(example);
}

void RandomisationES::finish_ex_reg() {
    position.clear();
    // emplace keeps an existing key, so a duplicated example keeps its first position.
    for (int i = 0; i < static_cast<int>(registered.size()); ++i) position.emplace(registered[static_cast<size_t>(i)], i);
    permutations.clear();
    for (int r = 0; r < n; ++r) permutations.push_back(nodemetrics::random_permutation(static_cast<int>(registered.size())));
    // best_scores restart at -1000 each round; RandomisationESH in global mode raises them and
    // significance counts them.
    best_scores.assign(static_cast<size_t>(n), -1000.0);
    finished = true;
}

void RandomisationES::reset() {
    // Registration is cleared but finished and best_scores stay, so updates fail as unregistered
    // until a new register and finish round.
    registered.clear();
    position.clear();
    permutations.clear();
    original->reset();
    for (auto &r : randomised) r->reset();
}

void RandomisationES::scale(double factor) {
    original->scale(factor);
    for (auto &r : randomised) r->scale(factor);
}

bool RandomisationES::resize(int member, int groups) {
    if (groups >= 0) reserve_groups(member, groups);  // every statistic has room before any changes
    bool ok = original->resize(member, groups);
    // The call comes before && ok so every copy is resized even after one fails; add and update
    // use the same order.
    for (auto &r : randomised) ok = r->resize(member, groups) && ok;
    return ok;
}

void RandomisationES::reserve_groups(int member, int groups) {
    original->reserve_groups(member, groups);
    for (auto &r : randomised) r->reserve_groups(member, groups);
}

bool RandomisationES::add(ExdistrStatistic *other) {
    if (other == nullptr) return violated("s!=NULL");
    // The other must also be a RandomisationES with as many copies; copies are then added pairwise
    // by index.
    if (!other->has_kind("randomisation_es")) return violated("s!=NULL");
    auto *o = static_cast<RandomisationES *>(other);
    if (o->randomised.size() != randomised.size())
        return violated("rnd_s->m_rand_stats.size()==m_rand_stats.size()");
    bool ok = original->add(o->original.get());
    for (size_t r = 0; r < randomised.size(); ++r) ok = randomised[r]->add(o->randomised[r].get()) && ok;
    return ok;
}

bool RandomisationES::update(int group, double weight) {
    // Worked case: registered [7, 3, 9], current example 3 at position 1, permutation [2, 0, 1]:
    // copy r is updated with example 7's target selected, while the original counts example 3.
    const int e = target->current_example;
    const auto at = position.find(e);
    if (at == position.end()) {
        complain("randomisation_es", "example " + std::to_string(e) + " is not registered");
        return violated("iter!=m_id2nr.end()");
    }
    // A failing original update returns before any copy changes.
    if (!original->update(group, weight)) return false;
    bool ok = true;
    for (size_t r = 0; r < randomised.size(); ++r) {
        const int other = registered[static_cast<size_t>(permutations[r][static_cast<size_t>(at->second)])];
        ok = target->select_example(other) && randomised[r]->update(group, weight) && ok;
    }
    // The target is put back on the example the caller selected.
    target->select_example(e);
    return ok;
}

ExdistrStatistic *RandomisationES::create_empty() {
    ExdistrStatistic *empty = original->create_empty();
    if (empty == nullptr) return nullptr;
    // Built with count 0 so the constructor makes no copies; n and copies from each existing
    // copy's create_empty follow. Registrations, permutations and best_scores are not carried
    // over.
    auto clone = Counted<RandomisationES>::adopt(new RandomisationES(target.get(), empty, 0));
    empty->release();  // the clone holds it
    clone->n = n;
    for (auto &r : randomised) {
        ExdistrStatistic *copy = r->create_empty();
        // On failure clone's Counted releases the partial object.
        if (copy == nullptr) return nullptr;
        clone->randomised.push_back(Counted<ExdistrStatistic>::adopt(copy));
    }
    RandomisationES *result = clone.get();
    // clone releases its reference at scope end; this retain leaves the caller one, which
    // exdistr_statistic_clone releases on failure.
    result->retain();
    return result;
}

template <class Term>
bool RandomisationES::pair_term(const char *name, long result, Term term) {
    const long first = gapic_new_var();
    if (!term(original.get(), first)) return false;
    std::vector<long> items;
    for (auto &r : randomised) {
        items.push_back(gapic_new_var());
        if (!term(r.get(), items.back())) return false;
    }
    // 3 cells for the two-argument structure and 2 per list pair: two copies need 7.
    if (!gapic_heap_room(3 + 2 * static_cast<long>(items.size()))) return false;
    term_cell list = nil_atom;
    for (auto it = items.rbegin(); it != items.rend(); ++it) list = gapic_build_pair(gapic_ref(*it), list);
    const term_cell s = gapic_build_struct(nodemetrics::functor_cell(name, 2));
    cell_ptr(s)[1] = gapic_ref(first);
    cell_ptr(s)[2] = list;
    // result is bound by direct assignment, not unification.
    gapic_ref(result) = s;
    return true;
}

bool RandomisationES::to_term(int member, int group, long result) {
    return pair_term("rnd_es", result, [&](ExdistrStatistic *s, long r) { return s->to_term(member, group, r); });
}

bool RandomisationES::rule_info(long result) {
    return pair_term("rnd_es_ri", result, [&](ExdistrStatistic *s, long r) { return s->rule_info(r); });
}

std::ostream &RandomisationES::print_on(std::ostream &os) const {
    // Form: rnd_es(Original : (Copy1, Copy2)).
    os << "rnd_es(";
    original->print_on(os);
    os << " : (";
    for (size_t r = 0; r < randomised.size(); ++r) {
        if (r > 0) os << ", ";
        randomised[r]->print_on(os);
    }
    return os << "))";
}

bool RandomisationES::has_kind(const char *kind) const {
    return is_kind(kind, "randomisation_es") || SingleES::has_kind(kind);
}

// Groups are judged by the original alone; copies are resized in step with it.
bool RandomisationES::has_group(int group) const { return original->has_group(group); }

bool RandomisationES::significance(double v, double *p) const {
    // With no permutations a p-value is undefined, so the call fails.
    if (n == 0) {
        complain("randomisation_es", "no permutations: no significance");
        return false;
    }
    int reached = 0;
    // p is the share of rounds whose best copy score reached v: best scores [0.2, 0.5, 0.7, 0.1]
    // and v = 0.5 give 2/4 = 0.5.
    for (double best : best_scores) reached += best >= v ? 1 : 0;
    *p = static_cast<double>(reached) / n;
    return true;
}

// ---- RandomisationESH --------------------------------------------------------------------------

RandomisationESH::RandomisationESH(long init_term) : SingleStatOwner("randomisation_esh", heuristic_owner(init_term)) {
    auto *h = static_cast<ExsplitHeuristic *>(object_of(argument(init_term, 2), ExsplitHeuristicType.name));
    if (h == nullptr)
        refuse("RandomisationESH::RandomisationESH : arg 2 (SubHeur) of init term must be a gapicgc object of type "
               "ExsplitHeuristic");
    // Counted built from the raw pointer keeps the wrapped heuristic alive with this object.
    wrapped = Counted<ExsplitHeuristic>(h);
    if (!nodemetrics::float_of(argument(init_term, 4), &significance))
        refuse("RandomisationESH::RandomisationESH : arg 4 (Significance) of init term must be float");
    if (!std::isfinite(significance))
        refuse(("RandomisationESH::RandomisationESH : arg 4 (Significance) of init term is not a finite number: " +
                gapic::non_finite_text(significance))
                   .c_str());
    // Only 0 (global mode) and 1 (local mode) pass.
    if (!nodemetrics::int_of(argument(init_term, 5), &local) || (local != 0 && local != 1))
        refuse("RandomisationESH::RandomisationESH : arg 5 (LocalRnd) of init term must be 0 or 1");
}

bool RandomisationESH::compute(ExdistrStatistic *split, ExdistrStatistic *node, int g) {
    // Cleared first so every early return leaves the test rejected.
    acceptable = false;
    ExdistrStatistic *r = split->getStatistic(split_index);
    // The split side must hold a RandomisationES at split_index; the node side may hold any
    // statistic at node_index.
    if (r == nullptr || !r->has_kind("randomisation_es")) return violated("pos_s!=NULL");
    ExdistrStatistic *t = node->getStatistic(node_index);
    if (t == nullptr) return violated("tot_s!=NULL");
    auto *rs = static_cast<RandomisationES *>(r);
    ExsplitHeuristic &h = *wrapped;
    // The wrapped heuristic sees this object's query count.
    h.nb_queries = nb_queries;
    if (!h.calculate(rs->original.get(), t, g)) return false;
    // Saved because every later calculate overwrites h.value.
    const double v = h.value;
    // The original split was not acceptable: value is left as it was and acceptable stays false.
    if (!h.acceptable) return true;
    // Local: p is the share of copies scoring at least v, accepted when p <= significance /
    // nb_queries; 20 copies with 1 reaching v give p = 0.05, accepted for significance 0.1 and 2
    // queries.
    if (local == 1) {
        int reached = 0;
        for (auto &s : rs->randomised) {
            h.calculate(s.get(), t, g);
            reached += h.value >= v ? 1 : 0;
        }
        const double p = rs->n == 0 ? 2.0 : static_cast<double>(reached) / rs->n;  // no permutations: rejected
        acceptable = p <= significance / nb_queries;
    } else {
        // Global: each copy's score only raises best_scores[i], which finish_ex_reg must have
        // sized; acceptance is left to RandomisationES::significance.
        for (size_t i = 0; i < rs->randomised.size(); ++i) {
            h.calculate(rs->randomised[i].get(), t, g);
            if (h.value > rs->best_scores[i]) rs->best_scores[i] = h.value;
        }
        acceptable = true;
    }
    // value is v whenever the wrapped heuristic accepted, even when local mode rejects.
    value = v;
    return true;
}

bool RandomisationESH::has_kind(const char *kind) const {
    // Answers for its own kind or anything ExsplitHeuristic answers for.
    return is_kind(kind, "randomisation_esh") || ExsplitHeuristic::has_kind(kind);
}
