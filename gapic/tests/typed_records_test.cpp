// Typed records: declaring types by terms, their traces and print forms, records of structs,
// arrays and vectors, symbol slots of atom values, and the reference counts of types.
#include <string>

#include "bridge_fixture.h"
#include "gapic/object_predicates.h"
#include "gapic/typed_records.h"

namespace bridge_test {
namespace {

// SetUp declares a type named int of class int, which the other tests use as a field and element
// type.
class TypedRecordsTest : public BridgeTest {
protected:
    term_cell int_type = 0;

    void SetUp() override {
        BridgeTest::SetUp();
        int_type = declare(s(",", {atom("int"), atom("int")}));
        ASSERT_NE(int_type, 0u);
    }
    // The handle of a new object, 0 when creation failed; the output in *c when asked for.
    term_cell make(const char *type, term_cell init, Captured *c = nullptr) {
        const term_cell h = var();
        int ok = 0;
        // Output is captured on both success and failure. The handle is read only when
        // registration returned 1.
        Captured got = capture([&] { ok = call(register_c_object, {atom(type), init, h}); });
        if (c != nullptr) *c = got;
        return ok == 1 ? deref(h) : 0;
    }
    term_cell declare(term_cell init, Captured *c = nullptr) { return make("gapic_db_type", init, c); }
    term_cell record(term_cell type, term_cell value, Captured *c = nullptr) {
        return make("gapic_db_object", s("object", {type, value}), c);
    }
    std::string printed(term_cell h) { return capture([&] { call(print_c_object, {h}); }).out; }
    GapicDbType *type_of(term_cell h) { return gapic_db_type_of(ref(h)); }
    term_cell field(const char *name, term_cell type) { return s(",", {atom(name), type}); }
    // Counts the free symbol slots by walking the free list: symbol_slot_free is its head, each
    // free slot stores the index of the next one, and -1 ends the list.
    int free_slots() {
        int n = 0;
        for (int32_t i = m->symbol_slot_free; i != -1; i = static_cast<int32_t>(m->symbol_slots[i])) ++n;
        return n;
    }
};

// Declaring prints a trace on the error stream: the main functor, the definition, the whole term,
// and size=0. Two int fields make 8 bytes.
TEST_F(TypedRecordsTest, StructTypeTracesItsDeclarationAndLaysOutItsFields) {
    Captured c;
    const term_cell def = s("struct", {list({field("x", int_type), field("y", int_type)})});
    const term_cell point = declare(s(",", {atom("point"), def}), &c);
    ASSERT_NE(point, 0u);
    const std::string t = text(int_type);
    EXPECT_EQ(c.err, "mainfunctor=struct/1\nstruct([,(x," + t + "),,(y," + t + ")])\n,(point,struct([,(x," + t +
                         "),,(y," + t + ")]))\nsize=0\n");
    EXPECT_EQ(type_of(point)->def->size, 8);
    EXPECT_EQ(printed(point), "struct[point]{x:(int\n),y:(int\n)}\n");

    const term_cell r = record(point, s("point", {integer(1), integer(2)}), &c);
    ASSERT_NE(r, 0u);
    // The record trace starts with the struct's 8-byte size and then shows each field value as it
    // is converted.
    EXPECT_EQ(c.err.rfind("Struct::TermToVal:memsize=8\nStruct::TermToVal:data=", 0), 0u);
    EXPECT_NE(c.err.find("Struct::TermToVal:v=1\nStruct::TermToVal:v=2\n"), std::string::npos);
    EXPECT_EQ(printed(r), "{x=1\n,y=2\n}\n");
    // A value of another shape leaves the zero-filled bytes.
    EXPECT_EQ(printed(record(point, s("line", {integer(1), integer(2)}))), "{x=0\n,y=0\n}\n");
    // An atom given to an int type also leaves the zeroed value, which prints as 0.
    EXPECT_EQ(printed(record(int_type, atom("a"))), "0\n");
}

// A declaration with a variable name and the class `forward` has no definition. A struct field
// needs a complete type, so it cannot use one.
TEST_F(TypedRecordsTest, ForwardTypesAreIncompleteButMayBeVectorElements) {
    Captured c;
    const term_cell fwd = declare(s(",", {var(), atom("forward")}), &c);
    ASSERT_NE(fwd, 0u);
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(type_of(fwd)->name, "<unnamed>");
    EXPECT_EQ(declare(s(",", {atom("p"), s("struct", {list({field("a", fwd)})})}), &c), 0u);
    EXPECT_NE(c.err.find("GapicDbTypeDefStruct::Init: arg 1: list has element arg 2 that is not a completely "
                         "defined gapicdbtype\n"),
              std::string::npos);
    // A vector of the forward type can be declared, and an empty list can be stored in it. Any
    // element needs a definition, so a one-element list is refused.
    const term_cell vec = declare(s(",", {atom("later"), s("vector", {fwd, var()})}));
    ASSERT_NE(vec, 0u);
    EXPECT_EQ(printed(vec), "vector[<unnamed>\n]\n");
    EXPECT_NE(record(vec, nil_atom), 0u);
    EXPECT_EQ(record(vec, list({integer(1)}), &c), 0u);
    EXPECT_NE(c.err.find("element type has no definition"), std::string::npos);
    EXPECT_EQ(record(fwd, integer(1), &c), 0u);
    EXPECT_NE(c.err.find("GapicDbObject::GapicDbObject: arg 1,1: gapicdbtype has no definition"), std::string::npos);
}

TEST_F(TypedRecordsTest, UnknownTypeClassListsTheRegisteredOnes) {
    Captured c;
    // An unknown class makes the declaration list the six registered classes with their arities
    // before it fails.
    EXPECT_EQ(declare(s(",", {atom("l"), s("list", {integer(1)})}), &c), 0u);
    EXPECT_EQ(c.err,
              "mainfunctor=list/1\nlist(1)\n,(l,list(1))\nRegistered type classes:\n#=6\nint/0\nfloat/0\natom/0\n"
              "struct/1\narray/3\nvector/2\nGapicDbType::GapicDbType: arg 1,2 unknown type class\n");
}

TEST_F(TypedRecordsTest, MalformedDeclarationsAndRecordsFailWithTheirMessages) {
    struct Case {
        const char *type;
        term_cell init;
        const char *message;
    };
    // Handle 99999 stands for an object that is not a type.
    const term_cell not_a_type = handle(99999);
    const Case cases[] = {
        {"gapic_db_type", s("decl", {atom("a"), atom("int")}), "GapicDbType::GapicDbType: arg 1 should have main functor ','/2\n"},
        {"gapic_db_type", integer(3), "Term is not an atom nor a structure\nGapicDbType::GapicDbType: arg 1 should have main functor ','/2\n"},
        {"gapic_db_type", s(",", {integer(1), atom("int")}), "GapicDbType::GapicDbType: arg 1,1 should be atom or var\n"},
        {"gapic_db_type", s(",", {atom("s"), s("struct", {atom("none")})}), "GapicDbTypeDefStruct::Init: arg 1: should be list\n"},
        {"gapic_db_type", s(",", {atom("s"), s("struct", {list({atom("x")})})}),
         "GapicDbTypeDefStruct::Init: arg 1: list has element should have functor ','/2\n"},
        {"gapic_db_type", s(",", {atom("s"), s("struct", {list({s(",", {integer(1), atom("int")})})})}), "GAPIC_atom:term is not an atom\n"},
        {"gapic_db_type", s(",", {atom("s"), s("struct", {list({field("x", not_a_type)})})}),
         "GapicDbTypeDefStruct::Init: arg 1: list has element arg 2 that is not a gapicdbtype\n"},
        {"gapic_db_type", s(",", {atom("a"), s("array", {integer(5), integer(2), int_type})}), "GapicDbTypeDefArray::Init: high is below low\n"},
        {"gapic_db_type", s(",", {atom("a"), s("array", {atom("lo"), integer(2), int_type})}),
         "Term has invalid type!\nGapicDbTypeDefArray::Init: low and high must be integers\n"},
        {"gapic_db_type", s(",", {atom("a"), s("array", {integer(0), integer(2), atom("int")})}), "GapicDbTypeDefStruct::Init: arg 3: should be a gapicdbtype\n"},
        {"gapic_db_type", s(",", {atom("v"), s("vector", {integer(1), var()})}),
         "GapicDbTypeDefExpandableContainer::Init: arg 1: should be a gapicdbtype\n"},
        {"gapic_db_object", s("obj", {int_type, integer(1)}), "GapicDbObject::GapicDbObject: arg 1: should have object/2 functor\n"},
        {"gapic_db_object", s("object", {atom("int"), integer(1)}), "GapicDbObject::GapicDbObject: arg 1,1: should be a gapicdbtype\n"},
    };
    const int before = the_gapic_heap.LiveCount();
    for (const Case &k : cases) {
        Captured c;
        EXPECT_EQ(make(k.type, k.init, &c), 0u) << k.message;
        const std::string err = c.err;
        // Only the end of the error output is compared, because some failures print earlier lines
        // before the message.
        EXPECT_EQ(err.compare(err.size() - std::min(err.size(), std::string(k.message).size()), std::string::npos, k.message), 0)
            << err;
    }
    // Every failed declaration or record left no live object on the heap.
    EXPECT_EQ(the_gapic_heap.LiveCount(), before);
    // A value of 2^24 bytes may be declared; eight of them may not.
    const term_cell big = declare(s(",", {atom("big"), s("array", {integer(0), integer(1 << 22), int_type})}));
    ASSERT_NE(big, 0u);
    Captured c;
    EXPECT_EQ(declare(s(",", {atom("huge"), s("array", {integer(0), integer(8), big})}), &c), 0u);
    EXPECT_NE(c.err.find("GapicDbTypeDefArray::Init: array too large\n"), std::string::npos);
}

TEST_F(TypedRecordsTest, ArraysPrintTheirIndicesFromLow) {
    // Indices 2, 3 and 4 give three ints, which is 12 bytes.
    const term_cell a = declare(s(",", {atom("triple"), s("array", {integer(2), integer(5), int_type})}));
    ASSERT_NE(a, 0u);
    EXPECT_EQ(type_of(a)->def->size, 12);
    EXPECT_EQ(printed(a), "triple:array[2,5,int\n]\n");
    Captured c;
    // The list element past index 4 is not stored. The trace gives the total size and the size of
    // each element.
    const term_cell r = record(a, list({integer(7), integer(8), integer(9), integer(10)}), &c);
    EXPECT_EQ(c.err, "s=12,bt=4\n");
    EXPECT_EQ(printed(r), "[2:7\n,3:8\n,4:9\n]\n");
    EXPECT_EQ(printed(record(a, list({integer(1)}))), "[2:1\n,3:0\n,4:0\n]\n");  // a short list
}

TEST_F(TypedRecordsTest, AtomValuesOwnSlotsUntilReleased) {
    const term_cell atom_type = declare(s(",", {atom("atom"), atom("atom")}));
    const term_cell float_type = declare(s(",", {atom("float"), atom("float")}));
    const term_cell named = declare(s(",", {atom("named"), s("struct", {list({field("n", atom_type), field("w", float_type)})})}));
    const term_cell many = declare(s(",", {atom("many"), s("vector", {named, var()})}));
    ASSERT_NE(many, 0u);
    EXPECT_EQ(type_of(named)->def->size, 12);
    EXPECT_EQ(type_of(many)->def->size, 12);
    const int before = free_slots();
    // Each element takes one symbol slot, including the element whose n was the integer 3; that
    // one prints as [].
    const term_cell r = record(many, list({s("named", {atom("a"), flt(0.5)}), s("named", {integer(3), flt(2.0)})}));
    ASSERT_NE(r, 0u);
    EXPECT_EQ(before - free_slots(), 2);
    EXPECT_EQ(printed(r), "[{n=a\n,w=0.5\n}\n,{n=[]\n,w=2\n}\n]\n");
    // Deleting the record gives both slots back to the free list.
    ASSERT_EQ(call(delete_c_object, {r}), 1);
    EXPECT_EQ(free_slots(), before);
}

TEST_F(TypedRecordsTest, TypesLiveWhileRecordsOrDefinitionsHoldThem) {
    const term_cell pair = declare(s(",", {atom("pair"), s("struct", {list({field("a", int_type), field("b", int_type)})})}));
    GapicDbType *int_t = type_of(int_type);
    // The count is 3: the declaration's own slot plus one for each of the two fields.
    EXPECT_EQ(int_t->refs, 3);  // its slot and the two fields
    const term_cell r = record(pair, s("pair", {integer(4), integer(5)}));
    ASSERT_EQ(call(delete_c_object, {pair}), 1);
    ASSERT_EQ(call(delete_c_object, {int_type}), 1);
    // Both declarations are deleted. The int type is still held by the pair type's two fields, and
    // the pair type is held by its record.
    EXPECT_EQ(int_t->refs, 2);      // the pair type is still held by its record
    EXPECT_EQ(printed(r), "{a=4\n,b=5\n}\n");
    ASSERT_EQ(call(delete_c_object, {r}), 1);  // the last holder: both types go (a leak check sees it)
}

}  // namespace
}  // namespace bridge_test
