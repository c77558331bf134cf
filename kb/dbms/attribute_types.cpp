/*
 * Renders raw row cells as text through each column type's valueText, and names each type through
 * description; the shared print overloads line up a column's name and description in fixed-width
 * fields. A nominal type keeps its values both in a list and in a map from text to position, so
 * its cells store only an int index. Vector and string types own heap content through the pointer
 * in the cell, and write null after releasing it so the cell later reads as NULL or missing.
 */
#include "attribute_types.h"

#include <cmath>
#include <cstdio>

#include "table_header.h"

namespace {

std::string formatted(const char* format, double v) {
    // snprintf cuts output longer than 511 characters and always ends the buffer with a
    // terminator.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// "%f" of a real cell; a missing value (NaN) shows as "?".
std::string realText(double v) { return std::isnan(v) ? "?" : formatted("%f", v); }

// This is a static object, so valueAt and valueText can hand out a reference to it that outlives
// the call.
const std::string missingText = "?";

}  // namespace

// Pads only and never truncates: "ab" at width 5 gets three spaces, while "abcdef" at width 5 is
// written whole with none.
void AttributeType::printTab(std::ostream& os, const std::string& s, int width) {
    os << s;
    for (int n = static_cast<int>(s.size()); n < width; ++n) os << ' ';
}

void AttributeType::print(std::ostream& os, int nameWidth, int descriptionWidth) const {
    printTab(os, name, nameWidth);
    printTab(os, descriptionText(), descriptionWidth);
}

void AttributeType::print(std::ostream& os, int nameWidth) const {
    printTab(os, name, nameWidth);
    os << descriptionText();
}

void AttributeType::print(std::ostream& os) const { os << name << ' ' << descriptionText(); }

// ---- nominal ----

TableCell* NominalAttributeType::newCell() { return new NominalTableCell(this); }

void NominalAttributeType::addValue(const std::string& v) {
    values.push_back(v);
    // emplace leaves an existing key alone, so a repeated value is still appended to the list, but
    // indexOf keeps returning its first position.
    index.emplace(v, static_cast<int>(values.size()) - 1);
}

int NominalAttributeType::indexOf(const std::string& v) const {
    auto it = index.find(v);
    return it == index.end() ? -1 : it->second;
}

const std::string& NominalAttributeType::valueAt(int i) const {
    // Covers the -1 that missingCell writes, as well as any index past the end of the list.
    if (i < 0 || i >= static_cast<int>(values.size())) return missingText;
    return values[static_cast<size_t>(i)];
}

void NominalAttributeType::valueText(const void* cell, std::string& out) const {
    out = valueAt(readCell<int32_t>(cell));
}

void NominalAttributeType::description(std::string& out) const {
    out = "Nominal (";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += values[i];
    }
    out += ')';
}

// ---- reals ----

TableCell* RealAttributeType::newCell() { return new RealTableCell(this); }

void DoubleAttributeType::valueText(const void* cell, std::string& out) const {
    out = realText(readCell<double>(cell));
}

void FloatAttributeType::valueText(const void* cell, std::string& out) const {
    out = realText(readCell<float>(cell));
}

// ---- integers ----

void IntBaseAttributeType::description(std::string& out) const { out = "Integer (" + std::to_string(bits) + ")"; }

void IntAttributeType::valueText(const void* cell, std::string& out) const {
    out = std::to_string(readCell<int32_t>(cell));
}

void ByteAttributeType::valueText(const void* cell, std::string& out) const {
    out = std::to_string(readCell<uint8_t>(cell));
}

// ---- vectors ----

void VectorAttributeType::releaseCell(void* cell) const {
    // Writing null after delete makes a second release delete null, which does nothing, and lets
    // valueText show NULL.
    delete readCell<Vector*>(cell);
    writeCell<Vector*>(cell, nullptr);
}

void VectorAttributeType::allocCell(void* cell) const { writeCell<Vector*>(cell, new Vector); }

void VectorAttributeType::valueText(const void* cell, std::string& out) const {
    const Vector* v = readCell<Vector*>(cell);
    if (v == nullptr) {
        out = "NULL";
        return;
    }
    out = "[";
    for (size_t i = 0; i < v->size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string((*v)[i]);
    }
    out += ']';
}

// ---- strings ----

TableCell* StringAttributeType::newCell() { return new StringTableCell(this); }

void StringAttributeType::releaseCell(void* cell) const {
    delete[] readCell<char*>(cell);
    writeCell<char*>(cell, nullptr);
}

void StringAttributeType::valueText(const void* cell, std::string& out) const {
    const char* text = readCell<char*>(cell);
    out = text != nullptr ? text : missingText;
}

void StringAttributeType::storeText(void* cell, const char* value) const {
    // Frees the previous text first, which works on zeroed or released cells because they hold
    // null; a null value then leaves the cell null, which reads as missing.
    releaseCell(cell);
    if (value == nullptr) return;
    const size_t n = std::strlen(value);
    char* copy = new char[n + 1];
    // Copies n + 1 bytes so that the terminator comes along.
    std::memcpy(copy, value, n + 1);
    writeCell<char*>(cell, copy);
}
