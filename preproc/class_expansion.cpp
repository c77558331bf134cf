// Class expansion: class items of a source, class descriptors for the run-time dispatch of
// virtual methods, predicates of method clauses, and the lookups of classes, methods and
// attributes with their first-pass and final-pass behaviour.
#include <iostream>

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
    module->setRegenerate(true);
    module->markDependentsForRegeneration();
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
        ClassDef* top = method->topClass() != nullptr ? method->topClass() : classDef;
        ClassDef* owner = method->ownerClass() != nullptr ? method->ownerClass() : classDef;
        int n = method->argCount();
        MutableRefCountPtr<PTerm> head =
            methodCallTerm("'" + top->name() + "_" + method->name() + "_v$'", {"_Type", "This"}, n);
        MutableRefCountPtr<PTerm> body = atomTerm("fail");
        if (!method->isAbstract()) {
            PredicateDef* pred = predicateOf(method);
            if (pred != nullptr) {
                auto* call = new PTermModuleCall(0);
                body = MutableRefCountPtr<PTerm>(call);
                call->setModuleName(pred->module() != nullptr ? pred->module()->moduleName() : "");
                call->addArg(methodCallTerm(owner->name() + "_" + method->name(), {"This"}, n));
            } else if (isFinalPass()) {
                throw error("can't find implementation for '" + owner->name() + "::" + method->name() + "'");
            } else {
                defer();
            }
        }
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
        if (previous != nullptr && previous != standing.get()) standing->mergeFrom(*previous, false);
        method->setVisitor(standing.get());
    }
    standing->visit(classDef);
    standing->setMethod(method);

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
    if (ClassDef* found = classes_->find(name)) return found;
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
    if (ClassDef* found = classes_->find(name)) return found;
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
