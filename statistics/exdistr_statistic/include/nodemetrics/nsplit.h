// The search for the best threshold of a numeric attribute: the examples' values are sorted, the
// cuts between them scored with a split heuristic, and the best threshold, its value and the
// direction of the test (smaller-than or greater-than) returned.
#pragma once

#include <iosfwd>
#include <vector>

#include "gapic/collectable.h"
#include "nodemetrics/counted.h"
#include "nodemetrics/heuristic.h"
#include "nodemetrics/statistic.h"
#include "nodemetrics/target_value.h"

extern gapic_type NSplitType;  // "nsplit"

class NSplit : public nodemetrics::CountedObject {
public:
    // Configuration.
    int verbose = 0;
    int value_mode = 1;  // 1: minimum and maximum per example; 2: the weight spread over the values
    int sort_mode = 0;   // 0 full, 1 well-behaved, 2 partial
    double fraction = 0.0;

    // From (Verbose, Mode, SortMode, Fraction).
    explicit NSplit(long init_term);
    NSplit(const NSplit &) = default;
    NSplit &operator=(const NSplit &) = default;

    bool init(StoredAttribute *target, ExdistrStatistic *node, ExdistrStatistic *split, ExsplitHeuristic *heuristic);
    bool nb_examples(int n);
    bool add_example(int example, long values);
    // A whole column in one call: announces examples.size() examples and adds example i with
    // the single value values[i] (a value that is not finite counts as missing). False after a
    // message when the two sizes differ or nsplit_init has not run.
    bool load_column(const std::vector<int> &examples, const std::vector<double> &values);
    // The threshold, the best value (false for none) and the direction (0 smaller-than).
    struct Result {
        double threshold = 0.0;
        bool found = false;
        double value = 0.0;
        int op = 0;
    };
    bool find_best_split(Result *result);
    void Print(std::ostream &os) const;

    int count() const { return static_cast<int>(examples_.size()); }

private:
    struct Entry {
        double value;
        int example;  // index into the examples
        int number;   // the example's number
    };
    struct Example {
        int number;
        std::vector<double> values;
        double min, max;
    };
    struct Direction {
        double best = 0.0, lo = 0.0, hi = 0.0;
    };

    bool search_mode1(Result *result);
    bool search_mode2(Result *result);  // false when failed_
    // Sorts ascending (sign 1) or descending (sign -1) and finds the best cut.
    Direction best_cut(std::vector<Entry> &entries, int sign, const char *name, int kind);
    void sort_full(std::vector<Entry> &v, int sign);
    void sort_guarded(std::vector<Entry> &v, int sign, int kind);
    int partition_guarded(std::vector<Entry> &v, int lo, int hi, int sign);
    void choose_pivot(std::vector<Entry> &v, int lo, int r, int sign);
    void evaluate_cut(std::vector<Entry> &v, int q, int lo, int hi, int kind);
    bool scan(std::vector<Entry> &v, int kind, int *position, double *best);
    bool boundary(const std::vector<Entry> &v, int i) const;
    bool same_target(int a, int b) const;
    bool count_entry(const Entry &e, int kind);
    void bounds(const std::vector<Entry> &v, int p, int sign, Direction *d);
    double recompute(double t, bool smaller);
    void print_pairs(const char *title, const char *name, const std::vector<Entry> &v) const;
    // Marks the search failed (a step could not count or score, after its message); 0.0.
    double fail() {
        failed_ = true;
        return 0.0;
    }

    nodemetrics::Counted<StoredAttribute> target_;
    nodemetrics::Counted<ExdistrStatistic> node_, split_;
    nodemetrics::Counted<ExsplitHeuristic> heuristic_;
    int search_sort_mode_ = 0;
    bool failed_ = false;
    int announced_ = -1;
    std::vector<Example> examples_;
    // Partial sort: the running best, its position and range, the last position counted.
    double running_best_ = 0.0;
    int best_position_ = 0, range_lo_ = 0, range_hi_ = 0, last_counted_ = -1, partial_k_ = 0;
};
