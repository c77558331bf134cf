// The table of the library's foreign predicates, their exported functions and the driver that
// reads their arguments.
#include "predicate_table.h"

#include <cstdint>
#include <cstring>
#include <iostream>

#include "gapic/foreign.h"
#include "gapic/plugin_table.h"
#include "nodemetrics/heap_objects.h"
#include "nodemetrics/module_symbols.h"

namespace nodemetrics {

namespace {

#define NODEMETRICS_ROW(name, arity, ...) \
    constexpr PredicateRow row_##name = make_row(#name "/" #arity, body::name, arity, {__VA_ARGS__});
NODEMETRICS_PREDICATES(NODEMETRICS_ROW)
#undef NODEMETRICS_ROW

#define NODEMETRICS_ROW_ADDRESS(name, ...) &row_##name,
const PredicateRow *const rows[] = {NODEMETRICS_PREDICATES(NODEMETRICS_ROW_ADDRESS)};
#undef NODEMETRICS_ROW_ADDRESS

// The wrapper descriptor through which objects of a handle form are found.
const char *base_type_name(Form form) {
    switch (form) {
    case Form::Stat: return ExdistrStatisticType.name;
    case Form::Target: return TargetValueType.name;
    case Form::Heur: return ExsplitHeuristicType.name;
    case Form::StopCrit: return ExdistrStopCritType.name;
    case Form::Compound: return MICompoundType.name;
    case Form::Packs: return PacksInfoType.name;
    case Form::RealErr: return RealErrorType.name;
    case Form::Split: return NSplitType.name;
    default: return nullptr;
    }
}

bool object_has_kind(Form form, void *object, const char *kind) {
    switch (form) {
    case Form::Stat: return static_cast<ExdistrStatistic *>(object)->has_kind(kind);
    case Form::Target: return static_cast<TargetValue *>(object)->has_kind(kind);
    case Form::Heur: return static_cast<ExsplitHeuristic *>(object)->has_kind(kind);
    case Form::StopCrit: return static_cast<ExdistrStopCrit *>(object)->has_kind(kind);
    default: return false;
    }
}

// The number after the first character of a name: optional sign, then digits up to the first
// non-digit; false when there is no digit or the number leaves the int range.
bool number_in_name(const char *name, int64_t *out) {
    if (name[0] == '\0') return false;
    const char *p = name + 1;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = 10 * n + (*p - '0');
        if (n > INT32_MAX) return false;
    }
    *out = negative ? -n : n;
    return true;
}

}  // namespace

const PredicateRow *const *predicate_rows(int *count) {
    *count = static_cast<int>(sizeof rows / sizeof rows[0]);
    return rows;
}

bool read_key(const char *who, long t, int *out) {
    const term_cell c = gapic_value(t);
    if (is_int(c)) {
        *out = int_value(c);
        return true;
    }
    int64_t n = 0;
    if (is_atom(c) && g_global_atom != nullptr) {
        gapic_global_machine->symbol_slots[*g_global_atom] = c;  // the scratch slot holds the last key
        if (number_in_name(gapic_symbol_name(gapic_symbol_cell(g_global_atom)), &n) && n - 1 >= INT32_MIN) {
            *out = static_cast<int>(n - 1);
            return true;
        }
    }
    std::cerr << who << ": a key is an integer or an atom with a number after its first character (e12)"
              << std::endl;
    return false;
}

bool Call::refuse(const std::string &why) const {
    std::cerr << row.name << ": " << why << std::endl;
    return false;
}

bool Call::read_handle(int i, const ArgForm &form) {
    Collectable *c = gapic_heap_get_kind_from_term(refs_[i], base_type_name(form.form));
    void *object = c != nullptr ? c->data : nullptr;
    if (object != nullptr && form.kind != nullptr && !object_has_kind(form.form, object, form.kind)) object = nullptr;
    if (object == nullptr) {
        if (!form.quiet) gapic_report_term_lookup_failed();
        std::cerr << row.name << " - arg " << i << ": invalid c object ID " << std::endl;
        return false;
    }
    objects_[i] = object;
    return true;
}

bool Call::read_arguments() {
    for (int i = 1; i <= row.arity; ++i) refs_[i] = gapic_arg(i);
    for (int i = 1; i <= row.arity; ++i) {
        const ArgForm &form = row.args[static_cast<size_t>(i - 1)];
        bool ok = true;
        switch (form.form) {
        case Form::Term: break;
        case Form::Int: ok = gapic_get_int(refs_[i], &ints_[i]); break;
        case Form::Float: ok = gapic_get_float(refs_[i], &floats_[i]); break;
        case Form::Key: ok = read_key(row.name, refs_[i], &ints_[i]); break;
        default: ok = read_handle(i, form); break;
        }
        if (!ok) return false;
    }
    return true;
}

int run_predicate(machine *m, const PredicateRow &row) {
    return gapic_foreign_call(m, row.name, [&row] {
        Call call(row);
        return call.read_arguments() && row.body(call);
    });
}

}  // namespace nodemetrics

// The exported foreign predicates.
extern "C" {
#define NODEMETRICS_EXPORT(name, ...) \
    int name(machine *m) { return nodemetrics::run_predicate(m, nodemetrics::row_##name); }
NODEMETRICS_PREDICATES(NODEMETRICS_EXPORT)
#undef NODEMETRICS_EXPORT
}

GAPIC_PLUGIN_ENTRY(nodemetrics, gapic_module_init_statistics_exdistr_statistic_nodemetrics,
                   NODEMETRICS_PREDICATES)
