// Model information builders: the nominal leaf description and the compound of builders.
#include "nodemetrics/model_info.h"

#include <cstring>
#include <iostream>
#include <string>

#include "nodemetrics/heap_objects.h"
#include "nodemetrics/std_nominal_es.h"
#include "terms.h"

using nodemetrics::complain;
using nodemetrics::refuse_creation;

namespace {

bool is_kind(const char *kind, const char *name) { return kind != nullptr && std::strcmp(kind, name) == 0; }

}  // namespace

bool ModelInfo::has_kind(const char *kind) const { return is_kind(kind, ModelInfoType.name); }
void ModelInfo::Print(std::ostream &) const {}
ModelInfo::~ModelInfo() = default;

// ---- MIStdNominal ------------------------------------------------------------------------------

MIStdNominal::MIStdNominal(long owner) : VStatOwner("mi_std_nominal", owner) {}

bool MIStdNominal::build_info(ExdistrStatistic *stat, long result) {
    const char *who = "mi_std_nominal";
    // The std_nominal_es is looked up at the first node index; when none is found the info is not
    // built.
    auto *s = static_cast<StdNominalES *>(nodemetrics::member_of_kind(who, stat, node_indices.front(), "std_nominal_es"));
    if (s == nullptr) return false;
    if (!s->has_group(0)) {
        complain(who, "the statistic has no group 0");
        return false;
    }
    // The majority class; ties go to the class of the highest index.
    int majority = 0;
    // E.g. counts [3, 5, 5] give class 2, since the later 5 also passes >=. With no classes
    // counted the loop does not run and class 0 is kept, which the table check below refuses when
    // the table has no values.
    for (int c = 1; c < s->nb_classes; ++c)
        if (s->count(0, c) >= s->count(0, majority)) majority = c;
    const long value = gapic_push_ref();
    const long distribution = gapic_push_ref();
    auto *table = s->target->value_table();
    // The index was chosen from counts, so it is checked against the target's current value table,
    // which may hold fewer values than were counted.
    if (table == nullptr || majority >= table->nb_values()) {
        complain(who, "the target no longer has the class values counted");
        return false;
    }
    table->values[static_cast<size_t>(majority)]->putInto(value);
    // Four heap cells: the f/3 functor and its three arguments.
    if (!s->distribution_term(0, distribution) || !gapic_heap_room(4)) return false;
    const term_cell info = gapic_build_struct(nodemetrics::functor_cell("f", 3));
    cell_ptr(info)[1] = gapic_ref(value);
    cell_ptr(info)[2] = gapic_ref(distribution);
    gapic_ref(result) = info;
    return true;
}

bool MIStdNominal::has_kind(const char *kind) const { return is_kind(kind, "mi_std_nominal") || ModelInfo::has_kind(kind); }

// ---- MICompound --------------------------------------------------------------------------------

MICompound::MICompound(long init_term) {
    const char *who = "mi_compound";
    long owner = 0, builders = 0;
    // The initialisation term is f(Owner, Builders); each element of Builders must be a handle of
    // a live model information builder, the first bad one refusing creation with its position from
    // 1.
    if (!nodemetrics::arg_of(init_term, 1, &owner) || !nodemetrics::arg_of(init_term, 2, &builders))
        refuse_creation(who, "the initialisation term is no f(Owner, Builders)");
    weight_index = nodemetrics::owner_head(who, owner, 2);
    const std::vector<long> elements = nodemetrics::list_elements(builders);
    for (size_t i = 0; i < elements.size(); ++i) {
        int id = -1;
        Collectable *c = nodemetrics::handle_id(elements[i], &id) ? the_gapic_heap.live(id) : nullptr;
        if (c == nullptr || !c->is_kind_of(ModelInfoType.name))
            refuse_creation(who, "builder " + std::to_string(i + 1) + " is no model information builder");
        infos.emplace_back(static_cast<ModelInfo *>(c->data));
    }
}

bool MICompound::describe(ExdistrStatistic *stat, long result) {
    const char *who = "mi_compound";
    auto *w = static_cast<WCountES *>(nodemetrics::member_of_kind(who, stat, weight_index, "weightcount_es"));
    if (w == nullptr) return false;
    if (!w->has_group(0)) {
        complain(who, "the weight statistic has no group 0");
        return false;
    }
    // Each builder's info goes into a fresh reference and must be a structure of at least three
    // arguments; its third argument is summed when it is a float and ignored otherwise, so
    // builders giving 0.5 and an integer sum to 0.5. The first builder that fails ends with false.
    std::vector<long> terms;
    double sum = 0.0;
    for (auto &builder : infos) {
        terms.push_back(gapic_push_ref());
        if (!builder->build_info(stat, terms.back())) return false;
        const term_cell t = gapic_value(terms.back());
        if (!is_structure(t) || structure_arity(*cell_ptr(t)) < 3) {
            complain(who, "a builder's info term has fewer than three arguments");
            return false;
        }
        const term_cell third = deref(cell_ptr(t)[3]);
        if (is_float_term(third)) sum += float_at(cell_ptr(third));
    }
    const long n = static_cast<long>(terms.size());
    // Each builder adds two list pairs of two cells, 4n in all; the other 11 cells are for the f/4
    // structure and its two floats.
    if (!gapic_heap_room(4 * n + 11)) return false;
    term_cell firsts = nil_atom, seconds = nil_atom;
    // Building from the last builder back keeps both lists in the builders' order: Firsts collects
    // each info's first argument, Seconds its second.
    for (long i = n - 1; i >= 0; --i) {
        const term_cell *t = cell_ptr(gapic_value(terms[static_cast<size_t>(i)]));
        firsts = gapic_build_pair(t[1], firsts);
        seconds = gapic_build_pair(t[2], seconds);
    }
    // The description is f(Weight, Firsts, Seconds, Sum), Weight being group 0 of the weight
    // statistic.
    const term_cell description = gapic_build_struct(nodemetrics::functor_cell("f", 4));
    cell_ptr(description)[1] = gapic_build_float(w->weight(0));
    cell_ptr(description)[2] = firsts;
    cell_ptr(description)[3] = seconds;
    cell_ptr(description)[4] = gapic_build_float(sum);
    gapic_ref(result) = description;
    return true;
}

void MICompound::Print(std::ostream &) const {}
MICompound::~MICompound() = default;
