/*
 * Drives readClassDef and ClassTable the way a translation does: class text is read, entered or
 * merged by name, and resolved against its super classes, and a class that waits for an undefined
 * base is resolved when that base comes. The tests cover attribute numbering along the first super
 * class, method keys, flags and printing, merging a redefinition into the existing objects, exact
 * parse error messages, and refused cycles. They also cover lookups over deep diamond hierarchies,
 * which must meet each class once. The cache tests write a table to bytes and read it back with a
 * reader that rebuilds Predicate objects; truncated bytes must fail with BinIOError.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "front/class_def.h"
#include "front/operator_table.h"
#include "lex/string_tokenizer.h"

namespace {

// A predicate record stand-in: written by its name, printed under its method.
struct Predicate : ClassDefVisitor {
    // Writes just its name, remembers the class that visited it, and prints itself as the line
    // under its method in a dump.
    explicit Predicate(std::string name) : name(std::move(name)) {}
    void write(BinIOStream& stream) override { stream.writeString(name); }
    void visit(ClassDef* cls) override { visitedBy = cls; }
    void print(std::ostream& out) const override { out << "        -> " << name << '\n'; }
    std::string name;
    ClassDef* visitedBy = nullptr;
};

class ClassDefTest : public ::testing::Test {
protected:
    // Reads one definition after "class", enters it (or updates the one of that name) and
    // resolves it as a translation does.
    ClassDef* define(const std::string& text) {
        StringTokenizer reader(text, syntax.get());
        ClassDefRef fresh = readClassDef(reader, table);
        ClassDef* cls = table.find(fresh->name());
        // An existing class of that name takes the new content in place, so pointers to it held
        // elsewhere stay valid.
        if (cls)
            cls->copyFrom(*fresh);
        else
            table.insert(fresh->name(), fresh), cls = fresh.get();
        // resolveSuperClasses runs before checkSuperClasses; only when the check succeeds are the
        // classes waiting on this name resolved and its subclasses invalidated.
        cls->resolveSuperClasses(table);
        int changed = 0;
        if (cls->checkSuperClasses(changed)) {
            lastChanged = changed;
            table.resolveDependents(cls->name());
            table.invalidateSubclasses(cls);
        }
        return cls;
    }
    // Reads without entering the class, so one case cannot affect the next; returns "no error"
    // when nothing throws.
    std::string errorOf(const std::string& text) {
        StringTokenizer reader(text, syntax.get());
        try {
            readClassDef(reader, table);
        } catch (const ParserError& e) {
            return e.message();
        }
        return "no error";
    }
    ClassDefVisitorReader predicateReader() {
        // Each predicate read is owned by the fixture and registered with the stream, so later
        // references in the bytes resolve to this same object.
        return [this](BinIOStream& stream) {
            auto* predicate = new Predicate(stream.readString());
            predicates.emplace_back(predicate);
            stream.registerObject(predicate);
            return predicate;
        };
    }

    MutableRefCountPtr<TokenizerSyntax> syntax = makeLogicSyntax();
    ClassTable table;
    int lastChanged = 0;
    std::vector<std::unique_ptr<Predicate>> predicates;
};

TEST_F(ClassDefTest, AttributesContinueTheFirstSuperClassLayout) {
    ClassDef* a = define("A { public: int x; term t; };");
    ClassDef* b = define("B : A { int y; };");
    // Attribute indexes start at 1; B's y continues at 3 after A's x and t, and a field before any
    // access label is private.
    EXPECT_EQ(a->findOwnAttribute("x")->index(), 1);
    EXPECT_EQ(a->findOwnAttribute("t")->index(), 2);
    EXPECT_EQ(b->findOwnAttribute("y")->index(), 3);
    EXPECT_EQ(b->findAttribute("x")->index(), 1);
    EXPECT_EQ(b->lastAttributeIndex(), 3);
    EXPECT_EQ(a->findOwnAttribute("x")->visibility(), visibilityPublic);
    EXPECT_EQ(b->findOwnAttribute("y")->visibility(), visibilityPrivate);
    ClassDef* empty = define("C : B { };");
    // A class with no fields of its own keeps its super class's last index.
    EXPECT_EQ(empty->lastAttributeIndex(), 3);
}

TEST_F(ClassDefTest, SubclassDefinedFirstWaitsForItsSuperClass) {
    ClassDef* b = define("B : A { int y; };");
    // B names the undefined A, so it stays unresolved, with the missing name quoted.
    EXPECT_EQ(b->resolvedState(), 0);
    EXPECT_EQ(b->undefinedSuperClassNames(), "'A'");
    define("A { int x; int z; };");
    // Defining A resolves B through resolveDependents, and y moves to 3 because A has two fields.
    EXPECT_EQ(b->resolvedState(), 1);
    EXPECT_EQ(b->findOwnAttribute("y")->index(), 3);
    EXPECT_TRUE(b->isSubclassOf(table.find("A")));
}

TEST_F(ClassDefTest, MethodsKeysFlagsAndPrinting) {
    ClassDef* a = define("A { public: void foo(int a, term b) const; abstract virtual int m(); static A make(); A(int v); };");
    // Methods are keyed by name/arity, here foo/2.
    ClassDefMethod* foo = a->findOwnMethod("foo/2");
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->isConst(), 1);
    std::ostringstream out;
    foo->print(out, foo->makeKey());
    EXPECT_EQ(out.str(), "  void foo/2(int a, term b) const;\n");
    EXPECT_TRUE(a->findOwnMethod("m/0")->isAbstract());
    EXPECT_TRUE(a->findOwnMethod("m/0")->isVirtual());
    EXPECT_TRUE(a->findOwnMethod("make/0")->isStatic());
    // A constructor carries exactly methodConstructor and no return type.
    EXPECT_EQ(a->findOwnMethod("A/1")->flags(), methodConstructor);
    EXPECT_FALSE(a->findOwnMethod("A/1")->type());
    EXPECT_TRUE(a->hasVirtualMethods());
}

TEST_F(ClassDefTest, VirtualMethodsKnowTheirTopClass) {
    define("A { virtual void m(); };");
    ClassDef* b = define("B : A { void m(); void n(); };");
    ClassDefMethod* m = b->findMethod("m/0");
    // m in B overrides A's virtual m, so its top class is A; n, new in B, is its own top.
    EXPECT_EQ(m->ownerClass(), b);
    EXPECT_EQ(m->topClass(), table.find("A"));
    EXPECT_EQ(b->findOwnMethod("n/0")->topClass(), b);
    EXPECT_TRUE(b->hasVirtualMethods());
}

TEST_F(ClassDefTest, DestructorRecordsNothing) {
    // Neither destructor adds a method, while x between them is still read as an attribute.
    ClassDef* a = define("A { ~A() int x; ~A(); };");
    EXPECT_EQ(a->ownMethods().size(), 0u);
    EXPECT_EQ(a->attributes().size(), 1u);
}

TEST_F(ClassDefTest, RedefinitionMergesMethodsInPlace) {
    ClassDef* a = define("A { void keep(int x); void drop(); };");
    ClassDefMethod* keep = a->findOwnMethod("keep/1");
    ClassDefMethod* drop = a->findOwnMethod("drop/0");
    Predicate implementation("A_keep");
    // keep gets an implementation attached before the redefinition.
    keep->setVisitor(&implementation);
    ClassDef* again = define("A { int added; void keep(int y); void fresh(); };");
    // The same ClassDef comes back; keep/1 is the same object, keeps its visitor, which was
    // visited with a, and takes the new argument name.
    EXPECT_EQ(again, a);
    EXPECT_EQ(a->findOwnMethod("keep/1"), keep);
    EXPECT_EQ(keep->visitor(), &implementation);
    EXPECT_EQ(implementation.visitedBy, a);
    EXPECT_EQ(keep->arg(0).name(), "y");
    // drop/0 leaves the table, fresh/0 joins it, and added gets index 1 as the class's only field.
    EXPECT_EQ(a->findOwnMethod("drop/0"), nullptr);
    EXPECT_EQ(drop->name(), "drop");  // still alive for whoever points at it
    EXPECT_NE(a->findOwnMethod("fresh/0"), nullptr);
    EXPECT_EQ(a->findOwnAttribute("added")->index(), 1);
    // checkSuperClasses reported changed as 1 for this redefinition.
    EXPECT_EQ(lastChanged, 1);
}

TEST_F(ClassDefTest, ParseErrors) {
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"9A { };", "cpp identifier required after 'class' keyword"},
        {"A;", "no forward class declarations supported"},
        {"A ( };", "'{' or ';' required after 'class <class_nsme>'"},
        {"A : B ; };", "expected one of ',{', found ';'"},
        {"A { int x; }", "unexpected end of file"},
        {"A { int x; } x", "';' missing after class definition"},
        {"A { public int x; };", "':' expected after 'public'"},
        {"A { protected x; };", "':' expected after 'public'"},
        {"A { ~A; };", "'(' expected after destructor name"},
        {"A { ~A(int); };", "destructor can't have arguments"},
        {"A { A; };", "'(' expected after constructor name"},
        {"A { int 9; };", "identifier expected after method/attribute type"},
        {"A { void f(int a, term) ; };", "argument 1 of method 'f' should have both type and name"},
        {"A { void f(int) ; };", "argument 0 of method 'f' should have both type and name"},
        {"A { void f(int 9); };", "argument name expected (or ',' or ')')"},
        {"A { void f(int a; };", "',' or ')' expected after argument declaration"},
        {"A { void f() x };", "';' expected after method declaration"},
        {"A { int x = 1; };", "expected '(' (method) or ';' (attribute) after identifier"},
        {"A : A { };", "class 'A' can't be its own super class"},
    };
    // Each message must match exactly.
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << c.text;
}

TEST_F(ClassDefTest, CyclesAreRefusedWithoutEndlessRecursion) {
    // A and B name each other, so both wait unresolved.
    ClassDef* a = define("A : B { };");
    ClassDef* b = define("B : A { };");
    EXPECT_EQ(a->resolvedState(), 0);
    EXPECT_EQ(b->resolvedState(), 0);
    // resolveAll must end over the cycle, leaving no virtual methods and A not its own subclass.
    table.resolveAll();
    EXPECT_FALSE(a->hasVirtualMethods());
    EXPECT_FALSE(a->isSubclassOf(a));
    try {
        // Resolving A directly throws, naming the super class that closes the cycle.
        a->resolveSuperClasses(table);
        ADD_FAILURE();
    } catch (const ParserError& e) {
        EXPECT_EQ(e.message(), "class 'A' can't have 'B' as super class: that would make it its own super class");
    }

    ClassDef* root = define("R { virtual void v(); };");
    define("S : R { };");
    // The redefinition is copied into R before resolving throws, so R keeps S as a super class
    // name but stays unresolved: R is no subclass of S, and undefinedSuperClassNames lists 'S'.
    EXPECT_THROW(define("R : S { };"), ParserError);
    EXPECT_FALSE(root->isSubclassOf(table.find("S")));
    table.resolveAll();
    EXPECT_EQ(root->undefinedSuperClassNames(), "'S'");
}

// A ladder of diamonds, Pi : P(i-1), Q(i-1) and Qi : P(i-1), Q(i-1), has 2^i paths from a
// top class down to P0: every walk up the hierarchy meets each class once, with answers and
// order as a depth-first walk of all paths gives them.
TEST_F(ClassDefTest, DiamondLaddersAreWalkedOnceAClass) {
    // 60 levels give 2^60 paths down to P0, far more than a walk over every path could finish, so
    // passing shows each class is met once.
    const int levels = 60;
    define("P0 { public: virtual void m(); void p(); };");
    define("Q0 { public: virtual void m(); virtual void n(); };");
    // The U and V ladders stand on the undefined X and Y; the E and F ladders carry no methods.
    define("U0 : X { };");
    define("V0 : X, Y { };");
    define("E0 { };");
    define("F0 { };");
    // Two classes a level, each naming both classes of the level below.
    auto rung = [this](const std::string& left, const std::string& right, int i) {
        // Example: rung("P", "Q", 1) defines "P1 : P0, Q0 { };" and "Q1 : P0, Q0 { };".
        const std::string below = std::to_string(i - 1);
        const std::string supers = " : " + left + below + ", " + right + below + " { };";
        define(left + std::to_string(i) + supers);
        define(right + std::to_string(i) + supers);
    };
    for (int i = 1; i <= levels; ++i) {
        rung("P", "Q", i);
        rung("U", "V", i);
        rung("E", "F", i);
    }
    const std::string top = std::to_string(levels);
    ClassDef* p = table.find("P" + top);
    ASSERT_EQ(p->resolvedState(), 1);
    EXPECT_TRUE(p->isSubclassOf(table.find("Q0")));
    // P60 and Q60 are on the same level, so neither is below the other.
    EXPECT_FALSE(p->isSubclassOf(table.find("Q" + top)));
    EXPECT_FALSE(table.find("Q0")->isSubclassOf(p));
    // The first super class's line first, down to P0.
    EXPECT_EQ(p->findMethod("m/0")->ownerClass()->name(), "P0");
    EXPECT_EQ(p->findMethod("n/0")->ownerClass()->name(), "Q0");
    EXPECT_EQ(p->findMethod("none/0"), nullptr);
    EXPECT_TRUE(p->hasVirtualMethods());
    // The E/F ladder has no virtual method anywhere, so none is inherited.
    EXPECT_FALSE(table.find("E" + top)->hasVirtualMethods());
    // R's m overrides along its first super class line, so its top class is P0.
    EXPECT_EQ(define("R : P" + top + ", Q" + top + " { public: virtual void m(); };")->findOwnMethod("m/0")->topClass()->name(),
              "P0");
    EXPECT_EQ(table.fieldsOutsideFirstSuperClass(table.find("Q0")), "");
    define("W { public: int x; };");
    define("G : P" + top + ", W { };");
    // G has W, which has the field x, second among its super classes.
    EXPECT_EQ(table.fieldsOutsideFirstSuperClass(table.find("Q0")),
              "class 'G' can't have 'W' as super class after the first: it has fields, and only the first "
              "super class may have fields");
    // Above an undefined base: each class's missing names once.
    ClassDef* u = table.find("U" + top);
    int changed = 0;
    // U60 stays unresolved; X is listed for U0 and again for V0, and Y once, each class listing
    // its own missing names.
    EXPECT_EQ(u->checkSuperClasses(changed), 0);
    EXPECT_EQ(u->undefinedSuperClassNames(), "'X','X','Y'");
}

// The same ladders defined top down, each class before its super classes: every class waits,
// and is resolved once, when the last base of its hierarchy comes (with the whole hierarchy
// above it, in one pass over the waiting lists).
TEST_F(ClassDefTest, DiamondLaddersDefinedTopDownResolveWhenTheirBasesCome) {
    const int levels = 60;
    // Levels run from 60 down to 1, so each class is defined before its bases; only Q60 and V60
    // declare m.
    for (int i = levels; i >= 1; --i) {
        const std::string level = std::to_string(i), below = std::to_string(i - 1);
        for (const std::string left : {"P", "U"}) {
            const std::string right = left == "P" ? "Q" : "V";
            const std::string supers = " : " + left + below + ", " + right + below;
            define(left + level + supers + " { };");
            define(right + level + supers + (i == levels ? " { public: virtual void m(); };" : " { };"));
        }
    }
    define("U0 : X { };");
    define("V0 : X, Y { };");
    define("P0 { public: virtual void m(); int a; };");
    const std::string top = std::to_string(levels);
    ClassDef* p = table.find("P" + top);
    ClassDef* q = table.find("Q" + top);
    // With P0 defined but not Q0, every P and Q above it still waits.
    EXPECT_EQ(p->resolvedState(), 0);
    // Q0 is the last base, so P60 and Q60 resolve in this one call.
    define("Q0 { public: virtual void m(); virtual void n(); };");
    ASSERT_EQ(p->resolvedState(), 1);
    ASSERT_EQ(q->resolvedState(), 1);
    EXPECT_TRUE(p->isSubclassOf(table.find("Q0")));
    EXPECT_EQ(p->findMethod("m/0")->ownerClass()->name(), "P0");
    // Q60's m overrides along Q60's first super class line, P59 down to P0, whose m is virtual.
    EXPECT_EQ(q->findOwnMethod("m/0")->topClass()->name(), "P0");
    EXPECT_EQ(p->findMethod("n/0")->ownerClass()->name(), "Q0");
    // a is the only field in the hierarchy, so it is index 1 and the last.
    EXPECT_EQ(p->findAttribute("a")->index(), 1);
    EXPECT_EQ(p->lastAttributeIndex(), 1);
    // Above undefined bases the other ladder still waits, until both come.
    ClassDef* u = table.find("U" + top);
    EXPECT_EQ(u->resolvedState(), 0);
    // V0 waits on both X and Y.
    EXPECT_EQ(table.find("V0")->undefinedSuperClassNames(), "'X','Y'");
    define("Y { };");
    // With only Y defined, U60 still waits for X.
    EXPECT_EQ(u->resolvedState(), 0);
    define("X { public: virtual void m(); };");
    ASSERT_EQ(u->resolvedState(), 1);
    // Over X's virtual m, V60's m has X as its top class.
    EXPECT_EQ(table.find("V" + top)->findOwnMethod("m/0")->topClass()->name(), "X");
    EXPECT_EQ(u->findMethod("m/0")->ownerClass()->name(), "X");
}

// A class met again through another path is not walked again, yet the walk keeps the order of
// a depth-first walk of all paths: A : B, C and B : C, D meet C (through B) before D.
TEST_F(ClassDefTest, LookupKeepsTheDepthFirstOrderThroughSharedClasses) {
    define("C { public: void k(); };");
    define("D { public: void k(); };");
    define("B : C, D { };");
    // D also defines k, so finding C shows that C is met through B before D.
    ClassDef* a = define("A : B, C { };");
    EXPECT_EQ(a->findMethod("k/0")->ownerClass()->name(), "C");
}

TEST_F(ClassDefTest, DeclarationDump) {
    define("Shape { public: int x; virtual void draw(term t); };");
    define("Circle : Shape { double r; };");
    // Marks Circle as a C++ class, which its dump shows as a "// C++" line.
    table.find("Circle")->setCppClass(1);
    Predicate draw("shape_draw");
    table.find("Shape")->findOwnMethod("draw/1")->setVisitor(&draw);
    std::ostringstream out;
    // Only Shape is printed here, with attribute indexes, the method's top class and the attached
    // predicate under it.
    table.printDeclarations(out, "Sha");
    EXPECT_EQ(out.str(),
              "class Shape {\n"
              "  int x; // index = 1\n"
              "  virtual void draw/1(term t); [top: Shape]\n"
              "        -> shape_draw\n"
              "};\n\n");
    std::ostringstream circle;
    table.find("Circle")->printDeclaration(circle, "Circle");
    // Circle's field continues at index 2 after Shape's x.
    EXPECT_EQ(circle.str(), "// C++\nclass Circle extends Shape {\n  double r; // index = 2\n};\n");
}

class ClassCacheTest : public ClassDefTest {
protected:
    // Two classes with varied types; one Predicate is attached to two methods, so the bytes must
    // share it.
    std::string saved() {
        define("Base { public: int x; char const * * name; virtual void show(int n); void plain(); };");
        define("Derived : Base { term extra; static void make(int a, Base b); };");
        shared = std::make_unique<Predicate>("impl");
        table.find("Base")->findOwnMethod("show/1")->setVisitor(shared.get());
        table.find("Derived")->findOwnMethod("make/2")->setVisitor(shared.get());
        std::stringbuf buffer;
        BinIOStream out(buffer, BinIOStream::writing);
        table.write(out);
        out.finish();
        return buffer.str();
    }
    std::unique_ptr<Predicate> shared;
};

TEST_F(ClassCacheTest, RoundTripKeepsClassesAndSharesPredicates) {
    std::string bytes = saved();
    std::stringbuf input(bytes);
    BinIOStream in(input, BinIOStream::reading);
    ClassTable loaded;
    // predicateReader rebuilds the predicates as the bytes hold them.
    loaded.read(in, predicateReader());
    in.finish();
    // The classes read are resolved afterwards by resolveAll.
    loaded.resolveAll();
    ClassDef* derived = loaded.find("Derived");
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->resolvedState(), 1);
    EXPECT_EQ(derived->findOwnAttribute("extra")->index(), 3);
    EXPECT_EQ(derived->superClass(0), loaded.find("Base"));
    // Only one predicate was built: the second method's visitor is read as a reference to the
    // first.
    ASSERT_EQ(predicates.size(), 1u);
    EXPECT_EQ(derived->findOwnMethod("make/2")->visitor(), predicates[0].get());
    EXPECT_EQ(loaded.find("Base")->findOwnMethod("show/1")->visitor(), predicates[0].get());
    EXPECT_TRUE(derived->findMethod("show/1")->isVirtual());
    std::ostringstream type;
    type << *loaded.find("Base")->findOwnAttribute("name")->type();
    // Qualifiers and pointer levels survive: "char const * * name" prints back as char const **.
    EXPECT_EQ(type.str(), "char const **");
}

TEST_F(ClassCacheTest, TruncatedOrCorruptFilesRaiseErrors) {
    std::string bytes = saved();
    // Every proper prefix, the empty one included, must fail with BinIOError.
    for (size_t length = 0; length < bytes.size(); ++length) {
        std::stringbuf input(bytes.substr(0, length));
        BinIOStream in(input, BinIOStream::reading);
        ClassTable loaded;
        EXPECT_THROW(loaded.read(in, predicateReader()), BinIOError) << length;
    }
    // A fixed seed gives the same 400 damaged copies on each run, each with up to three random
    // bytes overwritten.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::string corrupt = bytes;
        for (int flips = 0; flips < 3; ++flips)
            corrupt[random() % corrupt.size()] = static_cast<char>(random() % 256);
        std::stringbuf input(corrupt);
        BinIOStream in(input, BinIOStream::reading);
        ClassTable loaded;
        // A damaged copy may read fine or throw BinIOError; any other exception fails the test.
        try {
            loaded.read(in, predicateReader());
            loaded.resolveAll();
        } catch (const BinIOError&) {
        }
    }
}

}  // namespace
