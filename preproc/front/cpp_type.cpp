/*
 * Gives the type classes their C++ text, a binary cache record and a reader for that record, and
 * parses types from tokens. A record is the category byte, the class's own fields, then the const
 * flag; readRecord takes them back in that order. A pointer's record holds its pointee's whole
 * record before its own flag. Token parsing takes an optional leading const, size words and one
 * base word, then any run of '*' and 'const *', each wrapping the type read so far in a pointer.
 */
#include "front/cpp_type.h"

#include <cctype>
#include <cstdint>

#include "front/binio.h"

std::ostream& operator<<(std::ostream& out, const CppType& type) {
    type.print(out);
    return out;
}

// ---- printing and cache records ----

void CppTypeNum::print(std::ostream& out) const {
    if (isConst()) out << "const ";
    // E.g. a const int with modifier 2 prints 'const long long int'.
    if (modifier_ == 1) out << "long ";
    if (modifier_ == 2) out << "long long ";
    if (modifier_ == -1) out << "short ";
    out << baseName();
}

// A const pointer to int, CppTypePtr(1, int), prints 'int' + ' const ' + '*', that is 'int const
// *'.
void CppTypePtr::print(std::ostream& out) const {
    pointee_->print(out);
    if (isConst()) out << " const ";
    out << '*';
}

void CppType::write(BinIOStream& stream) const {
    stream.writeTag(static_cast<char>(category()));
    writeFields(stream);
    stream.writeInt(isConst());
}

void CppTypeNamed::writeFields(BinIOStream& stream) const { stream.writeString(name_); }

void CppTypeNum::writeFields(BinIOStream& stream) const {
    // The modifier is stored as four bytes, lowest first, of its 32-bit pattern. So -1 becomes FF
    // FF FF FF, and readModifier turns that back into -1 through int32_t.
    auto bits = static_cast<uint32_t>(modifier_);
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
    stream.writeRaw(bytes, 4);
}

void CppTypePtr::writeFields(BinIOStream& stream) const { pointee_->write(stream); }

namespace {

int readModifier(BinIOStream& stream) {
    unsigned char bytes[4];
    stream.readRaw(bytes, 4);
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// Pointer records nest; a corrupt file must not recurse without end.
constexpr int maxPointerDepth = 64;

CppTypeRef readRecord(BinIOStream& stream, int depth) {
    // depth counts nested pointer records from 0 at the top; a depth above 64 throws instead of
    // recursing further.
    if (depth > maxPointerDepth) throw stream.error("Type record nested too deeply");
    int category = static_cast<unsigned char>(stream.readTag());
    switch (category) {
    case categoryNamed: {
        // The name is read into a local first so that it is taken before the const flag, since the
        // order in which function arguments are evaluated is not fixed.
        std::string name = stream.readString();
        return new CppTypeNamed(stream.readInt(), name);
    }
    case categoryInt: {
        // Likewise the modifier's four bytes must be read before the const flag that follows them
        // in the stream.
        int modifier = readModifier(stream);
        return new CppTypeInt(stream.readInt(), modifier);
    }
    case categoryFloat: {
        int modifier = readModifier(stream);
        return new CppTypeFloat(stream.readInt(), modifier);
    }
    case categoryDouble: {
        int modifier = readModifier(stream);
        return new CppTypeDouble(stream.readInt(), modifier);
    }
    case categoryPointer: {
        CppTypeRef pointee = readRecord(stream, depth + 1);
        return new CppTypePtr(stream.readInt(), pointee);
    }
    case categoryTerm:
        return new CppTypeTerm(stream.readInt());
    default:  // void, and any unknown category reads as void
        // The const flag is still read so the stream stays aligned for the next record, and the
        // void comes back non-const.
        stream.readInt();
        return new CppTypeVoid;
    }
}

}  // namespace

CppTypeRef readCppTypeRecord(BinIOStream& stream) { return readRecord(stream, 0); }

// ---- reading from tokens ----

bool isCppIdentifier(const std::string& text) {
    // The first character must be a letter, so '_x' and '2x' are rejected, while '_' and digits
    // may follow.
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

int basicTypeCode(const std::string& typeName) {
    if (typeName == "int") return categoryInt;
    if (typeName == "float") return categoryFloat;
    if (typeName == "double") return categoryDouble;
    if (typeName == "void") return categoryVoid;
    if (typeName == "term") return categoryTerm;
    // 0 is also categoryNamed, so every non-basic name maps to the named category.
    return 0;
}

namespace {

// Like Tokenizer::accept, but the end of the input is simply no match.
bool acceptAtMost(Tokenizer& tokens, const std::string& text) {
    tokens.read_token();
    if (tokens.token() == text) return true;
    // An empty token means the input ended, and nothing is pushed back.
    if (!tokens.token().empty()) tokens.push_back_token();
    return false;
}

int readSizeModifier(Tokenizer& tokens) {
    int modifier = 0;
    // 'long long' gives 2, 'long' gives 1 and 'short' gives -1; 'long short' throws.
    if (tokens.accept("long")) modifier = tokens.accept("long") ? 2 : 1;
    if (tokens.accept("short")) {
        if (modifier != 0) throw tokens.make_error("conflicting long/short modifiers");
        modifier = -1;
    }
    return modifier;
}

CppTypeRef readBaseType(Tokenizer& tokens, int constFlag) {
    // float takes no size word, double takes only 'long', and every other base word takes none.
    // void refuses a leading const and is built non-const, while term and named types keep the
    // flag.
    int modifier = readSizeModifier(tokens);
    std::string word = tokens.get_token();
    if (word == "int") return new CppTypeInt(constFlag, modifier);
    if (word == "float") {
        if (modifier != 0) throw tokens.make_error("float can not be made long or short");
        return new CppTypeFloat(constFlag, modifier);
    }
    if (word == "double") {
        if (modifier != 0 && modifier != 1) throw tokens.make_error("double can only be std or long");
        return new CppTypeDouble(constFlag, modifier);
    }
    if (modifier != 0) throw tokens.make_error("non-numeric types can not be long/short");
    if (word == "void") {
        if (constFlag) throw tokens.make_error("void can not be const");
        return new CppTypeVoid;
    }
    if (word == "term") return new CppTypeTerm(constFlag);
    if (!isCppIdentifier(word)) throw tokens.make_error("type name expected");
    return new CppTypeNamed(constFlag, word);
}

CppTypeRef readTypeBody(Tokenizer& tokens, int constFlag, int depth) {
    CppTypeRef type;
    // Brackets group a type. The inner type gets the same leading const, and depth bounds how
    // deeply brackets may nest.
    if (tokens.accept("(")) {
        if (depth > maxPointerDepth) throw tokens.make_error("type nested too deeply");
        type = readTypeBody(tokens, constFlag, depth + 1);
        if (!acceptAtMost(tokens, ")")) throw tokens.make_error("')' expected");
    } else {
        type = readBaseType(tokens, constFlag);
    }
    // E.g. 'const char * const *': the base is char with const 1, '*' wraps it in a plain pointer,
    // and 'const *' wraps that in a const pointer, which prints 'const char* const *'.
    for (;;) {
        if (acceptAtMost(tokens, "*")) {
            type = new CppTypePtr(0, type);
        } else if (acceptAtMost(tokens, "const")) {
            // 'const' after a type is only allowed directly before '*'.
            if (!acceptAtMost(tokens, "*")) throw tokens.make_error("const after type");
            type = new CppTypePtr(1, type);
        } else {
            return type;
        }
    }
}

}  // namespace

CppTypeRef readCppType(Tokenizer& tokens) {
    // A leading const belongs to the base type, not to any pointer read after it.
    int constFlag = tokens.accept("const") ? 1 : 0;
    return readTypeBody(tokens, constFlag, 0);
}
