// Class counts per group.
#include "nodemetrics/std_nominal_es.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

#include "nodemetrics/heap_objects.h"
#include "nodemetrics/nominal_heuristics.h"
#include "terms.h"

using nodemetrics::complain;

namespace {

const char *const Who = "std_nominal_es";

// The init term must be a handle to a live heap object of the target kind; anything else refuses
// the creation of the statistic.
TargetValue *target_of_handle(long init_term) {
    int id = -1;
    Collectable *c = nodemetrics::handle_id(init_term, &id) ? the_gapic_heap.live(id) : nullptr;
    if (c == nullptr || !c->is_kind_of(TargetValueType.name))
        nodemetrics::refuse_creation(Who, "the initialisation term is no target handle");
    return static_cast<TargetValue *>(c->data);
}

}  // namespace

StdNominalES::StdNominalES(long init_term) : StdNominalES(target_of_handle(init_term)) {}

// nb_classes is read once from the target. The base TargetValue reports -1 values and no table, so
// only a target with class values passes.
StdNominalES::StdNominalES(TargetValue *t) : target(t), nb_classes(t->nb_values()) {
    if (nb_classes < 1 || t->value_table() == nullptr)
        nodemetrics::refuse_creation(Who, "the target has no class values");
}

void StdNominalES::reset() {
    for (double &c : counts) c = 0.0;
}

void StdNominalES::scale(double factor) {
    for (double &c : counts) c *= factor;
}

// The first argument is ignored. Counts are group-major: g groups of nb_classes entries, e.g. 2
// groups of 3 classes give 6 zeros and group 1, class 2 sits at index 5. Earlier counts are lost.
bool StdNominalES::resize(int, int g) {
    if (g < 0) {
        complain(Who, "a negative number of groups: " + std::to_string(g));
        return false;
    }
    reserve_groups(0, g);
    counts.assign(static_cast<size_t>(g) * static_cast<size_t>(nb_classes), 0.0);
    groups = g;
    return true;
}

void StdNominalES::reserve_groups(int, int g) {
    if (g > 0) nodemetrics::reserve_room(counts, static_cast<size_t>(g) * static_cast<size_t>(nb_classes));
}

bool StdNominalES::add(ExdistrStatistic *other) {
    auto *o = other != nullptr && other->has_kind(Who) ? static_cast<StdNominalES *>(other) : nullptr;
    // Group and class counts must both match so the flat arrays line up entry for entry.
    if (o == nullptr || o->groups != groups || o->nb_classes != nb_classes) {
        complain(Who, "can only add a std_nominal_es of as many groups and classes");
        return false;
    }
    for (size_t i = 0; i < counts.size(); ++i) counts[i] += o->counts[i];
    return true;
}

bool StdNominalES::update(int group, double weight) {
    if (group == -1) group = 0;
    if (!has_group(group)) {
        complain(Who, "no group " + std::to_string(group) + " (groups: " + std::to_string(groups) + ")");
        return false;
    }
    // The class comes from the target's current example, so the target's select_example must
    // already have been called for the example being counted; e.g. 3 classes, group 1, class 2
    // adds to counts[5].
    const int c = target->class_index();
    if (c < 0 || c >= nb_classes) {
        complain(Who, "class " + std::to_string(c) + " of the current example is not counted (classes: " +
                          std::to_string(nb_classes) + ")");
        return false;
    }
    counts[static_cast<size_t>(group) * static_cast<size_t>(nb_classes) + static_cast<size_t>(c)] += weight;
    return true;
}

// The empty copy counts for the same target as this one.
ExdistrStatistic *StdNominalES::create_empty() { return new StdNominalES(target.get()); }

bool StdNominalES::distribution_term(int group, long result) const {
    TargetValueTable *table = target->value_table();
    if (table == nullptr || table->nb_values() < nb_classes) {
        complain(Who, "the target no longer has the class values counted");
        return false;
    }
    // The heap room is asked for once, 8 cells per class, before any pair is built.
    if (!gapic_heap_room(8L * nb_classes)) return false;
    const long value = gapic_push_ref();
    const term_cell colon = nodemetrics::functor_cell(":", 2);
    term_cell list = nil_atom;
    // Pairs are consed from the last class down, so the finished list runs in class order: [V0:C0,
    // V1:C1, ...]. The one value reference is refilled each pass after its term was copied into
    // the previous pair.
    for (int c = nb_classes - 1; c >= 0; --c) {
        table->values[static_cast<size_t>(c)]->putInto(value);
        const term_cell pair = gapic_build_struct(colon);
        cell_ptr(pair)[1] = gapic_ref(value);
        cell_ptr(pair)[2] = gapic_build_float(count(group, c));
        list = gapic_build_pair(pair, list);
    }
    gapic_ref(result) = list;
    return true;
}

bool StdNominalES::to_term(int, int group, long result) {
    if (!has_group(group)) {
        complain(Who, "no group " + std::to_string(group));
        return false;
    }
    // The term is built in a fresh reference and then unified, so a bound result is compared
    // rather than overwritten.
    const long built = gapic_push_ref();
    return distribution_term(group, built) && nodemetrics::unify_into(result, built);
}

bool StdNominalES::rule_info(long result) {
    std::cout << "blablabla" << std::endl;
    if (!has_group(0)) {
        complain(Who, "no group 0");
        return false;
    }
    // Accuracy of group 0 is the largest class count over the total, e.g. counts [3,1] give the
    // term 3.0/4.0 = 0.75.
    const double total = total_weight(0);
    double max = 0.0;
    for (int c = 0; c < nb_classes; ++c) max = c == 0 ? count(0, c) : std::max(max, count(0, c));
    // A zero total is refused before the division.
    if (total == 0.0) {
        complain(Who, "group 0 holds no weight: no accuracy");
        return false;
    }
    const long built = gapic_push_ref();
    if (!gapic_heap_room(15)) return false;
    const term_cell eq = gapic_build_struct(nodemetrics::functor_cell("=", 2));
    const term_cell ratio = gapic_build_struct(nodemetrics::functor_cell("/", 2));
    cell_ptr(ratio)[1] = gapic_build_float(max);
    cell_ptr(ratio)[2] = gapic_build_float(total);
    cell_ptr(eq)[1] = ratio;
    cell_ptr(eq)[2] = gapic_build_float(max / total);
    gapic_ref(built) = eq;
    return nodemetrics::unify_into(result, built);
}

double StdNominalES::getSumWeight(int group) { return has_group(group) ? total_weight(group) : -1.0; }

// Each group prints as "[a:2,b:1]" using the target's class values; a line end follows each group
// only when there is more than one.
std::ostream &StdNominalES::print_on(std::ostream &os) const {
    TargetValueTable *table = target->value_table();
    for (int g = 0; g < groups; ++g) {
        os << "[";
        for (int c = 0; c < nb_classes; ++c) {
            if (c > 0) os << ",";
            table->values[static_cast<size_t>(c)]->print(os);
            os << ":" << count(g, c);
        }
        os << "]";
        if (groups != 1) os << "\n";
    }
    return os;
}

bool StdNominalES::has_kind(const char *kind) const {
    return (kind != nullptr && std::strcmp(kind, Who) == 0) || SingleES::has_kind(kind);
}

bool StdNominalES::has_group(int group) const { return group >= 0 && group < groups; }

double StdNominalES::total_weight(int group) const {
    double w = 0.0;
    for (int c = 0; c < nb_classes; ++c) w += count(group, c);
    return w;
}

double StdNominalES::entropy(int group) const {
    // The pointer starts at the group's row, so entropy_bits reads exactly that group's nb_classes
    // counts together with its total.
    return nodemetrics::entropy_bits(&counts[static_cast<size_t>(group) * static_cast<size_t>(nb_classes)], nb_classes,
                                     total_weight(group));
}
