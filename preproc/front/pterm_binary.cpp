// The compact binary form of terms: a tag byte, then 32-bit little-endian integers and
// 8-byte doubles.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "front/pterm.h"

namespace {

enum BinaryTag : uint8_t { tagAtom = 0, tagVariable = 1, tagInteger = 2, tagFloat = 3, tagStructure = 4, tagList = 5 };

// Every written term starts with one of these tag bytes; the payload that follows depends on the
// tag.
void writeTag(std::ostream& out, BinaryTag tag) { out.put(static_cast<char>(tag)); }

// Writes the least significant byte first whatever the host's byte order, so -2 comes out as FE FF
// FF FF; the unsigned cast keeps the shifts defined for negative values.
void writeInt32(std::ostream& out, int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// memcpy takes the double's bit pattern without aliasing it through a pointer cast; the eight
// bytes then go out low byte first, like writeInt32.
void writeDouble(std::ostream& out, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out.put(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class NumberForm { none, integer, real };

// An optional sign, then a digit, then only digits (an integer) or digits with '.', 'e', 'E'
// and signs that the standard conversion takes whole (a real).
NumberForm numberForm(const std::string& text) {
    // A lone sign ("-" or "+") makes start equal to the size, and an empty text gives 0 == 0, so
    // both are no number.
    size_t start = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (start >= text.size() || !isDigit(text[start])) return NumberForm::none;
    bool allDigits = true;
    for (size_t i = start; i < text.size(); ++i) allDigits = allDigits && isDigit(text[i]);
    if (allDigits) return NumberForm::integer;
    // The first character is known to be a digit here; strtod has to use up the whole text, so
    // "1.5x" or "1e" stop early and count as no number.
    char* rest = nullptr;
    std::strtod(text.c_str(), &rest);
    return *rest == '\0' ? NumberForm::real : NumberForm::none;
}

}  // namespace

// nil_ stays -1 until the first call, so "[]" is looked up at most once per table while lookup
// returns a number of 0 or more.
int PTermSymTable::nilSymbol() {
    if (nil_ < 0) nil_ = lookup("[]", 0);
    return nil_;
}

int PTermBinaryContext::variableNumber(const std::string& name) {
    // "_" gets a fresh number and is never stored, so X, _, X, _ are numbered 0, 1, 0, 2.
    if (name == "_") return counter_++;
    if (const int* known = variables_.lookup(name)) return *known;
    variables_.insert(name, counter_);
    return counter_++;
}

// The form of any term class without its own writer: the "[]" atom.
void PTerm::writeBinary(std::ostream& out, PTermBinaryContext& context) const {
    writeTag(out, tagAtom);
    writeInt32(out, context.symbols().nilSymbol());
}

void PTermSimple::writeBinary(std::ostream& out, PTermBinaryContext& context) const {
    // The variable test comes before the number test; a negative number's text such as "-5" fails
    // it and is read as an integer by numberForm.
    if (!text_.empty() && ((text_[0] >= 'A' && text_[0] <= 'Z') || text_[0] == '_')) {
        writeTag(out, tagVariable);
        writeInt32(out, context.variableNumber(text_));
        return;
    }
    switch (numberForm(text_)) {
    case NumberForm::integer:
        writeTag(out, tagInteger);
        writeInt32(out, static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(text_.c_str(), nullptr, 10))));
        return;
    case NumberForm::real:
        writeTag(out, tagFloat);
        writeDouble(out, std::strtod(text_.c_str(), nullptr));
        return;
    case NumberForm::none:
        writeTag(out, tagAtom);
        writeInt32(out, context.symbols().lookup(text_, 0));
        return;
    }
}

void PTermInt::writeBinary(std::ostream& out, PTermBinaryContext&) const {
    writeTag(out, tagInteger);
    writeInt32(out, value_);
}

void PTermComposed::writeArguments(std::ostream& out, PTermBinaryContext& context) const {
    for (const auto& arg : args_) arg->writeBinary(out, context);
}

void PTermFunctor::writeBinary(std::ostream& out, PTermBinaryContext& context) const {
    writeTag(out, tagStructure);
    // The symbol is looked up by name and arity together, so foo/1 and foo/2 get different
    // numbers.
    writeInt32(out, context.symbols().lookup(name_, arity()));
    writeInt32(out, arity());
    writeArguments(out, context);
}

void PTermOp::writeHeader(std::ostream& out, PTermBinaryContext& context) const {
    writeTag(out, tagStructure);
    writeInt32(out, context.symbols().lookup(def_->text(), arity()));
    writeInt32(out, arity());
}

// In prefix order along a chain without recursion on its spine: each node's header and the
// arguments before the spine top-down, the last node whole, the arguments after it bottom-up.
void PTermOp::writeBinary(std::ostream& out, PTermBinaryContext& context) const {
    // For a+b+c, parsed as +(+(a,b),c) with spine index 0, the chain is outer then inner, and the
    // output is header, header, a, b, c: the same prefix order a recursive walk gives.
    std::vector<const PTermOp*> chain = operatorChain(this);
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i]->writeHeader(out, context);
        for (int a = 0; a < chain[i]->chainIndex(); ++a) chain[i]->argConst(a)->writeBinary(out, context);
    }
    chain.back()->writeHeader(out, context);
    chain.back()->writeArguments(out, context);
    // Counts i down from chain.size() - 2 to 0, so the arguments after the spine come out
    // innermost node first.
    for (size_t i = chain.size() - 1; i-- > 0;)
        for (int a = chain[i]->chainIndex() + 1; a < chain[i]->arity(); ++a)
            chain[i]->argConst(a)->writeBinary(out, context);
}

void PTermList::writeBinary(std::ostream& out, PTermBinaryContext& context) const {
    writeTag(out, tagList);
    // The count leaves out the tail, which follows the elements as one more term.
    int elements = elementCount();
    writeInt32(out, elements);
    for (int i = 0; i < elements; ++i) argConst(i)->writeBinary(out, context);
    // A list without '|' is closed by the "[]" atom.
    if (PTermPtr rest = tail()) {
        rest->writeBinary(out, context);
    } else {
        writeTag(out, tagAtom);
        writeInt32(out, context.symbols().nilSymbol());
    }
}

void PTermTyped::writeBinary(std::ostream& out, PTermBinaryContext& context) const {
    // Only the variable is written; the type name has no binary form.
    if (arity() > 0) argConst(0)->writeBinary(out, context);
}

void PTermModuleCall::writeBinary(std::ostream& out, PTermBinaryContext& context) const {
    // Only the goal is written; the module name and the flag are left out.
    if (arity() > 0) argConst(0)->writeBinary(out, context);
}
