// The foreign predicates of the table store: dbms_* over the table registry, bintable_* and
// bintable0_* over ten slots of record files. Every id, slot, row, column, record, field,
// sub-kind and sub-row is checked here: a bad one is reported and the predicate fails without
// changing anything.
#include <cstdint>
#include <iostream>

#include "arff_reader.h"
#include "gapic/foreign.h"
#include "gapic/module_init.h"
#include "gapic_bin_table.h"
#include "record_file.h"
#include "table_registry.h"
#include "tablestore_predicates.h"

namespace {

constexpr int slotCount = 10;
// A column position a definition may name: beyond it the header would be mostly dummies.
constexpr int columnLimit = 1 << 16;

RecordFile slots[slotCount];

bool refuse(const char* who, int arg, const char* what, long value) {
    std::cerr << who << " - arg " << arg << ": " << what << " out of range: " << value << std::endl;
    return false;
}

bool intArg(int n, int* out) { return gapic_get_int(gapic_arg(n), out); }

// The name of an atom argument; false (after the bridge's message) for any other term.
bool atomArg(int n, std::string* out) {
    term_cell a;
    if (!gapic_get_atom(gapic_arg(n), &a)) return false;
    *out = atom_cell_name(a);
    return true;
}

GapicBINTable* tableArg(const char* who, int arg, int id) {
    GapicBINTable* t = table_registry::at(id);
    if (t == nullptr) refuse(who, arg, "table id", id);
    return t;
}

bool rowOk(const char* who, int arg, const GapicBINTable* t, int row) {
    return (row >= 0 && row < t->rowCount) || refuse(who, arg, "row", row);
}

bool columnOk(const char* who, int arg, const GapicBINTable* t, int col) {
    return (col >= 0 && col < t->layoutColumns()) || refuse(who, arg, "column", col);
}

bool bindInt(int n, long value) { return gapic_bind_int(gapic_arg(n), value); }

// ---- dbms ----

bool getCell(const char* who, int tableId, int firstArg) {
    int row, col;
    if (!intArg(firstArg, &row) || !intArg(firstArg + 1, &col)) return false;
    GapicBINTable* t = tableArg(who, firstArg - 1, tableId);
    if (t == nullptr || !rowOk(who, firstArg, t, row) || !columnOk(who, firstArg + 1, t, col)) return false;
    const long value = gapic_arg(firstArg + 2);
    const long cell = gapic_push_ref(gapic_ref(value));
    return t->get(row, col, cell) && gapic_unify_refs(cell, value);
}

bool defineAttribute() {
    const char* who = GAPIC_WHO(dbms_define_attribute);
    int id, col;
    if (!intArg(1, &id) || !intArg(4, &col)) return false;
    GAPIC_atom name, type;
    try {
        name.mustReadFrom(gapic_arg(2));
        type.mustReadFrom(gapic_arg(3));
    } catch (const GapicObjectCreationError& e) {
        gapic_report_creation_error(e);
        return false;
    }
    GapicBINTable* t = tableArg(who, 1, id);
    if (t == nullptr) return false;
    if (col < 0 || col >= columnLimit) return refuse(who, 4, "column", col);
    if (t->rowCount > 0) {
        // The rows are laid out already: a column may be renamed, but its kind stays.
        if (col >= t->columnCount()) {
            std::cerr << who << ": table " << id << " has rows; no column can be added" << std::endl;
            return false;
        }
        MutableRefCountPtr<AttributeType> made(TableHeader::typeFromWord(name.name(), type.name(), 1));
        AttributeType* old = t->header->column(col);
        if (made && old && (made->typeCode() != old->typeCode() || made->size != old->size)) {
            std::cerr << who << ": table " << id << " has rows; column " << col << " keeps its type" << std::endl;
            return false;
        }
    }
    const bool made = t->header->defineAttribute(name.name(), type.name(), 1, static_cast<unsigned>(col));
    if (t->rowCount == 0) t->refreshLayout();
    return made;
}

bool expandRows() {
    const char* who = GAPIC_WHO(dbms_expand_rows);
    int id, n;
    if (!intArg(1, &id) || !intArg(2, &n)) return false;
    GapicBINTable* t = tableArg(who, 1, id);
    if (t == nullptr) return false;
    if (n < 0) return refuse(who, 2, "row count", n);
    t->computeLayout();
    if (static_cast<int64_t>(n) * t->rowWidth > INT32_MAX) return refuse(who, 2, "row count", n);
    t->expandRows(n);
    return true;
}

bool setCell() {
    const char* who = GAPIC_WHO(dbms_set);
    int id, row, col;
    if (!intArg(1, &id) || !intArg(2, &row) || !intArg(3, &col)) return false;
    GapicBINTable* t = tableArg(who, 1, id);
    if (t == nullptr || !rowOk(who, 2, t, row) || !columnOk(who, 3, t, col)) return false;
    const int code = t->typeCode(col);
    if (code != DoubleCode && code != FloatCode && code != IntCode && code != ByteCode) {
        std::cerr << who << " - arg 3: column " << col << " takes no value" << std::endl;
        return false;
    }
    return t->set(row, col, gapic_arg(4));
}

// ---- record files ----

// The slot named by argument n; null (after a message) when it is no slot.
RecordFile* slotArg(const char* who, int n) {
    int slot;
    if (!intArg(n, &slot)) return nullptr;
    if (slot < 0 || slot >= slotCount) {
        refuse(who, n, "slot", slot);
        return nullptr;
    }
    return &slots[slot];
}

bool kindOk(const char* who, int arg, const RecordFile* f, int kind) {
    return (kind >= 0 && kind < f->subKindCount()) || refuse(who, arg, "sub-record kind", kind);
}
bool recordOk(const char* who, int arg, const RecordFile* f, int rec) {
    return (rec >= 0 && rec < f->recordCount()) || refuse(who, arg, "record", rec);
}
bool fieldOk(const char* who, int arg, int field, int count) {
    return (field >= 0 && field < count) || refuse(who, arg, "field", field);
}

// Arguments from firstArg: Sub, Rec, then the result.
bool subRows(const char* who, const RecordFile* f, int firstArg) {
    int kind, rec;
    if (f == nullptr || !intArg(firstArg, &kind) || !intArg(firstArg + 1, &rec)) return false;
    if (!kindOk(who, firstArg, f, kind) || !recordOk(who, firstArg + 1, f, rec)) return false;
    return bindInt(firstArg + 2, f->subCount(kind, rec));
}

// Arguments from firstArg: Rec, Field, then the result.
bool intAttr(const char* who, const RecordFile* f, int firstArg) {
    int rec, field;
    if (f == nullptr || !intArg(firstArg, &rec) || !intArg(firstArg + 1, &field)) return false;
    if (!recordOk(who, firstArg, f, rec) || !fieldOk(who, firstArg + 1, field, f->fieldCount()))
        return false;
    return bindInt(firstArg + 2, f->intField(rec, field));
}

// Arguments from firstArg: Sub, Rec, Row, Field, then the result.
bool subIntAttr(const char* who, const RecordFile* f, int firstArg) {
    int kind, rec, row, field;
    if (f == nullptr || !intArg(firstArg, &kind) || !intArg(firstArg + 1, &rec) || !intArg(firstArg + 2, &row) ||
        !intArg(firstArg + 3, &field))
        return false;
    if (!kindOk(who, firstArg, f, kind) || !recordOk(who, firstArg + 1, f, rec)) return false;
    if (row < 0 || row >= f->subCount(kind, rec)) return refuse(who, firstArg + 2, "sub-record", row);
    if (!fieldOk(who, firstArg + 3, field, f->subFieldCount(kind))) return false;
    return bindInt(firstArg + 4, f->subIntField(kind, rec, row, field));
}

}  // namespace

extern "C" {

int gapic_module_init_kb_dbms_tablestore(machine*) {
    GAPICRegisterAllTypes();
    return 1;
}

int dbms_new_table(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(dbms_new_table), [] {
        MutableRefCountPtr<GapicBINTable> t(new GapicBINTable);
        t->createFromEmpty();
        const int id = table_registry::size();
        if (!fits_small_int(id) || !gapic_bind_cell(gapic_arg(1), make_int(id))) return false;
        table_registry::append(t.get());
        return true;
    });
}

int dbms_reset_table(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(dbms_reset_table), [] {
        int id;
        if (!intArg(1, &id) || tableArg(GAPIC_WHO(dbms_reset_table), 1, id) == nullptr) return false;
        MutableRefCountPtr<GapicBINTable> t(new GapicBINTable);
        t->createFromEmpty();
        table_registry::replace(id, t.get());
        return true;
    });
}

int dbms_define_attribute(machine* m) { return gapic_foreign_call(m, GAPIC_WHO(dbms_define_attribute), defineAttribute); }

int dbms_expand_rows(machine* m) { return gapic_foreign_call(m, GAPIC_WHO(dbms_expand_rows), expandRows); }

int dbms_get_rows(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(dbms_get_rows), [] {
        int id;
        if (!intArg(1, &id)) return false;
        const GapicBINTable* t = tableArg(GAPIC_WHO(dbms_get_rows), 1, id);
        return t != nullptr && bindInt(2, t->rowCount);
    });
}

int dbms_get(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(dbms_get), [] {
        int id;
        return intArg(1, &id) && getCell(GAPIC_WHO(dbms_get), id, 2);
    });
}

int dbms_get0(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(dbms_get0), [] { return getCell(GAPIC_WHO(dbms_get0), 0, 1); });
}

int dbms_set(machine* m) { return gapic_foreign_call(m, GAPIC_WHO(dbms_set), setCell); }

int dbms_get_tuple(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(dbms_get_tuple), [] {
        const char* who = GAPIC_WHO(dbms_get_tuple);
        int id, row;
        if (!intArg(1, &id) || !intArg(2, &row)) return false;
        const GapicBINTable* t = tableArg(who, 1, id);
        if (t == nullptr || !rowOk(who, 2, t, row)) return false;
        return t->getTupleProlog(row, gapic_arg(3));
    });
}

int dbms_get_schema(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(dbms_get_schema), [] {
        int id, mode;
        if (!intArg(1, &id) || !intArg(2, &mode)) return false;
        const GapicBINTable* t = tableArg(GAPIC_WHO(dbms_get_schema), 1, id);
        if (t == nullptr) return false;
        t->getSchema(mode, gapic_arg(3));  // a schema that does not match is no failure
        return true;
    });
}

int dbms_print_table(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(dbms_print_table), [] {
        int id, width;
        if (!intArg(1, &id) || !intArg(2, &width)) return false;
        const GapicBINTable* t = tableArg(GAPIC_WHO(dbms_print_table), 1, id);
        if (t == nullptr) return false;
        t->print(width);
        return true;
    });
}

int dbms_load_arff_internal(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(dbms_load_arff_internal), [] {
        std::string path;
        if (!atomArg(1, &path)) return false;
        const int id = loadArffTable(path.c_str());
        return id >= 0 && bindInt(2, id);
    });
}

int bintable_load(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable_load), [] {
        std::string path;
        RecordFile* f = slotArg(GAPIC_WHO(bintable_load), 1);
        if (f == nullptr || !atomArg(2, &path)) return false;
        std::cout << "\tLoading table [" << f - slots << "] '" << path << "'" << std::flush;
        const bool loaded = f->load(path.c_str());
        std::cout << std::endl;
        return loaded;
    });
}

int bintable_list(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable_list), [] {
        const RecordFile* f = slotArg(GAPIC_WHO(bintable_list), 1);
        if (f == nullptr) return false;
        f->dump(std::cout);
        std::cout.flush();
        return true;
    });
}

int bintable_nb_rows(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable_nb_rows), [] {
        const RecordFile* f = slotArg(GAPIC_WHO(bintable_nb_rows), 1);
        return f != nullptr && bindInt(2, f->recordCount());
    });
}

int bintable_nb_cols(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable_nb_cols), [] {
        const RecordFile* f = slotArg(GAPIC_WHO(bintable_nb_cols), 1);
        return f != nullptr && bindInt(2, f->fieldCount());
    });
}

int bintable_sub_nb_cols(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable_sub_nb_cols), [] {
        const char* who = GAPIC_WHO(bintable_sub_nb_cols);
        int kind;
        const RecordFile* f = slotArg(who, 1);
        if (f == nullptr || !intArg(2, &kind)) return false;
        return kindOk(who, 2, f, kind) && bindInt(3, f->subFieldCount(kind));
    });
}

int bintable_sub_nb_rows(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable_sub_nb_rows),
                              [] { return subRows(GAPIC_WHO(bintable_sub_nb_rows), slotArg(GAPIC_WHO(bintable_sub_nb_rows), 1), 2); });
}

int bintable_int_attr(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable_int_attr), [] { return intAttr(GAPIC_WHO(bintable_int_attr), slotArg(GAPIC_WHO(bintable_int_attr), 1), 2); });
}

int bintable_sub_int_attr(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable_sub_int_attr),
                              [] { return subIntAttr(GAPIC_WHO(bintable_sub_int_attr), slotArg(GAPIC_WHO(bintable_sub_int_attr), 1), 2); });
}

int bintable0_sub_nb_rows(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable0_sub_nb_rows), [] { return subRows(GAPIC_WHO(bintable0_sub_nb_rows), &slots[0], 1); });
}

int bintable0_int_attr(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable0_int_attr), [] { return intAttr(GAPIC_WHO(bintable0_int_attr), &slots[0], 1); });
}

int bintable0_sub_int_attr(machine* m) {
    return gapic_foreign_call(m, GAPIC_WHO(bintable0_sub_int_attr), [] { return subIntAttr(GAPIC_WHO(bintable0_sub_int_attr), &slots[0], 1); });
}

}  // extern "C"

GAPIC_PLUGIN_ENTRY(tablestore, gapic_module_init_kb_dbms_tablestore, TABLESTORE_PREDICATES)
