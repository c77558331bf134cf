// Fixed-width row storage: every row of a table is one record of rowWidth bytes in a single
// buffer, each column at a fixed byte offset, packed in column order without padding. The cell
// accessors are the hot path of their callers and check nothing (debug builds assert): the
// caller guarantees a computed layout, a row below rowCount, a valid column and its type.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

#include "attribute_types.h"
#include "lex/refcount.h"
#include "table_header.h"

class GapicBINTable;

// The layout part of a table: its header and each column's type code and byte offset.
class BINHeader : public RefCountObject {
public:
    BINHeader() = default;
    BINHeader(const BINHeader&) = delete;
    BINHeader& operator=(const BINHeader&) = delete;

    // Takes h as the header and computes the layout.
    void createFrom(TableHeader* h);
    // A new empty header; no layout.
    void createFromEmpty();
    // Offsets and type codes from the header's columns, when none are computed yet and the
    // columns take any room.
    void computeLayout();
    // Forgets the layout, so that the next computeLayout follows the header as it is now.
    void resetLayout();
    bool hasLayout() const { return rowWidth != 0; }
    int columnCount() const { return header ? header->columnCount() : 0; }
    // Columns covered by the layout.
    int layoutColumns() const { return static_cast<int>(offsets.size()); }

    MutableRefCountPtr<TableHeader> header;
    std::vector<int> typeCodes;
    std::vector<int> offsets;
    int rowWidth = 0;
};

class BINTable : public BINHeader {
public:
    BINTable() = default;
    // Releases the texts and vectors the rows own, then the buffer.
    ~BINTable();

    // Exactly n zeroed rows in a buffer of n rows (the old rows are released).
    void createTable(int n);
    // Takes the n rows of `rows` (malloc'd, n x rowWidth bytes of this layout, texts owned) as
    // the table's rows; the old rows are released.
    void adoptRows(uint8_t* rows, int n);
    // Grows the buffer to hold rowCount rows: capacity = capacity * 3 / 2 + 50 until it does.
    void expandBinTable();
    // Appends zeroed rows up to n (computing the layout first when needed).
    void expandRows(int n);
    // Makes every cell of rows from .. to - 1 read as missing (owned contents are not released).
    void markMissing(int from, int to);
    // Gives a vector cell its empty vector.
    void init(int row, int col);
    void tryClearRow(int row);
    // Frees the vectors of a row.
    void deleteAttributes(int row);

    uint8_t* cell(int row, int col) const {
        assert(row >= 0 && row < rowCount && col >= 0 && col < layoutColumns());
        return buffer + static_cast<size_t>(row) * static_cast<size_t>(rowWidth) + static_cast<size_t>(offsets[static_cast<size_t>(col)]);
    }
    AttributeType* columnType(int col) const { return header->column(col); }
    int typeCode(int col) const { return typeCodes[static_cast<size_t>(col)]; }

    int getIntAttribute(int row, int col) const { return readCell<int32_t>(cell(row, col)); }
    void setIntAttribute(int row, int col, int v) { writeCell<int32_t>(cell(row, col), v); }
    uint8_t getByteAttribute(int row, int col) const { return readCell<uint8_t>(cell(row, col)); }
    void setByteAttribute(int row, int col, uint8_t v) { writeCell<uint8_t>(cell(row, col), v); }
    double getDoubleAttribute(int row, int col) const { return readCell<double>(cell(row, col)); }
    void setDoubleAttribute(int row, int col, double v) { writeCell<double>(cell(row, col), v); }
    float getFloatAttribute(int row, int col) const { return readCell<float>(cell(row, col)); }
    void setFloatAttribute(int row, int col, float v) { writeCell<float>(cell(row, col), v); }
    void addDoubleAttribute(int row, int col, double d) { setDoubleAttribute(row, col, getDoubleAttribute(row, col) + d); }
    std::vector<int>* getIntVectorAttribute(int row, int col) const { return readCell<std::vector<int>*>(cell(row, col)); }
    void addIntVectorAttribute(int row, int col, int v) { getIntVectorAttribute(row, col)->push_back(v); }
    // The text of a string cell, null when missing.
    const char* getStringAttribute(int row, int col) const { return readCell<char*>(cell(row, col)); }
    // The cell as text; missing values and nominal indexes outside the list show as "?".
    void getStringValue(int row, int col, std::string& out) const;

    // Stores every cell of the record into row.
    void fromRecord(int row, TableRecord* rec);
    // The header's names, then every row, each cell padded to width, on standard output.
    void print(int width) const;

    // The table of the registry with that id, null when there is none.
    static GapicBINTable* getBINTable(int id);

    int rowCount = 0;
    int64_t capacity = 0;
    uint8_t* buffer = nullptr;

private:
    // Releases the owned contents of every row.
    void releaseRows();
    void zeroRows(int from, int to);
    // Makes the buffer at least bytes long, keeping its contents.
    void growBuffer(int64_t bytes);
};
