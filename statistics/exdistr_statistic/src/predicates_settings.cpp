// Predicates of the module settings, the target vector, model keys and the pack walk.
#include <iostream>
#include <vector>

#include "nodemetrics/heap_objects.h"
#include "nodemetrics/module_symbols.h"
#include "predicate_table.h"
#include "terms.h"

namespace nodemetrics {

namespace {

// The targets of the vector, each held; null for an entry that named an empty heap slot. Never
// destroyed: at process end the targets' symbols must not go back to a machine that is gone.
std::vector<Counted<StoredAttribute>> &target_vector() {
    static auto *targets = new std::vector<Counted<StoredAttribute>>();
    return *targets;
}

}  // namespace

namespace body {

bool set_run_mode(Call &call) {
    nodemetrics_settings().run_mode = call.integer(1);
    return true;
}

bool set_special_min(Call &call) {
    if (!call.finite(call.real(1), "the special minimum")) return false;
    nodemetrics_settings().special_min = call.real(1);
    std::cout << "Setting special min to " << call.real(1) << std::endl;
    return true;
}

bool set_heur_total(Call &call) {
    nodemetrics_settings().heuristic_total = call.integer(1);
    return true;
}

// Two groups of three update counters that nothing counts.
bool get_stat_update_counts(Call &call) {
    if (!gapic_heap_room(6 * 5)) return false;
    term_cell list = nil_atom;
    for (int i = 0; i < 6; ++i) list = gapic_build_pair(gapic_build_float(0.0), list);
    return gapic_unify(list, gapic_ref(call.ref(1)));
}

bool set_target_vector(Call &call) {
    const std::vector<long> elements = list_elements(call.ref(1));
    std::vector<Counted<StoredAttribute>> targets;
    for (size_t i = 0; i < elements.size(); ++i) {
        int id = -1;
        if (!handle_id(elements[i], &id)) return call.fail("element " + std::to_string(i + 1) + " is no handle");
        Collectable *c = the_gapic_heap.live(id);
        if (c == nullptr) {
            targets.emplace_back();  // an empty slot reads as none
            continue;
        }
        auto *t = c->is_kind_of(TargetValueType.name) ? static_cast<TargetValue *>(c->data) : nullptr;
        if (t == nullptr || !t->has_kind("stored_attribute"))
            return call.fail("element " + std::to_string(i + 1) + " is no stored attribute");
        targets.emplace_back(static_cast<StoredAttribute *>(t));
    }
    target_vector() = std::move(targets);
    return true;
}

bool get_target_vector(Call &call) {
    std::vector<long> items;
    for (auto &t : target_vector()) {
        items.push_back(gapic_push_ref(gapic_symbol_cell(g_atom_none)));
        if (t && (!t->select_example(call.integer(1)) || !t->get_target_ref(items.back()))) return false;
    }
    if (!gapic_heap_room(2 * static_cast<long>(items.size()))) return false;
    term_cell list = nil_atom;
    for (auto it = items.rbegin(); it != items.rend(); ++it) list = gapic_build_pair(gapic_ref(*it), list);
    return gapic_unify(list, gapic_ref(call.ref(2)));
}

bool get_model_index(Call &call) { return gapic_bind_int(call.ref(2), call.integer(1)); }

bool get_b1_model_index(Call &call) { return gapic_bind_int(call.ref(2), int64_t{call.integer(1)} + 1); }

// Walks the list of f(Int, _) elements; computes nothing.
bool oot_calc_stats2(Call &call) {
    for (long e : list_elements(call.ref(1))) {
        long first = 0;
        if (!gapic_get_arg(e, 1, &first)) return false;
        int n = 0;
        if (!gapic_get_int(first, &n)) return false;
    }
    return true;
}

}  // namespace body
}  // namespace nodemetrics
