// Loads ARFF files with the table store and writes what each holds as one JSON line, for the
// cross-check against other ARFF readers: {"file", "loaded", "messages" (what the load wrote to
// the error stream), "table" (null when the load was refused)}.
//
// usage: arff_dump OUT.jsonl < FILES   (one path a line)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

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

// Any type code other than the three named ones prints as "other".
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
        // An index outside 0..size-1 has no declared value to name, so it prints as null.
        return i < 0 || i >= static_cast<int>(nominal->values.size()) ? "null" : quoted(nominal->values[static_cast<size_t>(i)]);
    }
    case DoubleCode: {
        const double v = t.getDoubleAttribute(row, col);
        if (std::isnan(v)) return "null";
        // Infinities are written as bare Infinity and -Infinity tokens, not as quoted strings.
        if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
        char text[40];
        // %.17g prints enough digits to read back the same double, so 0.1 prints as
        // 0.10000000000000001.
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
        // The cells of each row are walked over layoutColumns(), while the attribute list above is
        // walked over columnCount().
        for (int c = 0; c < t.layoutColumns(); ++c) os << (c ? ", " : "") << cellJson(t, r, c);
        os << "]";
    }
    os << "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, the same code used when the output cannot be written.
    if (argc != 2) {
        std::cerr << "usage: arff_dump OUT.jsonl < FILES\n";
        return 2;
    }
    init_symbol_tables();
    intern_well_known_symbols();
    machine_sizes sizes;
    // The machine is created, and both modules are initialised on it, before any file is loaded.
    machine* m = create_machine(sizes, 0);
    gapic_module_init_gapic_bridgelib(m);
    gapic_module_init_kb_dbms_tablestore(m);
    std::ofstream out(argv[1]);
    std::ostringstream quiet;
    // Anything the loads print to std::cout goes into quiet instead of the real output. The buffer
    // is emptied after each file and restored at the end.
    std::streambuf* const stdoutBuffer = std::cout.rdbuf(quiet.rdbuf());
    std::string path;
    while (std::getline(std::cin, path)) {
        std::ostringstream messages;
        // std::cerr is swapped only around the load, so that file's messages land in its own
        // "messages" field.
        std::streambuf* const stderrBuffer = std::cerr.rdbuf(messages.rdbuf());
        const int id = loadArffTable(path.c_str());
        std::cerr.rdbuf(stderrBuffer);
        out << "{\"file\": " << quoted(path) << ", \"loaded\": " << (id >= 0 ? "true" : "false")
            << ", \"messages\": " << quoted(messages.str()) << ", \"table\": ";
        if (id >= 0) {
            std::ostringstream table;
            writeJson(*table_registry::at(id), table);
            std::string text = table.str();
            std::erase(text, '\n');
            out << text;
            table_registry::reset(id);
        } else {
            out << "null";
        }
        out << "}\n";
        quiet.str("");
    }
    std::cout.rdbuf(stdoutBuffer);
    // A stream failure stays set, so a write that failed for any file makes the exit code 2.
    return out ? 0 : 2;
}
