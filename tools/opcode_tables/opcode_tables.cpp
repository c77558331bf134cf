// Writes the compiler's instruction tables from the one opcode list, or checks that the
// committed ones are what it would write.
//
//   opcode_tables --write SOURCE_ROOT   rewrite engine/pl/arx_numbering.pl and the instr_shape/2
//                                        facts at the end of engine/pl/toc_compile.pl
//   opcode_tables --check SOURCE_ROOT   exit 1 (naming the file) when either differs
//
// The list is compiled in: this program is rebuilt whenever a row changes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class predicate_use { none, inlined, inlined_unlimited_heap, called };

struct row {
    int number;
    const char *name;
    int words;
    const char *file_layout;
    int builtin_arity;
    const char *compile_shape;
    predicate_use use;
    const char *predicate;
};

#define PRED(text) predicate_use::inlined, text
#define PRED_HEAP(text) predicate_use::inlined_unlimited_heap, text
#define CALLED(text) predicate_use::called, text
#define NO_PRED predicate_use::none, ""
#define OPCODE(num, name, words, addr, layout, print, arity, result, active, shape, pred, ...) \
    {num, #name, words, layout, arity, shape, pred},
const row rows[] = {
#include "core/opcode_list.inc"
};
#undef OPCODE
#undef PRED
#undef PRED_HEAP
#undef CALLED
#undef NO_PRED

// Goals that compile to an instruction of their own; the instruction is named here and its
// number comes from the list.
struct specialized {
    const char *predicate;
    int arity;
    const char *instruction;
    const char *form;
};
const specialized specialized_goals[] = {
    {"<", 2, "test_smaller", "direct"},
    {">", 2, "test_smaller", "swapped"},
    {"=<", 2, "test_smaller_or_equal", "direct"},
    {">=", 2, "test_smaller_or_equal", "swapped"},
    {"=:=", 2, "test_equal", "direct"},
    {"=\\=", 2, "test_inequal", "direct"},
    {"@<", 2, "test_term_smaller", "direct"},
    {"@>", 2, "test_term_smaller", "swapped"},
    {"@=<", 2, "test_term_smaller_or_equal", "direct"},
    {"@>=", 2, "test_term_smaller_or_equal", "swapped"},
    {"==", 2, "test_term_equal", "direct"},
    {"\\==", 2, "test_term_not_equal", "direct"},
    {"\\=", 2, "test_term_not_unify", "direct"},
    {"is", 2, "sub_integer", "arith"},
    {"=", 2, "gettval", "unify"},
    {"fail", 0, "fail", "direct"},
    {"false", 0, "fail", "direct"},
    {"true", 0, "nop", "none"},
};

const char *const shape_marker =
    "% Generated from engine/core/opcode_list.inc by tools/opcode_tables: do not edit below.\n";

[[noreturn]] void list_error(const row &r, const char *what)
{
    std::fprintf(stderr, "opcode_tables: row %d (%s): %s\n", r.number, r.name, what);
    std::exit(2);
}

int opcode_named(const char *name)
{
    for (const row &r : rows)
        if (std::strcmp(r.name, name) == 0)
            return r.number;
    std::fprintf(stderr, "opcode_tables: no instruction %s in the list\n", name);
    std::exit(2);
}

bool read_by_special_routine(const row &r)
{
    return std::strcmp(r.file_layout, "*") == 0 || std::strcmp(r.file_layout, "!") == 0;
}

// The compiler's shape: the row's own, or the kinds of its file layout.
std::string shape_of(const row &r)
{
    if (*r.compile_shape != '\0') {
        if (!read_by_special_routine(r))
            list_error(r, "an explicit compile shape on a row whose file layout gives it");
        return r.compile_shape;
    }
    if (read_by_special_routine(r))
        list_error(r, "a row read by its own routine needs an explicit compile shape");
    std::string shape = "[";
    std::istringstream operands(r.file_layout);
    std::string operand;
    while (operands >> operand) {
        static const char kinds[] = "RrYyNnInAaFfPpLlDd";
        const char *found = std::strchr(kinds, operand[0]);
        if (found == nullptr || (found - kinds) % 2 != 0)
            list_error(r, "unknown operand kind in the file layout");
        if (shape.size() > 1)
            shape += ',';
        shape += found[1];
    }
    return shape + "]";
}

// The first and last file-only rows (length 0); every other row has a handler.
int first_file_only()
{
    for (const row &r : rows)
        if (r.words == 0)
            return r.number;
    return static_cast<int>(std::size(rows));
}
int last_file_only()
{
    int last = -1;
    for (const row &r : rows)
        if (r.words == 0)
            last = r.number;
    return last;
}

std::string numbering_text()
{
    const int total = static_cast<int>(std::size(rows));
    const int first_pseudo = first_file_only(), last_pseudo = last_file_only();
    std::ostringstream out;
    out << "% The compiler's tables: every instruction of the abstract machine by name and number, and\n"
           "% the built-in predicates that compile to a single instruction.\n"
           "% Generated from engine/core/opcode_list.inc by tools/opcode_tables: do not edit.\n"
           "\n"
           "% opcode(InstructionName, Opcode): opcodes 0 to "
        << first_pseudo - 1 << " are machine instructions, " << first_pseudo << " to " << last_pseudo - 1
        << " exist\n% only in compiled-code files (label, switch cases), " << last_pseudo
        << " never occurs in a body.\n";
    if (last_pseudo + 1 < total)
        out << "% Opcodes " << last_pseudo + 1 << " to " << total - 1
            << " are machine instructions added after the file format fixed the others.\n";
    for (const row &r : rows)
        out << "opcode(" << r.name << ", " << r.number << ").\n";

    out << "\n% inline_builtin(Name, Arity, Opcode): the built-in predicate Name/Arity is the instruction\n"
           "% Opcode; its operands are the registers that hold its arguments, in argument order.\n";
    for (const row &r : rows)
        if (r.use == predicate_use::inlined || r.use == predicate_use::inlined_unlimited_heap)
            out << "inline_builtin(" << r.predicate << ", " << r.builtin_arity << ", " << r.number
                << ").\n";
    for (const row &r : rows)
        if (r.use == predicate_use::called)
            out << "% " << r.number << ", " << r.predicate << "/" << r.builtin_arity
                << ", is called, not inlined: a definition calls the instruction.\n";

    out << "\n% inline_builtin_naming(Name, Arity, InstructionName): the instruction's name for each built-in\n"
           "% predicate (\"$\" is spelled \"dollar\").\n";
    for (const row &r : rows)
        if (r.use != predicate_use::none)
            out << "inline_builtin_naming(" << r.predicate << ", " << r.builtin_arity << ", " << r.name
                << ").\n";

    out << "\n% specialized_inline_builtin(Name, Arity, Opcode, Form): goals that compile to an instruction\n"
           "% of their own rather than to a built-in instruction. Form says how the operands are laid\n"
           "% out: `direct` keeps the argument order, `swapped` exchanges the two arguments, `arith`\n"
           "% evaluates the right side into the left, `unify` unifies both sides, `none` emits nothing.\n";
    for (const specialized &s : specialized_goals)
        out << "specialized_inline_builtin(" << s.predicate << ", " << s.arity << ", "
            << opcode_named(s.instruction) << ", " << s.form << ").\n";

    out << "\n% unlimited_heap_inline_builtin(Name, Arity): built-ins that may build any amount of heap, so\n"
           "% that a heap test must follow them before more is built.\n";
    for (const row &r : rows)
        if (r.use == predicate_use::inlined_unlimited_heap)
            out << "unlimited_heap_inline_builtin(" << r.predicate << ", " << r.builtin_arity << ").\n";
    return out.str();
}

std::string shapes_text()
{
    std::ostringstream out;
    out << shape_marker;
    for (const row &r : rows)
        out << "instr_shape(" << r.number << ", " << shape_of(r) << ").\n";
    return out.str();
}

bool read_file(const std::string &path, std::string *text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}

bool write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// toc_compile.pl with its generated tail replaced; empty when the marker is missing.
std::string compiler_with_shapes(const std::string &compiler)
{
    size_t at = compiler.find(shape_marker);
    if (at == std::string::npos)
        return "";
    return compiler.substr(0, at) + shapes_text();
}

int run(const char *mode, const std::string &root)
{
    const std::string numbering_path = root + "/engine/pl/arx_numbering.pl";
    const std::string compiler_path = root + "/engine/pl/toc_compile.pl";
    for (const row &r : rows)
        if (r.number != &r - rows)
            list_error(r, "the number is not the row's position");
    std::string numbering, compiler;
    if (!read_file(compiler_path, &compiler)) {
        std::fprintf(stderr, "opcode_tables: cannot read %s\n", compiler_path.c_str());
        return 2;
    }
    read_file(numbering_path, &numbering);  // a missing file simply differs
    const std::string expected_numbering = numbering_text();
    const std::string expected_compiler = compiler_with_shapes(compiler);
    if (expected_compiler.empty()) {
        std::fprintf(stderr, "opcode_tables: %s lacks the line\n%s", compiler_path.c_str(), shape_marker);
        return 2;
    }
    if (std::strcmp(mode, "--write") == 0) {
        if (!write_file(numbering_path, expected_numbering) || !write_file(compiler_path, expected_compiler)) {
            std::fprintf(stderr, "opcode_tables: cannot write the tables under %s\n", root.c_str());
            return 2;
        }
        return 0;
    }
    int differing = 0;
    if (numbering != expected_numbering) {
        std::fprintf(stderr, "opcode_tables: %s differs from the opcode list\n", numbering_path.c_str());
        ++differing;
    }
    if (compiler != expected_compiler) {
        std::fprintf(stderr, "opcode_tables: the instr_shape/2 facts of %s differ from the opcode list\n",
                     compiler_path.c_str());
        ++differing;
    }
    if (differing > 0)
        std::fprintf(stderr, "opcode_tables: run `cmake --build <build> --target write_opcode_tables` to rewrite them\n");
    return differing > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--check") != 0)) {
        std::fprintf(stderr, "usage: opcode_tables --write|--check SOURCE_ROOT\n");
        return 2;
    }
    return run(argv[1], argv[2]);
}
