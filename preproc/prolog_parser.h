// The source parser: reads one logic-program source item by item (directives, declarations,
// queries, class definitions and clauses) and writes the translated text. It also holds the
// class, method and attribute lookups that the body translator uses, with their first-pass
// (defer) and final-pass (error) behaviour.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "front/class_def.h"
#include "front/term_parser.h"
#include "lex/tokenizer.h"
#include "module_hash.h"
#include "prolog_system.h"

class PrologParser {
public:
    PrologParser(Tokenizer* tokenizer, ClassTable* classes, ModuleHash* modules, PrologSystem* writer);
    PrologParser(const PrologParser&) = delete;
    PrologParser& operator=(const PrologParser&) = delete;

    void run();

    // Lookups shared with the body translator.
    ClassDef* findClass(const std::string& name, const std::string& what, PTerm* term);
    ClassDef* findClass(const std::string& name);
    ClassDefMethod* getMethodRecursive(ClassDef* classDef, const std::string& key, const SourcePosition& pos);
    ClassDefMethod* findMethod(ClassDef* classDef, const std::string& key, const SourcePosition& pos);
    ClassDefAttribute* findAttribute(ClassDef* classDef, const std::string& name, PTerm* term);
    ClassDef* createPlaceholderClass(const std::string& name);

    PredicateDef* registerMethodPredicate(PredicateDef* record, ClassDef* classDef, const SourcePosition& pos);
    void createImplicitMethod(ClassDef* classDef, PredicateDef* record);
    MutableRefCountPtr<PTerm> buildClassDescriptor(ClassDef* classDef);
    MutableRefCountPtr<PTerm> implementationCall(ClassDefMethod* method, ClassDef* classDef);
    // What the text being written names from other modules: a predicate of used, or a class
    // that another source defines. The current module becomes their dependent.
    void noteModuleUse(PrologModule* used);
    void noteClassUse(const ClassDef* classDef);
    // The text being written names the implementation of method (a dispatch clause, a
    // descriptor, a call): checked again when the source ends.
    void noteImplementationNamed(ClassDefMethod* method);
    // A method that no clause implements yet, where its implementation is named: the clause
    // may come further down this source, or in a source that pass2 lists too, so the source is
    // put off; on a final pass the error stands when no clause has come by its end and no
    // other source waits.
    void awaitImplementation(ClassDefMethod* method, const std::function<ParserError()>& missing);
    // Whether the translation read one of these classes.
    bool usedAnyClass(const std::vector<std::string>& names) const;

    void defer();
    bool isFinalPass() const;
    PrologModule* currentModule() const;
    PTermParser& termParser() { return termParser_; }
    PrologSystem* writer() const { return writer_; }
    ClassTable* classTable() const { return classes_; }

    ParserError error(const std::string& message) const;
    ParserError errorAt(const SourcePosition& pos, const std::string& message) const;
    ParserError errorAtTerm(PTerm* term, const std::string& message) const;

private:
    void readItem();
    void readDirective();
    void readModuleDirective();
    void readImport(int kind);
    void readDefineDeclaration();
    void readQuery();
    MutableRefCountPtr<PTerm> readOperand(const std::string& op, int argument, int priority);
    void readPreprocessorDirective();
    void readClassItem(const SourcePosition& classPos);
    void regenerateUsersOf(const std::string& source);
    static std::string dispatchName(const ClassDefMethod* method, const ClassDef* classDef);
    void queueDispatchClauses(ClassDef* classDef);
    void writeDispatchClauses();
    // The module of the predicate that implements method; none while no clause does.
    static std::optional<std::string> implementationModule(ClassDefMethod* method);
    // At the end of the source: a method awaited on a final pass that no clause implemented
    // is the error it made; a method clause read after a descriptor or dispatch clause that
    // gave its method another implementation (a class moved here from another module) puts
    // the source off, to be written with the new one.
    void checkImplementationsWritten();
    // A method clause that the source had and has no more implements its method no more.
    void forgetRemovedImplementations();
    void readClause(const std::string& first);
    void readPredicateSpecs(std::vector<std::pair<std::string, int>>& specs);
    void checkPredicateName(const std::string& name, const std::string& message) const;
    // Refuses a clause whose predicate is written under a name that another predicate of this
    // source is written under too (a::b_c/1, a_b::c/1 and a_b_c/1 all give a_b_c).
    void claimGeneratedName(const std::string& written, const std::string& source, const SourcePosition& pos);
    void writeClause(PredicateDef& record, const std::string& qualifier, PTerm* body, int neck);
    void writeSwitchCatchAll(PredicateDef* record);
    void writeUnfailableWrapper(PredicateDef& record);
    void checkDeclarations();
    MutableRefCountPtr<PTerm> translateDirective(PTerm* term);
    void applyOperatorDirectives(PTerm* directive);

    MutableRefCountPtr<PredicateDef> lastPredicate_;
    ModuleHash* modules_;
    Tokenizer* tokenizer_;
    ClassTable* classes_;
    PrologSystem* writer_;
    PTermParser termParser_;
    // Generated names met in this source, with the predicate of the source each belongs to.
    std::map<std::string, std::string> generatedNames_;
    // A dispatch clause waiting for the end of a row of class definitions: its predicate
    // ('Top_m_v$'/N), its head and the call of the implementation (none: no clause).
    struct DispatchClause {
        ClassDef* forClass;
        std::string predicate;
        MutableRefCountPtr<PTerm> body;
        MutableRefCountPtr<PTerm> head;
    };
    std::vector<DispatchClause> pendingDispatch_;
    // Each method whose implementation this source's text names, with the module it had then.
    std::vector<std::pair<ClassDefMethod*, std::optional<std::string>>> implementationsNamed_;
    // The classes the translation looked up.
    std::set<std::string> classesUsed_;
    // The method predicates that clauses of this source implement.
    std::set<const PredicateDef*> implementedHere_;
    // Methods awaited on a final pass, with the error they make if no clause comes.
    std::vector<std::pair<ClassDefMethod*, ParserError>> implementationsAwaited_;
    // Dispatch predicates declared multifile in this source's output.
    std::set<std::string> declaredDispatch_;
    int moduleDeclared_ = 0;
    int stop_ = 0;
};
