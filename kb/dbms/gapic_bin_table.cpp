/*
 * Connects a BINTable to the logic engine. get turns a cell into a term, set stores a numeric term
 * into a cell, getTupleProlog unifies a whole row as a list, and getSchema describes the columns.
 * Nominal cells hold only an index, so the table keeps one GapicNominalType per header column,
 * whose symbol slots hold the atoms of the values. createFrom and refreshLayout rebuild these
 * atoms after the layout whenever the header changes.
 */
#include "gapic_bin_table.h"

#include <cmath>
#include <cstdint>
#include <iostream>

#include "gapic/term_access.h"

bool tablestore_unloading = false;

// ---- nominal atoms ----

GapicNominalType::~GapicNominalType() {
    // During unload the slots are deleted directly instead of being returned through
    // gapic_release_symbol.
    for (int* slot : atoms) {
        if (tablestore_unloading)
            delete slot;
        else
            gapic_release_symbol(slot);
    }
}

void GapicNominalType::createFrom(const NominalAttributeType* t) {
    for (const std::string& v : t->values) {
        int* slot = gapic_take_symbol();
        gapic_set_symbol_atom(slot, v.c_str());
        atoms.push_back(slot);
    }
    // Position i of atoms matches position i of the type's values, so a cell's stored index
    // selects its atom directly.
    count = static_cast<int>(atoms.size());
}

term_cell GapicNominalType::atom(int i) const {
    if (i < 0 || i >= count) return atom_cell(0, "?");
    return gapic_symbol_cell(atoms[static_cast<size_t>(i)]);
}

// ---- the table ----

void GapicBINTable::createFrom(TableHeader* h) {
    BINHeader::createFrom(h);
    makeNominalTypes();
}

void GapicBINTable::refreshLayout() {
    resetLayout();
    computeLayout();
    makeNominalTypes();
}

void GapicBINTable::makeNominalTypes() {
    // Every column gets an entry, which stays empty unless the column is nominal, so get can index
    // nominalTypes by column number.
    nominalTypes.clear();
    for (int c = 0; c < columnCount(); ++c) {
        nominalTypes.push_back(std::make_unique<GapicNominalType>());
        if (auto* t = dynamic_cast<NominalAttributeType*>(header->column(c))) nominalTypes.back()->createFrom(t);
    }
}

namespace {

bool putFloat(long ref, double v) {
    if (std::isnan(v)) {
        gapic_ref(ref) = atom_cell(0, "?");
        return true;
    }
    // NaN becomes '?' without using the heap; any other number is built only after
    // gapic_heap_room(3) succeeds, and otherwise the call returns false.
    if (!gapic_heap_room(3)) return false;
    gapic_ref(ref) = gapic_build_float(v);
    return true;
}

}  // namespace

bool GapicBINTable::get(int row, int col, long ref) const {
    switch (typeCode(col)) {
    case NominalCode:
        gapic_ref(ref) = nominalTypes[static_cast<size_t>(col)]->atom(getIntAttribute(row, col));
        return true;
    case DoubleCode:
        return putFloat(ref, getDoubleAttribute(row, col));
    case FloatCode:
        return putFloat(ref, getFloatAttribute(row, col));
    case IntCode:
        // An int cell outside the engine's small-integer range is reported on standard error and
        // fails instead of being built.
        if (!fits_small_int(getIntAttribute(row, col))) {
            std::cerr << "Integer out of range: " << getIntAttribute(row, col) << "\n";
            return false;
        }
        gapic_ref(ref) = make_int(getIntAttribute(row, col));
        return true;
    case ByteCode:
        gapic_ref(ref) = make_int(getByteAttribute(row, col));
        return true;
    case StringCode: {
        const char* text = getStringAttribute(row, col);
        gapic_ref(ref) = atom_cell(0, text != nullptr ? text : "?");
        return true;
    }
    // Dummy, bit and vector cells leave ref untouched and still succeed.
    default:
        return true;
    }
}

bool GapicBINTable::set(int row, int col, long ref, const gapic::Call& call, int arg) {
    const int code = typeCode(col);
    if (code == DoubleCode || code == FloatCode) {
        double v;
        if (!call.float_in(arg, ref, &v)) return false;
        if (code == DoubleCode) {
            setDoubleAttribute(row, col, v);
        } else {
            // Beyond the largest float it would become an infinity, below the smallest 0.0: the
            // column cannot hold it at either end.
            const auto f = static_cast<float>(v);
            // For example, 1e39 becomes an infinity and 1e-50 becomes 0.0f, so both are refused;
            // an infinity or a zero given as such passes through.
            if ((std::isinf(f) && !std::isinf(v)) || (f == 0.0f && v != 0.0))
                throw gapic_error::representation_error("float");
            setFloatAttribute(row, col, f);
        }
        return true;
    }
    if (code == IntCode || code == ByteCode) {
        int v;
        if (!call.int_in(arg, ref, &v)) return false;
        if (code == IntCode) {
            setIntAttribute(row, col, v);
        } else {
            if (v < 0 || v > UINT8_MAX) throw gapic_error::representation_error("byte");
            setByteAttribute(row, col, static_cast<uint8_t>(v));
        }
        return true;
    }
    return false;
}

bool GapicBINTable::getTupleProlog(int row, long ref) const {
    GapicListCons list;
    // Columns are taken last to first, each added at the head, so the list ends up in column
    // order. A failed get or addHeadToList returns false before any unification.
    for (int c = layoutColumns() - 1; c >= 0; --c) {
        const int code = typeCode(c);
        if (code == DummyCode || code == BitCode || code == VectorCode) {
            const long v = gapic_new_var();
            gapic_ref(list.head) = gapic_ref(v);
        } else if (!get(row, c, list.head)) {
            return false;
        }
        if (!list.addHeadToList()) return false;
    }
    return gapic_unify_refs(list.list, ref);
}

std::string GapicBINTable::schemaName(int mode, int col) const {
    const AttributeType* t = header->column(col);
    const std::string own = t ? t->name : "?";
    if (mode != 0) return own;
    std::string joined = header->name + "_" + own;
    // Only ASCII capitals are lowered and only spaces are replaced: a header "My Table" with a
    // column "Age" gives my_table_age.
    for (char& ch : joined) {
        if (ch == ' ') ch = '_';
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return joined;
}

bool GapicBINTable::getSchema(int mode, long ref) const {
    GapicListCons schema;
    GapicListCons element;
    for (int c = columnCount() - 1; c >= 0; --c) {
        const term_cell name = atom_cell(0, schemaName(mode, c).c_str());
        if (mode == 2) {
            gapic_ref(schema.head) = name;
        } else {
            const AttributeType* t = header->column(c);
            element.newList();
            if (auto* nominal = dynamic_cast<const NominalAttributeType*>(t)) {
                // The values are added in reverse, then the code, then the name, so the element
                // reads [Name, Code, V1, V2, ...] with the values in declared order; a non-nominal
                // column gives [Name, Code].
                for (auto v = nominal->values.rbegin(); v != nominal->values.rend(); ++v) {
                    gapic_ref(element.head) = atom_cell(0, v->c_str());
                    if (!element.addHeadToList()) return false;
                }
            }
            gapic_ref(element.head) = make_int(t ? t->typeCode() : DummyCode);
            if (!element.addHeadToList()) return false;
            gapic_ref(element.head) = name;
            if (!element.addHeadToList()) return false;
            gapic_ref(schema.head) = gapic_ref(element.list);
        }
        if (!schema.addHeadToList()) return false;
    }
    return gapic_unify_refs(schema.list, ref);
}
