// Heuristics over class counts and the nominal stop criterion.
#include "nodemetrics/nominal_heuristics.h"

#include <cmath>
#include <cstring>
#include <string>

#include "terms.h"

using nodemetrics::ClassCountTable;
using nodemetrics::complain;

namespace nodemetrics {

namespace {

// -ln 2: dividing a sum of p ln p by it gives -Σ p log2 p, an entropy in bits that is not
// negative.
constexpr double MinusLn2 = -0.6931471805599453;

// p ln p of the share p = a / n. A share too small to be represented (it underflows to 0)
// adds 0, as a zero count does, where 0 times the logarithm of 0 would make the sum NaN.
double share_ln_share(double a, double n) {
    const double p = a / n;
    return p == 0.0 ? 0.0 : p * std::log(p);
}

double log2_term(double a, double n) { return share_ln_share(a, n) / MinusLn2; }

}  // namespace

// Counts of zero or less are skipped. E.g. counts [2, 2] of total 4 give 2 × 0.5 ln 0.5 = -0.693,
// which divided by -0.693 is 1 bit; [4, 0] gives 0.
double entropy_bits(const double *x, int q, double total) {
    double sum = 0.0;
    for (int c = 0; c < q; ++c)
        if (x[c] > 0.0) sum += share_ln_share(x[c], total);
    return sum / MinusLn2;
}

// A total of zero or less gives 0 rather than a division by zero. E.g. [3, 1] of 4 gives 1 -
// (0.5625 + 0.0625) = 0.375.
double gini_impurity(const double *x, int q, double total) {
    if (total <= 0.0) return 0.0;
    double sum = 0.0;
    for (int c = 0; c < q; ++c) sum += (x[c] / total) * (x[c] / total);
    return 1.0 - sum;
}

// The entropy in bits of the split of n into a and b, the divisor of the gain ratio, with no term
// for an empty side: n 4, a 1, b 3 give 0.5 + 0.311 = 0.811; a 0, b 4 give 0.
double split_info(double n, double a, double b) {
    if (a != 0 && b != 0) return log2_term(a, n) + log2_term(b, n);
    if (a == 0) return log2_term(b, n);
    return log2_term(a, n);
}

// The upper tail probability of a chi-square value x with df degrees of freedom. Up to 1000 for
// both, it sums the series of the lower tail, from e^(-x/2) (times sqrt(2x/π) for odd df) divided
// down by df, df - 2, and so on, until a term falls below 1e-15 of the sum. E.g. x 2, df 2 start
// at e^-1, sum to 1 - e^-1 = 0.632 and answer 0.368.
double chiprob(double x, int df) {
    if (x <= 1000 && df <= 1000) {
        double t = std::exp(-x / 2);
        if (df % 2 == 1) t *= std::sqrt(2 * x / 3.1415926539);
        for (int i = df; i > 1; i -= 2) t = t * x / i;
        double sum = t, term = t, d = df;
        while (term > sum * 1e-15) {
            d += 2;
            term = term * x / d;
            sum += term;
        }
        return 1 - sum;
    }
    // Beyond that, the Wilson–Hilferty cube root maps x to a standard normal z, whose upper tail
    // is half the one-degree tail of z² up to |z| of 7 and an asymptotic series past it; a
    // negative z takes the complement.
    const double v = 2.0 / (9.0 * df);
    const double z = (std::pow(x / df, 1.0 / 3.0) - 1 + v) / std::sqrt(v);
    const double az = std::fabs(z);
    const double q = az <= 7 ? 0.5 * chiprob(z * z, 1)
                             : std::exp(-z * z / 2) / (az * std::sqrt(2 * 3.141592653589793)) *
                                   (1 - 1 / (z * z) + 3 / (z * z * z * z));
    return z > 0 ? q : 1 - q;
}

// Each class is expected at node[c] × w / n on the test side and node[c] × r / n on the rest side;
// cells expected to hold 0 are skipped. E.g. node [4, 4], test [4, 0], rest [0, 4] and w = r = 4
// expect 2 in each cell, giving 4 × 4 / 2 = 8.
double ClassCountTable::pearson() const {
    double x = 0.0;
    for (int c = 0; c < q; ++c) {
        const double e1 = node[c] * w / n;
        const double e2 = node[c] * r / n;
        if (e1 > 0) x += (test[c] - e1) * (test[c] - e1) / e1;
        if (e2 > 0) x += (rest[c] - e2) * (rest[c] - e2) / e2;
    }
    return x;
}

}  // namespace nodemetrics

namespace {

bool is_kind(const char *kind, const char *name) { return kind != nullptr && std::strcmp(kind, name) == 0; }

// MinCases of f(MinCases, Owner, ...): an integer, 2 otherwise.
int min_cases_of(long init_term) {
    long arg = 0;
    int n = 2;
    if (nodemetrics::arg_of(init_term, 1, &arg)) nodemetrics::int_of(arg, &n);
    return n;
}

// Argument n of the initialisation term as an owner term, or the refusal of `who`.
long owner_arg(const char *who, long init_term, int n) {
    long owner = 0;
    if (!nodemetrics::arg_of(init_term, n, &owner))
        nodemetrics::refuse_creation(who, "no owner term (argument " + std::to_string(n) + ")");
    return owner;
}

// Argument n of the initialisation term, the float setting `what` of `who`: 1.0 when it is no
// float; refused when it is not a finite number.
double float_setting_or_one(const char *who, long init_term, int n, const char *what) {
    long arg = 0;
    double v = 1.0;
    if (nodemetrics::arg_of(init_term, n, &arg)) nodemetrics::float_of(arg, &v);
    return nodemetrics::finite_setting(who, what, v);
}

}  // namespace

// ---- ClassSingleStatESH ------------------------------------------------------------------------

ClassSingleStatESH::ClassSingleStatESH(const char *who, long init_term)
    : SingleStatOwner(who, owner_arg(who, init_term, 2)), min_cases(min_cases_of(init_term)), who_(who) {}

bool ClassSingleStatESH::compute(ExdistrStatistic *split, ExdistrStatistic *node, int k) {
    // Acceptability is cleared first so every early exit leaves the test unacceptable; false is
    // answered only when a statistic, a group or matching class counts are missing.
    acceptable = false;
    auto *s = static_cast<StdNominalES *>(nodemetrics::member_of_kind(who_, split, split_index, "std_nominal_es"));
    auto *p = static_cast<StdNominalES *>(nodemetrics::member_of_kind(who_, node, node_index, "std_nominal_es"));
    if (s == nullptr || p == nullptr) return false;
    if (!s->has_group(k) || !p->has_group(0)) {
        complain(who_, "the split statistic has no group " + std::to_string(k) + " or the node statistic no group 0");
        return false;
    }
    if (s->nb_classes != p->nb_classes) {
        complain(who_, "the split and node statistics count different classes");
        return false;
    }
    ClassCountTable t;
    t.q = p->nb_classes;
    t.node = &p->counts[0];
    // test points at group k of the group-major split counts and node at group 0 of the node
    // counts; rest_ holds node minus test and only ever grows.
    t.test = &s->counts[static_cast<size_t>(k) * static_cast<size_t>(t.q)];
    if (rest_.size() < static_cast<size_t>(t.q)) rest_.resize(static_cast<size_t>(t.q));
    for (int c = 0; c < t.q; ++c) {
        rest_[static_cast<size_t>(c)] = t.node[c] - t.test[c];
        t.n += t.node[c];
        t.w += t.test[c];
    }
    t.rest = rest_.data();
    t.r = t.n - t.w;
    // Prelude: a node without weight scores nothing; a test with too few examples on either
    // side is unacceptable.
    if (t.n <= 0) return true;
    // min_cases is scaled by the node's share of heuristic_total: min_cases 2, a node of 50 and a
    // total of 100 give 1, so a side weighing 0.5 leaves the test unacceptable.
    const double minw = min_cases * t.n / nodemetrics_settings().heuristic_total;
    if (t.w < minw || t.r < minw) return true;
    acceptable = true;
    score(t, *s);
    return true;
}

bool ClassSingleStatESH::has_kind(const char *kind) const {
    return is_kind(kind, "class_single_stat_esh") || ExsplitHeuristic::has_kind(kind);
}

double ClassSingleStatESH::node_entropy(const ClassCountTable &t) {
    const auto q = static_cast<size_t>(t.q);
    // The node entropy is cached with the counts it came from and recomputed only when the counts
    // differ byte for byte, as the tests of one node share the same node counts.
    if (entropy_node_.size() != q || std::memcmp(entropy_node_.data(), t.node, q * sizeof(double)) != 0) {
        entropy_node_.assign(t.node, t.node + q);
        entropy_node_value_ = nodemetrics::entropy_bits(t.node, t.q, t.n);
    }
    return entropy_node_value_;
}

// Node entropy minus the two sides' entropies weighted by their weight: node [4, 4], test [4, 0],
// rest [0, 4] give 1 - (4 × 0 + 4 × 0) / 8 = 1 bit.
double ClassSingleStatESH::gain(const ClassCountTable &t, bool write_fields) {
    const double branch = nodemetrics::entropy_bits(t.test, t.q, t.w);
    const double whole = node_entropy(t);
    const double rest = nodemetrics::entropy_bits(t.rest, t.q, t.r);
    if (write_fields) {
        branch_impurity = branch;
        node_impurity = whole;
        rest_impurity = rest;
    }
    return whole - (t.r * rest + t.w * branch) / t.n;
}

double ClassSingleStatESH::gain_ratio(const ClassCountTable &t, bool write_fields) {
    const double g = gain(t, write_fields);
    const double si = nodemetrics::split_info(t.n, t.w, t.r);
    // A split info of 0, all weight on one side, gives a ratio of 0 instead of a division by zero.
    return si != 0 ? g / si : 0.0;
}

// The same weighted reduction with Gini impurity: the example above gives 0.5 - 0 = 0.5.
double ClassSingleStatESH::gini(const ClassCountTable &t, bool write_fields) {
    const double branch = nodemetrics::gini_impurity(t.test, t.q, t.w);
    const double whole = nodemetrics::gini_impurity(t.node, t.q, t.n);
    const double rest = nodemetrics::gini_impurity(t.rest, t.q, t.r);
    if (write_fields) {
        branch_impurity = branch;
        node_impurity = whole;
        rest_impurity = rest;
    }
    return whole - (t.w * branch + t.r * rest) / t.n;
}

void GainESH::score(const ClassCountTable &t, StdNominalES &) {
    value = gain(t, true);
    if (value <= 1e-06) acceptable = false;
}
bool GainESH::has_kind(const char *kind) const { return is_kind(kind, "gain_esh") || ClassSingleStatESH::has_kind(kind); }

void GainRatioESH::score(const ClassCountTable &t, StdNominalES &) {
    value = gain_ratio(t, true);
    if (value <= 1e-06) acceptable = false;
}
bool GainRatioESH::has_kind(const char *kind) const {
    return is_kind(kind, "gainratio_esh") || ClassSingleStatESH::has_kind(kind);
}

void GiniESH::score(const ClassCountTable &t, StdNominalES &) {
    value = gini(t, true);
    acceptable = value > 1e-06;
}
bool GiniESH::has_kind(const char *kind) const { return is_kind(kind, "gini_esh") || ClassSingleStatESH::has_kind(kind); }

// ---- ChiESH ------------------------------------------------------------------------------------

ChiESH::ChiESH(long init_term)
    : ClassSingleStatESH("chi_esh", init_term),
      significance(float_setting_or_one("chi_esh", init_term, 3, "Significance (argument 3)")) {}

void ChiESH::score(const ClassCountTable &t, StdNominalES &split) {
    // Gini when gini_splitting is set, otherwise the gain ratio when gainratio_splitting is,
    // otherwise the gain; the impurity fields are not written.
    value = gini_splitting != 0 ? gini(t, false) : gainratio_splitting != 0 ? gain_ratio(t, false) : gain(t, false);
    // A significance of 1 or more, the default, skips the test and always marks the split
    // chi-acceptable.
    if (significance < 1.0) {
        // One class gives no degree of freedom: nothing can be significant.
        const double p = t.q < 2 ? 1.0 : nodemetrics::chiprob(t.pearson(), t.q - 1);
        // E.g. significance 0.05 and 5 queries give 0.01; Pearson 8 on 1 degree has p about
        // 0.0047, below it, so chi_acceptable is set. Above it, chi_acceptable is left as it was
        // and only stop_criterion makes the test unacceptable.
        if (p > significance / nb_queries) {
            if (stop_criterion != 0) acceptable = false;
            return;
        }
    }
    split.chi_acceptable = 1;
}

bool ChiESH::has_kind(const char *kind) const { return is_kind(kind, "chi_esh") || ClassSingleStatESH::has_kind(kind); }

// ---- MdlESH ------------------------------------------------------------------------------------

void MdlESH::score(const ClassCountTable &t, StdNominalES &) {
    value = gini_splitting != 0 ? gini(t, false) : gainratio_splitting != 0 ? gain_ratio(t, false) : gain(t, false);
    if (mdl_stop_criterion == 0) return;
    // The leaf's description length, plus log2(nb_queries) + 2 bits when mdl_criterion is 1.
    const double cost = mdl_criterion == 1 ? std::log2(static_cast<double>(nb_queries)) + 2.0 + dl_leaf : dl_leaf;
    // E.g. n 8, node [4, 4] and a pure split save 8 × 1 - 0 = 8 bits; with 4 queries, dl_leaf 1
    // and mdl_criterion 1 the cost is 2 + 2 + 1 = 5, so the test stays acceptable.
    gain(t, true);  // the three entropies
    // N times the information gain: the bits the test saves.
    if (t.n * node_impurity - (t.r * rest_impurity + t.w * branch_impurity) <= cost) acceptable = false;
}

bool MdlESH::has_kind(const char *kind) const { return is_kind(kind, "mdl_esh") || ClassSingleStatESH::has_kind(kind); }

// ---- SingleNominalESC --------------------------------------------------------------------------

SingleNominalESC::SingleNominalESC(long init_term) {
    const char *who = "single_nominal_esc";
    // The initialisation term is f(MinCases, Level, Owner): the owner is argument 3, and Level is
    // 1.0 when it is no float.
    node_index = nodemetrics::owner_head(who, owner_arg(who, init_term, 3), 2);
    min_cases = min_cases_of(init_term);
    level = float_setting_or_one(who, init_term, 2, "Level (argument 2)");
}

bool SingleNominalESC::stop(ExdistrStatistic *stat) {
    const char *who = "single_nominal_esc";
    auto *s = static_cast<StdNominalES *>(nodemetrics::member_of_kind(who, stat, node_index, "std_nominal_es"));
    if (s == nullptr) return false;
    if (!s->has_group(0)) {
        complain(who, "the statistic has no group 0");
        return false;
    }
    const double n = s->total_weight(0);
    if (2.0 * min_cases > n) return true;
    // A class is present when it reaches (min_cases - 1) / nb_classes + 1, e.g. 4/3 for min_cases
    // 2 and 3 classes. Fewer than two present classes stop the node; otherwise it stops when the
    // largest holds at least level of the weight: counts [8, 2, 0], n 10 and level 0.75 stop,
    // since 8 ≥ 7.5.
    const double threshold = (min_cases - 1.0) / s->nb_classes + 1.0;
    int reaching = 0;
    double max = 0.0;
    for (int c = 0; c < s->nb_classes; ++c) {
        const double x = s->count(0, c);
        if (x < threshold) continue;
        if (reaching++ == 0 || x > max) max = x;
    }
    if (reaching < 2) return true;
    return max >= level * n;
}

bool SingleNominalESC::has_kind(const char *kind) const {
    return is_kind(kind, "single_nominal_esc") || ExdistrStopCrit::has_kind(kind);
}
