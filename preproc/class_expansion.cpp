// Class expansion: class items of a source, class descriptors for the run-time dispatch of
// virtual methods, predicates of method clauses, and the lookups of classes, methods and
// attributes with their first-pass and final-pass behaviour.
#include <iostream>
#include <set>
#include <unordered_map>

#include "prolog_parser.h"

namespace {

PredicateDef* predicateOf(ClassDefMethod* method)
{
    return dynamic_cast<PredicateDef*>(method->visitor());
}

MutableRefCountPtr<PTerm> atomTerm(const std::string& text)
{
    return MutableRefCountPtr<PTerm>(new PTermSimple(text, 4));
}

MutableRefCountPtr<PTerm> variableTerm(const std::string& name)
{
    return MutableRefCountPtr<PTerm>(new PTermSimple(name, 1));
}

// name(First..., A0, A1, ...) for a method with n arguments.
MutableRefCountPtr<PTerm> methodCallTerm(const std::string& name, const std::vector<std::string>& first, int n)
{
    auto* call = new PTermFunctor(name);
    MutableRefCountPtr<PTerm> result(call);
    for (const auto& var : first) call->addArg(variableTerm(var));
    call->addArgumentVariables(n);
    return result;
}

MutableRefCountPtr<PTerm> listTerm(const std::vector<MutableRefCountPtr<PTerm>>& items)
{
    auto* list = new PTermList();
    MutableRefCountPtr<PTerm> result(list);
    for (const auto& item : items) list->addArg(item);
    return result;
}

// A lookup that cannot be settled yet waits for a later pass; true when it was deferred.
bool deferredBeforeFinalPass(PrologParser& parser)
{
    if (parser.isFinalPass()) return false;
    parser.defer();
    return true;
}

std::string undefinedSuperClassesMessage(const ClassDef& classDef)
{
    return "super classes [" + classDef.undefinedSuperClassNames() + "] of class '" + classDef.name() +
           "' not defined";
}

} // namespace

void PrologParser::readClassItem(const SourcePosition& classPos)
{
    MutableRefCountPtr<ClassDef> read(readClassDef(*tokenizer_, *classes_));
    if (!read.isSet()) return;
    // Checked by name before the table changes: a cycle through classes not all defined yet
    // would otherwise only leave every class in it waiting.
    std::string cycle = classes_->superClassCycle(*read);
    if (!cycle.empty())
        throw errorAt(classPos, "class '" + read->name() + "' can't have '" + cycle +
                                    "' as super class: that would make it its own super class");
    MutableRefCountPtr<ClassDef> classDef(classes_->find(read->name()));
    bool redefined = classDef.isSet();
    if (redefined) {
        classDef->copyFrom(*read);
    } else {
        classDef = read;
        classes_->insert(read->name(), read);
    }
    // A class that moves here from another source: the users of that one read it there, and
    // are translated again so that they follow it.
    if (redefined && modules_ != nullptr && currentModule() != nullptr &&
        classDef->source() != currentModule()->sourceName())
        if (MutableRefCountPtr<PrologModule> before = modules_->find(classDef->source()); before.isSet())
            before->markDependentsForRegeneration();
    classes_->noteDefined(classDef.get());
    classDef->resolveSuperClasses(*classes_);
    int changed = 0;
    if (classDef->checkSuperClasses(changed) == 0) {
        if (isFinalPass())
            throw errorAt(classPos, "class '" + classDef->name() + "': super classes [" +
                                        classDef->undefinedSuperClassNames() + "] not defined");
        defer();
        return;
    }
    if (changed != 0) {
        std::cerr << "Class definition modified: " << classDef->name() << std::endl;
        if (currentModule() != nullptr) currentModule()->setInterfaceChanged();
    }
    classes_->resolveDependents(classDef->name());
    // A new class has no checked subclasses yet; a redefined one only matters to them when
    // what they copy from it changed.
    if (redefined && classDef->layoutChanged())
        for (const std::string& source : classes_->invalidateSubclasses(classDef.get())) regenerateUsersOf(source);
    std::string layoutError = classes_->fieldsOutsideFirstSuperClass(classDef.get());
    if (!layoutError.empty()) throw errorAt(classPos, layoutError);
    if (!classDef->hasVirtualMethods()) return;
    MutableRefCountPtr<PTerm> descriptor = buildClassDescriptor(classDef.get());
    if (writer_ != nullptr && writer_->isEnabled()) {
        writer_->writeNewlines(1);
        writer_->writeFact(descriptor.get());
    }
    queueDispatchClauses(classDef.get());
}

// A subclass defined by source changed with its super class: that source is translated again
// (this one too: clauses before the change may have used the old layout), and so are the
// modules that use it.
void PrologParser::regenerateUsersOf(const std::string& source)
{
    if (modules_ == nullptr) return;
    PrologModule* current = currentModule();
    if (current != nullptr && current->sourceName() == source) {
        current->setInterfaceChanged();
        defer();
        return;
    }
    MutableRefCountPtr<PrologModule> module = modules_->find(source);
    if (!module.isSet()) return;
    module->markForRegeneration();
    module->markDependentsForRegeneration();
}

// The call of a method's implementation, Mod:Owner_m(This, A0, ...). None for an abstract
// method, nor while no clause implements it: that waits for a later pass, and is an error on
// a final pass.
MutableRefCountPtr<PTerm> PrologParser::implementationCall(ClassDefMethod* method, ClassDef* classDef)
{
    if (method->isAbstract()) return {};
    ClassDef* owner = method->ownerClass() != nullptr ? method->ownerClass() : classDef;
    PredicateDef* pred = predicateOf(method);
    if (pred == nullptr) {
        awaitImplementation(method, [&] {
            return error("can't find implementation for '" + owner->name() + "::" + method->name() + "'");
        });
        return {};
    }
    noteImplementationNamed(method);
    auto* call = new PTermModuleCall(0);
    MutableRefCountPtr<PTerm> result(call);
    call->setModuleName(pred->module() != nullptr ? pred->module()->moduleName() : "");
    call->addArg(methodCallTerm(owner->name() + "_" + method->name(), {"This"}, method->argCount()));
    return result;
}

std::optional<std::string> PrologParser::implementationModule(ClassDefMethod* method)
{
    PredicateDef* pred = predicateOf(method);
    if (pred == nullptr) return std::nullopt;
    return pred->module() != nullptr ? pred->module()->moduleName() : "";
}

void PrologParser::noteImplementationNamed(ClassDefMethod* method)
{
    PredicateDef* pred = predicateOf(method);
    if (pred != nullptr) noteModuleUse(pred->module());
    implementationsNamed_.emplace_back(method, implementationModule(method));
}

void PrologParser::awaitImplementation(ClassDefMethod* method, const std::function<ParserError()>& missing)
{
    // A source still to be translated again may hold the clause: then even a final pass waits.
    if (isFinalPass() && !modules_->othersPending()) implementationsAwaited_.emplace_back(method, missing());
    defer();
}

void PrologParser::checkImplementationsWritten()
{
    for (const auto& [method, missing] : implementationsAwaited_)
        if (predicateOf(method) == nullptr) throw missing;
    for (const auto& [method, module] : implementationsNamed_) {
        if (implementationModule(method) == module) continue;
        defer();
        return;
    }
}

void PrologParser::forgetRemovedImplementations()
{
    PrologModule* module = currentModule();
    if (module != nullptr && forgetImplementations(*classes_, module, implementedHere_))
        module->markDependentsForRegeneration();
}

void PrologParser::noteModuleUse(PrologModule* used)
{
    if (used != nullptr) used->noteUsedBy(currentModule());
}

bool PrologParser::usedAnyClass(const std::vector<std::string>& names) const
{
    for (const std::string& name : names)
        if (classesUsed_.count(name) != 0) return true;
    return false;
}

void PrologParser::noteClassUse(const ClassDef* classDef)
{
    if (classDef != nullptr) classesUsed_.insert(classDef->name());
    if (modules_ == nullptr || classDef == nullptr || classDef->source().empty()) return;
    MutableRefCountPtr<PrologModule> defining = modules_->find(classDef->source());
    if (defining.isSet()) defining->noteUsedBy(currentModule());
}

// class(C, PolymorphicSupers, [], [method(Head, Body, Flags), ...])
MutableRefCountPtr<PTerm> PrologParser::buildClassDescriptor(ClassDef* classDef)
{
    std::vector<MutableRefCountPtr<PTerm>> supers;
    for (int i = 0; i < classDef->superClassCount(); ++i) {
        ClassDef* super = classDef->superClass(i);
        if (super != nullptr && super->hasVirtualMethods()) supers.push_back(atomTerm(super->name()));
    }
    std::vector<MutableRefCountPtr<PTerm>> methods;
    for (auto& entry : classDef->ownMethods()) {
        ClassDefMethod* method = entry.value.get();
        if (!method->isVirtual()) continue;
        MutableRefCountPtr<PTerm> head =
            methodCallTerm(dispatchName(method, classDef), {"_Type", "This"}, method->argCount());
        MutableRefCountPtr<PTerm> body = implementationCall(method, classDef);
        if (!body.isSet()) body = atomTerm("fail");
        std::vector<MutableRefCountPtr<PTerm>> flags;
        if (method->isAbstract()) flags.push_back(atomTerm("abstract"));
        flags.push_back(atomTerm("virtual"));
        auto* entryTerm = new PTermFunctor("method");
        MutableRefCountPtr<PTerm> entryRef(entryTerm);
        entryTerm->addArg(head);
        entryTerm->addArg(body);
        entryTerm->addArg(listTerm(flags));
        methods.push_back(entryRef);
    }
    auto* descriptor = new PTermFunctor("class");
    MutableRefCountPtr<PTerm> result(descriptor);
    descriptor->addArg(atomTerm(classDef->name()));
    descriptor->addArg(listTerm(supers));
    descriptor->addArg(listTerm({}));
    descriptor->addArg(listTerm(methods));
    return result;
}

// A virtual call names the class that first declared the method: 'Top_m_v$'.
std::string PrologParser::dispatchName(const ClassDefMethod* method, const ClassDef* classDef)
{
    const ClassDef* top = method->topClass() != nullptr ? method->topClass() : classDef;
    return "'" + top->name() + "_" + method->name() + "_v$'";
}

// The dispatch of a class's objects: for every virtual method that the class or a super class
// declares, 'Top_m_v$'(Class, This, A0, ...) calls the method of the nearest class that defines
// it, the class itself first (none for an abstract one). Queued until the class definitions
// in a row end, so that their descriptors stay together.
void PrologParser::queueDispatchClauses(ClassDef* classDef)
{
    std::erase_if(pendingDispatch_, [classDef](const DispatchClause& clause) { return clause.forClass == classDef; });
    // A call finds a method by the same walk: the first class it meets that has the key.
    if (classDef->resolvedState() == 0) return;
    std::set<std::string> done;
    std::unordered_map<std::string, ClassDefMethod*> nearestOfKey;
    classDef->walkHierarchy([&](const ClassDef* at) {
        for (auto& entry : at->ownMethods()) nearestOfKey.try_emplace(entry.key, entry.value.get());
        for (auto& entry : at->ownMethods()) {
            ClassDefMethod* declared = entry.value.get();
            if (!declared->isVirtual()) continue;
            std::string name = dispatchName(declared, at);
            std::string predicate = name + "/" + std::to_string(declared->argCount() + 2);
            if (!done.insert(predicate).second) continue;
            ClassDefMethod* nearest = nearestOfKey.at(entry.key);
            DispatchClause clause{classDef, predicate, implementationCall(nearest, classDef), {}};
            auto* head = new PTermFunctor(name);
            clause.head = MutableRefCountPtr<PTerm>(head);
            head->addArg(atomTerm(classDef->name()));
            head->addArg(variableTerm("This"));
            head->addArgumentVariables(declared->argCount());
            pendingDispatch_.push_back(clause);
        }
        return false;
    });
}

// The dispatch predicates take clauses from every class of every file that loads: each file
// declares them multifile, once, before its first clause of them.
void PrologParser::writeDispatchClauses()
{
    if (pendingDispatch_.empty()) return;
    std::vector<DispatchClause> clauses;
    clauses.swap(pendingDispatch_);
    if (writer_ == nullptr || !writer_->isEnabled()) return;
    bool declared = false;
    for (const DispatchClause& clause : clauses) {
        if (!declaredDispatch_.insert(clause.predicate).second) continue;
        if (!declared) writer_->writeNewlines(1);
        declared = true;
        writer_->writeTextLine(":- multifile " + clause.predicate + ".", 1);
    }
    for (const DispatchClause& clause : clauses) {
        if (!clause.body.isSet()) continue;
        writer_->writeNewlines(1);
        writer_->writeText(clause.head->toString());
        writer_->writeTextLine(":-", 1);
        writer_->writeBodyLine(clause.body.get(), 1);
    }
}

PredicateDef* PrologParser::registerMethodPredicate(PredicateDef* record, ClassDef* classDef,
                                                    const SourcePosition& pos)
{
    std::string key = record->key();
    ClassDefMethod* method = nullptr;
    if (classDef != nullptr) {
        method = classDef->findOwnMethod(key);
        if (method == nullptr) {
            if (isFinalPass())
                throw errorAt(pos, "class '" + classDef->name() + "' does not define '" + key + "'");
            defer();
            createImplicitMethod(classDef, record);
            method = classDef->findOwnMethod(key);
        }
        key = classDef->name() + "_" + key;
    }

    PrologModule* module = currentModule();
    MutableRefCountPtr<PredicateDef> standing;
    if (module != nullptr) standing = module->predicates().find(key);
    if (standing.isSet()) {
        standing->setName(record->name());
        standing->mergeFrom(*record, true);
    } else {
        standing = MutableRefCountPtr<PredicateDef>(record);
        if (module != nullptr) module->predicates().insert(key, standing);
    }

    if (method != nullptr) {
        PredicateDef* previous = predicateOf(method);
        if (previous != nullptr && previous != standing.get()) {
            standing->mergeFrom(*previous, false);
            // The method is implemented in this module now: what names it in the other one
            // is translated again.
            if (previous->module() != nullptr && previous->module() != standing->module())
                previous->module()->markDependentsForRegeneration();
        }
        method->setVisitor(standing.get());
    }
    standing->visit(classDef);
    standing->setMethod(method);
    if (method != nullptr) implementedHere_.insert(standing.get());

    if (method != nullptr && method->isStatic()) {
        standing->setStatic(true);
        if (standing->argCount() > method->argCount()) standing->removeFirstArg();
    } else if (method != nullptr) {
        standing->setStatic(false);
        if (standing->argCount() == method->argCount()) standing->insertEmptyFirstArg();
    }
    return standing.get();
}

void PrologParser::createImplicitMethod(ClassDef* classDef, PredicateDef* record)
{
    MutableRefCountPtr<ClassDefMethod> method(
        new ClassDefMethod(MutableRefCountPtr<CppType>(new CppTypeVoid()), 2));
    method->setName(record->name());
    method->setOwnerClass(classDef);
    method->setTopClass(classDef);
    for (int i = 0; i < record->argCount(); ++i)
        method->addArg(MutableRefCountPtr<CppType>(new CppTypeNamed(0, "Unknown")), "");
    classDef->addMethod(record->key(), method.get());
}

// ---------------------------------------------------------------------------------------------
// Lookups

ClassDef* PrologParser::findClass(const std::string& name, const std::string& what, PTerm* term)
{
    if (ClassDef* found = classes_->find(name)) {
        noteClassUse(found);
        return found;
    }
    if (isFinalPass()) {
        std::string message = "class '" + name + "' not defined (" + what + ")";
        if (term == nullptr) throw error(message);
        throw errorAtTerm(term, message + " at term " + term->toString());
    }
    defer();
    return nullptr;
}

ClassDef* PrologParser::findClass(const std::string& name)
{
    if (ClassDef* found = classes_->find(name)) {
        noteClassUse(found);
        return found;
    }
    if (isFinalPass()) throw error("class '" + name + "' not defined");
    defer();
    return nullptr;
}

ClassDefMethod* PrologParser::getMethodRecursive(ClassDef* classDef, const std::string& key,
                                                 const SourcePosition& pos)
{
    if (classDef == nullptr)
        throw errorAt(pos, "internal preproc error: ClassDef = NULL in PrologParser::getMethodRecursive()");
    ClassDefMethod* method = classDef->findMethod(key);
    if (method != nullptr) return method;
    if (classDef->resolvedState() != 0) {
        if (deferredBeforeFinalPass(*this)) return nullptr;
        throw errorAt(pos, "class '" + classDef->name() + "' does not define '" + key + "'");
    }
    method = classDef->findOwnMethod(key);
    if (deferredBeforeFinalPass(*this) || method != nullptr) return method;
    throw errorAt(pos, undefinedSuperClassesMessage(*classDef));
}

ClassDefMethod* PrologParser::findMethod(ClassDef* classDef, const std::string& key, const SourcePosition& pos)
{
    ClassDefMethod* method = classDef->findMethod(key);
    if (method != nullptr || classDef->resolvedState() != 0) return method;
    method = classDef->findOwnMethod(key);
    if (deferredBeforeFinalPass(*this) || method != nullptr) return method;
    throw errorAt(pos, undefinedSuperClassesMessage(*classDef));
}

ClassDefAttribute* PrologParser::findAttribute(ClassDef* classDef, const std::string& name, PTerm* term)
{
    ClassDefAttribute* attribute = classDef->findAttribute(name);
    if (attribute != nullptr || classDef->resolvedState() != 0) return attribute;
    attribute = classDef->findOwnAttribute(name);
    if (deferredBeforeFinalPass(*this) || attribute != nullptr) return attribute;
    throw errorAtTerm(term, undefinedSuperClassesMessage(*classDef));
}

ClassDef* PrologParser::createPlaceholderClass(const std::string& name)
{
    MutableRefCountPtr<ClassDef> placeholder(new ClassDef());
    placeholder->setName(name);
    classes_->insert(name, placeholder);
    return placeholder.get();
}
