// Module records, predicate records, #defines and the cache file.
#include "module_hash.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "prolog_system.h"

namespace {

// 2: class records name their source, and the file ends in a checksum.
const int CACHE_VERSION = 2;
// How many more arguments than bytes left in the file a predicate record may claim.
const int argumentCountSlack = 1024;

const char* argTypeWord(int code)
{
    switch (code) {
    case 0: return "unknown";
    case 2: return "int";
    case 3: return "float";
    case 4: return "atom";
    case 10: return "term";
    default: return "???";
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PredicateArg and PredicateDef

void PredicateArg::print(std::ostream& out) const
{
    // Prints the type word, a space and the name, and the term in braces only when one is set;
    // type code 2 with name X and no term prints "int X".
    out << argTypeWord(typeCode) << ' ' << name;
    if (term.isSet()) out << '{' << *term << '}';
}

// Builds the key used by the predicate and export tables, for example "append" with arity 3 gives
// "append/3".
std::string makePredicateKey(const std::string& name, int arity)
{
    return name + "/" + std::to_string(arity);
}

PredicateDef::PredicateDef() = default;

PredicateDef::PredicateDef(const std::string& name, ClassDef* classDef, PrologModule* module)
    : name_(name), classDef_(classDef), module_(module)
{
}

PredicateDef::~PredicateDef() = default;

// The arity comes from the current argument list, so the key changes whenever arguments are
// appended.
std::string PredicateDef::key() const
{
    return makePredicateKey(name_, argCount());
}

// Qualifies the key with the class name when there is one, for example class Stack with key
// "push/2" gives "Stack::push/2".
std::string PredicateDef::fullKey() const
{
    if (classDef_.isSet()) return classDef_->name() + "::" + key();
    return key();
}

// Class predicates are called by the class name and the predicate name joined by an underscore,
// for example "Stack_push".
std::string PredicateDef::callName() const
{
    if (classDef_.isSet()) return classDef_->name() + "_" + name_;
    return name_;
}

// Differs from callName only by the "_unfail" suffix, added when the DECL_UNFAILABLE declaration
// is present.
std::string PredicateDef::generatedName() const
{
    std::string name = callName();
    if (hasDeclaration(DECL_UNFAILABLE)) name += "_unfail";
    return name;
}

// Builds the head under the generated name: a simple term when there are no arguments, otherwise a
// functor with one argument variable per argument.
MutableRefCountPtr<PTerm> PredicateDef::buildHead() const
{
    if (args_.empty()) return MutableRefCountPtr<PTerm>(new PTermSimple(generatedName(), 4));
    auto* head = new PTermFunctor(generatedName());
    // The counted pointer owns head before its arguments are added, so head is released on every
    // way out of the function.
    MutableRefCountPtr<PTerm> result(head);
    head->addArgumentVariables(argCount());
    return result;
}

void PredicateDef::clearArgTerms()
{
    // Unsets each argument's term but keeps the arguments, so argCount and the keys stay the same.
    for (auto& arg : args_) arg.term = MutableRefCountPtr<PTerm>();
}

void PredicateDef::mergeFrom(const PredicateDef& other, bool copyTerms)
{
    if (copyTerms) {
        // The first argument of a non-static record is skipped on either side. Example: other
        // non-static with 3 arguments into this static record with 2: from starts at 1 and to at
        // 0, so other's arguments 1 and 2 go to 0 and 1. The loop stops at the shorter list.
        int from = other.isStatic() ? 0 : 1;
        int to = isStatic() ? 0 : 1;
        for (; from < other.argCount() && to < argCount(); ++from, ++to)
            args_[to].term = other.args_[from].term;
    }
    // Class and method are taken from other only when other has them; otherwise this record keeps
    // its own.
    if (other.classDef_.isSet()) visit(other.classDef_.get());
    if (other.method_ != nullptr) method_ = other.method_;
}

void PredicateDef::visit(ClassDef* classDef)
{
    classDef_ = MutableRefCountPtr<ClassDef>(classDef);
}

void PredicateDef::print(std::ostream& out) const
{
    // Writes one indented line such as "        -> Stack_push @ name", with the module part left
    // out when there is no module.
    out << "        -> ";
    if (classDef_.isSet()) out << classDef_->name() << '_';
    out << name_;
    if (module_ != nullptr) out << " @ " << module_->moduleName();
    out << '\n';
}

// Only the argument count is written, not the argument types or terms; read rebuilds that many
// empty arguments.
void PredicateDef::write(BinIOStream& stream)
{
    stream.writeUnsigned(argCount());
    stream.writeString(name_);
    stream.writePointer(module_);
}

void PredicateDef::read(BinIOStream& stream)
{
    // The arguments take no bytes of their own: the slack lets a long head end a short file.
    int count = stream.readCount(argumentCountSlack);
    // A negative count from readCount is treated as a malformed record.
    if (count < 0) throw stream.error("Serializable expected");
    // Clearing first makes a reused record end with exactly count arguments.
    args_.clear();
    appendEmptyArgs(count);
    name_ = stream.readString();
    // Reset first, so a record with no pointer tag ends with no module.
    module_ = nullptr;
    if (!stream.readPointerTag()) return;
    // Modules first met inside this record belong to no table; the record keeps them alive.
    module_ = PrologModule::readReference(stream, ownedModules_);
}

// ---------------------------------------------------------------------------------------------
// PrologModule

void PrologModule::addExport(const std::string& name, int arity)
{
    // The predicate is created if needed and flagged exported every time, but entered in the
    // export table only the first time its key is seen.
    PredicateDef* pred = getOrCreatePredicate(name, arity);
    pred->setExported();
    std::string key = makePredicateKey(name, arity);
    if (!exports_.find(key).isSet()) exports_.insert(key, MutableRefCountPtr<PredicateDef>(pred));
}

PredicateDef* PrologModule::getOrCreatePredicate(const std::string& name, int arity)
{
    // A new record belongs to this module, has no class, and has arity empty arguments.
    std::string key = makePredicateKey(name, arity);
    MutableRefCountPtr<PredicateDef> found = predicates_.find(key);
    if (found.isSet()) return found.get();
    MutableRefCountPtr<PredicateDef> pred(new PredicateDef(name, nullptr, this));
    pred->appendEmptyArgs(arity);
    predicates_.insert(key, pred);
    return pred.get();
}

void PrologModule::addDependent(PrologModule* module)
{
    // Linear search keeps the dependent list free of duplicates and in first-added order.
    if (std::find(dependents_.begin(), dependents_.end(), module) == dependents_.end())
        dependents_.push_back(module);
}

bool PrologModule::removeDependent(PrologModule* module)
{
    // Reports whether the module was listed; with no duplicates kept, removing the first match
    // removes it entirely.
    auto it = std::find(dependents_.begin(), dependents_.end(), module);
    if (it == dependents_.end()) return false;
    dependents_.erase(it);
    return true;
}

void PrologModule::replaceDependent(PrologModule* from, PrologModule* to)
{
    // When to is already listed, from is dropped instead of creating a duplicate; otherwise from
    // is replaced in place, keeping its position. An unlisted from changes nothing.
    auto it = std::find(dependents_.begin(), dependents_.end(), from);
    if (it == dependents_.end()) return;
    if (std::find(dependents_.begin(), dependents_.end(), to) != dependents_.end())
        dependents_.erase(it);
    else
        *it = to;
}

void PrologModule::noteUsedBy(PrologModule* user)
{
    // Null and this module itself are ignored, so a module never lists itself as a dependent.
    if (user != nullptr && user != this) addDependent(user);
}

void PrologModule::markDependentsForRegeneration()
{
    // Marks only the direct dependents; their own dependents are not visited.
    for (PrologModule* dependent : dependents_) dependent->markForRegeneration();
}

namespace {

PrologModule* asModule(BinIOStream& stream, BinIOSerializable* object)
{
    // Any object that is not a module is refused with the same error as a malformed record.
    auto* module = dynamic_cast<PrologModule*>(object);
    if (module == nullptr) throw stream.error("Serializable expected");
    return module;
}

// A module and how far its dependents have been written or read.
struct PendingModule {
    PrologModule* module;
    // When writing, the index of the next dependent to write; when reading, how many dependents
    // are still to read, counting down.
    size_t next;
};

} // namespace

void PrologModule::writeHead(BinIOStream& stream) const
{
    // Only the name and the dependent count are written here; the dependents themselves follow
    // from the loop in write.
    stream.writeString(moduleName_);
    stream.writeTag('V');
    stream.writeUnsigned(static_cast<int>(dependents_.size()));
}

int PrologModule::readHead(BinIOStream& stream)
{
    // Returns the dependent count that read uses as the number of entries still to read; a
    // negative count is refused.
    moduleName_ = stream.readString();
    stream.expectTag('V', "Vector expected");
    int count = stream.readCount();
    if (count < 0) throw stream.error("Vector expected");
    return count;
}

// Dependents first met here are written in full in place, so modules nest as deep as the
// import chain is long: the walk keeps its own stack rather than the native one.
void PrologModule::write(BinIOStream& stream)
{
    writeHead(stream);
    std::vector<PendingModule> pending{{this, 0}};
    while (!pending.empty()) {
        PendingModule& top = pending.back();
        // top is a reference into pending and is last used before push_back, which may move the
        // vector's elements.
        if (top.next == top.module->dependents_.size()) {
            pending.pop_back();
            continue;
        }
        PrologModule* dependent = top.module->dependents_[top.next++];
        // A dependent already numbered in the stream goes out as a reference; otherwise its head
        // is written and it is pushed, so its dependents are written before the rest of its
        // parent's list, depth first.
        if (dependent->writeReference(stream)) continue;
        dependent->writeHead(stream);
        pending.push_back({dependent, 0});
    }
}

// The mirror of write, with its own stack for the same reason.
void PrologModule::read(BinIOStream& stream, std::vector<MutableRefCountPtr<PrologModule>>& keep)
{
    std::vector<PendingModule> pending{{this, static_cast<size_t>(readHead(stream))}};
    while (!pending.empty()) {
        PendingModule& top = pending.back();
        if (top.next == 0) {
            pending.pop_back();
            continue;
        }
        --top.next;
        PrologModule* module = top.module;
        // A known object becomes a dependent at once; otherwise the stream holds a full module at
        // this point.
        BinIOSerializable* known = stream.readObjectRef();
        if (known != nullptr) {
            module->addDependent(asModule(stream, known));
            continue;
        }
        MutableRefCountPtr<PrologModule> fresh(new PrologModule());
        // Dependent lists hold plain pointers, so keep holds the counted reference that keeps the
        // new module alive after this call.
        keep.push_back(fresh);
        // Registered before its head is read, so its number precedes those of the modules nested
        // inside it, as on the writing side.
        stream.registerObject(fresh.get());
        module->addDependent(fresh.get());
        pending.push_back({fresh.get(), static_cast<size_t>(fresh->readHead(stream))});
    }
}

PrologModule* PrologModule::readReference(BinIOStream& stream, std::vector<MutableRefCountPtr<PrologModule>>& keep)
{
    // Returns an already registered module, or reads a full one that is registered before its
    // contents so the numbering matches the writer.
    BinIOSerializable* known = stream.readObjectRef();
    if (known != nullptr) return asModule(stream, known);
    MutableRefCountPtr<PrologModule> module(new PrologModule());
    keep.push_back(module);
    stream.registerObject(module.get());
    module->read(stream, keep);
    return module.get();
}

// Clears the implementation of every own method, in every class, whose visitor is a predicate
// record of module that is not in kept; returns whether any was cleared. Visitors of other kinds
// are left alone.
bool forgetImplementations(const ClassTable& classes, const PrologModule* module,
                           const std::set<const PredicateDef*>& kept)
{
    bool forgotten = false;
    for (const auto& entry : classes.classes()) {
        for (const auto& method : entry.value->ownMethods()) {
            auto* pred = dynamic_cast<PredicateDef*>(method.value->visitor());
            if (pred == nullptr || pred->module() != module || kept.count(pred) != 0) continue;
            method.value->setVisitor(nullptr);
            forgotten = true;
        }
    }
    return forgotten;
}

// ---------------------------------------------------------------------------------------------
// ModuleHash

ModuleHash::~ModuleHash() = default;

std::optional<std::string> ModuleHash::lookupDefine(const std::string& name)
{
    MutableRefCountPtr<PrologDefine> define = defines_.find(name);
    if (!define.isSet()) return std::nullopt;
    return define->value();
}

bool ModuleHash::isFinalPass()
{
    // False when no module is current.
    return current_ != nullptr && current_->isFinalPass();
}

void ModuleHash::deferCurrentModule()
{
    // The current module is marked both for regeneration and as deferred; output is disabled even
    // when no module is current.
    if (current_ != nullptr) {
        current_->setRegenerate(true);
        current_->setDeferred();
    }
    if (writer_ != nullptr) writer_->setEnabled(false);
}

bool ModuleHash::othersPending() const
{
    // True when any module other than the current one is still flagged for regeneration and has
    // not been deferred.
    for (const auto& entry : *this)
        if (entry.value.get() != current_ && entry.value->regenerate() && !entry.value->wasDeferred()) return true;
    return false;
}

PrologModule* ModuleHash::getModule(const std::string& sourceName)
{
    // Creates and registers a module the first time a source name is asked for.
    MutableRefCountPtr<PrologModule> module = find(sourceName);
    if (module.isSet()) return module.get();
    module = MutableRefCountPtr<PrologModule>(new PrologModule(sourceName));
    insert(sourceName, module);
    return module.get();
}

void ModuleHash::addDefine(const std::string& name, const std::string& value)
{
    MutableRefCountPtr<PrologDefine> define = defines_.find(name);
    // An existing define gets its value replaced in place rather than a new record.
    if (define.isSet())
        define->setValue(value);
    else
        defines_.insert(name, MutableRefCountPtr<PrologDefine>(new PrologDefine(value)));
}

void ModuleHash::listDefinesMatching(std::ostream& out, const std::string& pattern)
{
    for (auto& entry : defines_) {
        // Matches the pattern anywhere in the name.
        if (entry.key.find(pattern) == std::string::npos) continue;
        std::string name = entry.key;
        // Pads names to 30 columns, and names of 30 or more characters get one space; "DEBUG" gets
        // 25 spaces.
        name.append(name.size() < 30 ? 30 - name.size() : 1, ' ');
        out << "#define " << name << entry.value->value() << '\n';
    }
    out << '\n';
}

void ModuleHash::removeModule(const std::string& sourceName, std::ostream& err)
{
    // Goes through getModule, so an unknown name is created before being deleted; the counted
    // pointer keeps the record alive across erase.
    MutableRefCountPtr<PrologModule> removed(getModule(sourceName));
    for (auto& entry : *this) {
        if (entry.value->removeDependent(removed.get()))
            err << ">> Removing dependency from: " << entry.value->displayName() << '\n';
    }
    err << ">> Deleting: " << removed->displayName() << '\n';
    erase(sourceName);
    // retired_ keeps the removed record alive after it leaves the table.
    retired_.push_back(removed);
}

void ModuleHash::writeCache(BinIOStream& stream, ClassTable& classes)
{
    // Version, modules, defines, then classes; readCache reads them in the same order.
    stream.writeUnsigned(CACHE_VERSION);
    writeModules(stream);
    writeDefines(stream);
    classes.write(stream);
}

void ModuleHash::readCache(BinIOStream& stream, ClassTable& classes)
{
    stream.checkVersion(CACHE_VERSION, true);
    readModules(stream);
    readDefines(stream);
    // Each predicate record met inside the class data is built here, and loadedPredicates_ keeps
    // it alive.
    classes.read(stream, [this](BinIOStream& in) -> ClassDefVisitor* {
        // Numbered before its fields, as the writer numbered it: a module first met inside
        // the record takes the number after it.
        MutableRefCountPtr<PredicateDef> pred(new PredicateDef());
        in.registerObject(pred.get());
        pred->read(in);
        loadedPredicates_.push_back(pred);
        return pred.get();
    });
}

void ModuleHash::writeModules(BinIOStream& stream)
{
    // Layout: tag 'H', entry count, then for each entry its key followed by its module object.
    stream.writeTag('H');
    stream.writeUnsigned(static_cast<int>(size()));
    for (auto& entry : *this) {
        stream.writeString(entry.key);
        entry.value->writeObject(stream);
    }
}

// Modules read from the file replace nothing: a source already in the table keeps its record,
// and dependents that name a discarded duplicate are pointed at the record that stays. Every
// record created while reading is kept alive, so no dependent list ever names freed memory.
void ModuleHash::readModules(BinIOStream& stream)
{
    stream.expectTag('H', "Hashtable expected");
    int count = stream.readCount();
    if (count < 0) throw stream.error("Hashtable expected");
    std::vector<MutableRefCountPtr<PrologModule>> created;
    std::vector<std::pair<std::string, PrologModule*>> entries;
    for (int i = 0; i < count; ++i) {
        std::string key = stream.readString();
        // All entries share created, so nested modules read inside an entry are kept as well; each
        // top-level module takes its key as its source name.
        PrologModule* module = PrologModule::readReference(stream, created);
        module->setSourceName(key);
        entries.emplace_back(key, module);
    }
    // Runs after every entry is read, so references between entries are already resolved when
    // duplicates are redirected.
    for (auto& [key, module] : entries) {
        MutableRefCountPtr<PrologModule> present = find(key);
        if (!present.isSet()) {
            module->setNameKnown();
            insert(key, MutableRefCountPtr<PrologModule>(module));
        } else if (present.get() != module) {
            // Dependents are redirected both in the modules read here and in those already in the
            // table.
            for (auto& other : created) other->replaceDependent(module, present.get());
            for (auto& entry : *this) entry.value->replaceDependent(module, present.get());
        }
    }
    // Every record created while reading goes to retired_, including those also inserted into the
    // table.
    for (auto& module : created) retired_.push_back(module);
}

void ModuleHash::writeDefines(BinIOStream& stream)
{
    // Same layout as the module table: tag 'H', count, then each name followed by its value.
    stream.writeTag('H');
    stream.writeUnsigned(static_cast<int>(defines_.size()));
    for (auto& entry : defines_) {
        stream.writeString(entry.key);
        stream.writeString(entry.value->value());
    }
}

void ModuleHash::readDefines(BinIOStream& stream)
{
    stream.expectTag('H', "Hashtable expected");
    int count = stream.readCount();
    if (count < 0) throw stream.error("Hashtable expected");
    for (int i = 0; i < count; ++i) {
        std::string name = stream.readString();
        std::string value = stream.readString();
        // Each define read from the file becomes a new define record with the stored value.
        defines_.insert(name, MutableRefCountPtr<PrologDefine>(new PrologDefine(value)));
    }
}
