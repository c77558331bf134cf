/*
 * Models the classes of logic programs and C++ headers. ClassDef holds a class's own attributes,
 * its methods by key and its super classes by name, and ClassTable holds the classes by name
 * together with lists of the classes waiting for a super class that is not known yet.
 * resolveSuperClasses binds super class names to ClassDef objects, and checkSuperClasses resolves
 * a class only after all of its super classes. The check numbers attributes, binds each method to
 * its declaring class and compares the class's interface with the last check, raising
 * interfaceVersion_ on a change. When a class is entered, resolveDependents and
 * invalidateSubclasses carry the change to the classes that wait for it or derive from it.
 */
#include "front/class_def.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <unordered_map>

#include "lex/text_helpers.h"

// ---- members ----

void ClassDefAttribute::print(std::ostream& out, const std::string&) const { printDeclaration(out); }

void ClassDefAttribute::printDeclaration(std::ostream& out) const {
    out << "  ";
    if (type()) out << *type();
    out << ' ' << name_ << "; // index = " << index_ << '\n';
}

// The key is the name and the argument count, so "size" with 2 arguments gives "size/2", and
// methods that differ only in argument types share one key.
std::string ClassDefMethod::makeKey() const { return name_ + "/" + std::to_string(args_.size()); }

// Only these four fields are taken, so the object keeps its declaring class, owning class and
// visitor; the next check's bindMethods sets both classes again.
void ClassDefMethod::copyFrom(const ClassDefMethod& other) {
    const_ = other.const_;
    flags_ = other.flags_;
    name_ = other.name_;
    args_ = other.args_;
}

void ClassDefMethod::print(std::ostream& out, const std::string& displayName) const {
    out << "  ";
    if (flags_ & methodAbstract) out << "abstract ";
    if (flags_ & methodVirtual) out << "virtual ";
    if (flags_ & methodStatic) out << "static ";
    if (type()) out << *type() << ' ';
    out << displayName << '(';
    for (size_t i = 0; i < args_.size(); ++i) {
        if (i) out << ", ";
        out << *args_[i].type();
        if (!args_[i].name().empty()) out << ' ' << args_[i].name();
    }
    out << ')';
    if (const_) out << " const";
    out << ';';
    // The declaring class is shown only for virtual methods.
    if (isVirtual() && top_) out << " [top: " << top_->name() << ']';
    out << '\n';
    if (visitor()) visitor()->print(out);
}

// ---- class definitions ----

void ClassDef::addAttribute(const std::string& name, ClassDefAttribute* attribute) {
    // attributes_ keeps declaration order, which numberAttributes uses; ownAttributes_ is the
    // lookup by name.
    attributes_.emplace_back(attribute);
    ownAttributes_.insert(name, attribute);
}

void ClassDef::addMethod(const std::string& key, ClassDefMethod* method) {
    method->setOwnerClass(this);
    ownMethods_.insert(key, method);
}

bool ClassDef::addSuperClass(const std::string& name, ClassTable* table) {
    // The name is recorded even when the class is unknown or binding it would close a cycle. The
    // reference then stays unbound for resolveSuperClasses to try again, and the result is true
    // only when it was bound here.
    supers_.push_back(SuperClassRef{nullptr, name});
    ClassDef* known = table ? table->find(name) : nullptr;
    return known && bind(supers_.back(), known);
}

bool ClassDef::bind(SuperClassRef& ref, ClassDef* cls) {
    if (closesCycle(cls)) return false;
    ref.bound = cls;
    return true;
}

ClassDefAttribute* ClassDef::findOwnAttribute(const std::string& name) const {
    return static_cast<ClassDefAttribute*>(ownAttributes_.findRaw(name));
}

template <class Item, class Table>
Item* ClassDef::lookUp(const std::string& key, Table ClassDef::*table) const {
    // An unresolved class finds nothing, not even its own members. The walk stops at the first
    // class in its order whose table holds the key.
    if (resolved_ == 0) return nullptr;
    Item* found = nullptr;
    walkHierarchy([&](const ClassDef* at) {
        found = static_cast<Item*>((at->*table).findRaw(key));
        return found != nullptr;
    });
    return found;
}

ClassDefAttribute* ClassDef::findAttribute(const std::string& name) const {
    return lookUp<ClassDefAttribute>(name, &ClassDef::ownAttributes_);
}

ClassDefMethod* ClassDef::findMethod(const std::string& key) const {
    return lookUp<ClassDefMethod>(key, &ClassDef::ownMethods_);
}

// Bound super class edges never form a cycle (bind refuses them), so these walks end.
bool ClassDef::isSubclassOf(const ClassDef* other) const {
    // The at != this test keeps a class from counting as its own subclass.
    return walkHierarchy([this, other](const ClassDef* at) { return at == other && at != this; });
}

bool ClassDef::hasVirtualMethods() const {
    return walkHierarchy([](const ClassDef* at) {
        for (const auto& entry : at->ownMethods_)
            if (entry.value->isVirtual()) return true;
        return false;
    });
}

std::string ClassDef::undefinedSuperClassNames() const {
    std::string names;
    auto add = [&names](const std::string& more) {
        if (more.empty()) return;
        if (!names.empty()) names += ',';
        names += more;
    };
    // Each class's own unbound names, then those of its super classes, as a depth-first walk
    // meets them.
    walkHierarchy([&add](const ClassDef* at) {
        for (const auto& ref : at->supers_)
            if (!ref.bound) add("'" + ref.name + "'");
        return false;
    });
    return names;
}

const ClassDef* ClassDef::laterSuperClassWithFields() const {
    // The loop starts at 1, so only super classes after the first are checked. A last index above
    // 0 means the class has fields, either its own or through its first super class, because
    // numbering starts at 1.
    for (size_t i = 1; i < supers_.size(); ++i)
        if (supers_[i].bound && supers_[i].bound->lastAttributeIndex() > 0) return supers_[i].bound;
    return nullptr;
}

void ClassDef::resolveSuperClasses(ClassTable& table, bool reportCycles) {
    for (auto& ref : supers_) {
        // A super class bound but not yet checked resolves later: this class waits for it too,
        // so that it is checked then.
        if (ref.bound && ref.bound->resolvedState() == 0) table.addWaiting(this, ref.name);
        if (ref.bound) continue;
        // An unknown name waits in the table under that name until a class of that name is
        // entered.
        ClassDef* known = table.find(ref.name);
        if (!known) {
            table.addWaiting(this, ref.name);
        } else if (!bind(ref, known) && reportCycles) {
            throw ParserError("class '" + name_ + "' can't have '" + ref.name +
                                  "' as super class: that would make it its own super class",
                              SourcePosition());
        }
    }
}

int ClassDef::checkSuperClasses(int& changed) {
    std::unordered_set<const ClassDef*> failed;
    return checkSuperClasses(changed, failed, nullptr);
}

int ClassDef::checkSuperClasses(int& changed, std::vector<ClassDef*>& resolvedNow) {
    std::unordered_set<const ClassDef*> failed;
    return checkSuperClasses(changed, failed, &resolvedNow);
}

// A class found unresolvable once in a check stays so for the rest of it (checking binds
// nothing), and would change nothing when checked again.
int ClassDef::checkSuperClasses(int& changed, std::unordered_set<const ClassDef*>& failed,
                                std::vector<ClassDef*>* resolvedNow) {
    changed = 0;
    // A resolved class answers at once and reports no change; only setResolvedState(0) or copyFrom
    // makes it check again.
    if (resolved_ == 1) return 1;
    if (failed.count(this)) return 0;
    int result = 1;
    for (auto& ref : supers_) {
        int superChanged = 0;
        // Every super class is checked even after one fails. That way each resolvable one resolves
        // on the way, and a change in any of them sets changed.
        if (!ref.bound || !ref.bound->checkSuperClasses(superChanged, failed, resolvedNow)) result = 0;
        if (superChanged) changed = 1;
    }
    if (!result) {
        failed.insert(this);
        return 0;
    }
    resolved_ = 1;
    if (resolvedNow) resolvedNow->push_back(this);
    // compareInterface reports no change on a class's first check. A last index that moved still
    // marks the layout changed, while changed, which the caller sees, follows only the interface
    // comparison.
    int lastIndexBefore = lastAttributeIndex_;
    numberAttributes();
    bindMethods();
    layoutChanged_ = compareInterface() ? 1 : 0;
    if (layoutChanged_) changed = 1;
    if (lastAttributeIndex_ != lastIndexBefore) layoutChanged_ = 1;
    return 1;
}

// Attribute indexes continue the first super class's layout.
void ClassDef::numberAttributes() {
    // Example: a first super class whose last index is 3, plus two own attributes, gives them 4
    // and 5 and makes the last index 5. With no own attributes the last index stays 3, so a
    // subclass continues at 4.
    int next = supers_.empty() || !supers_[0].bound ? 1 : supers_[0].bound->lastAttributeIndex() + 1;
    lastAttributeIndex_ = next - 1;
    for (auto& attribute : attributes_) {
        attribute->setIndex(next);
        lastAttributeIndex_ = next++;
    }
}

// The most distant declaration first: each super class's hierarchy before the class itself.
ClassDef* ClassDef::findDeclaringClass(const std::string& key, std::unordered_set<const ClassDef*>& seen) {
    // seen is shared by the whole recursion, so a class reached by two paths is searched once.
    for (auto& ref : supers_)
        if (ref.bound && seen.insert(ref.bound).second)
            if (ClassDef* found = ref.bound->findDeclaringClass(key, seen)) return found;
    return ownMethods_.contains(key) ? this : nullptr;
}

void ClassDef::bindMethods() {
    for (const auto& entry : ownMethods_) {
        ClassDefMethod* method = entry.value.get();
        std::unordered_set<const ClassDef*> seen;
        // The declaring class is the most distant declaration of the key, or this class when no
        // super class declares it. The visitor then visits this class.
        method->setTopClass(findDeclaringClass(entry.key, seen));
        method->setOwnerClass(this);
        if (method->visitor()) method->visitor()->visit(this);
    }
}

// Everything the translation of a class's users reads from the class itself: each field with
// its place and type, each method with its modifiers, argument types and declaring class, the
// object size and whether it is a C++ class. Inherited members are looked up through the super
// classes, never copied, so a super class counts by its interface version.
std::string ClassDef::interfaceText() const {
    std::ostringstream text;
    // The first line holds the C++ flag and the last attribute index, so a change in inherited
    // layout shows here too.
    text << cppClass_ << ' ' << lastAttributeIndex_ << '\n';
    for (const auto& attribute : attributes_) {
        text << "field " << attribute->name() << ' ' << attribute->index() << ' ';
        if (attribute->type()) text << *attribute->type();
        text << '\n';
    }
    std::vector<std::string> methods;
    for (const auto& entry : ownMethods_) {
        const ClassDefMethod& method = *entry.value;
        std::ostringstream line;
        line << "method " << entry.key << ' ' << method.flags() << ' '
             << (method.topClass() ? method.topClass()->name() : std::string()) << ' ';
        for (int i = 0; i < method.argCount(); ++i)
            if (method.arg(i).type()) line << *method.arg(i).type() << ',';
        methods.push_back(line.str());
    }
    // Sorting makes the text independent of the iteration order of ownMethods_, so equal
    // interfaces give equal text.
    std::sort(methods.begin(), methods.end());
    for (const auto& line : methods) text << line << '\n';
    return text.str();
}

bool ClassDef::compareInterface() {
    std::string interface = interfaceText();
    std::vector<std::pair<const ClassDef*, int>> supers;
    for (const auto& ref : supers_)
        if (ref.bound) supers.emplace_back(ref.bound, ref.bound->interfaceVersion_);
    // The first check never counts as a change. Super classes are compared by object and interface
    // version, so a rebinding or a super class's own interface change counts.
    bool changed = checked_ && (interface != checkedInterface_ || supers != checkedSupers_);
    checked_ = 1;
    checkedInterface_ = std::move(interface);
    checkedSupers_ = std::move(supers);
    if (changed) ++interfaceVersion_;
    return changed;
}

void ClassDef::rebuildOwnAttributeTable() {
    ownAttributes_.clear();
    for (const auto& attribute : attributes_) ownAttributes_.insert(attribute->name(), attribute.get());
}

void ClassDef::copyFrom(const ClassDef& other) {
    // Resetting resolved_ makes the next check renumber and rebind from the new definition. Super
    // classes are bound to the same objects the other definition had bound.
    resolved_ = 0;
    supers_.clear();
    for (const auto& ref : other.supers_) {
        supers_.push_back(SuperClassRef{nullptr, ref.name});
        if (ref.bound) bind(supers_.back(), ref.bound);
    }
    // An attribute that stays keeps its object, as a method does, so that subclasses holding
    // it need not be rebuilt when nothing changed.
    attributes_.clear();
    for (const auto& attribute : other.attributes_) {
        // The own table still holds the old attributes at this point, because it is rebuilt only
        // after this loop. A kept attribute takes the new declaration in place.
        ClassDefAttribute* kept = findOwnAttribute(attribute->name());
        if (kept != nullptr) kept->takeDeclaration(*attribute);
        attributes_.emplace_back(kept != nullptr ? kept : attribute.get());
    }
    rebuildOwnAttributeTable();
    // Marks are cleared, then set for each key the new definition declares, so the methods left
    // unmarked are the ones it dropped. A new method is added as the same object the other
    // definition holds.
    for (const auto& entry : ownMethods_) entry.value->setMark(0);
    for (const auto& entry : other.ownMethods_) {
        if (ClassDefMethod* kept = findOwnMethod(entry.key)) {
            kept->copyFrom(*entry.value);
            kept->setMark(1);
        } else {
            addMethod(entry.key, entry.value.get());
            entry.value->setMark(1);
        }
    }
    // Keys are collected first, because erasing from ownMethods_ while iterating it would disturb
    // the loop. Dropped methods go to retiredMethods_ rather than being only erased.
    std::vector<std::string> dropped;
    for (const auto& entry : ownMethods_)
        if (!entry.value->mark()) dropped.push_back(entry.key);
    for (const auto& key : dropped) {
        retiredMethods_.push_back(ownMethods_.find(key));
        ownMethods_.erase(key);
    }
    cppClass_ = other.cppClass_;
}

void ClassDef::printDeclaration(std::ostream& out, const std::string& name) const {
    if (cppClass_) out << "// C++\n";
    out << "class " << name;
    for (size_t i = 0; i < supers_.size(); ++i) out << (i == 0 ? " extends " : ", ") << supers_[i].name;
    out << " {\n";
    for (const auto& attribute : attributes_) attribute->printDeclaration(out);
    for (const auto& entry : ownMethods_) entry.value->print(out, entry.key);
    out << "};\n";
}

// ---- cache records ----

namespace {

void writeType(BinIOStream& stream, const CppTypeRef& type) {
    // A null type is written as void, so reading the record back gives a void type.
    if (type)
        type->write(stream);
    else
        CppTypeVoid().write(stream);
}

void writeMethod(BinIOStream& stream, const ClassDefMethod& method) {
    stream.writeInt(method.flags());
    stream.writeString(method.name());
    stream.writeTag('V');
    stream.writeInt(method.argCount());
    for (int i = 0; i < method.argCount(); ++i) {
        stream.writeString(method.arg(i).name());
        writeType(stream, method.arg(i).type());
    }
    // The visitor is written as a pointer, so a visitor shared by several methods is written once
    // per stream and then by number.
    stream.writePointer(method.visitor());
}

ClassDefVisitor* readMethodVisitor(BinIOStream& stream, const ClassDefVisitorReader& readVisitor) {
    if (!stream.readPointerTag()) return nullptr;
    BinIOSerializable* known = stream.readObjectRef();
    if (!known) {
        // A new visitor record is refused when no reader is given, and a referenced object must
        // really be a visitor.
        if (!readVisitor) throw stream.error("Unexpected predicate record");
        return readVisitor(stream);
    }
    auto* visitor = dynamic_cast<ClassDefVisitor*>(known);
    if (!visitor) throw stream.error("Serializable is no predicate");
    return visitor;
}

MutableRefCountPtr<ClassDefMethod> readMethod(BinIOStream& stream, const ClassDefVisitorReader& readVisitor) {
    // Each method read back starts public with a void type; the record holds only flags, name,
    // arguments and visitor.
    MutableRefCountPtr<ClassDefMethod> method(new ClassDefMethod(new CppTypeVoid, visibilityPublic));
    method->setFlags(stream.readInt());
    method->setName(stream.readString());
    stream.expectTag('V', "Expected vector");
    int count = stream.readCount();
    for (int i = 0; i < count; ++i) {
        std::string name = stream.readString();
        method->addArg(readCppTypeRecord(stream), name);
    }
    method->setVisitor(readMethodVisitor(stream, readVisitor));
    return method;
}

}  // namespace

void ClassDef::write(BinIOStream& stream) const {
    stream.writeTag('C');
    // The C++ flag is stored as one raw byte, 0 or 1.
    stream.writeTag(static_cast<char>(cppClass_ ? 1 : 0));
    stream.writeTag('V');
    stream.writeInt(static_cast<int>(supers_.size()));
    for (const auto& ref : supers_) stream.writeString(ref.name);
    stream.writeTag('V');
    stream.writeInt(static_cast<int>(attributes_.size()));
    for (const auto& attribute : attributes_) {
        stream.writeString(attribute->name());
        writeType(stream, attribute->type());
    }
    ownMethods_.write(stream, [](BinIOStream& out, const MutableRefCountPtr<ClassDefMethod>& method) {
        writeMethod(out, *method);
    });
    stream.writeString(source_);
}

void ClassDef::read(BinIOStream& stream, const ClassDefVisitorReader& readVisitor) {
    stream.expectTag('C', "Expected class definition");
    cppClass_ = stream.readTag() != 0 ? 1 : 0;
    stream.expectTag('V', "Expected vector");
    int count = stream.readCount();
    // Super classes come back as names only; nothing here binds them, so resolveSuperClasses must
    // run before the class can resolve.
    for (int i = 0; i < count; ++i) supers_.push_back(SuperClassRef{nullptr, stream.readString()});
    stream.expectTag('V', "Expected vector");
    count = stream.readCount();
    for (int i = 0; i < count; ++i) {
        std::string name = stream.readString();
        // Attributes come back unnumbered; their indexes are set when the class is checked.
        addAttribute(name, new ClassDefAttribute(readCppTypeRecord(stream), visibilityPublic, name));
    }
    // ownMethods_.write produced this part; the reader expects an 'H' tag, a count, and key and
    // method pairs.
    stream.expectTag('H', "Hashtable expected");
    count = stream.readCount();
    for (int i = 0; i < count; ++i) {
        std::string key = stream.readString();
        MutableRefCountPtr<ClassDefMethod> method = readMethod(stream, readVisitor);
        addMethod(key, method.get());
    }
    source_ = stream.readString();
}

ClassDefRef readClassDefEntry(BinIOStream& stream, const std::string& name, const ClassDefVisitorReader& readVisitor) {
    ClassDefRef cls(new ClassDef(name));
    cls->read(stream, readVisitor);
    return cls;
}

// ---- the class table ----

namespace {

// Whether classes derive from one base class through bound super classes. Each class's answer
// is found once and kept, so that asking it of a whole table looks at each class's super
// classes once; the answers hold while no binding changes.
class DerivedFrom {
public:
    explicit DerivedFrom(const ClassDef* base) : base_(base) {}

    bool operator()(const ClassDef* cls) {
        // The depth-first walk uses an explicit stack. A class stays on the stack until its answer
        // is known, and the walk ends because bound edges have no cycles.
        std::vector<const ClassDef*> pending{cls};
        while (!pending.empty()) {
            const ClassDef* at = pending.back();
            if (known_.count(at) != 0 || answer(at, pending)) pending.pop_back();
        }
        // cls has an answer here, because it is popped only once answered.
        return known_.at(cls);
    }

private:
    // Answers for at when a super class is the base or derives from it, or when the answers of
    // all its super classes are known; else pushes those not known yet and returns false.
    bool answer(const ClassDef* at, std::vector<const ClassDef*>& pending) {
        for (int i = 0; i < at->superClassCount(); ++i) {
            const ClassDef* super = at->superClass(i);
            if (super == nullptr) continue;
            auto known = known_.find(super);
            // Example: with base A, C extends B extends A. B has no answer yet, so B is pushed.
            // B's super class is A, so B is true and popped, and C then answers true.
            if (super == base_ || (known != known_.end() && known->second)) return known_[at] = true;
        }
        bool pushed = false;
        for (int i = 0; i < at->superClassCount(); ++i) {
            const ClassDef* super = at->superClass(i);
            if (super == nullptr || known_.count(super) != 0) continue;
            pending.push_back(super);
            pushed = true;
        }
        if (!pushed) known_[at] = false;
        return !pushed;
    }

    const ClassDef* base_;
    std::unordered_map<const ClassDef*, bool> known_;
};

}  // namespace

void ClassWaitList::add(ClassDef* cls) {
    // Duplicates are refused by pointer, so a class waits at most once per name.
    for (const auto& waiting : classes_)
        if (waiting.get() == cls) return;
    classes_.emplace_back(cls);
}

void ClassWaitList::remove(const ClassDef* cls) {
    classes_.erase(std::remove_if(classes_.begin(), classes_.end(),
                                  [cls](const ClassDefRef& waiting) { return waiting.get() == cls; }),
                   classes_.end());
}

// Every reference to cls is cleared, even when a class names it twice.
bool ClassDef::unbindSuperClass(const ClassDef* cls) {
    bool found = false;
    for (auto& ref : supers_) {
        if (ref.bound != cls) continue;
        ref.bound = nullptr;
        found = true;
    }
    return found;
}

// Classes defined from here on are recorded, and undefinedBy compares against that record.
void ClassTable::beginSource(const std::string& source) {
    translated_ = source;
    definedNow_.clear();
}

void ClassTable::noteDefined(ClassDef* cls) {
    cls->setSource(translated_);
    definedNow_.insert(cls->name());
}

std::vector<std::string> ClassTable::undefinedBy(const std::string& source) const {
    std::vector<std::string> gone;
    for (const auto& entry : classes_)
        if (entry.value->source() == source && !definedNow_.count(entry.key)) gone.push_back(entry.key);
    return gone;
}

std::vector<std::string> ClassTable::removeUndefined(const std::string& source) {
    std::set<std::string> affected;
    for (const std::string& name : undefinedBy(source)) {
        ClassDefRef cls = classes_.find(name);
        // Its subclasses wait for a class of that name again, unresolved.
        for (const auto& entry : classes_) {
            ClassDef* at = entry.value.get();
            // isSubclassOf is asked before unbinding, while the bound edges still show the
            // relation.
            if (at == cls.get() || !at->isSubclassOf(cls.get())) continue;
            at->setResolvedState(0);
            affected.insert(at->source());
            if (at->unbindSuperClass(cls.get())) addWaiting(at, name);
        }
        // The removed class no longer waits on any name.
        for (const auto& entry : waiting_) entry.value->remove(cls.get());
        classes_.erase(name);
        removed_.push_back(cls);
        affected.insert(source);
    }
    // The sources come back sorted and unique, including the translated source whenever a class
    // was removed.
    return std::vector<std::string>(affected.begin(), affected.end());
}

void ClassTable::addWaiting(ClassDef* cls, const std::string& superName) {
    // A wait list is created on the first wait for a name.
    MutableRefCountPtr<ClassWaitList> list = waiting_.find(superName);
    if (!list) {
        list = new ClassWaitList;
        waiting_.insert(superName, list);
    }
    list->add(cls);
}

// A class's waiting list is taken when the class is resolved here (by its own check, or by
// the check of a subclass, which resolves the super classes it can on the way) or met resolved
// already, and only then: taking it again would find nothing new. A class in it that can't be
// resolved yet waits for an unresolved super class too, and is taken again from that one's list
// when that one resolves.
void ClassTable::resolveDependents(const std::string& name) {
    std::vector<std::string> pending{name};
    std::unordered_set<std::string> taken{name};
    while (!pending.empty()) {
        MutableRefCountPtr<ClassWaitList> list = waiting_.find(pending.back());
        pending.pop_back();
        if (!list) continue;
        // The list is copied because resolveSuperClasses can add to it while the loop runs.
        std::vector<ClassDefRef> classes = list->classes();
        for (const auto& cls : classes) {
            cls->resolveSuperClasses(*this, false);
            int changed = 0;
            std::vector<ClassDef*> resolved;
            // A class that resolved earlier comes back with an empty resolved list, so it is
            // pushed itself to have its own waiting list taken.
            if (cls->checkSuperClasses(changed, resolved) && resolved.empty()) resolved.push_back(cls.get());
            for (ClassDef* at : resolved)
                if (taken.insert(at->name()).second) pending.push_back(at->name());
        }
    }
}

std::set<std::string> ClassTable::invalidateSubclasses(ClassDef* cls) {
    std::set<std::string> sources;
    // One DerivedFrom serves the whole loop; its answers stay valid because checking binds
    // nothing.
    DerivedFrom derived(cls);
    for (const auto& entry : classes_) {
        if (!derived(entry.value.get())) continue;
        // Table order does not matter: checking a subclass first also rechecks its reset super
        // classes through the recursion.
        entry.value->setResolvedState(0);
        int changed = 0;
        entry.value->checkSuperClasses(changed);
        // A class of the source being translated that it has not read yet is read again
        // later, with the new layout.
        const bool readLater = entry.value->source() == translated_ && !definedNow_.count(entry.key);
        // A source is reported only when a class's interface changed.
        if (changed && !readLater) sources.insert(entry.value->source());
    }
    return sources;
}

void ClassTable::resolveAll() {
    // All names are bound before any check, so a check does not fail merely because a super class
    // comes later in the table.
    for (const auto& entry : classes_) entry.value->resolveSuperClasses(*this, false);
    for (const auto& entry : classes_) {
        int changed = 0;
        entry.value->checkSuperClasses(changed);
    }
}

// Works on names rather than bindings, so it also finds the cycles bind refused. Example: with A
// extends B and B extends A, asking for A pushes B, then A, and returns "B". The result is empty
// when there is no cycle.
std::string ClassTable::superClassCycle(const ClassDef& cls) const {
    for (int i = 0; i < cls.superClassCount(); ++i) {
        std::vector<std::string> pending{cls.superClassName(i)};
        std::set<std::string> seen;
        while (!pending.empty()) {
            std::string name = pending.back();
            pending.pop_back();
            if (name == cls.name()) return cls.superClassName(i);
            const ClassDef* known = find(name);
            // Unknown and already seen names are skipped, so the walk ends even when a cycle does
            // not pass through cls.
            if (!known || !seen.insert(name).second) continue;
            for (int k = 0; k < known->superClassCount(); ++k) pending.push_back(known->superClassName(k));
        }
    }
    return "";
}

std::string ClassTable::fieldsOutsideFirstSuperClass(const ClassDef* cls) const {
    DerivedFrom derived(cls);
    for (const auto& entry : classes_) {
        const ClassDef* at = entry.value.get();
        // cls and every class derived from it are checked; the first offender in table order is
        // reported.
        if (at != cls && !derived(at)) continue;
        if (const ClassDef* super = at->laterSuperClassWithFields())
            return "class '" + at->name() + "' can't have '" + super->name() +
                   "' as super class after the first: it has fields, and only the first super class may have fields";
    }
    return "";
}

void ClassTable::printDeclarations(std::ostream& out, const std::string& pattern) const {
    for (const auto& entry : classes_) {
        // The pattern matches anywhere in the name, and an empty pattern matches every class.
        if (entry.key.find(pattern) == std::string::npos) continue;
        entry.value->printDeclaration(out, entry.key);
        out << '\n';
    }
}

void ClassTable::write(BinIOStream& stream) const {
    classes_.write(stream, [](BinIOStream& out, const ClassDefRef& cls) { cls->write(out); });
}

void ClassTable::read(BinIOStream& stream, const ClassDefVisitorReader& readVisitor) {
    classes_.read(stream, [&readVisitor](BinIOStream& in, const std::string& name) {
        return readClassDefEntry(in, name, readVisitor);
    });
}
