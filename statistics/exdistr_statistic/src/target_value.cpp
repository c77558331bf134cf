// Targets: the plain target, the nominal and real stored attributes, and groups of them.
#include "nodemetrics/target_value.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

#include "nodemetrics/heap_objects.h"
#include "terms.h"

using nodemetrics::complain;
using nodemetrics::Counted;
using nodemetrics::refuse_creation;

namespace {

// A null kind matches nothing.
bool is_kind(const char *kind, const char *name) { return kind != nullptr && std::strcmp(kind, name) == 0; }

// Returning false lets callers write "return refuse_example(...)".
bool refuse_example(const char *who, int example, int examples) {
    complain(who, "no example " + std::to_string(example) + " (examples: " + std::to_string(examples) + ")");
    return false;
}

// A new float in the term reference.
bool put_float(long result, double v) {
    // A float needs 3 heap cells; without room the reference is left untouched and false is
    // returned.
    if (!gapic_heap_room(3)) return false;
    gapic_ref(result) = gapic_build_float(v);
    return true;
}

// The list of the terms in the references `items` into `result`.
bool put_list(const std::vector<long> &items, long result) {
    // Two cells per element are asked for up front; consing from the back keeps the items' order,
    // e.g. references to a and b give [a,b], and no items give the empty list.
    if (!gapic_heap_room(2 * static_cast<long>(items.size()))) return false;
    term_cell list = nil_atom;
    for (auto it = items.rbegin(); it != items.rend(); ++it) list = gapic_build_pair(gapic_ref(*it), list);
    gapic_ref(result) = list;
    return true;
}

}  // namespace

// ---- TargetValue -------------------------------------------------------------------------------

int TargetValue::class_index() { return 0; }
// -1 means "no class values"; StdNominalES refuses any target reporting fewer than one.
int TargetValue::nb_values() { return -1; }
double TargetValue::value() { return 0.0; }
// The base accepts any example index without a range check.
bool TargetValue::select_example(int example) {
    current_example = example;
    return true;
}
TargetValueTable *TargetValue::value_table() { return nullptr; }
TargetValue *TargetValue::clone() { return new TargetValue(*this); }
bool TargetValue::copy_from(TargetValue *) { return true; }
bool TargetValue::get_info(long) { return true; }
std::ostream &TargetValue::print(std::ostream &os) const { return os << "TargetValue"; }
bool TargetValue::set_value(int, double) { return true; }
bool TargetValue::has_kind(const char *kind) const { return is_kind(kind, TargetValueType.name); }
TargetValue::~TargetValue() = default;

// A stored attribute accepts any size and keeps nothing unless a subclass overrides this.
bool StoredAttribute::resize(int) { return true; }
bool StoredAttribute::has_kind(const char *kind) const {
    return is_kind(kind, "stored_attribute") || TargetValue::has_kind(kind);
}

// ---- StoredNominalAttribute ----------------------------------------------------------------------

StoredNominalAttribute::StoredNominalAttribute(long init_term) : table(std::make_shared<TargetValueTable>()) {
    const char *who = "stored_nominal_attribute";
    // An init term that is no structure leaves an empty value table and no examples, silently.
    if (!is_structure(gapic_value(init_term))) return;
    long values = 0;
    nodemetrics::arg_of(init_term, 1, &values);
    const std::vector<long> elements = nodemetrics::list_elements(values);
    if (elements.size() > static_cast<size_t>(MaxValues))
        refuse_creation(who, "more than " + std::to_string(MaxValues) + " class values");
    // Value i is the class with index i; each must be an integer or an atom, and at most MaxValues
    // are taken.
    for (size_t i = 0; i < elements.size(); ++i) {
        const term_cell c = gapic_value(elements[i]);
        if (!is_int(c) && !is_atom(c))
            refuse_creation(who, "class value " + std::to_string(i + 1) + " is neither an integer nor an atom");
        table->values.emplace_back(GAPIC_createCTerm(elements[i]));
    }
    long n_ref = 0;
    int n = 0;
    // The example count is optional; when given, every example starts in class 0.
    if (nodemetrics::arg_of(init_term, 2, &n_ref) && nodemetrics::int_of(n_ref, &n)) {
        if (n < 0) refuse_creation(who, "a negative number of examples: " + std::to_string(n));
        class_of.assign(static_cast<size_t>(n), 0);
    }
}

bool StoredNominalAttribute::select_example(int example) {
    if (!has_example(example)) return refuse_example("stored_nominal_attribute", example, nb_examples());
    current_example = example;
    // The class is cached so get_target_ref and get_index_target_ref answer for the selected
    // example.
    current_class = class_of_example(example);
    return true;
}

TargetValue *StoredNominalAttribute::clone() { return new StoredNominalAttribute(*this); }

bool StoredNominalAttribute::copy_from(TargetValue *other) {
    if (other == nullptr || !other->has_kind("stored_nominal_attribute")) {
        complain("stored_nominal_attribute", "can only copy from a stored_nominal_attribute");
        return false;
    }
    const auto &from = static_cast<StoredNominalAttribute *>(other)->class_of;
    // Only the shorter length is copied, e.g. 5 source examples into 3 copy the first 3. Every
    // class is checked before any is written, so a refused copy changes nothing.
    const size_t n = std::min(from.size(), class_of.size());
    for (size_t e = 0; e < n; ++e)
        if (from[e] >= nb_values()) {
            complain("stored_nominal_attribute", "example " + std::to_string(e) + " has class " +
                                                     std::to_string(from[e]) + ", which this attribute has not (values: " +
                                                     std::to_string(nb_values()) + ")");
            return false;
        }
    std::copy_n(from.begin(), std::min(from.size(), class_of.size()), class_of.begin());
    return true;
}

bool StoredNominalAttribute::put_class_value(int c, long result) const {
    if (c < 0 || c >= table->nb_values()) {
        complain("stored_nominal_attribute", "class " + std::to_string(c) + " has no value (values: " +
                                                 std::to_string(table->nb_values()) + ")");
        return false;
    }
    table->values[static_cast<size_t>(c)]->putInto(result);
    return true;
}

bool StoredNominalAttribute::get_info(long result) {
    std::vector<long> items;
    // The list holds the class values in index order, one new reference per value.
    for (int c = 0; c < table->nb_values(); ++c) {
        items.push_back(gapic_push_ref());
        put_class_value(c, items.back());
    }
    return put_list(items, result);
}

std::ostream &StoredNominalAttribute::print(std::ostream &os) const {
    os << "{";
    for (size_t e = 0; e < class_of.size(); ++e) {
        if (e > 0) os << ",";
        const int c = class_of[e];
        // A class without a value in the table prints as its number, e.g. "{a,b,4}".
        if (c < table->nb_values())
            table->values[static_cast<size_t>(c)]->print(os);
        else
            os << c;  // a class without a value
    }
    return os << "}";
}

bool StoredNominalAttribute::same_target(int example1, int example2) {
    // An out-of-range example makes the answer false rather than failing.
    return has_example(example1) && has_example(example2) &&
           class_of_example(example1) == class_of_example(example2);
}

bool StoredNominalAttribute::get_target_ref(long result) { return put_class_value(current_class, result); }

bool StoredNominalAttribute::get_index_target_ref(long result) {
    // The current class is given as an integer index, not as its value.
    gapic_ref(result) = make_int(current_class);
    return true;
}

bool StoredNominalAttribute::has_kind(const char *kind) const {
    return is_kind(kind, "stored_nominal_attribute") || StoredAttribute::has_kind(kind);
}

// ---- StoredRealAttribute -------------------------------------------------------------------------

StoredRealAttribute::StoredRealAttribute(long init_term) {
    int n = 0;
    // An integer init term is the example count with every value 0.0; any other term leaves no
    // examples.
    if (!nodemetrics::int_of(init_term, &n)) return;
    if (n < 0) refuse_creation("stored_real_attribute", "a negative number of examples: " + std::to_string(n));
    values.assign(static_cast<size_t>(n), 0.0);
}

bool StoredRealAttribute::select_example(int example) {
    if (!has_example(example)) return refuse_example("stored_real_attribute", example, nb_examples());
    current_example = example;
    current_value = getValue(example);
    return true;
}

TargetValue *StoredRealAttribute::clone() { return new StoredRealAttribute(*this); }

bool StoredRealAttribute::copy_from(TargetValue *other) {
    if (other == nullptr || !other->has_kind("stored_real_attribute")) {
        complain("stored_real_attribute", "can only copy from a stored_real_attribute");
        return false;
    }
    const auto &from = static_cast<StoredRealAttribute *>(other)->values;
    // As with the nominal attribute, only the shorter of the two lengths is copied.
    std::copy_n(from.begin(), std::min(from.size(), values.size()), values.begin());
    return true;
}

std::ostream &StoredRealAttribute::print(std::ostream &os) const {
    os << "{";
    for (size_t e = 0; e < values.size(); ++e) os << (e > 0 ? "," : "") << values[e];
    return os << "}";
}

bool StoredRealAttribute::set_value(int example, double v) {
    if (!has_example(example)) return refuse_example("stored_real_attribute", example, nb_examples());
    values[static_cast<size_t>(example)] = v;
    return true;
}

bool StoredRealAttribute::same_target(int example1, int example2) {
    // Values are compared for exact equality.
    return has_example(example1) && has_example(example2) && getValue(example1) == getValue(example2);
}

bool StoredRealAttribute::get_target_ref(long result) { return put_float(result, current_value); }
// A real attribute has no index, so both getters give the current value as a float.
bool StoredRealAttribute::get_index_target_ref(long result) { return put_float(result, current_value); }

bool StoredRealAttribute::resize(int examples) {
    if (examples < 0) {
        complain("stored_real_attribute", "a negative number of examples: " + std::to_string(examples));
        return false;
    }
    // All previous values are dropped, and every example starts at 0.0.
    values.assign(static_cast<size_t>(examples), 0.0);
    return true;
}

bool StoredRealAttribute::has_kind(const char *kind) const {
    return is_kind(kind, "stored_real_attribute") || StoredAttribute::has_kind(kind);
}

// No range check here; callers test has_example first.
double StoredRealAttribute::getValue(int e) const { return values[static_cast<size_t>(e)]; }

// ---- GroupSA -----------------------------------------------------------------------------------

GroupSA::GroupSA(long list) {
    const std::vector<long> elements = nodemetrics::list_elements(list);
    for (size_t i = 0; i < elements.size(); ++i) {
        int id = -1;
        // Each element must be a live handle to a target of the stored_attribute kind; creation is
        // refused, naming the 1-based element, otherwise.
        Collectable *c = nodemetrics::handle_id(elements[i], &id) ? the_gapic_heap.live(id) : nullptr;
        auto *t = c != nullptr && c->is_kind_of(TargetValueType.name) ? static_cast<TargetValue *>(c->data) : nullptr;
        if (t == nullptr || !t->has_kind("stored_attribute"))
            refuse_creation("group_sa", "element " + std::to_string(i + 1) + " of the list is no stored attribute");
        members.emplace_back(static_cast<StoredAttribute *>(t));
    }
}

bool GroupSA::select_example(int example) {
    // nb_examples is the smallest member count, so an example accepted here lies within every
    // member.
    if (!has_example(example)) return refuse_example("group_sa", example, nb_examples());
    current_example = example;
    for (auto &m : members) m->select_example(example);
    return true;
}

TargetValue *GroupSA::clone() {
    // The clone holds a clone of each member, so later changes to one group do not touch the
    // other's members; the selected example is kept.
    auto *g = new GroupSA();
    g->current_example = current_example;
    for (auto &m : members)
        g->members.push_back(Counted<StoredAttribute>::adopt(static_cast<StoredAttribute *>(m->clone())));
    return g;
}

bool GroupSA::copy_from(TargetValue *other) {
    if (other == nullptr || !other->has_kind("group_sa") ||
        static_cast<GroupSA *>(other)->members.size() != members.size()) {
        complain("group_sa", "can only copy from a group_sa of as many members");
        return false;
    }
    auto *o = static_cast<GroupSA *>(other);
    bool ok = true;
    // Members are copied pairwise by position; every pair is tried even after a failure.
    for (size_t i = 0; i < members.size(); ++i) ok = members[i]->copy_from(o->members[i].get()) && ok;
    return ok;
}

std::ostream &GroupSA::print(std::ostream &os) const {
    // With more than one member, output starts on a new line and each member gets its own line.
    if (members.size() > 1) os << "\n";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) os << "\n";
        members[i]->print(os);
    }
    return os;
}

int GroupSA::is_real() {
    // The group counts as real when any member does.
    for (auto &m : members)
        if (m->is_real() != 0) return 1;
    return 0;
}

bool GroupSA::same_target(int example1, int example2) {
    // Two examples share a target only when every member agrees.
    for (auto &m : members)
        if (!m->same_target(example1, example2)) return false;
    return true;
}

bool GroupSA::members_list(long result, bool indices) {
    std::vector<long> items;
    for (auto &m : members) {
        items.push_back(gapic_push_ref());
        // One new reference is filled per member, in member order; the first member that fails
        // ends the call with false.
        if (!(indices ? m->get_index_target_ref(items.back()) : m->get_target_ref(items.back()))) return false;
    }
    return put_list(items, result);
}

bool GroupSA::get_target_ref(long result) { return members_list(result, false); }
bool GroupSA::get_index_target_ref(long result) { return members_list(result, true); }

bool GroupSA::has_kind(const char *kind) const { return is_kind(kind, "group_sa") || StoredAttribute::has_kind(kind); }

int GroupSA::nb_examples() const {
    // The smallest member count is used, e.g. 5 and 3 examples give 3; an empty group has 0.
    int n = members.empty() ? 0 : members.front()->nb_examples();
    for (auto &m : members) n = std::min(n, m->nb_examples());
    return n;
}
