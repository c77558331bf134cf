// Predicates of the statistics.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "nodemetrics/heap_objects.h"
#include "nodemetrics/std_nominal_es.h"
#include "predicate_table.h"
#include "terms.h"

namespace nodemetrics {

namespace {

// Unifies Out with the handle of heap slot `id`.
bool unify_handle(long out, int id) { return gapic_unify(gapic_ref(IntToPrologID(id)), gapic_ref(out)); }

// fail runs only when the group is missing, and its result becomes the answer, so a missing group
// is reported with its number.
bool check_group(Call &call, ExdistrStatistic *s, int group) {
    return s->has_group(group) || call.fail("the statistic has no group " + std::to_string(group));
}


}  // namespace

namespace body {

bool exdistr_statistic_needs_ex_reg(Call &call) {
    // out starts at 0, so a statistic that writes nothing reads as needing no registration;
    // RandomisationES always writes 1.
    int out = 0;
    call.as<ExdistrStatistic>(1)->needs_ex_reg(&out);
    return gapic_bind_int(call.ref(2), out);
}

bool exdistr_statistic_register_ex(Call &call) {
    // register_ex is called once per example and finish_ex_reg after the last; RandomisationES
    // builds its example positions and permutations only in finish_ex_reg.
    call.as<ExdistrStatistic>(1)->register_ex(call.integer(2));
    return true;
}

bool exdistr_statistic_finish_ex_reg(Call &call) {
    call.as<ExdistrStatistic>(1)->finish_ex_reg();
    return true;
}

bool exdistr_statistic_reset(Call &call) {
    call.as<ExdistrStatistic>(1)->reset();
    return true;
}

bool exdistr_statistic_scale(Call &call) {
    if (!call.finite(call.real(2), "the factor")) return false;
    call.as<ExdistrStatistic>(1)->scale(call.real(2));
    return true;
}

bool exdistr_statistic_resize(Call &call) { return call.as<ExdistrStatistic>(1)->resize(call.integer(2), call.integer(3)); }

bool exdistr_statistic_update(Call &call) {
    // The weight is checked finite before any count changes; es_update_pack below takes the weight
    // in argument 2 and the group in argument 3.
    return call.finite(call.real(3), "the weight") && call.as<ExdistrStatistic>(1)->update(call.integer(2), call.real(3));
}

bool es_update_pack(Call &call) {
    return call.finite(call.real(2), "the weight") && call.as<ExdistrStatistic>(1)->update(call.integer(3), call.real(2));
}

// Each element is [Example|Weight] or f(Key, Weight). The whole list is read and checked before
// anything is counted.
bool es_update_l(Call &call) {
    TargetValue *target = call.as<TargetValue>(1);
    ExdistrStatistic *stat = call.as<ExdistrStatistic>(2);
    // Group -1 skips the group check after reading but is still passed to update.
    const int group = call.integer(3);
    std::vector<std::pair<int, double>> examples;
    for (long e : list_elements(call.ref(4))) {
        long example = 0, weight = 0;
        const term_cell c = gapic_value(e);
        int number = 0;
        double w = 0.0;
        if (is_list(c)) {
            gapic_get_list(e, &example, &weight);
            // Error reports name argument 4, the list, for bad examples and bad weights alike.
            if (!call.int_in(4, example, &number)) return false;
        } else {
            if (!gapic_get_arg(e, 1, &example) || !gapic_get_arg(e, 2, &weight)) return false;
            // In the f(Key, Weight) form the key is turned into an example number by read_key
            // under this predicate's name.
            if (!read_key(call.row.name, example, &number)) return false;
        }
        if (!call.float_in(4, weight, &w) || !call.finite(w, "a weight")) return false;
        examples.emplace_back(number, w);
    }
    if (group != -1 && !check_group(call, stat, group)) return false;
    // For a stored attribute every example is checked present before any update, so one unknown
    // example leaves the statistic untouched.
    if (target->has_kind("stored_attribute")) {
        auto *stored = static_cast<StoredAttribute *>(target);
        for (auto &[example, w] : examples)
            if (!stored->has_example(example)) return call.fail("no example " + std::to_string(example));
    }
    // Each example is selected on the target before its weight is counted, so the target ends on
    // the last example; a failing select or update stops here with the earlier examples already
    // counted.
    for (auto &[example, w] : examples)
        if (!target->select_example(example) || !stat->update(group, w)) return false;
    return true;
}

bool exdistr_statistic_add(Call &call) { return call.as<ExdistrStatistic>(1)->add(call.as<ExdistrStatistic>(2)); }

bool exdistr_statistic_get_sum_weight(Call &call) {
    ExdistrStatistic *s = call.as<ExdistrStatistic>(1);
    return check_group(call, s, call.integer(2)) && gapic_bind_float(call.ref(3), s->getSumWeight(call.integer(2)));
}

bool exdistr_statistic_rule_info(Call &call) {
    return build_and_unify(call.ref(2), [&](long r) { return call.as<ExdistrStatistic>(1)->rule_info(r); });
}

bool exdistr_statistic_to_prolog(Call &call) {
    return build_and_unify(call.ref(4), [&](long r) { return call.as<ExdistrStatistic>(1)->to_term(call.integer(2), call.integer(3), r); });
}

bool exdistr_statistic_clone(Call &call) {
    // The result holds create_empty's output, an empty statistic of the same structure, not the
    // counts of argument 1.
    ExdistrStatistic *copy = call.as<ExdistrStatistic>(1)->create_empty();
    // Heap room is checked before the handle is made; on failure the reference create_empty
    // returned is released so nothing keeps the copy.
    if (copy == nullptr || !gapic_heap_room(4)) {
        if (copy != nullptr) copy->release();
        return false;
    }
    return adopt_and_unify<ExdistrStatisticCollectable>(call.ref(2), copy);
}

// The member's own handle: the one it has, or a new slot on the first request.
bool group_es_get_statistic_prolog(Call &call) {
    auto *group = call.as<GroupES>(1);
    ExdistrStatistic *member = group->getStatistic(call.integer(2));
    if (member == nullptr) return call.fail("the group has no member " + std::to_string(call.integer(2)));
    if (!gapic_heap_room(4)) return false;
    // id -1 means the member has no heap slot yet; once registered, later requests return the same
    // handle.
    if (member->id == -1) register_in_heap<ExdistrStatisticCollectable>(member);
    return unify_handle(call.ref(3), member->id);
}

bool std_nominal_es_reset_chi_acceptability(Call &call) {
    // Clears the flag that std_nominal_es_get_chi_acceptability binds.
    call.as<StdNominalES>(1)->chi_acceptable = 0;
    return true;
}

bool std_nominal_es_get_chi_acceptability(Call &call) {
    return gapic_bind_int(call.ref(2), call.as<StdNominalES>(1)->chi_acceptable);
}

bool std_nominal_es_entropy(Call &call) {
    auto *s = call.as<StdNominalES>(1);
    // entropy and total_weight are read only for a group the statistic has; otherwise the call
    // fails naming the group.
    return check_group(call, s, call.integer(2)) && gapic_bind_float(call.ref(3), s->entropy(call.integer(2)));
}

bool std_nominal_es_total_weight(Call &call) {
    auto *s = call.as<StdNominalES>(1);
    return check_group(call, s, call.integer(2)) && gapic_bind_float(call.ref(3), s->total_weight(call.integer(2)));
}

}  // namespace body
}  // namespace nodemetrics
