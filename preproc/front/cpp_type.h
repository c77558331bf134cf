// The types of attributes, method results and arguments in class definitions: read from
// tokens, printed back as C++ text, and kept in the cache.
#pragma once

#include <ostream>
#include <string>

#include "lex/refcount.h"
#include "lex/tokenizer.h"

class BinIOStream;

// Category codes, also the first byte of a type's cache record.
enum CppTypeCategory {
    categoryNamed = 0,
    categoryInt = 1,
    categoryFloat = 2,
    categoryDouble = 3,
    categoryVoid = 4,
    categoryPointer = 5,
    categoryTerm = 6,
};

class CppType : public RefCountObject {
public:
    explicit CppType(int constFlag) : const_(constFlag) {}
    virtual ~CppType() = default;

    virtual bool isBuiltin() const { return true; }
    virtual std::string typeName() const = 0;
    virtual void print(std::ostream& out) const = 0;
    // The category byte and the class's fields, then the const flag.
    virtual void write(BinIOStream& stream) const;
    virtual int category() const = 0;

    int isConst() const { return const_; }

protected:
    virtual void writeFields(BinIOStream&) const {}

private:
    int const_;
};

using CppTypeRef = MutableRefCountPtr<CppType>;

class CppTypeNamed : public CppType {
public:
    CppTypeNamed(int constFlag, std::string name) : CppType(constFlag), name_(std::move(name)) {}
    bool isBuiltin() const override { return false; }
    std::string typeName() const override { return name_; }
    void print(std::ostream& out) const override { out << name_; }
    int category() const override { return categoryNamed; }

protected:
    void writeFields(BinIOStream& stream) const override;

private:
    std::string name_;
};

// A numeric type with its size modifier: 0 none, 1 long, 2 long long, -1 short.
class CppTypeNum : public CppType {
public:
    CppTypeNum(int constFlag, int modifier) : CppType(constFlag), modifier_(modifier) {}
    virtual std::string baseName() const = 0;
    std::string typeName() const override { return baseName(); }
    void print(std::ostream& out) const override;
    int modifier() const { return modifier_; }

protected:
    void writeFields(BinIOStream& stream) const override;

private:
    int modifier_;
};

class CppTypeInt : public CppTypeNum {
public:
    using CppTypeNum::CppTypeNum;
    std::string baseName() const override { return "int"; }
    int category() const override { return categoryInt; }
};

class CppTypeFloat : public CppTypeNum {
public:
    using CppTypeNum::CppTypeNum;
    std::string baseName() const override { return "float"; }
    int category() const override { return categoryFloat; }
};

class CppTypeDouble : public CppTypeNum {
public:
    using CppTypeNum::CppTypeNum;
    std::string baseName() const override { return "double"; }
    int category() const override { return categoryDouble; }
};

class CppTypeVoid : public CppType {
public:
    CppTypeVoid() : CppType(0) {}
    std::string typeName() const override { return "void"; }
    void print(std::ostream& out) const override { out << "void"; }
    int category() const override { return categoryVoid; }
};

class CppTypePtr : public CppType {
public:
    CppTypePtr(int constFlag, const CppTypeRef& pointee) : CppType(constFlag), pointee_(pointee) {}
    std::string typeName() const override { return "*"; }
    void print(std::ostream& out) const override;
    int category() const override { return categoryPointer; }
    const CppTypeRef& pointee() const { return pointee_; }

protected:
    void writeFields(BinIOStream& stream) const override;

private:
    CppTypeRef pointee_;
};

// The logic-term type.
class CppTypeTerm : public CppType {
public:
    CppTypeTerm() : CppType(0) {}
    explicit CppTypeTerm(int constFlag) : CppType(constFlag) {}
    std::string typeName() const override { return "term"; }
    void print(std::ostream& out) const override { out << "term"; }
    int category() const override { return categoryTerm; }
};

// A type from tokens such as "const long int", "term", "Foo", "char const *".
CppTypeRef readCppType(Tokenizer& tokens);
// int 1, float 2, double 3, void 4, term 6, anything else 0.
int basicTypeCode(const std::string& typeName);
// A letter, then letters, digits and '_'.
bool isCppIdentifier(const std::string& text);
CppTypeRef readCppTypeRecord(BinIOStream& stream);

std::ostream& operator<<(std::ostream& out, const CppType& type);
