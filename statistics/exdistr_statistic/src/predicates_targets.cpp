// Predicates of the targets.
#include <string>

#include "nodemetrics/heap_objects.h"
#include "predicate_table.h"
#include "terms.h"

namespace nodemetrics {

namespace {

bool check_example(Call &call, const StoredAttribute *a, int example) {
    // The message gives the count too, e.g. "no example 12 (examples: 10)".
    return a->has_example(example) || call.fail("no example " + std::to_string(example) + " (examples: " +
                                                  std::to_string(a->nb_examples()) + ")");
}

}  // namespace

namespace body {

// Selecting sets the target's current example, which updates such as RandomisationES::update read.
bool sa_select_target(Call &call) { return call.as<TargetValue>(1)->select_example(call.integer(2)); }

bool sa_resize(Call &call) { return call.as<StoredAttribute>(1)->resize(call.integer(2)); }

bool sa_get_target_ref(Call &call) {
    return build_and_unify(call.ref(2), [&](long r) { return call.as<StoredAttribute>(1)->get_target_ref(r); });
}

bool sa_get_index_target_ref(Call &call) {
    return build_and_unify(call.ref(2), [&](long r) { return call.as<StoredAttribute>(1)->get_index_target_ref(r); });
}

bool target_value_copy_from(Call &call) { return call.as<TargetValue>(1)->copy_from(call.as<TargetValue>(2)); }

bool target_value_get_copy(Call &call) {
    // Room is checked first, so no clone is made when the handle cannot be built.
    if (!gapic_heap_room(4)) return false;
    return adopt_and_unify<TargetValueCollectable>(call.ref(2), call.as<TargetValue>(1)->clone());
}

bool target_value_get_info(Call &call) {
    return build_and_unify(call.ref(2), [&](long r) { return call.as<TargetValue>(1)->get_info(r); });
}

// Same body as target_value_get_info: argument 1 is read as a TargetValue.
bool sna_get_info(Call &call) { return target_value_get_info(call); }

bool sna_get_value(Call &call) {
    auto *a = call.as<StoredNominalAttribute>(1);
    return check_example(call, a, call.integer(2)) && gapic_bind_int(call.ref(3), a->class_of_example(call.integer(2)));
}

bool sna_set_value(Call &call) {
    auto *a = call.as<StoredNominalAttribute>(1);
    // Both the example and the class in argument 3 are checked, the class against nb_values,
    // before anything is written.
    if (!check_example(call, a, call.integer(2)) || !call.below(3, a->nb_values(), "class")) return false;
    a->set_class_of_example(call.integer(2), call.integer(3));
    return true;
}

bool sra_get_value(Call &call) {
    auto *a = call.as<StoredRealAttribute>(1);
    return check_example(call, a, call.integer(2)) && gapic_bind_float(call.ref(3), a->getValue(call.integer(2)));
}

// No example check here: set_value's own result decides success.
bool sra_set_value(Call &call) { return call.as<StoredRealAttribute>(1)->set_value(call.integer(2), call.real(3)); }

}  // namespace body
}  // namespace nodemetrics
