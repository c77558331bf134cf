// The engine-facing table: cells to and from terms, rows as lists, the schema as a list; and the
// engine atoms of a nominal column's values, kept in symbol slots.
#pragma once

#include <memory>
#include <vector>

#include "bin_table.h"
#include "gapic/predicate_table.h"
#include "logicore/term.h"

class GapicNominalType {
public:
    GapicNominalType() = default;
    GapicNominalType(const GapicNominalType&) = delete;
    GapicNominalType& operator=(const GapicNominalType&) = delete;
    // Returns its slots (unless the module is being unloaded).
    ~GapicNominalType();

    // One slot per value of t, holding the atom of that value's name.
    void createFrom(const NominalAttributeType* t);
    // The atom of value i; the atom '?' outside the list.
    term_cell atom(int i) const;

    std::vector<int*> atoms;
    int count = 0;
};

class GapicBINTable : public BINTable {
public:
    GapicBINTable() = default;
    virtual ~GapicBINTable() = default;

    // The header, its layout and the atoms of every nominal column.
    void createFrom(TableHeader* h);
    // After a header change of a table without rows: the layout and the nominal atoms follow it.
    void refreshLayout();

    // The cell as a term into reference ref (nothing for columns of codes 0, 6 and 7); missing
    // values and nominal indexes outside the list are the atom '?'. False when the heap has no
    // room left.
    bool get(int row, int col, long ref) const;
    // Stores the term of ref, argument `arg` of `call`, into the cell: a float into a real
    // column, an integer into an int or byte column. False after a message naming the argument,
    // leaving the cell as it was, for any other column or a term of another kind; a number the
    // column cannot hold (a byte outside 0..255; for a float column, a finite number that would
    // round to an infinity, or one other than zero that would round to 0.0) raises
    // representation_error(byte) or representation_error(float), the cell kept.
    bool set(int row, int col, long ref, const gapic::Call& call, int arg);
    // The row as a list (a fresh variable for columns of codes 0, 6, 7) unified with ref.
    bool getTupleProlog(int row, long ref) const;
    // One element per column unified with ref: mode 0 names the column table_column (lower
    // case, blanks as "_"), any other mode by its own name; mode 2 gives the name alone, the
    // other modes [Name, TypeCode | Values].
    bool getSchema(int mode, long ref) const;

    std::vector<std::unique_ptr<GapicNominalType>> nominalTypes;

private:
    void makeNominalTypes();
    // The atom for a column's name in the given schema mode.
    std::string schemaName(int mode, int col) const;
};

// While the module unloads the machine may be gone: tables then return no symbol slots.
extern bool tablestore_unloading;
