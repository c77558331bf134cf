// Test plug-in: a statistic class of its own, derived from the statistic base that nodemetrics
// exports (it links against nodemetrics, as a plug-in of statistics does). Its objects sit in
// nodemetrics' statistic wrapper, so that nodemetrics' predicates count into them and print
// them.
#include <ostream>
#include <string>
#include <vector>

#include "gapic/collectable.h"
#include "gapic/module_init.h"
#include "nodemetrics/heap_objects.h"

namespace {

// The number of examples and their weight per group.
class TallyES : public ExdistrStatistic {
public:
    std::vector<int> examples;
    std::vector<double> weights;

    TallyES() = default;
    explicit TallyES(long) {}

    void reset() override {
        examples.assign(examples.size(), 0);
        weights.assign(weights.size(), 0.0);
    }
    void scale(double factor) override {
        for (double &w : weights) w *= factor;
    }
    bool resize(int, int groups) override {
        if (groups < 0) return false;
        examples.assign(static_cast<size_t>(groups), 0);
        weights.assign(static_cast<size_t>(groups), 0.0);
        return true;
    }
    bool add(ExdistrStatistic *other) override {
        auto *o = other->has_kind("test_tally_es") ? static_cast<TallyES *>(other) : nullptr;
        if (o == nullptr || o->examples.size() != examples.size()) return false;
        for (size_t g = 0; g < examples.size(); ++g) {
            examples[g] += o->examples[g];
            weights[g] += o->weights[g];
        }
        return true;
    }
    bool update(int group, double weight) override {
        if (!has_group(group)) return false;
        ++examples[static_cast<size_t>(group)];
        weights[static_cast<size_t>(group)] += weight;
        return true;
    }
    ExdistrStatistic *create_empty() override { return new TallyES(); }
    bool to_term(int, int group, long result) override {
        return has_group(group) && gapic_bind_int(result, examples[static_cast<size_t>(group)]);
    }
    double getSumWeight(int group) override { return has_group(group) ? weights[static_cast<size_t>(group)] : -1.0; }
    std::ostream &print_on(std::ostream &os) const override {
        os << "tally";
        for (size_t g = 0; g < examples.size(); ++g) os << (g == 0 ? "[" : ",") << examples[g] << ":" << weights[g];
        return os << "]";
    }
    bool has_kind(const char *kind) const override {
        return std::string(kind) == "test_tally_es" || ExdistrStatistic::has_kind(kind);
    }
    bool has_group(int group) const override { return group >= 0 && group < static_cast<int>(examples.size()); }
};

}  // namespace

gapic_type TallyESType("test_tally_es", nullptr,
                       nodemetrics::VirtualInitCreateCollectable<ExdistrStatisticCollectable, TallyES>);

extern "C" int gapic_module_init_tests_test_statistic_plugin(machine *) {
    GAPICRegisterAllTypes();
    return 1;
}
