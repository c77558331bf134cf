// Column types of a table: each knows its cell size in a row, its type code, how to zero,
// allocate and release a cell's content, and how to show a cell and itself as text.
//
// Row cells are packed without alignment, so every cell is read and written through memcpy.
#pragma once

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "lex/refcount.h"

class TableCell;

// Type codes of the row cells.
enum AttributeTypeCode : int {
    DummyCode = 0,
    NominalCode = 1,
    DoubleCode = 2,
    FloatCode = 3,
    IntCode = 4,
    ByteCode = 5,
    BitCode = 6,
    VectorCode = 7,
    StringCode = 8,
};

template <class T>
T readCell(const void* cell) {
    T v;
    std::memcpy(&v, cell, sizeof v);
    return v;
}
template <class T>
void writeCell(void* cell, T v) {
    std::memcpy(cell, &v, sizeof v);
}

class AttributeType : public RefCountObject {
public:
    AttributeType(std::string name, int size) : name(std::move(name)), size(size) {}
    AttributeType(const AttributeType&) = delete;
    AttributeType& operator=(const AttributeType&) = delete;
    virtual ~AttributeType() = default;

    virtual int typeCode() const { return DummyCode; }
    virtual int isTerm() const { return 0; }
    // A fresh boxed cell for text reading; null for the types the text readers do not fill.
    virtual TableCell* newCell() { return nullptr; }
    virtual void zeroCell(void*) const {}
    // Makes the cell read as missing ("?"); a type that has no missing value zeroes it.
    virtual void missingCell(void* cell) const { zeroCell(cell); }
    virtual void releaseCell(void*) const {}
    virtual void allocCell(void*) const {}
    virtual void valueText(const void* cell, std::string& out) const = 0;
    virtual void description(std::string& out) const { out.assign(1, '?'); }

    std::string descriptionText() const {
        std::string d;
        description(d);
        return d;
    }
    // s, then spaces up to width characters.
    static void printTab(std::ostream& os, const std::string& s, int width);
    void print(std::ostream& os, int nameWidth, int descriptionWidth) const;
    void print(std::ostream& os, int nameWidth) const;
    void print(std::ostream& os) const;

    std::string name;
    int size;
};

// A placeholder column before a defined one: size 0, named "?".
class DummyAttributeType : public AttributeType {
public:
    DummyAttributeType() : AttributeType("?", 0) {}
    void valueText(const void*, std::string& out) const override { out = "[dummy]"; }
};

class NominalAttributeType : public AttributeType {
public:
    explicit NominalAttributeType(std::string name) : AttributeType(std::move(name), 4) { index.reserve(100); }
    int typeCode() const override { return NominalCode; }
    TableCell* newCell() override;
    void zeroCell(void* cell) const override { writeCell<int32_t>(cell, 0); }
    void missingCell(void* cell) const override { writeCell<int32_t>(cell, -1); }
    // The value of the stored index; "?" for a missing value or an index outside the list.
    void valueText(const void* cell, std::string& out) const override;
    void description(std::string& out) const override;

    // Appends v; a repeated value keeps its first position in the index.
    void addValue(const std::string& v);
    // Position of v, -1 when it is not a declared value.
    int indexOf(const std::string& v) const;
    // The text of index i; "?" outside the list.
    const std::string& valueAt(int i) const;

    std::vector<std::string> values;
    std::unordered_map<std::string, int> index;
};

// Real columns; storeReal writes a boxed double into a row cell.
class RealAttributeType : public AttributeType {
public:
    using AttributeType::AttributeType;
    TableCell* newCell() override;
    virtual void storeReal(void* cell, double v) const = 0;
};

class DoubleAttributeType : public RealAttributeType {
public:
    explicit DoubleAttributeType(std::string name) : RealAttributeType(std::move(name), 8) {}
    int typeCode() const override { return DoubleCode; }
    void zeroCell(void* cell) const override { writeCell<double>(cell, 0.0); }
    void missingCell(void* cell) const override { writeCell<double>(cell, std::nan("")); }
    void valueText(const void* cell, std::string& out) const override;
    void description(std::string& out) const override { out = "Double"; }
    void storeReal(void* cell, double v) const override { writeCell<double>(cell, v); }
};

class FloatAttributeType : public RealAttributeType {
public:
    explicit FloatAttributeType(std::string name) : RealAttributeType(std::move(name), 4) {}
    int typeCode() const override { return FloatCode; }
    void zeroCell(void* cell) const override { writeCell<float>(cell, 0.0f); }
    void missingCell(void* cell) const override { writeCell<float>(cell, std::nanf("")); }
    void valueText(const void* cell, std::string& out) const override;
    void description(std::string& out) const override { out = "Float"; }
    void storeReal(void* cell, double v) const override { writeCell<float>(cell, static_cast<float>(v)); }
};

// Integer columns; bits is shown in the description.
class IntBaseAttributeType : public AttributeType {
public:
    IntBaseAttributeType(std::string name, int size, int bits) : AttributeType(std::move(name), size), bits(bits) {}
    void description(std::string& out) const override;
    int bits;
};

class IntAttributeType : public IntBaseAttributeType {
public:
    explicit IntAttributeType(std::string name) : IntBaseAttributeType(std::move(name), 4, 32) {}
    int typeCode() const override { return IntCode; }
    void zeroCell(void* cell) const override { writeCell<int32_t>(cell, 0); }
    void valueText(const void* cell, std::string& out) const override;
};

// Kept for the type family; nothing creates it and none of its cells is ever shown.
class SmallIntAttributeType : public IntBaseAttributeType {
public:
    explicit SmallIntAttributeType(std::string name) : IntBaseAttributeType(std::move(name), 4, 0) {}
    int typeCode() const override { return IntCode; }
    void valueText(const void*, std::string& out) const override { out = "?"; }
};

class ByteAttributeType : public IntBaseAttributeType {
public:
    explicit ByteAttributeType(std::string name) : IntBaseAttributeType(std::move(name), 1, 8) {}
    int typeCode() const override { return ByteCode; }
    void zeroCell(void* cell) const override { writeCell<uint8_t>(cell, 0); }
    void valueText(const void* cell, std::string& out) const override;
};

// Kept for the type family; nothing creates it and none of its cells is ever shown.
class BitAttributeType : public IntBaseAttributeType {
public:
    explicit BitAttributeType(std::string name) : IntBaseAttributeType(std::move(name), 1, 1) {}
    int typeCode() const override { return BitCode; }
    void valueText(const void*, std::string& out) const override { out = "?"; }
};

class TermAttributeType : public AttributeType {
public:
    explicit TermAttributeType(std::string name) : AttributeType(std::move(name), 4) {}
    int typeCode() const override { return IntCode; }
    int isTerm() const override { return 1; }
    void zeroCell(void* cell) const override { writeCell<int32_t>(cell, 0); }
    void valueText(const void*, std::string& out) const override { out = "[term]"; }
    void description(std::string& out) const override { out = "Term"; }
};

// A cell holding a pointer to a vector of int owned by the table (null until allocCell).
class VectorAttributeType : public AttributeType {
public:
    using Vector = std::vector<int>;
    explicit VectorAttributeType(std::string name) : AttributeType(std::move(name), sizeof(Vector*)) {}
    int typeCode() const override { return VectorCode; }
    void zeroCell(void* cell) const override { writeCell<Vector*>(cell, nullptr); }
    void releaseCell(void* cell) const override;
    void allocCell(void* cell) const override;
    void valueText(const void* cell, std::string& out) const override;
    void description(std::string& out) const override { out = "Vector"; }
};

// A cell holding a pointer to a NUL-terminated text owned by the table; null is a missing value.
class StringAttributeType : public AttributeType {
public:
    explicit StringAttributeType(std::string name) : AttributeType(std::move(name), sizeof(char*)) {}
    int typeCode() const override { return StringCode; }
    TableCell* newCell() override;
    void zeroCell(void* cell) const override { writeCell<char*>(cell, nullptr); }
    void releaseCell(void* cell) const override;
    // The text; "?" for a missing value.
    void valueText(const void* cell, std::string& out) const override;
    void description(std::string& out) const override { out = "String"; }
    // Releases the cell's text and stores a copy of value (null: missing).
    void storeText(void* cell, const char* value) const;
};
