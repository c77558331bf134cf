// The header of a table (its name and typed columns), and the boxed cells of one row that the
// text readers fill before the row is stored.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "attribute_types.h"
#include "lex/refcount.h"

class TableCell : public RefCountObject {
public:
    TableCell() = default;
    TableCell(const TableCell&) = delete;
    TableCell& operator=(const TableCell&) = delete;
    virtual ~TableCell() = default;

    virtual AttributeType* type() const = 0;
    virtual void print(std::ostream& os) const = 0;
    // Writes the value into a row cell of the type.
    virtual void store(void* cell) const = 0;
};

class NominalTableCell : public TableCell {
public:
    explicit NominalTableCell(NominalAttributeType* type) : type_(type) {}
    AttributeType* type() const override { return type_; }
    void print(std::ostream& os) const override { os << type_->valueAt(index); }
    void store(void* cell) const override { writeCell<int32_t>(cell, index); }
    // The index of the text among the declared values, -1 when it is none of them.
    void setFromText(const char* begin, int length) { index = type_->indexOf(std::string(begin, static_cast<size_t>(length))); }

    int index = -1;

private:
    NominalAttributeType* type_;
};

class RealTableCell : public TableCell {
public:
    explicit RealTableCell(RealAttributeType* type) : type_(type) {}
    AttributeType* type() const override { return type_; }
    void print(std::ostream& os) const override { os << value; }
    void store(void* cell) const override { type_->storeReal(cell, value); }

    double value = 0.0;

private:
    RealAttributeType* type_;
};

class StringTableCell : public TableCell {
public:
    explicit StringTableCell(StringAttributeType* type) : type_(type) {}
    AttributeType* type() const override { return type_; }
    void print(std::ostream& os) const override { os << (missing ? "?" : value); }
    void store(void* cell) const override { type_->storeText(cell, missing ? nullptr : value.c_str()); }

    std::string value;
    bool missing = false;

private:
    StringAttributeType* type_;
};

class TableHeader : public RefCountObject {
public:
    TableHeader() = default;
    TableHeader(const TableHeader&) = delete;
    TableHeader& operator=(const TableHeader&) = delete;

    int columnCount() const { return static_cast<int>(columns.size()); }
    AttributeType* column(int c) const { return columns[static_cast<size_t>(c)].get(); }

    // Appends "?" dummies up to position col and a null entry at col; nothing when col exists.
    void expandToAttribute(unsigned col);
    // Puts a column of the type named by the type word at col (dummies before it when the header
    // is shorter). An unknown word writes a message and leaves the header as it was. Returns
    // whether a column was made.
    bool defineAttribute(const char* name, const char* type, int count, unsigned col);
    // The column type that a type word names, null for an unknown word.
    static AttributeType* typeFromWord(const char* name, const char* type, int count);

    // Every column name padded to width, on one line without its end.
    void showAttributesRow(std::ostream& os, int width) const;
    void showAttributes(std::ostream& os, int indent, int width) const;

    std::string name;
    std::vector<MutableRefCountPtr<AttributeType>> columns;
};

// One row being read: a boxed cell per column (null where the column type makes none).
class TableRecord : public RefCountObject {
public:
    void createFrom(TableHeader* h);

    std::vector<MutableRefCountPtr<TableCell>> cells;
    MutableRefCountPtr<TableHeader> header;
};
