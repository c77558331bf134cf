// Classes declared in logic-program sources and C++ headers: members (attributes with their
// place in the object layout, methods with modifiers and typed arguments), super classes
// bound by name, inherited member tables, the table of all classes with deferred binding of
// super classes defined later, cache records and the C++ declaration dump.
#pragma once

#include <functional>
#include <set>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "front/binio.h"
#include "front/cpp_type.h"
#include "lex/refcount.h"
#include "lex/string_key_hash.h"
#include "lex/tokenizer.h"

class ClassDef;
class ClassTable;

enum Visibility { visibilityPrivate = 0, visibilityProtected = 1, visibilityPublic = 2 };

enum MethodFlag {
    methodStatic = 1,
    methodVirtual = 2,
    methodConstructor = 4,
    methodDelete = 8,
    methodAbstract = 16,
};

class ClassDefItem : public RefCountObject {
public:
    ClassDefItem(const CppTypeRef& type, int visibility) : type_(type), visibility_(visibility) {}
    virtual ~ClassDefItem() = default;
    virtual void print(std::ostream& out, const std::string& displayName) const = 0;

    // A method's result type (null for a constructor) or an attribute's type.
    const CppTypeRef& type() const { return type_; }
    int visibility() const { return visibility_; }
    // Takes the type and visibility of a new declaration of the same member.
    void takeDeclaration(const ClassDefItem& other) {
        type_ = other.type_;
        visibility_ = other.visibility_;
    }

private:
    CppTypeRef type_;
    int visibility_;
};

class ClassDefAttribute : public ClassDefItem {
public:
    ClassDefAttribute(const CppTypeRef& type, int visibility, std::string name)
        : ClassDefItem(type, visibility), name_(std::move(name)) {}

    void print(std::ostream& out, const std::string& displayName) const override;
    // "  type name; // index = N" and a line end.
    virtual void printDeclaration(std::ostream& out) const;
    // Place in the object's attribute layout, from 1.
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    const std::string& name() const { return name_; }

private:
    int index_ = 0;
    std::string name_;
};

class ClassDefArg {
public:
    ClassDefArg(const CppTypeRef& type, std::string name) : type_(type), name_(std::move(name)) {}
    const CppTypeRef& type() const { return type_; }
    const std::string& name() const { return name_; }

private:
    CppTypeRef type_;
    std::string name_;
};

// What a method carries along: the predicate that implements it.
class ClassDefVisitor : public BinIOSerializable {
public:
    virtual void visit(ClassDef*) {}
    virtual void print(std::ostream&) const {}
};

class ClassDefVisitable {
public:
    void setVisitor(ClassDefVisitor* visitor) { visitor_ = visitor; }
    ClassDefVisitor* visitor() const { return visitor_; }

private:
    ClassDefVisitor* visitor_ = nullptr;
};

class ClassDefMethod : public ClassDefItem, public ClassDefVisitable {
public:
    ClassDefMethod(const CppTypeRef& resultType, int visibility) : ClassDefItem(resultType, visibility) {}

    void setName(const std::string& name) { name_ = name; }
    const std::string& name() const { return name_; }
    void setFlags(int flags) { flags_ = flags; }
    int flags() const { return flags_; }
    bool isStatic() const { return flags_ & methodStatic; }
    bool isVirtual() const { return flags_ & methodVirtual; }
    bool isDelete() const { return flags_ & methodDelete; }
    bool isAbstract() const { return flags_ & methodAbstract; }
    void setConst(int constFlag) { const_ = constFlag; }
    int isConst() const { return const_; }
    void setOwnerClass(ClassDef* owner) { owner_ = owner; }
    ClassDef* ownerClass() const { return owner_; }
    // The class that first declares this method's key among the super classes.
    void setTopClass(ClassDef* top) { top_ = top; }
    ClassDef* topClass() const { return top_; }
    void addArg(const CppTypeRef& type, const std::string& name) { args_.emplace_back(type, name); }
    const ClassDefArg& arg(int i) const { return args_.at(static_cast<size_t>(i)); }
    int argCount() const { return static_cast<int>(args_.size()); }
    // name/argument count, e.g. foo/2.
    std::string makeKey() const;
    // Takes the const flag, modifiers, name and arguments of other.
    void copyFrom(const ClassDefMethod& other);
    int mark() const { return mark_; }
    void setMark(int mark) { mark_ = mark; }

    void print(std::ostream& out, const std::string& displayName) const override;

private:
    int const_ = 0;
    int flags_ = 0;
    ClassDef* owner_ = nullptr;
    ClassDef* top_ = nullptr;
    std::string name_;
    std::vector<ClassDefArg> args_;
    int mark_ = 0;
};

using ClassDefRef = MutableRefCountPtr<ClassDef>;
// Creates the predicate record that follows a method's 'P' 'W' in the cache, reads its
// fields and registers it with the stream; the reader keeps the record alive.
using ClassDefVisitorReader = std::function<ClassDefVisitor*(BinIOStream&)>;

struct SuperClassRef {
    ClassDef* bound = nullptr;  // null while no class of that name is known
    std::string name;
};

class ClassDef : public RefCountObject {
public:
    ClassDef() = default;
    explicit ClassDef(std::string name) : name_(std::move(name)) {}
    ClassDef(const ClassDef&) = delete;
    ClassDef& operator=(const ClassDef&) = delete;

    void setName(const std::string& name) { name_ = name; }
    const std::string& name() const { return name_; }
    void setCppClass(int flag) { cppClass_ = flag; }
    // The source (its name in the session) whose last translation defined the class; cached.
    const std::string& source() const { return source_; }
    void setSource(const std::string& source) { source_ = source; }
    // Drops the binding of every super class reference to cls; true when there was one.
    bool unbindSuperClass(const ClassDef* cls);
    int isCppClass() const { return cppClass_; }

    void addAttribute(const std::string& name, ClassDefAttribute* attribute);
    // Enters the method under key and makes this class its owner.
    void addMethod(const std::string& key, ClassDefMethod* method);
    // Names a super class, bound at once when the table knows it; returns whether bound.
    bool addSuperClass(const std::string& name, ClassTable* table);
    int superClassCount() const { return static_cast<int>(supers_.size()); }
    ClassDef* superClass(int i) const { return supers_.at(static_cast<size_t>(i)).bound; }
    const std::string& superClassName(int i) const { return supers_.at(static_cast<size_t>(i)).name; }

    ClassDefMethod* findOwnMethod(const std::string& key) const { return ownMethods_.findRaw(key); }
    // Own members first, then each super class's in order (depth first): the first one of the
    // key wins. Null until the class has been checked.
    ClassDefMethod* findMethod(const std::string& key) const;
    ClassDefAttribute* findOwnAttribute(const std::string& name) const;
    ClassDefAttribute* findAttribute(const std::string& name) const;
    const MutableRefCountStringKeyHash<ClassDefMethod>& ownMethods() const { return ownMethods_; }
    const std::vector<MutableRefCountPtr<ClassDefAttribute>>& attributes() const { return attributes_; }

    int resolvedState() const { return resolved_; }
    void setResolvedState(int state) { resolved_ = state; }
    int lastAttributeIndex() const { return lastAttributeIndex_; }
    // Whether the last check found the interface or the attribute layout changed: only then
    // do subclasses, which number their attributes and bind their methods after it, need to be
    // checked again.
    bool layoutChanged() const { return layoutChanged_ != 0; }

    // Visits this class and then its bound super classes, depth first and in the order they are
    // named, each class once however many paths lead to it, until visit returns true; returns
    // whether it did.
    template <class Visit>
    bool walkHierarchy(Visit&& visit) const;
    // other is a direct or indirect (bound) super class of this one.
    bool isSubclassOf(const ClassDef* other) const;
    bool hasVirtualMethods() const;
    // 'A','B' for every undefined super class in the hierarchy.
    std::string undefinedSuperClassNames() const;
    // The first bound super class after the first one that has fields (own or inherited), or
    // null. An object's slots continue the first super class's layout only, so the fields of
    // any other super class would take slots of the first one's.
    const ClassDef* laterSuperClassWithFields() const;

    // Binds every unbound super class the table knows; the others wait in the table. A super
    // class that would close a cycle is refused: a ParserError when reportCycles is set, else
    // it stays unbound.
    void resolveSuperClasses(ClassTable& table, bool reportCycles = true);
    // 1 once every super class is bound and checked, with attributes numbered and member
    // tables rebuilt; changed is set when the tables differ from the ones before.
    int checkSuperClasses(int& changed);
    // The same, adding to resolvedNow each class the check resolved (this one and the super
    // classes it checks on the way), super classes first.
    int checkSuperClasses(int& changed, std::vector<ClassDef*>& resolvedNow);
    // Takes a new definition of this class in place, keeping the method objects whose keys
    // stay (and the predicates attached to them).
    void copyFrom(const ClassDef& other);

    void printDeclaration(std::ostream& out, const std::string& name) const;
    void write(BinIOStream& stream) const;
    void read(BinIOStream& stream, const ClassDefVisitorReader& readVisitor);

private:
    // Binds ref to cls unless that would make a class its own super class.
    bool bind(SuperClassRef& ref, ClassDef* cls);
    bool closesCycle(const ClassDef* cls) const { return cls == this || cls->isSubclassOf(this); }
    // failed holds the classes this check found unresolvable already: each is looked at once.
    int checkSuperClasses(int& changed, std::unordered_set<const ClassDef*>& failed,
                          std::vector<ClassDef*>* resolvedNow);
    // seen holds the super classes looked at already, which do not declare key.
    ClassDef* findDeclaringClass(const std::string& key, std::unordered_set<const ClassDef*>& seen);
    void numberAttributes();
    void bindMethods();
    // Compares the interface and super classes with those of the last check; true when they
    // changed.
    bool compareInterface();
    std::string interfaceText() const;
    template <class Item, class Table>
    Item* lookUp(const std::string& key, Table ClassDef::*table) const;
    void rebuildOwnAttributeTable();

    std::vector<MutableRefCountPtr<ClassDefAttribute>> attributes_;
    MutableRefCountStringKeyHash<ClassDefItem> ownAttributes_;
    MutableRefCountStringKeyHash<ClassDefMethod> ownMethods_;
    // What the last check saw: the interface text, and each bound super class with the interface
    // version it had; the version grows whenever the names seen through this class change.
    std::string checkedInterface_;
    std::vector<std::pair<const ClassDef*, int>> checkedSupers_;
    int checked_ = 0;
    int interfaceVersion_ = 0;
    std::vector<SuperClassRef> supers_;
    std::string name_;
    int resolved_ = 0;
    int lastAttributeIndex_ = 0;
    int layoutChanged_ = 1;
    int cppClass_ = 0;
    std::string source_;
    // Methods dropped by a redefinition stay alive: predicates keep plain pointers to them.
    std::vector<MutableRefCountPtr<ClassDefMethod>> retiredMethods_;
};

template <class Visit>
bool ClassDef::walkHierarchy(Visit&& visit) const {
    std::vector<const ClassDef*> pending{this};
    std::unordered_set<const ClassDef*> seen;
    while (!pending.empty()) {
        const ClassDef* at = pending.back();
        pending.pop_back();
        // Marked when visited, not when met: the order stays that of a plain depth-first walk.
        if (!seen.insert(at).second) continue;
        if (visit(at)) return true;
        for (auto ref = at->supers_.rbegin(); ref != at->supers_.rend(); ++ref)
            if (ref->bound && !seen.count(ref->bound)) pending.push_back(ref->bound);
    }
    return false;
}

// The classes that name one undefined super class.
class ClassWaitList : public RefCountObject {
public:
    void add(ClassDef* cls);
    void remove(const ClassDef* cls);
    const std::vector<ClassDefRef>& classes() const { return classes_; }

private:
    std::vector<ClassDefRef> classes_;
};

class ClassTable {
public:
    ClassDef* find(const std::string& name) const { return classes_.findRaw(name); }
    // Keeps the present class when the name is taken.
    bool insert(const std::string& name, const ClassDefRef& cls) { return classes_.insert(name, cls); }
    const MutableRefCountStringKeyHash<ClassDef>& classes() const { return classes_; }

    void addWaiting(ClassDef* cls, const std::string& superName);
    // Binds and checks the classes waiting for name, and then those waiting for the classes
    // that resolves; each waiting list is taken once.
    void resolveDependents(const std::string& name);
    // Checks again every class derived from cls; returns the sources of those that changed,
    // except the source being translated when it reads the changed class again later.
    std::set<std::string> invalidateSubclasses(ClassDef* cls);
    // A translation of source starts: the classes it defines are noted from now on.
    void beginSource(const std::string& source);
    // cls is defined (or defined again) by the source being translated.
    void noteDefined(ClassDef* cls);
    // The classes that source defined before its translation now and does not define (yet).
    std::vector<std::string> undefinedBy(const std::string& source) const;
    // After a complete translation of source: removes the classes it defined before and no
    // longer defines, as a fresh session would not know them. Returns the sources of the
    // classes that lost a super class on the way (theirs included).
    std::vector<std::string> removeUndefined(const std::string& source);
    // After a cache load: binds every class's super classes, then checks every class.
    void resolveAll();
    // The name of a super class of cls through which the super class names in the table lead
    // back to cls (bound or not yet bound), or "".
    std::string superClassCycle(const ClassDef& cls) const;
    // "" or the error of a class among cls and its subclasses that has fields in a super class
    // other than its first.
    std::string fieldsOutsideFirstSuperClass(const ClassDef* cls) const;
    // The declarations of the classes whose name contains pattern.
    void printDeclarations(std::ostream& out, const std::string& pattern) const;

    void write(BinIOStream& stream) const;
    void read(BinIOStream& stream, const ClassDefVisitorReader& readVisitor);

private:
    MutableRefCountStringKeyHash<ClassDef> classes_;
    MutableRefCountStringKeyHash<ClassWaitList> waiting_;
    std::string translated_;
    std::set<std::string> definedNow_;
    // Removed classes stay alive: predicates and methods keep plain pointers into them.
    std::vector<ClassDefRef> removed_;
};

// Reads a class definition after the class keyword.
ClassDefRef readClassDef(Tokenizer& tokens, ClassTable& table);
// A class definition's cache record, for the class of that name.
ClassDefRef readClassDefEntry(BinIOStream& stream, const std::string& name, const ClassDefVisitorReader& readVisitor);
