// Statistics of real-valued targets, the error accumulator and the real leaf builder.
#include "nodemetrics/real_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

#include "nodemetrics/heap_objects.h"
#include "terms.h"

using nodemetrics::complain;
using nodemetrics::refuse_creation;

namespace {

// True only when kind is non-null and spells name exactly, so a null kind never matches here and
// the has_kind methods pass it on to their base class.
bool is_kind(const char *kind, const char *name) { return kind != nullptr && std::strcmp(kind, name) == 0; }

// Resolves an initialisation term to the TargetValue it refers to. The term must carry a heap id
// whose live object is of the target-value kind; otherwise creation is refused and `who` is named
// in the report.
TargetValue *target_of_handle(const char *who, long init_term) {
    int id = -1;
    // A term with no id and an id with no live object both leave c null, so the single check below
    // handles both cases.
    Collectable *c = nodemetrics::handle_id(init_term, &id) ? the_gapic_heap.live(id) : nullptr;
    if (c == nullptr || !c->is_kind_of(TargetValueType.name)) refuse_creation(who, "the initialisation term is no target handle");
    return static_cast<TargetValue *>(c->data);
}

// name(v1, ..., vk) of floats, with one more unbound argument when `open`, into `result`.
bool put_floats(long result, const char *name, std::initializer_list<double> values, bool open = false) {
    // With open, the arity counts one argument past the values. The loop fills only arguments 1 to
    // k, so that last argument is never written here.
    const int arity = static_cast<int>(values.size()) + (open ? 1 : 0);
    // Asks for one functor cell, arity argument cells and three cells per float before anything is
    // built. For example, three closed values need 1 + 3 + 9 = 13 cells. Without that room nothing
    // is built and false is returned.
    if (!gapic_heap_room(1 + arity + 3L * static_cast<long>(values.size()))) return false;
    const term_cell f = gapic_build_struct(nodemetrics::functor_cell(name, arity));
    int i = 1;
    for (double v : values) cell_ptr(f)[i++] = gapic_build_float(v);
    gapic_ref(result) = f;
    return true;
}

// Prints each group's weighted mean s[g]/w[g] as a bracketed, comma-separated list. For example, s
// = {6, 2} and w = {3, 4} print [2,0.5].
std::ostream &print_means(std::ostream &os, int groups, const double *s, const double *w) {
    os << "[";
    for (int g = 0; g < groups; ++g) os << (g > 0 ? "," : "") << s[g] / w[g];
    return os << "]";
}

// Names the group and the group count, then returns false so that callers can return its result
// directly.
bool refuse_group(const char *who, int group, int groups) {
    complain(who, "no group " + std::to_string(group) + " (groups: " + std::to_string(groups) + ")");
    return false;
}

}  // namespace

// ---- StdRealES ---------------------------------------------------------------------------------

StdRealES::StdRealES(long init_term) : StdRealES(target_of_handle("std_real_es", init_term)) {}
StdRealES::StdRealES(TargetValue *t) : target(t) {}

// Only the values are zeroed; the group count and the array length stay as they are.
void StdRealES::reset() { std::fill(sums.begin(), sums.end(), 0.0); }

// sums is laid out as three blocks of `groups` entries each. At g is the weighted target sum, at
// groups+g the weight, and at 2*groups+g the weighted sum of squared targets.
void StdRealES::scale(double factor) {
    for (int g = 0; g < groups; ++g) {
        sums[static_cast<size_t>(g)] *= factor;
        sums[static_cast<size_t>(groups + g)] *= factor;
        sums[static_cast<size_t>(2 * groups + g)] *= factor * factor;
    }
}

// The first argument is ignored. Room is reserved before the array is reassigned, and all sums
// restart at zero; for example, n = 4 gives 12 zeroed entries.
bool StdRealES::resize(int, int n) {
    if (n < 0) {
        complain("std_real_es", "a negative number of groups: " + std::to_string(n));
        return false;
    }
    reserve_groups(0, n);
    sums.assign(3 * static_cast<size_t>(n), 0.0);
    groups = n;
    return true;
}

void StdRealES::reserve_groups(int, int n) {
    // A count of zero or below reserves nothing.
    if (n > 0) nodemetrics::reserve_room(sums, 3 * static_cast<size_t>(n));
}

bool StdRealES::add(ExdistrStatistic *other) {
    // The kind is checked by name before the static cast, so only another std_real_es of the same
    // group count is merged.
    auto *o = other != nullptr && other->has_kind("std_real_es") ? static_cast<StdRealES *>(other) : nullptr;
    if (o == nullptr || o->groups != groups) {
        complain("std_real_es", "can only add a std_real_es of as many groups");
        return false;
    }
    // Both objects have the same group count and so the same three-block layout, which makes
    // elementwise addition correct.
    for (size_t i = 0; i < sums.size(); ++i) sums[i] += o->sums[i];
    return true;
}

bool StdRealES::update(int group, double weight) {
    // Group -1 is counted in group 0.
    if (group == -1) group = 0;
    if (!has_group(group)) return refuse_group("std_real_es", group, groups);
    // Reads the shared target's value for the current example. The update then adds weight*y,
    // weight and weight*y*y to the group's three blocks; for example, weight 2 and y 3 add 6, 2
    // and 18.
    const double y = target->value();
    sums[static_cast<size_t>(group)] += weight * y;
    sums[static_cast<size_t>(groups + group)] += weight;
    sums[static_cast<size_t>(2 * groups + group)] += weight * y * y;
    return true;
}

// The new statistic is built on the same TargetValue pointer as this one.
ExdistrStatistic *StdRealES::create_empty() { return new StdRealES(target.get()); }

bool StdRealES::to_term(int, int group, long result) {
    if (!has_group(group)) return refuse_group("std_real_es", group, groups);
    // The term is f(S, Q, W) for the group, in that order.
    return put_floats(result, "f", {S(group), Q(group), W(group)});
}

std::ostream &StdRealES::print_on(std::ostream &os) const {
    if (groups < 0) return os;
    // The second pointer is the start of the weight block, so each printed value is a weighted
    // mean.
    return print_means(os, groups, sums.data(), sums.data() + groups);
}

bool StdRealES::has_kind(const char *kind) const { return is_kind(kind, "std_real_es") || SingleES::has_kind(kind); }
bool StdRealES::has_group(int group) const { return group >= 0 && group < groups; }

// ---- SlrRealES ---------------------------------------------------------------------------------

SlrRealES::SlrRealES(long init_term) : SlrRealES(target_of_handle("slr_real_es", init_term)) {}
SlrRealES::SlrRealES(TargetValue *t) : target(t) {}

// Clears all sums, per-example weights, targets and regressor values, the query kinds and the
// coverage flags. Example ids go back to -1, meaning no id, and the stop flag is cleared. All
// sizes are kept.
void SlrRealES::reset() {
    for (auto *v : {&s, &q, &sx, &sxx, &sxy, &w, &x, &example_weight, &example_target}) std::fill(v->begin(), v->end(), 0.0);
    std::fill(kind.begin(), kind.end(), 0);
    std::fill(covered.begin(), covered.end(), 0);
    std::fill(example_number.begin(), example_number.end(), -1);
    stop = 0;
}

// The sums of first order in the weight (w, s, sx) scale by factor, and the second-order ones (q,
// sxx, sxy) by factor squared. x and the per-example arrays are not touched.
void SlrRealES::scale(double factor) {
    for (int g = 0; g < groups; ++g) {
        const auto i = static_cast<size_t>(g);
        w[i] *= factor;
        s[i] *= factor;
        sx[i] *= factor;
        q[i] *= factor * factor;
        sxx[i] *= factor * factor;
        sxy[i] *= factor * factor;
    }
}

// m is the number of examples and n the number of groups. Per-group arrays get n entries,
// per-example arrays get m, and x and covered get one entry per group-example pair (n*m).
bool SlrRealES::resize(int m, int n) {
    if (n < 0 || m < 0) {
        complain("slr_real_es", "a negative number of groups or examples");
        return false;
    }
    reserve_groups(m, n);  // nothing changes unless every array has room
    groups = n;
    examples = m;
    const auto gs = static_cast<size_t>(n), ms = static_cast<size_t>(m);
    for (auto *v : {&s, &q, &sx, &sxx, &sxy, &w}) v->assign(gs, 0.0);
    x.assign(gs * ms, 0.0);
    kind.assign(gs, 0);
    example_weight.assign(ms, 0.0);
    example_target.assign(ms, 0.0);
    // -1 marks a position that has no example id yet; announce_example_ids fills these positions.
    example_number.assign(ms, -1);
    covered.assign(gs * ms, 0);
    stop = 0;
    return true;
}

void SlrRealES::reserve_groups(int m, int n) {
    if (n < 0 || m < 0) return;
    const auto gs = static_cast<size_t>(n), ms = static_cast<size_t>(m);
    for (auto *v : {&s, &q, &sx, &sxx, &sxy, &w}) nodemetrics::reserve_room(*v, gs);
    nodemetrics::reserve_room(x, gs * ms);
    nodemetrics::reserve_room(kind, gs);
    nodemetrics::reserve_room(example_weight, ms);
    nodemetrics::reserve_room(example_target, ms);
    nodemetrics::reserve_room(example_number, ms);
    nodemetrics::reserve_room(covered, gs * ms);
}

bool SlrRealES::add(ExdistrStatistic *other) {
    auto *o = other != nullptr && other->has_kind("slr_real_es") ? static_cast<SlrRealES *>(other) : nullptr;
    // Both counts must match. Only the six per-group sums are added; this object's x, coverage and
    // per-example data stay as they were.
    if (o == nullptr || o->groups != groups || o->examples != examples) {
        complain("slr_real_es", "can only add a slr_real_es of as many groups and examples");
        return false;
    }
    for (size_t g = 0; g < s.size(); ++g) {
        s[g] += o->s[g];
        q[g] += o->q[g];
        sx[g] += o->sx[g];
        sxx[g] += o->sxx[g];
        sxy[g] += o->sxy[g];
        w[g] += o->w[g];
    }
    return true;
}

// Searches the example ids linearly for the position holding `example`, returning -1 if none does.
// For example, ids {7, 3, 9} give position 1 for example 3.
int SlrRealES::position_of(int example) const {
    for (int p = 0; p < examples; ++p)
        if (example_number[static_cast<size_t>(p)] == example) return p;
    std::cout << "****************** " << example << " not found **************" << std::endl;
    return -1;
}

bool SlrRealES::update(int group, double weight) {
    if (group != -1 && !has_group(group)) return refuse_group("slr_real_es", group, groups);
    // This check matters for group -1, which skipped has_group above but still writes to group 0.
    if (groups < 1) return refuse_group("slr_real_es", 0, groups);
    // Each update finds the position of the target's current example first; an example whose id
    // was never announced makes the update fail.
    const int p = position_of(target->current_example);
    if (p < 0) return false;
    const double y = target->value();
    const auto g = static_cast<size_t>(group == -1 ? 0 : group);
    w[g] += weight;
    s[g] += weight * y;
    q[g] += weight * y * y;
    // Group -1 records the example's own weight and target for later use by the SLR heuristic. It
    // leaves the x sums and the coverage flags unchanged.
    if (group == -1) {
        example_weight[static_cast<size_t>(p)] = weight;
        example_target[static_cast<size_t>(p)] = y;
        return true;
    }
    // Marks the example as covered by this group, then adds its announced regressor value into sx,
    // sxx and sxy. The value is zero unless announce_regrvalues set it.
    covered[at(group, p)] = 1;
    const double v = x[at(group, p)];
    sx[g] += weight * v;
    sxx[g] += weight * v * v;
    sxy[g] += weight * v * y;
    return true;
}

ExdistrStatistic *SlrRealES::create_empty() { return new SlrRealES(target.get()); }

bool SlrRealES::to_term(int, int group, long result) {
    if (!has_group(group)) return refuse_group("slr_real_es", group, groups);
    const auto g = static_cast<size_t>(group);
    // The term is f(s, q, w, sx, sxx, sxy, _): the seventh argument is left unfilled by
    // put_floats.
    return put_floats(result, "f", {s[g], q[g], w[g], sx[g], sxx[g], sxy[g]}, true);
}

// Only the value is stored, at the group-example slot; the last two numbers are ignored here.
bool SlrRealES::announce_regrvalues(int group, int example, double value, double, double) {
    if (!has_group(group)) return refuse_group("slr_real_es", group, groups);
    const int p = position_of(example);
    if (p < 0) return false;
    x[at(group, p)] = value;
    return true;
}

bool SlrRealES::announce_querytype(int group, int k) {
    if (!has_group(group)) return refuse_group("slr_real_es", group, groups);
    // SLRRegressionESH::score reads this kind: 1 takes the nominal scoring, and 2 applies its own
    // F-test level.
    kind[static_cast<size_t>(group)] = k;
    return true;
}

// Every element must be an integer, and there may be at most `examples` of them. Ids fill
// positions from 0 in list order, and positions past the list keep their earlier ids. Nothing is
// copied if any check fails.
bool SlrRealES::announce_example_ids(long list) {
    std::vector<int> numbers;
    for (long e : nodemetrics::list_elements(list)) {
        int n = 0;
        if (!nodemetrics::int_of(e, &n)) {
            complain("slr_real_es", "an example id is no integer");
            return false;
        }
        numbers.push_back(n);
    }
    if (static_cast<int>(numbers.size()) > examples) {
        complain("slr_real_es", std::to_string(numbers.size()) + " example ids for " + std::to_string(examples) + " examples");
        return false;
    }
    std::copy(numbers.begin(), numbers.end(), example_number.begin());
    return true;
}

std::ostream &SlrRealES::print_on(std::ostream &os) const {
    if (groups < 0) return os;
    return print_means(os, groups, s.data(), w.data());
}

bool SlrRealES::has_kind(const char *k) const { return is_kind(k, "slr_real_es") || SingleES::has_kind(k); }
bool SlrRealES::has_group(int group) const { return group >= 0 && group < groups; }

// ---- RealError ---------------------------------------------------------------------------------

bool RealError::update(long a, long b) {
    // Collects each element as a double, accepting integers and floats. The first other term makes
    // it return false, with any values already pushed left in out.
    auto numbers = [](long list, std::vector<double> *out) {
        for (long e : nodemetrics::list_elements(list)) {
            const term_cell c = gapic_value(e);
            if (is_int(c))
                out->push_back(int_value(c));
            else if (is_float_term(c))
                out->push_back(float_at(cell_ptr(c)));
            else
                return false;
        }
        return true;
    };
    std::vector<double> as, bs;
    if (!numbers(a, &as) || !numbers(b, &bs)) {
        complain("real_error", "the lists hold something other than numbers");
        return false;
    }
    // The second list may be longer; its extra values are ignored.
    if (bs.size() < as.size()) {
        complain("real_error", "the second list is shorter than the first");
        return false;
    }
    // count grows by one per successful call, that is per pair of lists, and every record is later
    // divided by it.
    count += 1;
    // records grows to the longest first list seen. Shorter later lists leave the tail records
    // untouched even though count still grows.
    if (records.size() < as.size()) records.resize(as.size(), {});
    for (size_t t = 0; t < as.size(); ++t) {
        const double x = as[t], y = bs[t];
        // For position t, with x from the first list and y from the second, seven running sums are
        // kept in this order: y, y², x, x², xy, |x−y|, (x−y)². For example, x = 2 and y = 5 add 5,
        // 25, 2, 4, 10, 3 and 9.
        const double sums[7] = {y, y * y, x, x * x, x * y, std::fabs(x - y), (x - y) * (x - y)};
        for (int f = 0; f < 7; ++f) records[t][static_cast<size_t>(f)] += sums[f];
    }
    return true;
}

// Counts and per-position sums are added, and records grows to the longer of the two.
void RealError::add(const RealError &other) {
    count += other.count;
    if (records.size() < other.records.size()) records.resize(other.records.size(), {});
    for (size_t t = 0; t < other.records.size(); ++t)
        for (size_t f = 0; f < 7; ++f) records[t][f] += other.records[t][f];
}

// Builds [Correlations, MeanAbsErrors, MeanSquaredErrors], each a list with one float per
// position.
bool RealError::get(long result) const {
    const long n = static_cast<long>(records.size());
    // Reserves five cells per element for each of the three lists, plus six cells for the outer
    // three-element list.
    if (!gapic_heap_room(3 * n * 5 + 6)) return false;
    term_cell lists[3] = {nil_atom, nil_atom, nil_atom};
    // Builds back to front so each list ends up in position order.
    for (long t = n - 1; t >= 0; --t) {
        const auto &r = records[static_cast<size_t>(t)];
        // vb and va are count times the variance of y and of x. Trace with count 2, y = 1,3 and x
        // = 2,4: r = {4, 10, 6, 20, 14}, so vb = 2, va = 2, the numerator is 14 − 12 = 2, and the
        // correlation is 1.
        const double vb = r[1] - r[0] * r[0] / count, va = r[3] - r[2] * r[2] / count;
        // If the product of the two spreads is not positive, for example when all x are equal, the
        // correlation is NaN.
        const double correlation = vb * va > 0 ? (r[4] - r[0] * r[2] / count) / std::sqrt(vb * va)
                                               : std::numeric_limits<double>::quiet_NaN();
        const double values[3] = {correlation, r[5] / count, r[6] / count};
        for (int i = 0; i < 3; ++i) lists[i] = gapic_build_pair(gapic_build_float(values[i]), lists[i]);
    }
    term_cell all = nil_atom;
    for (int i = 2; i >= 0; --i) all = gapic_build_pair(lists[i], all);
    gapic_ref(result) = all;
    return true;
}

void RealError::Print(std::ostream &) const {}

// ---- MIStdReal ---------------------------------------------------------------------------------

MIStdReal::MIStdReal(long owner) : VStatOwner("mi_std_real", owner) {}

// Reads the std_real_es at the first node index and returns f(Mean, StdErrOfMean, SS) for its
// group 0.
bool MIStdReal::build_info(ExdistrStatistic *stat, long result) {
    auto *s = static_cast<StdRealES *>(nodemetrics::member_of_kind("mi_std_real", stat, node_indices.front(), "std_real_es"));
    if (s == nullptr) return false;
    if (!s->has_group(0)) return refuse_group("mi_std_real", 0, s->groups);
    const double n = s->W(0), sy = s->S(0);
    // A zero weight gives f(0, 0, 0) instead of dividing by zero.
    if (n == 0) return put_floats(result, "f", {0.0, 0.0, 0.0});
    // Trace with unit weights and y = 1,2,3: n = 3, sy = 6, Q = 14, so ss = 2 and the variance is
    // 1. The standard error is then about 0.577, giving f(2, 0.577, 2). A weight of exactly 1
    // gives a variance of 0.
    const double ss = s->Q(0) - sy * sy / n;
    const double variance = n - 1 == 0 ? 0.0 : ss / (n - 1);
    const double root_n = std::sqrt(n);
    const double stderr_mean = root_n == 0 ? 0.0 : std::sqrt(variance) / root_n;
    return put_floats(result, "f", {sy / n, stderr_mean, ss});
}

bool MIStdReal::has_kind(const char *kind) const { return is_kind(kind, "mi_std_real") || ModelInfo::has_kind(kind); }
