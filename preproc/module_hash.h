// Module records, predicate records and the #define table of the translator, and the cache
// file that holds modules, defines and classes between runs.
#pragma once

#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "front/binio.h"
#include "front/class_def.h"
#include "front/pterm.h"
#include "front/term_parser.h"
#include "lex/refcount.h"
#include "lex/string_key_hash.h"

class PrologModule;
class PrologSystem;

// One head argument of a predicate record. Only the term changes after creation; the type
// words travel with copies of the record.
struct PredicateArg {
    std::string name;
    MutableRefCountPtr<PTerm> term;
    int typeCode = 0;      // 0 unknown, 2 int, 3 float, 4 atom, 10 term
    int typeExtra = 1;
    int last = 0;

    void print(std::ostream& out) const;
};

// Declaration bits of a predicate record.
enum PredicateDeclaration { DECL_UNFAILABLE = 1, DECL_SWITCH = 2, DECL_AUTODEBUG = 4 };

std::string makePredicateKey(const std::string& name, int arity);

// A predicate of a module; attached to a class method as its visitor when it implements one.
class PredicateDef : public RefCountObject, public ClassDefVisitor {
public:
    PredicateDef();
    PredicateDef(const std::string& name, ClassDef* classDef, PrologModule* module);
    ~PredicateDef() override;

    void write(BinIOStream& stream) override;
    void visit(ClassDef* classDef) override;
    void print(std::ostream& out) const override;
    // Reads the cached record: argument count, name, defining module.
    virtual void read(BinIOStream& stream);

    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    ClassDef* classDef() const { return classDef_.get(); }
    ClassDefMethod* method() const { return method_; }
    void setMethod(ClassDefMethod* method) { method_ = method; }
    PrologModule* module() const { return module_; }

    std::string key() const;
    std::string fullKey() const;
    std::string callName() const;       // class prefix and name, without the unfail suffix
    std::string generatedName() const;  // the name its clauses are written under
    MutableRefCountPtr<PTerm> buildHead() const;

    int argCount() const { return static_cast<int>(args_.size()); }
    PredicateArg& arg(int i) { return args_[i]; }
    const PredicateArg& arg(int i) const { return args_[i]; }
    void appendArg(const PredicateArg& arg) { args_.push_back(arg); }
    void insertEmptyFirstArg() { args_.insert(args_.begin(), PredicateArg{}); }
    void removeFirstArg() { if (!args_.empty()) args_.erase(args_.begin()); }
    void appendEmptyArgs(int n) { args_.resize(args_.size() + n); }
    void clearArgTerms();
    int visibleArgCount() const { return isStatic_ ? argCount() : argCount() - 1; }

    void mergeFrom(const PredicateDef& other, bool copyTerms);

    bool isDefined() const { return defined_ != 0; }
    void setDefined() { defined_ = 1; }
    bool isExported() const { return exported_ != 0; }
    void setExported() { exported_ = 1; }
    int declarations() const { return declarations_; }
    void addDeclaration(int bit) { declarations_ |= bit; }
    bool hasDeclaration(int bit) const { return (declarations_ & bit) != 0; }
    int clauseCount() const { return clauseCount_; }
    void setClauseCount(int n) { clauseCount_ = n; }
    bool isStatic() const { return isStatic_ != 0; }
    void setStatic(bool flag) { isStatic_ = flag ? 1 : 0; }

private:
    std::string name_;
    MutableRefCountPtr<ClassDef> classDef_;
    ClassDefMethod* method_ = nullptr;
    PrologModule* module_ = nullptr;
    std::vector<PredicateArg> args_;
    int defined_ = 0;
    int exported_ = 0;
    int declarations_ = 0;
    int clauseCount_ = 0;
    int isStatic_ = 1;
    // A defining module met for the first time inside this record of a cache file belongs to
    // no table; the record keeps it alive.
    std::vector<MutableRefCountPtr<PrologModule>> ownedModules_;
};

using PredicateTable = MutableRefCountStringKeyHash<PredicateDef>;

// One source module: names, predicates, dependents and the flags of the second pass.
class PrologModule : public RefCountObject, public BinIOSerializable {
public:
    PrologModule() = default;
    explicit PrologModule(const std::string& sourceName) : sourceName_(sourceName) {}
    ~PrologModule() override = default;

    void write(BinIOStream& stream) override;
    // Reads the cached fields (module name and dependents); new modules met on the way are
    // created, registered and handed to keep so that someone owns them.
    virtual void read(BinIOStream& stream, std::vector<MutableRefCountPtr<PrologModule>>& keep);
    // A module reference: 'S' gives one already read, 'W' a new one that is created, registered
    // and read.
    static PrologModule* readReference(BinIOStream& stream, std::vector<MutableRefCountPtr<PrologModule>>& keep);

    const std::string& target() const { return target_; }
    void setTarget(const std::string& target) { target_ = target; }
    const std::string& sourceName() const { return sourceName_; }
    void setSourceName(const std::string& name) { sourceName_ = name; }
    const std::string& moduleName() const { return moduleName_; }
    void setModuleName(const std::string& name) { moduleName_ = name; }
    std::string displayName() const { return moduleName_.empty() ? sourceName_ : moduleName_; }

    PredicateTable& exports() { return exports_; }
    PredicateTable& predicates() { return predicates_; }
    void addExport(const std::string& name, int arity);
    PredicateDef* getOrCreatePredicate(const std::string& name, int arity);

    bool regenerate() const { return regenerate_ != 0; }
    void setRegenerate(bool flag) { regenerate_ = flag ? 1 : 0; }
    // Something this module uses changed: its text is to be read again against it, which is
    // not the final pass of a translation put off before.
    void markForRegeneration()
    {
        regenerate_ = 1;
        deferred_ = 0;
    }
    int passCount() const { return passCount_; }
    // A translation starts. It is a final pass, where what is still unknown is an error, when
    // the translation before it was put off. A source sent again after a complete translation
    // (edited, or listed because what it uses changed) may be put off again, as in a fresh
    // session: the files it waits for may come after it.
    void startPass()
    {
        ++passCount_;
        finalPass_ = deferred_;
        deferred_ = 0;
    }
    bool isFinalPass() const { return finalPass_ != 0; }
    // Whether the last translation was put off; its clauses were all read even so.
    bool wasDeferred() const { return deferred_ != 0; }
    void setDeferred() { deferred_ = 1; }
    void clearDeferred() { deferred_ = 0; }
    bool interfaceChanged() const { return interfaceChanged_ != 0; }
    void setInterfaceChanged() { interfaceChanged_ = 1; }
    void clearInterfaceChanged() { interfaceChanged_ = 0; }
    // Whether the module name is the one the source's last translation gave (or a loaded cache
    // holds): only then does a different name mean the module was renamed.
    bool nameKnown() const { return nameKnown_ != 0; }
    void setNameKnown() { nameKnown_ = 1; }
    // The module being translated names a predicate of this one, or reads a class this one
    // defines: it becomes a dependent, translated again when this module changes.
    void noteUsedBy(PrologModule* user);
    // What the op directives of the last translation changed in the operator tables; taken
    // back before the source is read again.
    OperatorLog& operatorLog() { return operatorLog_; }

    const std::vector<PrologModule*>& dependents() const { return dependents_; }
    void addDependent(PrologModule* module);
    bool removeDependent(PrologModule* module);
    void replaceDependent(PrologModule* from, PrologModule* to);
    void markDependentsForRegeneration();

private:
    // The module name and the count of dependents that follow.
    void writeHead(BinIOStream& stream) const;
    int readHead(BinIOStream& stream);

    std::string target_;
    std::string sourceName_;
    std::string moduleName_;
    PredicateTable exports_;
    PredicateTable predicates_;
    int regenerate_ = 0;
    int passCount_ = 0;
    int finalPass_ = 0;
    int deferred_ = 0;
    int interfaceChanged_ = 0;
    int nameKnown_ = 0;
    std::vector<PrologModule*> dependents_;
    OperatorLog operatorLog_;
};

// Detaches from the methods of the classes the predicates of module that implement them,
// except those in kept: module's source no longer has clauses for them. True when any was.
bool forgetImplementations(const ClassTable& classes, const PrologModule* module,
                           const std::set<const PredicateDef*>& kept);

// The value of one #define.
class PrologDefine : public RefCountObject {
public:
    explicit PrologDefine(const std::string& value) : value_(value) {}
    const std::string& value() const { return value_; }
    void setValue(const std::string& value) { value_ = value; }

private:
    std::string value_;
};

// All modules by source name, the #defines, and the module being translated.
class ModuleHash : public MutableRefCountStringKeyHash<PrologModule>, public PrologDefineProvider {
public:
    ModuleHash() = default;
    ~ModuleHash();

    std::optional<std::string> lookupDefine(const std::string& name) override;
    bool isFinalPass() override;
    void deferCurrentModule() override;

    PrologModule* getModule(const std::string& sourceName);
    // Whether a module other than the current one waits to be translated again with clauses
    // not read yet: one listed because something it uses changed, not one put off by its
    // own translation, which read all its clauses.
    bool othersPending() const;
    void addDefine(const std::string& name, const std::string& value);
    void listDefinesMatching(std::ostream& out, const std::string& pattern);

    PrologModule* currentModule() const { return current_; }
    void setCurrentModule(PrologModule* module) { current_ = module; }
    void setWriter(PrologSystem* writer) { writer_ = writer; }

    // Removes the module of that source name, writing the progress lines to err. The record
    // itself stays alive: predicates may still name it as their defining module.
    void removeModule(const std::string& sourceName, std::ostream& err);

    void writeCache(BinIOStream& stream, ClassTable& classes);
    void readCache(BinIOStream& stream, ClassTable& classes);

private:
    void writeModules(BinIOStream& stream);
    void readModules(BinIOStream& stream);
    void writeDefines(BinIOStream& stream);
    void readDefines(BinIOStream& stream);

    MutableRefCountStringKeyHash<PrologDefine> defines_;
    PrologModule* current_ = nullptr;
    PrologSystem* writer_ = nullptr;
    std::vector<MutableRefCountPtr<PrologModule>> retired_;
    // Predicate records read from a cache with the methods they implement.
    std::vector<MutableRefCountPtr<PredicateDef>> loadedPredicates_;
};
