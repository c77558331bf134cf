// The numeric threshold search.
#include "nodemetrics/nsplit.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "terms.h"

using nodemetrics::complain;

namespace {

// Tag under which every complaint from this file is filed.
const char *const Who = "nsplit";

// printf-style text on standard output.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Text is formatted into a 512-byte buffer, so vsnprintf cuts longer output short instead of
// overrunning the buffer.
void say(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::cout << text;
}

// True only for an atom whose name matches exactly; integers, floats and other terms give false.
bool atom_named(long t, const char *name) {
    const term_cell c = gapic_value(t);
    return is_atom(c) && std::strcmp(atom_cell_name(c), name) == 0;
}

}  // namespace

// Each of the four settings changes only when its argument is present. For arguments 1 to 3, a
// non-atom or any other atom gives the fallback: verbose off, value mode 1, or the full sort (0).
NSplit::NSplit(long init_term) {
    long arg = 0;
    if (nodemetrics::arg_of(init_term, 1, &arg)) verbose = atom_named(arg, "on") ? 1 : 0;
    if (nodemetrics::arg_of(init_term, 2, &arg)) value_mode = atom_named(arg, "weights") ? 2 : 1;
    if (nodemetrics::arg_of(init_term, 3, &arg))
        sort_mode = atom_named(arg, "well_behaved") ? 1 : atom_named(arg, "partial") ? 2 : 0;
    if (nodemetrics::arg_of(init_term, 4, &arg) && nodemetrics::float_of(arg, &fraction))
        nodemetrics::finite_setting("nsplit", "the partial fraction (argument 4)", fraction);
}

bool NSplit::init(StoredAttribute *target, ExdistrStatistic *node, ExdistrStatistic *split, ExsplitHeuristic *heuristic) {
    target_ = nodemetrics::Counted<StoredAttribute>(target);
    node_ = nodemetrics::Counted<ExdistrStatistic>(node);
    split_ = nodemetrics::Counted<ExdistrStatistic>(split);
    heuristic_ = nodemetrics::Counted<ExsplitHeuristic>(heuristic);
    // Well-behaved sorting (1) becomes the full sort (0) when the target is real-valued; the
    // partial mode (2) and the full sort are kept as asked.
    search_sort_mode_ = sort_mode == 1 && target->is_real() != 0 ? 0 : sort_mode;
    examples_.clear();
    // -1 marks that no count has been announced, so add_example refuses every example until
    // nb_examples has run.
    announced_ = -1;
    if (verbose) say("\nInitialized. \n");
    return true;
}

// Announcing a count discards every example read so far and reserves room for n; the count
// includes examples that will turn out to have no values.
bool NSplit::nb_examples(int n) {
    if (!target_) {
        complain(Who, "nsplit_init has not run");
        return false;
    }
    if (n < 0) {
        complain(Who, "a negative number of examples: " + std::to_string(n));
        return false;
    }
    announced_ = n;
    examples_.clear();
    examples_.reserve(static_cast<size_t>(n));
    if (verbose) say("Number of examples (examples having no values included): %d\nStarting to read examples:", n);
    return true;
}

// Requires a preceding nb_examples; each call converts one term list into a stored Example with
// its own minimum and maximum.
bool NSplit::add_example(int example, long values) {
    if (announced_ < 0) {
        complain(Who, "the number of examples has not been announced");
        return false;
    }
    if (count() >= announced_) {
        complain(Who, "more examples than the " + std::to_string(announced_) + " announced");
        return false;
    }
    Example e{example, {}, 0.0, 0.0};
    // Integers and finite floats become values; any other element of the list is skipped without a
    // message.
    for (long v : nodemetrics::list_elements(values)) {
        const term_cell c = gapic_value(v);
        if (is_int(c)) {
            e.values.push_back(int_value(c));
        } else if (is_float_term(c)) {
            const double v = float_at(cell_ptr(c));
            if (std::isfinite(v)) e.values.push_back(v);  // NaN and the infinities count as missing
        }
    }
    // Returning true keeps the read going: an example whose list held no usable value is dropped,
    // which is not an error.
    if (e.values.empty()) return true;  // an example without values is not counted
    // The minimum and maximum give mode 1 one number per example per direction, and give
    // search_mode2 its bounds on candidate values.
    e.min = *std::min_element(e.values.begin(), e.values.end());
    e.max = *std::max_element(e.values.begin(), e.values.end());
    examples_.push_back(std::move(e));
    if (verbose) say("%d ", example);
    return true;
}

// Loads one value per example without decoding terms. The count is announced through nb_examples,
// so the same init precondition and reset apply, and a non-finite value drops its example, as in
// add_example.
bool NSplit::load_column(const std::vector<int> &examples, const std::vector<double> &values) {
    if (examples.size() != values.size()) {
        complain(Who, std::to_string(examples.size()) + " examples with " + std::to_string(values.size()) + " values");
        return false;
    }
    if (!nb_examples(static_cast<int>(examples.size()))) return false;
    for (size_t i = 0; i < examples.size(); ++i) {
        if (!std::isfinite(values[i])) continue;
        examples_.push_back(Example{examples[i], {values[i]}, values[i], values[i]});
        if (verbose) say("%d ", examples[i]);
    }
    return true;
}

// The result is cleared first, so found stays false both when fewer than two examples leave no cut
// and when a step fails.
bool NSplit::find_best_split(Result *result) {
    if (!target_) {
        complain(Who, "nsplit_init has not run");
        return false;
    }
    *result = Result{};
    if (count() < 2) {
        if (verbose) say("\nNo test possible.\n");
        return true;
    }
    // Cleared before the search; every stage checks it after its steps and stops once it is set.
    failed_ = false;
    if (value_mode == 2)
        search_mode2(result);
    else
        search_mode1(result);
    if (!failed_) return true;
    *result = Result{};  // a step that could not count or score has said why: no answer
    return false;
}

// ---- The two value modes -----------------------------------------------------------------------

namespace {

// The result of the chosen direction.
void conclude(bool verbose, int op, double best, double lo, double hi, NSplit::Result *r) {
    r->op = op;
    if (best <= 0) {
        if (verbose) say("\nNo test possible.\n");
        return;
    }
    r->found = true;
    r->value = best;
    r->threshold = (lo + hi) * 0.5;
    if (verbose) say(op == 0 ? "\nBEST TEST:  < %0.5f\n\n" : "\nBEST TEST:  > %0.5f\n\n", r->threshold);
}

}  // namespace

// Each example gets one entry per direction: its minimum for "smaller than", sorted ascending
// (sign 1), and its maximum for "greater than", sorted descending (sign -1), each counted with
// weight 1 (kind 1).
bool NSplit::search_mode1(Result *result) {
    std::vector<Entry> low, high;
    low.reserve(examples_.size());
    high.reserve(examples_.size());
    for (int i = 0; i < count(); ++i) {
        const Example &x = examples_[static_cast<size_t>(i)];
        low.push_back({x.min, i, x.number});
        high.push_back({x.max, i, x.number});
    }
    const Direction smaller = best_cut(low, 1, "minimum", 1);
    if (failed_) return false;
    const Direction greater = best_cut(high, -1, "maximum", 1);
    if (failed_) return false;
    // The greater test is chosen only on a strictly larger score, so equal scores go to the
    // smaller test.
    if (smaller.best < greater.best)
        conclude(verbose, 1, greater.best, greater.lo, greater.hi, result);
    else
        conclude(verbose, 0, smaller.best, smaller.lo, smaller.hi, result);
    return true;
}

bool NSplit::search_mode2(Result *result) {
    // find_best_split has already checked that there are at least two examples, so front() exists.
    double largest_min = examples_.front().min, smallest_max = examples_.front().max;
    for (const Example &e : examples_) {
        largest_min = std::max(largest_min, e.min);
        smallest_max = std::min(smallest_max, e.max);
    }
    std::vector<Entry> below, above;
    for (int i = 0; i < count(); ++i) {
        const Example &x = examples_[static_cast<size_t>(i)];
        for (double v : x.values) {
            // A threshold above the largest minimum would put every example's minimum below it, so
            // only values below largest_min can give a "smaller than" cut; only values above
            // smallest_max can give a "greater than" cut. For example, examples {1,4} and {3,6}
            // give 3 and 4, so below holds 1 and above holds 6.
            if (v < largest_min) below.push_back({v, i, x.number});
            if (v > smallest_max) above.push_back({v, i, x.number});
        }
    }
    Direction smaller, greater;
    // An empty candidate list skips that direction's search entirely.
    if (!below.empty()) smaller = best_cut(below, 1, "value", 2);
    if (!failed_ && !above.empty()) greater = best_cut(above, -1, "value", 2);
    if (failed_) return false;
    // The scans scored fractional weights; the reported value is the chosen test's score with
    // weight 1.0 per example. The leading direction is recomputed; should its exact score fall
    // below the other direction's scan score, that one is recomputed too, so that both values
    // compared are exact.
    bool smaller_exact = false, greater_exact = false;
    if (smaller.best < greater.best || smaller.best <= 0) {
        if (greater.best > 0) {
            greater.best = recompute((greater.lo + greater.hi) / 2, false);
            greater_exact = true;
        }
    } else {
        smaller.best = recompute((smaller.lo + smaller.hi) / 2, true);
        smaller_exact = true;
    }
    // Worked case: the scans give smaller 0.6 and greater 0.5, so smaller is recomputed; if its
    // exact value is 0.4, which is below 0.5, greater is recomputed too and the two exact values
    // decide.
    if (smaller_exact && smaller.best < greater.best && greater.best > 0)
        greater.best = recompute((greater.lo + greater.hi) / 2, false);
    else if (greater_exact && greater.best <= smaller.best && smaller.best > 0)
        smaller.best = recompute((smaller.lo + smaller.hi) / 2, true);
    if (failed_) return false;
    if (smaller.best < greater.best)
        conclude(verbose, 1, greater.best, greater.lo, greater.hi, result);
    else
        conclude(verbose, 0, smaller.best, smaller.lo, smaller.hi, result);
    return true;
}

// Scores the test at threshold t with every example counted once at weight 1.0. An example joins
// the split when its minimum lies below t (smaller) or its maximum above t (greater). A failed
// selection, update or calculation returns through fail().
double NSplit::recompute(double t, bool smaller) {
    split_->reset();
    for (const Example &e : examples_) {
        if (!(smaller ? e.min < t : e.max > t)) continue;
        if (!target_->select_example(e.number) || !split_->update(0, 1.0)) return fail();
    }
    if (!heuristic_->calculate(split_.get(), node_.get(), 0)) return fail();
    // An unacceptable test scores 0, which conclude treats as no test.
    const double value = heuristic_->acceptable ? heuristic_->value : 0.0;
    if (verbose) say("\nRecalculating heuristic of the best test: heur=%0.7f\n", value);
    return value;
}

// ---- One direction -----------------------------------------------------------------------------

NSplit::Direction NSplit::best_cut(std::vector<Entry> &v, int sign, const char *name, int kind) {
    // Modes 0 and 1 sort first and then scan. In mode 2 the guarded sort scores the cuts itself as
    // it places entries, so the best score and its position come from its running state.
    Direction d;
    const int n = static_cast<int>(v.size());
    if (verbose) print_pairs("unsorted", name, v);
    if (search_sort_mode_ == 0)
        sort_full(v, sign);
    else
        sort_guarded(v, sign, kind);
    if (verbose && search_sort_mode_ != 2) print_pairs(search_sort_mode_ == 0 ? "sorted" : "partially sorted", name, v);
    int position = 0;
    if (search_sort_mode_ == 2) {
        d.best = running_best_;
        position = best_position_;
    } else {
        if (verbose) {
            if (value_mode == 1)
                say(sign > 0 ? "\nSmaller than test: use minimum of each example" : "\n\nGreater than test: use maximum of each example");
            else
                say(sign > 0 ? "Look for best 'smaller than' test:" : "Look for best 'greater than' test:");
        }
        if (!scan(v, kind, &position, &d.best)) d.best = 0.0;
    }
    // Bounds are worked out only when some cut scored above 0.
    if (d.best > 0 && position < n - 1) {
        bounds(v, position, sign, &d);
        if (verbose) {
            say("\n\nBest Heuristic Value: %0.7f", d.best);
            say(" (last updated example was %d)\n", v[static_cast<size_t>(position)].number);
            say(" (threshold should be somewhere between %0.3f and %0.3f)\n", d.lo, d.hi);
        }
    }
    return d;
}

void NSplit::print_pairs(const char *title, const char *name, const std::vector<Entry> &v) const {
    say("\n\nList of %s (%s,ID)-pairs: ", title, name);
    for (const Entry &e : v) say("(%.3f,%d) ", e.value, e.number);
    say("\n\n");
}

bool NSplit::same_target(int a, int b) const { return target_->same_target(a, b); }

// With kind 2, each value of an example gets weight 1/(its number of values). With 4 values each
// entry adds 0.25, so an example adds a full 1 only when all its values fall on the counted side.
bool NSplit::count_entry(const Entry &e, int kind) {
    // Kind 1 reads nothing of the example but its number, which the entry carries.
    const double weight =
        kind == 1 ? 1.0 : 1.0 / static_cast<double>(examples_[static_cast<size_t>(e.example)].values.size());
    if (!target_->select_example(e.number) || !split_->update(0, weight)) {
        fail();
        return false;
    }
    if (verbose) {
        if (target_->is_real() != 0)
            say("\nUpdated example %3d (val=%0.3f target=%0.3f)  ", e.number, e.value, target_->value());
        else
            say("\nUpdated example %3d (val=%0.3f class%d)  ", e.number, e.value, target_->class_index());
    }
    return true;
}

// For a real-valued target every change of value is a candidate. For a class target, the cut
// between i and i+1 is kept only when an entry holding the left or right value has a different
// target from entry i. With values 1(A),1(A),2(A),2(B) the walk to the right meets 2(B) and the
// cut stays; with all four in class A it is skipped.
bool NSplit::boundary(const std::vector<Entry> &v, int i) const {
    if (target_->is_real() != 0) return true;
    const int n = static_cast<int>(v.size());
    const int c = v[static_cast<size_t>(i)].number;
    const double left = v[static_cast<size_t>(i)].value, right = v[static_cast<size_t>(i + 1)].value;
    int k = i;
    while (k >= 0 && v[static_cast<size_t>(k)].value == left && same_target(v[static_cast<size_t>(k)].number, c)) --k;
    if (k >= 0 && v[static_cast<size_t>(k)].value == left) return true;
    k = i + 1;
    while (k < n && v[static_cast<size_t>(k)].value == right && same_target(v[static_cast<size_t>(k)].number, c)) ++k;
    return k < n && v[static_cast<size_t>(k)].value == right;
}

// Entries are counted into split_ one by one, so at step i it holds the prefix 0..i and the
// heuristic scores the cut after i. Only a strictly higher score moves the best, so the earliest
// of equal scores is kept. False means a count or a calculation failed.
bool NSplit::scan(std::vector<Entry> &v, int kind, int *position, double *best) {
    *best = 0.0;
    *position = 0;
    split_->reset();
    const int n = static_cast<int>(v.size());
    for (int i = 0; i + 1 < n; ++i) {
        if (!count_entry(v[static_cast<size_t>(i)], kind)) return false;
        // A cut between equal values cannot separate them, so no score is computed there.
        if (v[static_cast<size_t>(i)].value == v[static_cast<size_t>(i + 1)].value) {
            if (verbose) say("      Not an allowed threshold");
            continue;
        }
        if (!boundary(v, i)) {
            if (verbose) say("      No TargetValue-boundary");
            continue;
        }
        if (verbose) {
            say("PosStat: ");
            split_->print_on(std::cout);
        }
        if (!heuristic_->calculate(split_.get(), node_.get(), 0)) {
            fail();
            return false;
        }
        if (!heuristic_->acceptable) {
            if (verbose) say(" Test unacceptable");
            continue;
        }
        if (heuristic_->value > *best) {
            *best = heuristic_->value;
            *position = i;
        }
        if (verbose) say(" Heur: %0.7f", heuristic_->value);
    }
    return true;
}

// p is the last entry before the cut, and after a full sort the edges are simply the values at p
// and p+1. In mode 1 the same-target runs beside the cut may be unsorted, so each edge is its
// run's extreme; in mode 2 the extremes come from the range the best cut was found in. For
// example, ascending with a left run {3,1,2} and a right run {7,5} gives lo 3 and hi 5.
void NSplit::bounds(const std::vector<Entry> &v, int p, int sign, Direction *d) {
    const int n = static_cast<int>(v.size());
    auto value = [&](int i) { return v[static_cast<size_t>(i)].value; };
    // The outermost values next to the cut: ascending, the largest left of it and the smallest
    // right of it; descending the other way round.
    double left_edge = value(p), right_edge = value(p + 1);
    auto widen = [&](int from, int to, double *edge, bool largest) {
        for (int i = from; i <= to; ++i) *edge = largest ? std::max(*edge, value(i)) : std::min(*edge, value(i));
    };
    const bool ascending = sign > 0;
    if (search_sort_mode_ == 1) {
        int first = p;
        while (first > 0 && same_target(v[static_cast<size_t>(first - 1)].number, v[static_cast<size_t>(p)].number)) --first;
        int last = p + 1;
        while (last < n - 1 && same_target(v[static_cast<size_t>(last + 1)].number, v[static_cast<size_t>(p + 1)].number))
            ++last;
        widen(first, p, &left_edge, ascending);
        widen(p + 1, last, &right_edge, !ascending);
    } else if (search_sort_mode_ == 2) {
        widen(range_lo_, p, &left_edge, ascending);
        widen(p + 1, range_hi_, &right_edge, !ascending);
    }
    // For a descending list the left side holds the larger values, so the edges swap roles.
    d->lo = ascending ? left_edge : right_edge;
    d->hi = ascending ? right_edge : left_edge;
}

// ---- Sorting -----------------------------------------------------------------------------------
// Keys are sign x value, sorted ascending: a descending sort mirrors every comparison.

// The median of three values of [lo, r] into position r: those a quarter in from each end and the
// middle one (the first and last values would make a sorted range with its smallest value at the
// end, which every partition leaves behind, take quadratic time).
void NSplit::choose_pivot(std::vector<Entry> &v, int lo, int r, int sign) {
    auto key = [&](int i) { return sign * v[static_cast<size_t>(i)].value; };
    // For example, lo 0 and r 8 give quarter 2, so the keys at 2, 4 and 6 are compared and the
    // median's entry is swapped to position 8.
    const int quarter = (r - lo) / 4, left = lo + quarter, mid = (lo + r) / 2, right = r - quarter;
    int median = right;
    const double a = key(left), b = key(mid), c = key(right);
    if ((a <= b && b <= c) || (c <= b && b <= a))
        median = mid;
    else if ((b <= a && a <= c) || (c <= a && a <= b))
        median = left;
    std::swap(v[static_cast<size_t>(median)], v[static_cast<size_t>(r)]);
}

// An iterative quicksort on sign × value with an explicit stack. A range whose keys are all equal
// is left as it is, which also ends the loop on it.
void NSplit::sort_full(std::vector<Entry> &v, int sign) {
    auto key = [&](int i) { return sign * v[static_cast<size_t>(i)].value; };
    auto equal_range = [&](int lo, int hi) {
        for (int i = lo + 1; i <= hi; ++i)
            if (key(i) != key(lo)) return false;
        return true;
    };
    std::vector<std::pair<int, int>> pending{{0, static_cast<int>(v.size()) - 1}};
    while (!pending.empty()) {
        auto [lo, hi] = pending.back();
        pending.pop_back();
        // The larger part waits on the stack, the smaller is sorted first: the stack stays
        // logarithmic in the number of values.
        while (lo < hi && !equal_range(lo, hi)) {
            // Ranges of at most four entries keep their last entry as the pivot.
            if (hi - lo > 3) choose_pivot(v, lo, hi, sign);
            // Both scans stop at values equal to the pivot, so that many equal values still
            // split the range evenly.
            const double pivot = key(hi);
            int i = lo - 1, j = hi;
            for (;;) {
                // The pivot at hi stops the rising scan, and j > lo stops the falling one, so
                // neither scan leaves the range.
                do ++i; while (key(i) < pivot);
                do --j; while (j > lo && key(j) > pivot);
                if (i >= j) break;
                std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
            }
            // The pivot moves to i, its final place, and both parts exclude it.
            std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(hi)]);
            if (i - lo < hi - i) {
                pending.emplace_back(i + 1, hi);
                hi = i - 1;
            } else {
                pending.emplace_back(lo, i - 1);
                lo = i + 1;
            }
        }
    }
}

// Modes 1 and 2: the largest value is the guard at the end; a range [lo, hi] keeps a guard at hi.
void NSplit::sort_guarded(std::vector<Entry> &v, int sign, int kind) {
    // Mode 2 counts examples into split_ while sorting, so the split and the running best are
    // reset first.
    auto key = [&](int i) { return sign * v[static_cast<size_t>(i)].value; };
    const int n = static_cast<int>(v.size());
    split_->reset();
    running_best_ = 0.0;
    best_position_ = range_lo_ = range_hi_ = 0;
    last_counted_ = -1;
    // Held within -1 .. n before it is made an int: a fraction far beyond 1 has no int.
    partial_k_ = static_cast<int>(std::clamp(n * fraction - 1.0, -1.0, static_cast<double>(n)));
    int largest = 0;
    for (int i = 1; i < n; ++i)
        if (key(i) > key(largest)) largest = i;
    // With the largest key at n-1, the whole list starts with its guard at hi, which
    // partition_guarded needs.
    std::swap(v[static_cast<size_t>(largest)], v[static_cast<size_t>(n - 1)]);
    auto equal_range = [&](int lo, int hi) {
        for (int i = lo + 1; i <= hi; ++i)
            if (key(i) != key(lo)) return false;
        return true;
    };
    auto one_target = [&](int lo, int hi) {
        for (int i = lo + 1; i <= hi; ++i)
            if (!same_target(v[static_cast<size_t>(i)].number, v[static_cast<size_t>(lo)].number)) return false;
        return true;
    };
    // A range is left unsorted when it has one entry, when all its keys are equal, in mode 1 when
    // it holds one target, or in mode 2 when it has at most partial_k_ entries.
    auto stays = [&](int lo, int hi) {
        if (hi <= lo || equal_range(lo, hi)) return true;
        return search_sort_mode_ == 1 ? one_target(lo, hi) : hi - lo < partial_k_;
    };
    // Tasks: a range to sort (cut -1), or the cut after position cut of range [lo, hi]. Mode 2
    // handles them left to right (its cuts count the examples in order); mode 1 only sorts, the
    // smaller part first, so that the stack stays logarithmic.
    struct Task {
        int lo, hi, cut;
    };
    std::vector<Task> tasks{{0, n - 1, -1}};
    while (!tasks.empty() && !failed_) {
        const Task t = tasks.back();
        tasks.pop_back();
        if (t.cut >= 0) {
            evaluate_cut(v, t.cut, t.lo, t.hi, kind);
            continue;
        }
        if (stays(t.lo, t.hi)) {
            // These entries are only listed here, selecting each example to read its target;
            // evaluate_cut counts them later.
            if (verbose && search_sort_mode_ == 2)
                for (int i = t.lo; i <= t.hi; ++i) {
                    const Example &x = examples_[static_cast<size_t>(v[static_cast<size_t>(i)].example)];
                    target_->select_example(x.number);
                    if (target_->is_real() != 0)
                        say("\nUpdated example %3d (val=%0.3f target=%0.3f)  ", x.number, v[static_cast<size_t>(i)].value,
                            target_->value());
                    else
                        say("\nUpdated example %3d (val=%0.3f class%d)  ", x.number, v[static_cast<size_t>(i)].value,
                            target_->class_index());
                }
            continue;
        }
        // The tasks are pushed in reverse, so the left part is handled first, then the cut after
        // q, then the right part. Every entry up to q is therefore in place before evaluate_cut
        // counts it.
        const int q = partition_guarded(v, t.lo, t.hi, sign);
        if (search_sort_mode_ == 2) {
            tasks.push_back({q + 1, t.hi, -1});
            tasks.push_back({t.lo, t.hi, q});
            tasks.push_back({t.lo, q, -1});
        } else if (q - t.lo < t.hi - q) {
            tasks.push_back({q + 1, t.hi, -1});
            tasks.push_back({t.lo, q, -1});
        } else {
            tasks.push_back({t.lo, q, -1});
            tasks.push_back({q + 1, t.hi, -1});
        }
    }
}

// Partitions [lo, hi - 1] around a pivot below the guard at hi; returns the pivot's position q:
// [lo, q] holds the values up to the pivot (the pivot last), [q + 1, hi] the larger ones.
int NSplit::partition_guarded(std::vector<Entry> &v, int lo, int hi, int sign) {
    auto key = [&](int i) { return sign * v[static_cast<size_t>(i)].value; };
    // hi and its guard are never moved. The right part [q+1, hi] keeps that guard, and the left
    // part [lo, q] gets the pivot, its largest key, as its own guard.
    const int r = hi - 1;
    if (hi - lo > 3) choose_pivot(v, lo, r, sign);
    if (key(r) >= key(hi)) {  // the pivot must be below the guard
        int below = lo;
        while (key(below) >= key(hi)) ++below;  // exists: the range's values are not all equal
        std::swap(v[static_cast<size_t>(below)], v[static_cast<size_t>(r)]);
    }
    const double pivot = key(r);
    // Keys equal to the pivot go left and larger keys go right; the rising scan stops at r at the
    // latest.
    int i = lo, j = r - 1;
    for (;;) {
        while (i < r && key(i) <= pivot) ++i;
        while (j > i && key(j) > pivot) --j;
        if (i >= j) break;
        std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
    }
    std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(r)]);
    return i;
}

// Mode 2: counts the examples up to position q and scores the cut after it.
void NSplit::evaluate_cut(std::vector<Entry> &v, int q, int lo, int hi, int kind) {
    // Cuts arrive in increasing order of q, so only the entries after last_counted_ are added and
    // split_ holds the prefix 0..q. A failed count returns before last_counted_ moves.
    for (int i = last_counted_ + 1; i <= q; ++i)
        if (!count_entry(v[static_cast<size_t>(i)], kind)) return;
    last_counted_ = q;
    if (!heuristic_->calculate(split_.get(), node_.get(), 0)) {
        fail();
        return;
    }
    if (verbose) {
        say("PosStat: ");
        split_->print_on(std::cout);
        if (heuristic_->acceptable)
            say(" Heur: %0.7f", heuristic_->value);
        else
            say(" Test unacceptable");
    }
    if (heuristic_->acceptable && heuristic_->value > running_best_) {
        running_best_ = heuristic_->value;
        best_position_ = q;
        // The range is kept with a new best, so bounds can search the unsorted parts beside the
        // cut.
        range_lo_ = lo;
        range_hi_ = hi;
    }
}

// Writes nothing.
void NSplit::Print(std::ostream &) const {}
