/*
 * Builds a table header column by column from type words and prints it. defineAttribute makes the
 * column type first, then grows the columns with expandToAttribute and fills the slot.
 * TableRecord::createFrom makes one row of cells matching a header's columns.
 */
#include "table_header.h"

#include <cstring>
#include <iostream>

void TableHeader::expandToAttribute(unsigned col) {
    if (col < columns.size()) return;
    while (columns.size() < col) columns.emplace_back(new DummyAttributeType);
    columns.emplace_back(nullptr);
}

AttributeType* TableHeader::typeFromWord(const char* name, const char* type, int count) {
    if (std::strcmp(type, "byte") == 0 || std::strcmp(type, "bool") == 0) return new ByteAttributeType(name);
    if (std::strcmp(type, "shortint") == 0) return new IntAttributeType(name);
    if (std::strcmp(type, "int") == 0) {
        // Any count other than 1 makes an int a vector column; shortint is always a single int.
        if (count == 1) return new IntAttributeType(name);
        return new VectorAttributeType(name);
    }
    if (std::strcmp(type, "float") == 0) return new FloatAttributeType(name);
    if (std::strcmp(type, "double") == 0) return new DoubleAttributeType(name);
    if (std::strcmp(type, "term") == 0) return new TermAttributeType(name);
    return nullptr;
}

bool TableHeader::defineAttribute(const char* name, const char* type, int count, unsigned col) {
    // The type first: a refused definition leaves the header as it was, no column added.
    MutableRefCountPtr<AttributeType> made(typeFromWord(name, type, count));
    if (!made) {
        std::cerr << "DBMS::defineAttribute: defining " << name << " with unknown type: " << type << std::endl;
        return false;
    }
    expandToAttribute(col);
    columns[col] = made.get();
    return true;
}

void TableHeader::showAttributesRow(std::ostream& os, int width) const {
    // A null column prints an empty padded name so the row stays aligned.
    for (const auto& c : columns) AttributeType::printTab(os, c ? c->name : std::string(), width);
}

void TableHeader::showAttributes(std::ostream& os, int indent, int width) const {
    for (const auto& c : columns) {
        for (int i = 0; i < indent; ++i) os << ' ';
        // A null column still yields an indented blank line, keeping one line per column.
        if (c) c->print(os, width);
        os << '\n';
    }
}

void TableRecord::createFrom(TableHeader* h) {
    header = h;
    cells.clear();
    // A null column gets a null cell, so cells stays index-aligned with columns.
    for (const auto& c : h->columns) cells.emplace_back(c ? c->newCell() : nullptr);
}
