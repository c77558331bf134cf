// Loads an ARFF file with the table store and writes what it holds as JSON, for the cross-check
// against other ARFF readers.
//
// usage: arff_dump FILE.arff OUT.json   (status 1 when the load is refused)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "arff_reader.h"
#include "gapic/module_init.h"
#include "table_registry.h"
#include "tablestore_predicates.h"

namespace {

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string kindOf(const AttributeType* t) {
    switch (t->typeCode()) {
    case NominalCode: return "nominal";
    case DoubleCode: return "real";
    case StringCode: return "string";
    default: return "other";
    }
}

std::string cellJson(const GapicBINTable& t, int row, int col) {
    switch (t.typeCode(col)) {
    case NominalCode: {
        const int i = t.getIntAttribute(row, col);
        const auto* nominal = static_cast<const NominalAttributeType*>(t.columnType(col));
        return i < 0 || i >= static_cast<int>(nominal->values.size()) ? "null" : quoted(nominal->values[static_cast<size_t>(i)]);
    }
    case DoubleCode: {
        const double v = t.getDoubleAttribute(row, col);
        if (std::isnan(v)) return "null";
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }
    case StringCode: {
        const char* s = t.getStringAttribute(row, col);
        return s == nullptr ? "null" : quoted(s);
    }
    default: return "null";
    }
}

void writeJson(const GapicBINTable& t, std::ostream& os) {
    os << "{\"relation\": " << quoted(t.header->name) << ",\n \"attributes\": [";
    for (int c = 0; c < t.columnCount(); ++c) {
        const AttributeType* a = t.header->column(c);
        os << (c ? ",\n  " : "\n  ") << "{\"name\": " << quoted(a->name) << ", \"kind\": \"" << kindOf(a) << "\"";
        if (const auto* nominal = dynamic_cast<const NominalAttributeType*>(a)) {
            os << ", \"values\": [";
            for (size_t i = 0; i < nominal->values.size(); ++i) os << (i ? ", " : "") << quoted(nominal->values[i]);
            os << "]";
        }
        os << "}";
    }
    os << "],\n \"rows\": [";
    for (int r = 0; r < t.rowCount; ++r) {
        os << (r ? ",\n  [" : "\n  [");
        for (int c = 0; c < t.layoutColumns(); ++c) os << (c ? ", " : "") << cellJson(t, r, c);
        os << "]";
    }
    os << "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: arff_dump FILE.arff OUT.json\n";
        return 2;
    }
    init_symbol_tables();
    intern_well_known_symbols();
    machine_sizes sizes;
    machine* m = create_machine(sizes, 0);
    gapic_module_init_gapic_bridgelib(m);
    gapic_module_init_kb_dbms_tablestore(m);
    const int id = loadArffTable(argv[1]);
    if (id < 0) return 1;
    std::ofstream out(argv[2]);
    writeJson(*table_registry::at(id), out);
    return out ? 0 : 2;
}
