// The foreign predicates of the table store: dbms_* over the table registry, bintable_* and
// bintable0_* over ten slots of record files. Every id, slot, row, column, record, field,
// sub-kind and sub-row is checked here: a bad one is reported and the predicate fails without
// changing anything.
#include <cstdint>
#include <iostream>
#include <string>

#include "arff_reader.h"
#include "gapic/module_init.h"
#include "gapic/predicate_table.h"
#include "gapic_bin_table.h"
#include "record_file.h"
#include "table_registry.h"
#include "tablestore_predicates.h"

namespace tablestore {

using gapic::Call;
using gapic::Int;
using gapic::Out;
using gapic::Term;

namespace {

constexpr int slotCount = 10;
// A column position a definition may name: beyond it the header would be mostly dummies.
constexpr int columnLimit = 1 << 16;

RecordFile slots[slotCount];

void* table_at(int id) { return table_registry::at(id); }
void* slot_at(int n) { return n >= 0 && n < slotCount ? &slots[n] : nullptr; }

}  // namespace

constexpr gapic::ArgForm Table = gapic::numbered("table id", table_at);
constexpr gapic::ArgForm Slot = gapic::numbered("slot", slot_at);

GAPIC_DECLARE_BODIES(TABLESTORE_PREDICATES)

namespace {

// The name of the atom in argument n; false after a message naming it for any other term.
bool atom_name(const Call& call, int n, std::string* out) {
    term_cell a;
    if (!call.atom_in(n, call.ref(n), &a)) return false;
    *out = atom_cell_name(a);
    return true;
}

bool bind_int(const Call& call, int n, long value) { return gapic_bind_int(call.ref(n), value); }

// Binds argument n to the id the next table appended gets, before it is appended, so that a call
// whose id cannot match adds no table (a failing call undoes the binding).
bool bind_next_id(const Call& call, int n) {
    const int id = table_registry::size();
    return fits_small_int(id) && gapic_bind_cell(call.ref(n), make_int(id));
}

GapicBINTable& table(const Call& call) { return *call.as<GapicBINTable>(1); }
RecordFile& slot(const Call& call) { return *call.as<RecordFile>(1); }

// ---- dbms ----

// Arguments from first: Row, Col, then the value.
bool get_cell(const Call& call, GapicBINTable& t, int first) {
    if (!call.below(first, t.rowCount, "row") || !call.below(first + 1, t.layoutColumns(), "column")) return false;
    const long value = call.ref(first + 2);
    const long cell = gapic_push_ref(gapic_ref(value));
    return t.get(call.integer(first), call.integer(first + 1), cell) && gapic_unify_refs(cell, value);
}

// ---- record files ----

// Arguments from first: Sub, Rec, then the result.
bool sub_rows(const Call& call, const RecordFile& f, int first) {
    if (!call.below(first, f.subKindCount(), "sub-record kind") || !call.below(first + 1, f.recordCount(), "record"))
        return false;
    return bind_int(call, first + 2, f.subCount(call.integer(first), call.integer(first + 1)));
}

// Arguments from first: Rec, Field, then the result.
bool int_attr(const Call& call, const RecordFile& f, int first) {
    if (!call.below(first, f.recordCount(), "record") || !call.below(first + 1, f.fieldCount(), "field")) return false;
    return bind_int(call, first + 2, f.intField(call.integer(first), call.integer(first + 1)));
}

// Arguments from first: Sub, Rec, Row, Field, then the result.
bool sub_int_attr(const Call& call, const RecordFile& f, int first) {
    if (!call.below(first, f.subKindCount(), "sub-record kind") || !call.below(first + 1, f.recordCount(), "record"))
        return false;
    const int kind = call.integer(first), rec = call.integer(first + 1);
    if (!call.below(first + 2, f.subCount(kind, rec), "sub-record") ||
        !call.below(first + 3, f.subFieldCount(kind), "field"))
        return false;
    return bind_int(call, first + 4, f.subIntField(kind, rec, call.integer(first + 2), call.integer(first + 3)));
}

}  // namespace

namespace body {

bool dbms_new_table(Call& call) {
    MutableRefCountPtr<GapicBINTable> t(new GapicBINTable);
    t->createFromEmpty();
    if (!bind_next_id(call, 1)) return false;
    table_registry::append(t.get());
    return true;
}

bool dbms_reset_table(Call& call) {
    table_registry::reset(call.integer(1));
    return true;
}

bool dbms_define_attribute(Call& call) {
    const int id = call.integer(1), col = call.integer(4);
    GAPIC_atom name, type;
    try {
        name.mustReadFrom(call.ref(2));
        type.mustReadFrom(call.ref(3));
    } catch (const GapicObjectCreationError& e) {
        gapic_report_creation_error(e);
        return false;
    }
    GapicBINTable& t = table(call);
    if (col < 0 || col >= columnLimit) return call.out_of_range(4, "column", col);
    if (t.rowCount > 0) {
        // The rows are laid out already: a column may be renamed, but its kind stays.
        if (col >= t.columnCount()) return call.fail("table " + std::to_string(id) + " has rows; no column can be added");
        MutableRefCountPtr<AttributeType> made(TableHeader::typeFromWord(name.name(), type.name(), 1));
        AttributeType* old = t.header->column(col);
        if (made && old && (made->typeCode() != old->typeCode() || made->size != old->size))
            return call.fail("table " + std::to_string(id) + " has rows; column " + std::to_string(col) +
                             " keeps its type");
    }
    if (!t.header->defineAttribute(name.name(), type.name(), 1, static_cast<unsigned>(col))) return false;
    if (t.rowCount == 0) t.refreshLayout();
    return true;
}

bool dbms_expand_rows(Call& call) {
    GapicBINTable& t = table(call);
    const int n = call.integer(2);
    if (n < 0) return call.out_of_range(2, "row count", n);
    t.computeLayout();
    if (static_cast<int64_t>(n) * t.rowWidth > INT32_MAX) return call.out_of_range(2, "row count", n);
    const int old = t.rowCount;
    t.expandRows(n);
    t.markMissing(old, t.rowCount);  // rows nothing has filled read as missing, not as zeros
    return true;
}

bool dbms_get_rows(Call& call) { return bind_int(call, 2, table(call).rowCount); }

bool dbms_get(Call& call) { return get_cell(call, table(call), 2); }

bool dbms_get0(Call& call) {
    GapicBINTable* t = table_registry::at(0);
    return t != nullptr ? get_cell(call, *t, 1) : call.out_of_range(0, "table id", 0);
}

bool dbms_set(Call& call) {
    GapicBINTable& t = table(call);
    if (!call.below(2, t.rowCount, "row") || !call.below(3, t.layoutColumns(), "column")) return false;
    const int col = call.integer(3);
    const int code = t.typeCode(col);
    if (code != DoubleCode && code != FloatCode && code != IntCode && code != ByteCode)
        return call.bad_arg(3, "column " + std::to_string(col) + " takes no value");
    return t.set(call.integer(2), col, call.ref(4), call, 4);
}

bool dbms_get_tuple(Call& call) {
    const GapicBINTable& t = table(call);
    return call.below(2, t.rowCount, "row") && t.getTupleProlog(call.integer(2), call.ref(3));
}

bool dbms_get_schema(Call& call) { return table(call).getSchema(call.integer(2), call.ref(3)); }

bool dbms_print_table(Call& call) {
    table(call).print(call.integer(2));
    return true;
}

bool dbms_load_arff_internal(Call& call) {
    std::string path;
    if (!atom_name(call, 1, &path)) return false;
    return bind_next_id(call, 2) && loadArffTable(path.c_str()) >= 0;
}

bool bintable_load(Call& call) {
    std::string path;
    if (!atom_name(call, 2, &path)) return false;
    std::cout << "\tLoading table [" << call.integer(1) << "] '" << path << "'" << std::flush;
    const bool loaded = slot(call).load(path.c_str());
    std::cout << std::endl;
    return loaded;
}

bool bintable_list(Call& call) {
    slot(call).dump(std::cout);
    std::cout.flush();
    return true;
}

bool bintable_nb_rows(Call& call) { return bind_int(call, 2, slot(call).recordCount()); }

bool bintable_nb_cols(Call& call) { return bind_int(call, 2, slot(call).fieldCount()); }

bool bintable_sub_nb_cols(Call& call) {
    const RecordFile& f = slot(call);
    return call.below(2, f.subKindCount(), "sub-record kind") && bind_int(call, 3, f.subFieldCount(call.integer(2)));
}

bool bintable_sub_nb_rows(Call& call) { return sub_rows(call, slot(call), 2); }
bool bintable_int_attr(Call& call) { return int_attr(call, slot(call), 2); }
bool bintable_sub_int_attr(Call& call) { return sub_int_attr(call, slot(call), 2); }
bool bintable0_sub_nb_rows(Call& call) { return sub_rows(call, slots[0], 1); }
bool bintable0_int_attr(Call& call) { return int_attr(call, slots[0], 1); }
bool bintable0_sub_int_attr(Call& call) { return sub_int_attr(call, slots[0], 1); }

}  // namespace body

GAPIC_PREDICATE_TABLE(TABLESTORE_PREDICATES)

}  // namespace tablestore

extern "C" int gapic_module_init_kb_dbms_tablestore(machine*) {
    GAPICRegisterAllTypes();
    return 1;
}

GAPIC_PLUGIN_ENTRY(tablestore, gapic_module_init_kb_dbms_tablestore, TABLESTORE_PREDICATES)
