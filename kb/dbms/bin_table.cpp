/*
 * Keeps a table's rows in one malloc'd block. BINHeader derives each column's byte offset and type
 * code from the header, and BINTable holds rowCount rows of rowWidth bytes that it grows, zeroes,
 * fills from records and prints. Every cell operation goes through the column's AttributeType, so
 * the layout must exist before rows are made. Vector and string cells own heap content, which
 * releaseRows frees before the buffer is replaced or destroyed.
 */
#include "bin_table.h"

#include <cstdlib>
#include <iostream>
#include <new>

void BINHeader::createFrom(TableHeader* h) {
    header = h;
    resetLayout();
    computeLayout();
}

void BINHeader::createFromEmpty() {
    header = new TableHeader;
    resetLayout();
}

void BINHeader::computeLayout() {
    // Runs at most once: a nonzero rowWidth means a layout exists, and only resetLayout clears it.
    // For example, a nominal column (4 bytes) followed by a double (8) gives offsets 0 and 4 and a
    // rowWidth of 12. A null column gets code 0 and takes no room.
    if (rowWidth != 0 || !header || header->columns.empty()) return;
    const size_t n = header->columns.size();
    std::vector<int> codes(n), starts(n);
    int total = 0;
    for (size_t i = 0; i < n; ++i) {
        const AttributeType* t = header->columns[i].get();
        starts[i] = total;
        codes[i] = t ? t->typeCode() : DummyCode;
        total += t ? t->size : 0;
    }
    // If every column has size 0, the layout stays empty and hasLayout stays false.
    if (total == 0) return;
    typeCodes = std::move(codes);
    offsets = std::move(starts);
    rowWidth = total;
}

void BINHeader::resetLayout() {
    typeCodes.clear();
    offsets.clear();
    rowWidth = 0;
}

BINTable::~BINTable() {
    releaseRows();
    std::free(buffer);
}

void BINTable::releaseRows() {
    // Without a layout no cell can be addressed. Only vector and string columns own heap content,
    // so all other columns are skipped.
    if (rowWidth == 0) return;
    for (int c = 0; c < layoutColumns(); ++c) {
        const int code = typeCode(c);
        if (code != VectorCode && code != StringCode) continue;
        for (int r = 0; r < rowCount; ++r) columnType(c)->releaseCell(cell(r, c));
    }
}

void BINTable::markMissing(int from, int to) {
    for (int r = from; r < to; ++r)
        for (int c = 0; c < layoutColumns(); ++c) columnType(c)->missingCell(cell(r, c));
}

void BINTable::zeroRows(int from, int to) {
    for (int r = from; r < to; ++r)
        for (int c = 0; c < layoutColumns(); ++c) columnType(c)->zeroCell(cell(r, c));
}

void BINTable::growBuffer(int64_t bytes) {
    if (capacity >= bytes) return;
    int64_t grown = capacity;
    while (grown < bytes) grown = grown * 3 / 2 + 50;
    auto* b = static_cast<uint8_t*>(std::realloc(buffer, static_cast<size_t>(grown)));
    if (b == nullptr) throw std::bad_alloc();
    buffer = b;
    capacity = grown;
}

void BINTable::adoptRows(uint8_t* rows, int n) {
    releaseRows();
    std::free(buffer);
    buffer = rows;
    capacity = static_cast<int64_t>(n) * rowWidth;
    rowCount = n;
}

void BINTable::createTable(int n) {
    computeLayout();
    const int64_t bytes = static_cast<int64_t>(n) * rowWidth;
    // The new block is allocated before the old rows are released, so a failed malloc leaves the
    // table as it was. One byte is requested for an empty table because malloc(0) may return null.
    auto* b = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes > 0 ? bytes : 1)));
    if (b == nullptr) throw std::bad_alloc();
    releaseRows();
    std::free(buffer);
    buffer = b;
    capacity = bytes;
    rowCount = n;
    zeroRows(0, n);
}

void BINTable::expandBinTable() { growBuffer(static_cast<int64_t>(rowCount) * rowWidth); }

void BINTable::expandRows(int n) {
    if (n <= rowCount) return;
    computeLayout();
    // A header whose columns take no room gives no layout, and rowCount stays unchanged.
    if (rowWidth == 0) return;
    growBuffer(static_cast<int64_t>(n) * rowWidth);
    const int old = rowCount;
    rowCount = n;
    zeroRows(old, n);
}

void BINTable::init(int row, int col) {
    if (typeCode(col) == VectorCode) columnType(col)->allocCell(cell(row, col));
}

void BINTable::tryClearRow(int row) {
    if (row < rowCount) zeroRows(row, row + 1);
}

void BINTable::deleteAttributes(int row) {
    if (row >= rowCount) return;
    for (int c = 0; c < layoutColumns(); ++c)
        if (typeCode(c) == VectorCode) columnType(c)->releaseCell(cell(row, c));
}

void BINTable::getStringValue(int row, int col, std::string& out) const {
    columnType(col)->valueText(cell(row, col), out);
}

void BINTable::fromRecord(int row, TableRecord* rec) {
    // Stops at the shorter of the record and the layout. A null record cell leaves the row's cell
    // as it was.
    for (int c = 0; c < static_cast<int>(rec->cells.size()) && c < layoutColumns(); ++c) {
        TableCell* value = rec->cells[static_cast<size_t>(c)].get();
        if (value == nullptr) continue;
        // Cells owning a text release it when they store a new one; the rest start from zero.
        if (typeCode(c) != StringCode && typeCode(c) != VectorCode) value->type()->zeroCell(cell(row, c));
        value->store(cell(row, c));
    }
}

void BINTable::print(int width) const {
    if (header) header->showAttributesRow(std::cout, width);
    std::cout << '\n';
    std::string text;
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < layoutColumns(); ++c) {
            getStringValue(r, c, text);
            AttributeType::printTab(std::cout, text, width);
        }
        std::cout << '\n';
    }
    std::cout.flush();
}
