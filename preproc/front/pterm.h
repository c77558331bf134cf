// The terms the preprocessor reads, rewrites and writes back as text: reference counted,
// positioned in their source, printed with the fewest parentheses the operators allow.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "front/operator_def.h"
#include "lex/refcount.h"
#include "lex/source_position.h"
#include "lex/string_key_hash.h"

class PTermModuleCall;
class PTermBinaryContext;

// Kind codes of the term classes.
enum PTermKind {
    kindVariable = 1,
    kindInteger = 2,
    kindNegative = 3,
    kindToken = 4,
    kindTyped = 5,
    kindFunctor = 6,
    kindOp = 7,
    kindList = 8,
    kindBraceList = 9,
    kindModuleCall = 12,
};

// Hook of the generated-text writer: writes a module call its own way and returns non-zero,
// or returns 0 to leave it to the term printer.
class PTermWriter {
public:
    virtual ~PTermWriter() = default;
    virtual int writeModuleCall(std::ostream& out, const PTermModuleCall& call);
};

class PTerm : public RefCountObject {
public:
    PTerm() = default;
    explicit PTerm(const SourcePosition& position) : position_(position) {}
    virtual ~PTerm() = default;

    virtual int kind() const = 0;
    virtual void print(std::ostream& out, PTermWriter* writer) const = 0;
    virtual void writeBinary(std::ostream& out, PTermBinaryContext& context) const;
    virtual int priority() const { return 0; }
    virtual int arity() const { return 0; }
    virtual const OperatorDef* operatorDef() const { return nullptr; }
    virtual void unquote() {}

    // Parentheses are needed when the flag is set, the priority exceeds max, or equals it
    // where the place is strict.
    bool needsParentheses(int max, int strict) const;
    void printWithPriority(std::ostream& out, PTermWriter* writer, int max, int strict) const;
    // As the operand of an operator: as printWithPriority, but an atom that names an operator
    // is bracketed, for only then is it an atom there.
    void printAsOperand(std::ostream& out, PTermWriter* writer, int max, int strict) const;
    std::string toString() const;
    // The priority an enclosing operator checks: 0 inside parentheses.
    int checkedPriority() const { return parentheses_ ? 0 : priority(); }

    bool parentheses() const { return parentheses_ != 0; }
    void setParentheses(bool on = true) { parentheses_ = on ? 1 : 0; }
    const SourcePosition& position() const { return position_; }
    void setPosition(const SourcePosition& position) { position_ = position; }

private:
    int parentheses_ = 0;
    SourcePosition position_;
};

using PTermPtr = MutableRefCountPtr<PTerm>;

std::ostream& operator<<(std::ostream& out, const PTerm& term);

// A token term: a variable, a number or any other token, its text kept as written.
class PTermSimple : public PTerm {
public:
    explicit PTermSimple(int kind) : kind_(kind) {}
    PTermSimple(std::string text, int kind) : text_(std::move(text)), kind_(kind) {}
    PTermSimple(std::string text, int kind, const SourcePosition& position)
        : PTerm(position), text_(std::move(text)), kind_(kind) {}

    int kind() const override { return kind_; }
    void print(std::ostream& out, PTermWriter* writer) const override;
    void writeBinary(std::ostream& out, PTermBinaryContext& context) const override;
    void unquote() override;
    const std::string& text() const { return text_; }
    // An atom that names an operator (see printAsOperand).
    bool operatorName() const { return operatorName_; }
    void setOperatorName(bool on = true) { operatorName_ = on; }

private:
    std::string text_;
    int kind_;
    bool operatorName_ = false;
};

class PTermInt : public PTerm {
public:
    explicit PTermInt(int value) : value_(value) {}
    PTermInt(int value, const SourcePosition& position) : PTerm(position), value_(value) {}

    int kind() const override { return kindInteger; }
    void print(std::ostream& out, PTermWriter* writer) const override;
    void writeBinary(std::ostream& out, PTermBinaryContext& context) const override;
    int value() const { return value_; }

private:
    int value_;
};

class PTermComposed : public PTerm {
public:
    using PTerm::PTerm;
    // Frees a long chain of nested terms (a conjunction of many goals) link by link.
    ~PTermComposed() override;

    int arity() const override { return static_cast<int>(args_.size()); }
    // Unquotes every token below, walking the term with its own stack.
    void unquote() override;

    void addArg(const PTermPtr& term) { args_.push_back(term); }
    void setArg(int i, const PTermPtr& term) { args_.at(static_cast<size_t>(i)) = term; }
    PTermPtr& arg(int i) { return args_.at(static_cast<size_t>(i)); }
    const PTermPtr& argConst(int i) const { return args_.at(static_cast<size_t>(i)); }
    std::vector<PTermPtr>& args() { return args_; }
    const std::vector<PTermPtr>& args() const { return args_; }
    // Appends n fresh variables A0 .. A(n-1).
    void addArgumentVariables(int n);

protected:
    // '(' arguments separated by ',' ')', nothing without arguments.
    void printArguments(std::ostream& out, PTermWriter* writer, char open, char close) const;
    void writeArguments(std::ostream& out, PTermBinaryContext& context) const;

private:
    std::vector<PTermPtr> args_;
};

class PTermFunctor : public PTermComposed {
public:
    PTermFunctor() = default;
    explicit PTermFunctor(std::string name) : name_(std::move(name)) {}
    PTermFunctor(std::string name, const SourcePosition& position) : PTermComposed(position), name_(std::move(name)) {}

    int kind() const override { return kindFunctor; }
    void print(std::ostream& out, PTermWriter* writer) const override;
    void writeBinary(std::ostream& out, PTermBinaryContext& context) const override;
    const std::string& name() const { return name_; }
    std::string& nameRef() { return name_; }

private:
    std::string name_;
};

// An operator term; the definition lives as long as the syntax that holds it.
class PTermOp : public PTermComposed {
public:
    explicit PTermOp(const OperatorDef* def) : def_(def) {}
    PTermOp(const OperatorDef* def, const PTermPtr& left, const PTermPtr& right);

    int kind() const override { return kindOp; }
    void print(std::ostream& out, PTermWriter* writer) const override;
    void writeBinary(std::ostream& out, PTermBinaryContext& context) const override;
    int priority() const override { return def_->priority(); }
    const OperatorDef* operatorDef() const override { return def_; }
    // The index of the argument that continues a chain of operators of this priority (the
    // spine of a long sum, a disjunction or a conjunction): an unparenthesised operator term
    // of the same priority in a place that allows it; -1 when there is none. Walks follow the
    // spine in a loop, so a flat chain of any length costs no native stack.
    int chainIndex() const;

private:
    bool prefixForm() const { return def_->isPrefix() && arity() == 1; }
    bool infixForm() const { return def_->isInfix() && arity() == 2; }
    bool postfixForm() const { return def_->isPostfix() && arity() == 1; }
    bool operatorForm() const { return prefixForm() || infixForm() || postfixForm(); }
    // The printed pieces from..to-1: prefix form is name, operand; infix form is left operand,
    // name, right operand; postfix form is operand, name.
    void printPieces(std::ostream& out, PTermWriter* writer, int from, int to) const;
    int pieceOfArgument(int i) const { return prefixForm() ? 1 : 2 * i; }
    int pieceCount() const { return infixForm() ? 3 : 2; }
    void writeHeader(std::ostream& out, PTermBinaryContext& context) const;

    const OperatorDef* def_;
};

// The chain index of an operator term (see PTermOp::chainIndex); -1 for any other term.
int operatorChainIndex(const PTerm* term);

// The nodes of the operator chain that starts at term, term first; just term when it starts
// no chain.
std::vector<const PTermOp*> operatorChain(const PTermOp* term);

class PTermList : public PTermComposed {
public:
    PTermList() = default;
    explicit PTermList(const SourcePosition& position) : PTermComposed(position) {}

    int kind() const override { return kindList; }
    void print(std::ostream& out, PTermWriter* writer) const override;
    void writeBinary(std::ostream& out, PTermBinaryContext& context) const override;
    int elementCount() const { return arity() - (tail_ ? 1 : 0); }
    // The last argument when it is the tail after '|', else null.
    PTermPtr tail() const { return tail_ && arity() > 0 ? argConst(arity() - 1) : PTermPtr(); }
    bool hasTail() const { return tail_ != 0; }
    void setTail(bool on = true) { tail_ = on ? 1 : 0; }

private:
    int tail_ = 0;
};

class PTermBraceList : public PTermComposed {
public:
    PTermBraceList() = default;
    explicit PTermBraceList(const SourcePosition& position) : PTermComposed(position) {}

    int kind() const override { return kindBraceList; }
    void print(std::ostream& out, PTermWriter* writer) const override;
    // A brace list has no binary form: nothing is written.
    void writeBinary(std::ostream&, PTermBinaryContext&) const override {}
};

// A variable declared with a type name ("point P"); prints as the variable alone.
class PTermTyped : public PTermComposed {
public:
    explicit PTermTyped(std::string typeName) : typeName_(std::move(typeName)) {}
    PTermTyped(std::string typeName, const PTermPtr& variable, const SourcePosition& position = SourcePosition());

    int kind() const override { return kindTyped; }
    void print(std::ostream& out, PTermWriter* writer) const override;
    void writeBinary(std::ostream& out, PTermBinaryContext& context) const override;
    const std::string& typeName() const { return typeName_; }

private:
    std::string typeName_;
};

// A call of a goal in another module; flag 1 for the user-module form.
class PTermModuleCall : public PTermComposed {
public:
    explicit PTermModuleCall(int flag) : flag_(flag) {}
    PTermModuleCall(int flag, const SourcePosition& position) : PTermComposed(position), flag_(flag) {}

    int kind() const override { return kindModuleCall; }
    void print(std::ostream& out, PTermWriter* writer) const override;
    void writeBinary(std::ostream& out, PTermBinaryContext& context) const override;
    const std::string& moduleName() const { return moduleName_; }
    void setModuleName(const std::string& name) { moduleName_ = name; }
    int flag() const { return flag_; }

private:
    std::string moduleName_;
    int flag_;
};

// Maps a term to its replacement; applied top-down by rewriteTerm.
class PTermRewriter {
public:
    virtual ~PTermRewriter() = default;
    virtual PTermPtr rewrite(const PTermPtr& term) = 0;
};

// Replaces the node first, then visits each argument of the result, putting an argument
// back only when its visit returned a different term.
PTermPtr rewriteTerm(const PTermPtr& term, PTermRewriter& rewriter);

// ---- binary form ----

// Numbers the atoms and functors of the binary term form.
class PTermSymTable {
public:
    virtual ~PTermSymTable() = default;
    virtual int lookup(const std::string& name, int arity) = 0;
    // The number of "[]", looked up once.
    int nilSymbol();

private:
    int nil_ = -1;
};

class PTermBinaryContext {
public:
    explicit PTermBinaryContext(PTermSymTable& symbols) : symbols_(symbols) {}
    PTermSymTable& symbols() { return symbols_; }
    // The number of a named variable, numbered from 0 by first appearance; "_" is fresh.
    int variableNumber(const std::string& name);

private:
    PTermSymTable& symbols_;
    StringKeyHash<int> variables_;
    int counter_ = 0;
};
