// Translation of clause bodies and directives written with the object notation (typed
// variables, new, :=, the scope operator and ?(Expr)) into plain goals.
#pragma once

#include <string>
#include <vector>

#include "front/class_def.h"
#include "front/pterm.h"
#include "front/term_parser.h"

class PrologParser;
class PredicateDef;

// What the translator knows about one variable of a clause: its class, and the goal that
// gives it its value (an attribute read or an arithmetic value) until that goal is emitted.
struct VariableEntry : public RefCountObject {
    MutableRefCountPtr<PTerm> variable;
    MutableRefCountPtr<PTerm> value;        // object read from (null: This) or the expression
    ClassDefAttribute* attribute = nullptr; // set for attribute entries
    ClassDef* typeClass = nullptr;
    int fetched = 0;
    int needsFetch = 1;
    int mode = 0;                           // 0 plain, 1 arithmetic value
};

// The entries known at one level of a clause, by name and in insertion order.
class VariableScope : public RefCountObject {
public:
    VariableEntry* find(const std::string& key) const;
    void add(const std::string& key, VariableEntry* entry);
    const std::vector<std::pair<std::string, MutableRefCountPtr<VariableEntry>>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, MutableRefCountPtr<VariableEntry>>> entries_;
};

class MethodTranslator {
public:
    MethodTranslator(ClassDef* currentClass, PrologParser* parser, PTermParser* termParser);

    void setStatic(bool flag) { static_ = flag ? 1 : 0; }
    bool usesThis() const { return usesThis_ != 0; }

    MutableRefCountPtr<PTerm> translate(const MutableRefCountPtr<PTerm>& term);
    MutableRefCountPtr<PTerm> walkSubTerm(const MutableRefCountPtr<PTerm>& term);
    // A directive: the translation with the prelude of the outermost scope in front.
    MutableRefCountPtr<PTerm> translateDirective(PTerm* term);
    // Puts the goals of the outermost scope's unfetched entries in front of goal (null: none).
    MutableRefCountPtr<PTerm> withOutermostPrelude(const MutableRefCountPtr<PTerm>& goal);

private:
    MutableRefCountPtr<PTerm> translateDisjunction(PTermComposed* term);
    MutableRefCountPtr<PTerm> joinBranches(PTermComposed* node, VariableScope& left, VariableScope& right,
                                           MutableRefCountPtr<PTerm> rightTerm);
    MutableRefCountPtr<PTerm> translateIfThen(PTermComposed* term);
    MutableRefCountPtr<PTerm> translateConjunction(PTermComposed* term);
    MutableRefCountPtr<PTerm> joinConjunction(PTermComposed* link, const MutableRefCountPtr<PTerm>& first,
                                              const MutableRefCountPtr<PTerm>& rest);
    MutableRefCountPtr<PTerm> translateGoal(const MutableRefCountPtr<PTerm>& goal);
    void walkGoalArguments(PTerm* goal);
    void walkArguments(PTermComposed* term);
    void walkArgumentRange(PTermComposed* term, int from, int to);
    MutableRefCountPtr<PTerm> rewriteGoal(const MutableRefCountPtr<PTerm>& goal);

    VariableEntry* findEntry(const std::string& key) const;
    // The entry whose variable is named so, whatever its key.
    VariableEntry* findEntryHolding(const std::string& name) const;
    VariableEntry* addEntry(const std::string& key, const MutableRefCountPtr<PTerm>& variable);
    VariableEntry* lookupVariable(PTerm* variable);
    void addTypedVariable(const std::string& type, PTerm* variable);
    MutableRefCountPtr<PTerm> freshVariable(const std::string& prefix);
    MutableRefCountPtr<PTerm> thisVariable();
    MutableRefCountPtr<PTerm> prelude(VariableScope& scope, const MutableRefCountPtr<PTerm>& goal);
    MutableRefCountPtr<PTerm> entryGoal(VariableEntry& entry);

    MutableRefCountPtr<PTerm> rewriteCall(const MutableRefCountPtr<PTerm>& call);
    void checkArguments(ClassDefMethod* method, PTermComposed* call);
    MutableRefCountPtr<PTerm> qualify(ClassDefMethod* method, const MutableRefCountPtr<PTerm>& call);
    MutableRefCountPtr<PTerm> virtualDispatch(const MutableRefCountPtr<PTerm>& call, PTerm* object);
    MutableRefCountPtr<PTerm> createObject(const MutableRefCountPtr<PTerm>& goal);
    MutableRefCountPtr<PTerm> assign(const MutableRefCountPtr<PTerm>& goal);
    MutableRefCountPtr<PTerm> scopeAccess(const MutableRefCountPtr<PTerm>& term);
    MutableRefCountPtr<PTerm> methodCall(ClassDef* classDef, const MutableRefCountPtr<PTerm>& call,
                                         PTerm* object, const MutableRefCountPtr<PTerm>& original);
    MutableRefCountPtr<PTerm> attributeAccess(PTerm* object, PTerm* attribute, PTerm* context);
    ClassDef* classOfVariable(PTerm* variable);

    bool isSuperClassOfCurrent(ClassDef* classDef) const;
    const OperatorDef* systemOperator(int index) const;
    bool isOperator(PTerm* term, int index) const;
    MutableRefCountPtr<PTerm> conjunction(const MutableRefCountPtr<PTerm>& a, const MutableRefCountPtr<PTerm>& b);

    ClassDef* currentClass_;
    std::vector<MutableRefCountPtr<VariableScope>> scopes_;
    PTermParser* termParser_;
    PrologParser* parser_;
    int static_ = 1;
    int freshCounter_ = 0;
    int usesThis_ = 0;
};

// Translates the body of one clause of record (null body: a fact); returns the body to write,
// null when the clause stays a fact. Also names the object argument of instance methods.
// Refuses ("term nested too deeply") a clause part or directive too deep to translate.
void refuseDeepTerm(PrologParser* parser, PTerm* term);
MutableRefCountPtr<PTerm> translateClauseBody(PrologParser* parser, PredicateDef* record, PTerm* body,
                                              const SourcePosition& position);
