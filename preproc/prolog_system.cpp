// Generated-text writer.
#include "prolog_system.h"

#include <sstream>

#include "lex/text_helpers.h"
#include "module_hash.h"

namespace {

// Priority bound for a term written on its own: a whole clause line, a head argument, an argument
// of a module call, or the top of a body.
const int MAX_PRIORITY = 100000;

void writeTabs(std::ostream& out, int n)
{
    for (int i = 0; i < n; ++i) out << '\t';
}

// 0 for a conjunction chain, 1 for a disjunction chain, -1 for any other term.
int chainKind(const OperatorDef* op)
{
    // Only the first character of the operator text is looked at, and an operator with no text
    // starts no chain; writeBody calls this only for binary operators.
    if (op == nullptr || op->text().empty()) return -1;
    if (op->text()[0] == ',') return 0;
    if (op->text()[0] == ';') return 1;
    return -1;
}

bool isIfThen(PTerm* term)
{
    // True only for the binary "->" operator, whose two sides writeIfThenPart splits over two
    // lines.
    const OperatorDef* op = term->operatorDef();
    return op != nullptr && op->arity() == 2 && op->text() == "->";
}

// The term's kind is not checked: callers pass only terms whose operator they have already found
// to be binary.
PTerm* argOf(PTerm* term, int i)
{
    return static_cast<PTermComposed*>(term)->arg(i).get();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// OutputWriter

bool OutputWriter::open(const std::string& path, std::string& problem)
{
    // Any file still open is ended without a report before the new one opens; after a failure here
    // file_ and stream_ stay empty, so isOpen is false.
    close();
    auto file = std::make_unique<OutputFileBuffer>();
    if (!resolveWriteTarget(path, writtenPath_, problem) || !file->open(writtenPath_, problem)) return false;
    // The buffer is kept only once the path is resolved and the file opened.
    file_ = std::move(file);
    stream_ = std::make_unique<std::ostream>(file_.get());
    // Each successful open turns writing on again, even after setEnabled(false).
    enabled_ = 1;
    return true;
}

bool OutputWriter::close(std::string& problem)
{
    // The stream goes before the buffer it writes into.
    stream_.reset();
    // With no file there was nothing to lose, so this counts as written.
    const bool written = file_ == nullptr || file_->close(problem);
    file_.reset();
    return written;
}

void OutputWriter::close()
{
    std::string ignored;
    close(ignored);
}

void OutputWriter::writeChar(char c)
{
    // Dropped silently while disabled or with no open stream; writeText behaves the same way.
    if (isEnabled()) *stream_ << c;
}

void OutputWriter::writeNewlines(int n)
{
    for (int i = 0; i < n; ++i) writeChar('\n');
}

void OutputWriter::writeText(const std::string& text)
{
    if (isEnabled()) *stream_ << text;
}

void OutputWriter::writeTextLine(const std::string& text, int newlines)
{
    writeText(text);
    writeNewlines(newlines);
}

// ---------------------------------------------------------------------------------------------
// PrologSystem

void PrologSystem::writeTerm(PTerm* term, int maxPriority, int strict)
{
    term->printWithPriority(stream(), this, maxPriority, strict);
}

// The term and the full stop after it.
void PrologSystem::writeTermLine(PTerm* term)
{
    // The text is built in a string first so that writeClauseEnd can see its last character.
    std::ostringstream text;
    term->printWithPriority(text, this, MAX_PRIORITY, 0);
    writeText(text.str());
    writeClauseEnd(text.str());
}

// The full stop after a clause's text, with a blank before it when the text ends in a symbol
// character, which the full stop would join into one name ("X = +++ ." not "X = +++.").
void PrologSystem::writeClauseEnd(const std::string& written)
{
    // Example: "X = +++" ends in '+', so " ." is added; an empty text gets "." with no blank.
    const bool joins = !written.empty() && is_symbol_char(written.back());
    writeTextLine(joins ? " ." : ".", 1);
}

int PrologSystem::writeModuleCall(std::ostream& out, const PTermModuleCall& call)
{
    // The goal keeps its own name when the call's flag is nonzero or its module name is empty.
    const PTerm* goal = call.argConst(0).get();
    // A source without a module directive defines its predicates in user: called by name.
    if (call.flag() != 0 || call.moduleName().empty()) {
        goal->print(out, this);
        return 1;
    }
    // Example: foo(X) called in module m is written foo__M_m(X); an atom bar, or any goal that is
    // not a functor with arguments, becomes bar__M_m.
    auto* functor = dynamic_cast<const PTermFunctor*>(goal);
    if (functor != nullptr && functor->arity() > 0) {
        out << functor->name() << "__M_" << call.moduleName() << '(';
        for (int i = 0; i < functor->arity(); ++i) {
            if (i > 0) out << ',';
            functor->argConst(i)->printWithPriority(out, this, MAX_PRIORITY, 0);
        }
        out << ')';
    } else {
        goal->print(out, this);
        out << "__M_" << call.moduleName();
    }
    // Every path returns 1.
    return 1;
}

void PrologSystem::writeModuleDirective(PrologModule& module)
{
    if (!isEnabled()) return;
    writeText(":- module(" + module.moduleName() + ", [");
    bool first = true;
    // Entries go out in the order exports() yields them, with a comma before all but the first; a
    // method predicate gets its class after "::", as p::C/2 for a two-argument p of class C.
    for (auto& entry : module.exports()) {
        PredicateDef& pred = *entry.value;
        if (!first) writeChar(',');
        first = false;
        writeText(pred.name());
        if (pred.classDef() != nullptr) writeText("::" + pred.classDef()->name());
        writeText("/" + std::to_string(pred.argCount()));
    }
    // Two newlines leave a blank line after the module directive.
    writeTextLine("]).", 2);
}

void PrologSystem::writeHead(PredicateDef& record)
{
    if (!isEnabled()) return;
    writeText(record.generatedName());
    // With zero arguments the name stands alone, with no parentheses.
    if (record.argCount() == 0) return;
    writeChar('(');
    for (int i = 0; i < record.argCount(); ++i) {
        if (i > 0) writeChar(',');
        PTerm* term = record.arg(i).term.get();
        // An argument slot with no term is written as _NULL.
        if (term == nullptr)
            writeText("_NULL");
        else
            writeTerm(term, MAX_PRIORITY, 0);
    }
    writeChar(')');
}

void PrologSystem::writeImport(const ImportRecord& import)
{
    if (!isEnabled()) return;
    // Any kind other than 0 writes my_use_module.
    writeText(import.kind == 0 ? ":- use_module(" : ":- my_use_module(");
    if (import.library) writeText("library(");
    writeText(import.name);
    if (!import.specs.empty()) {
        writeText(",[");
        for (size_t i = 0; i < import.specs.size(); ++i) {
            if (i > 0) writeChar(',');
            writeText(import.specs[i]);
        }
        writeChar(']');
    }
    if (import.library) writeChar(')');
    writeTextLine(").", 1);
}

void PrologSystem::writeDirective(PTerm* term)
{
    if (!isEnabled()) return;
    writeText(":- ");
    writeTermLine(term);
}

void PrologSystem::writeQuery(PTerm* term)
{
    writeDirective(term);
}

void PrologSystem::writeFact(PTerm* term)
{
    if (!isEnabled()) return;
    writeTermLine(term);
}

void PrologSystem::writeDeclaration(PTerm* term, int kind)
{
    static const char* const words[] = {"mode", "dynamic", "meta_predicate"};
    // kind indexes words; a kind outside 0..2 writes nothing.
    if (!isEnabled() || kind < 0 || kind > 2) return;
    writeText(std::string(":- ") + words[kind] + " ");
    writeTermLine(term);
}

void PrologSystem::writeBodyLine(PTerm* term, int indent)
{
    if (!isEnabled()) return;
    // The tabs go out before the body; writeBody itself indents only the lines after the first.
    writeTabs(stream(), indent);
    std::ostringstream text;
    writeBody(text, term, MAX_PRIORITY, 0, indent);
    writeText(text.str());
    writeClauseEnd(text.str());
}

// One goal per line; the alternatives of a disjunction stand apart on their own lines, one tab
// deeper than the ';' between them.
void PrologSystem::writeBody(std::ostream& out, PTerm* term, int maxPriority, int strict, int indent)
{
    bool parenthesised = term->needsParentheses(maxPriority, strict);
    if (parenthesised) out << '(';
    const OperatorDef* op = term->operatorDef();
    // Only binary operators whose text starts with ',' or ';' form a chain; anything else is
    // printed whole.
    int kind = op != nullptr && op->arity() == 2 ? chainKind(op) : -1;
    if (kind < 0) {
        term->printAsOperand(out, this, maxPriority, strict);
    } else {
        PTerm* link = term;
        bool first = true;
        for (;;) {
            PTerm* left = argOf(link, 0);
            // For a disjunction the first alternative may be split into condition and then-part;
            // for a conjunction writeIfThenPart returns left unchanged.
            if (first) left = writeIfThenPart(out, left, op->text()[0], indent, parenthesised);
            first = false;
            // indent + kind keeps conjunction goals at indent and puts disjunction alternatives
            // one tab deeper. Example, indent 1 and (a;b): a after two tabs, then a line with one
            // tab and ';', then b after two tabs.
            writeBody(out, left, op->priority(), op->strict(0), indent + kind);
            if (kind == 0) {
                out << ",\n";
                writeTabs(out, indent);
            } else {
                out << '\n';
                writeTabs(out, indent);
                out << ";\n";
                writeTabs(out, indent + 1);
            }
            PTerm* right = argOf(link, 1);
            // When the right side has the same operator object, the chain goes on without new
            // parentheses; a left-nested chain is written by the recursive call instead.
            if (right->operatorDef() == op) {
                link = right;
                continue;
            }
            writeBody(out, right, op->priority(), op->strict(1), indent + kind);
            break;
        }
    }
    if (parenthesised) {
        // A parenthesised disjunction closes on its own line at indent.
        if (kind == 1) {
            out << '\n';
            writeTabs(out, indent);
        }
        out << ')';
    }
}

PTerm* PrologSystem::writeIfThenPart(std::ostream& out, PTerm* term, char separator, int indent,
                                     bool parenthesised)
{
    // Conjunctions get no split and no extra layout.
    if (separator != ';') return term;
    if (isIfThen(term)) {
        const OperatorDef* arrow = term->operatorDef();
        argOf(term, 0)->printAsOperand(out, this, arrow->priority(), arrow->strict(0));
        // Example: (c -> t ; e) writes c, then " ->", then t on the next line, one tab deeper than
        // indent.
        out << " ->\n";
        writeTabs(out, indent + 1);
        return argOf(term, 1);
    }
    // A parenthesised first alternative starts on a new line; otherwise a tab follows the text
    // already on the line.
    if (parenthesised) {
        out << '\n';
        writeTabs(out, indent + 1);
    } else {
        out << '\t';
    }
    return term;
}

void PrologSystem::writeVariableHead(const std::string& name, int n)
{
    if (!isEnabled()) return;
    writeText(name);
    // Example: name p with n 2 writes p(A0,A1); an n of 0 or less writes p alone.
    if (n <= 0) return;
    writeChar('(');
    for (int i = 0; i < n; ++i) {
        if (i > 0) writeChar(',');
        writeText("A" + std::to_string(i));
    }
    writeChar(')');
}
