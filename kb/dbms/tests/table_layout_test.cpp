// Column types, the table header and fixed-width row storage.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "bin_table.h"
#include "bridge_fixture.h"
#include "table_header.h"

namespace {

std::string described(const AttributeType& t) { return t.descriptionText(); }

// typeFromWord maps a type word and a count to a column type. byte and bool give one-byte
// integers, shortint and int give four-byte ones, and a count above 1 turns int into an 8-byte
// vector.
TEST(AttributeTypes, DescribeThemselves) {
    NominalAttributeType nominal("n");
    // Duplicate values are kept, so the list has three entries and indexOf returns the first
    // match.
    for (const char* v : {"a", "b", "a"}) nominal.addValue(v);
    struct Case {
        MutableRefCountPtr<AttributeType> type;
        int code;
        int size;
        const char* description;
    } cases[] = {
        {TableHeader::typeFromWord("x", "byte", 1), 5, 1, "Integer (8)"},
        {TableHeader::typeFromWord("x", "bool", 1), 5, 1, "Integer (8)"},
        {TableHeader::typeFromWord("x", "shortint", 1), 4, 4, "Integer (32)"},
        {TableHeader::typeFromWord("x", "int", 1), 4, 4, "Integer (32)"},
        {TableHeader::typeFromWord("x", "int", 3), 7, 8, "Vector"},
        {TableHeader::typeFromWord("x", "float", 1), 3, 4, "Float"},
        {TableHeader::typeFromWord("x", "double", 1), 2, 8, "Double"},
        {TableHeader::typeFromWord("x", "term", 1), 4, 4, "Term"},
        {new StringAttributeType("x"), 8, 8, "String"},
        {new DummyAttributeType, 0, 0, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.type->typeCode(), c.code);
        EXPECT_EQ(c.type->size, c.size);
        EXPECT_EQ(described(*c.type), c.description);
    }
    // term shares int's code and size; only isTerm tells cases[7] from cases[3].
    EXPECT_EQ(cases[7].type->isTerm(), 1);
    EXPECT_EQ(cases[3].type->isTerm(), 0);
    EXPECT_EQ(described(nominal), "Nominal (a,b,a)");
    EXPECT_EQ(nominal.values.size(), 3u);
    EXPECT_EQ(nominal.indexOf("a"), 0);
    EXPECT_EQ(nominal.indexOf("b"), 1);
    // Lookup is case-sensitive.
    EXPECT_EQ(nominal.indexOf("A"), -1);
}

TEST(AttributeTypes, PrintNameAndDescription) {
    ByteAttributeType k("k");
    std::ostringstream one, padded, two;
    k.print(one);
    k.print(padded, 4);
    k.print(two, 3, 13);
    // Without widths a single space separates the name from the description. With widths the name
    // is padded to the first width and the description to the second, with no extra space: "k"
    // padded to 4 is followed by three spaces, and the 11-character description padded to 13 gains
    // two.
    EXPECT_EQ(one.str(), "k Integer (8)");
    EXPECT_EQ(padded.str(), "k   Integer (8)");
    EXPECT_EQ(two.str(), "k  Integer (8)  ");
}

TEST(AttributeTypes, CellTextsMarkMissingAndOutOfListValues) {
    NominalAttributeType nominal("n");
    nominal.addValue("red");
    DoubleAttributeType real("r");
    StringAttributeType text("s");
    // Eight bytes hold any of the cells used here: an int32 index, a double or a string cell.
    unsigned char cell[8];
    std::string out;
    writeCell<int32_t>(cell, 0);
    nominal.valueText(cell, out);
    EXPECT_EQ(out, "red");
    // Nominal cells store an int32 index into the value list. -1, 1 (past the single value) and
    // 1000000 all read as "?".
    for (int32_t bad : {-1, 1, 1000000}) {
        writeCell<int32_t>(cell, bad);
        nominal.valueText(cell, out);
        EXPECT_EQ(out, "?") << bad;
    }
    // A NaN double reads as missing.
    writeCell<double>(cell, NAN);
    real.valueText(cell, out);
    EXPECT_EQ(out, "?");
    // A zeroed string cell reads as "?".
    text.zeroCell(cell);
    text.valueText(cell, out);
    EXPECT_EQ(out, "?");
    text.storeText(cell, "x y");
    text.valueText(cell, out);
    EXPECT_EQ(out, "x y");
    // The stored text is released here, since this cell is a plain buffer with no table to own it.
    text.releaseCell(cell);
}

// Defining column 5 of an empty header fills columns 0 to 4 with dummies named "?" and of code 0.
// The count of 3 makes column 5 a vector.
TEST(TableHeader, DefiningAFarColumnFillsDummiesBefore) {
    TableHeader h;
    EXPECT_TRUE(h.defineAttribute("v", "int", 3, 5));
    ASSERT_EQ(h.columnCount(), 6);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(h.column(c)->name, "?");
        EXPECT_EQ(h.column(c)->typeCode(), 0);
    }
    EXPECT_EQ(h.column(5)->typeCode(), VectorCode);
}

TEST(TableHeader, UnknownTypeWordIsReportedAndChangesNothing) {
    TableHeader h;
    ASSERT_TRUE(h.defineAttribute("a", "double", 1, 0));
    auto c = bridge_test::capture([&] {
        // Type words are case-sensitive, and an unknown word refuses even a redefinition of an
        // existing column.
        EXPECT_FALSE(h.defineAttribute("b", "Int", 1, 2));
        EXPECT_FALSE(h.defineAttribute("a", "integer", 1, 0));
    });
    EXPECT_EQ(c.err,
              "DBMS::defineAttribute: defining b with unknown type: Int\n"
              "DBMS::defineAttribute: defining a with unknown type: integer\n");
    ASSERT_EQ(h.columnCount(), 1);  // no dummies before the refused position
    // Column a stays a double under its own name.
    EXPECT_EQ(h.column(0)->typeCode(), DoubleCode);
    EXPECT_EQ(h.column(0)->name, "a");
}

// A header with columns byte, double, int.
MutableRefCountPtr<TableHeader> byteDoubleInt() {
    MutableRefCountPtr<TableHeader> h(new TableHeader);
    h->defineAttribute("b", "byte", 1, 0);
    h->defineAttribute("d", "double", 1, 1);
    h->defineAttribute("i", "int", 1, 2);
    return h;
}

// Offsets are running sums of the sizes 1, 8 and 4 with no alignment padding: 0, 1 and 9, for a
// row of 13 bytes.
TEST(BINTable, LayoutIsPackedInColumnOrder) {
    BINTable t;
    t.createFrom(byteDoubleInt().get());
    EXPECT_EQ(t.offsets, (std::vector<int>{0, 1, 9}));
    EXPECT_EQ(t.typeCodes, (std::vector<int>{5, 2, 4}));
    EXPECT_EQ(t.rowWidth, 13);
}

// Capacity is counted in bytes and grows to old + old / 2 + 50 once the requested rows no longer
// fit. 3 rows need 39 bytes, which fit in the first 50. 9 rows need 117, so 50 becomes 125. 18
// rows need 234, which fit in 237. 19 rows need 247, so 237 becomes 405.
TEST(BINTable, BufferGrowsByHalfPlusFifty) {
    BINTable t;
    t.createFrom(byteDoubleInt().get());
    const struct {
        int rows;
        int64_t capacity;
    } steps[] = {{3, 50}, {9, 125}, {18, 237}, {19, 405}, {19, 405}, {2, 405}};
    for (const auto& s : steps) {
        // expandRows sets the row count to its argument and never shrinks it. A repeat of 19 and a
        // request for 2 leave both the count and the capacity alone.
        t.expandRows(s.rows);
        EXPECT_EQ(t.capacity, s.capacity) << s.rows;
    }
    EXPECT_EQ(t.rowCount, 19);
    // Rows added by growth are zeroed.
    for (int r = 0; r < t.rowCount; ++r) {
        EXPECT_EQ(t.getByteAttribute(r, 0), 0);
        EXPECT_EQ(t.getDoubleAttribute(r, 1), 0.0);
        EXPECT_EQ(t.getIntAttribute(r, 2), 0);
    }
}

TEST(BINTable, CellsKeepTheirValuesAcrossGrowth) {
    BINTable t;
    t.createFrom(byteDoubleInt().get());
    t.expandRows(1);
    t.setByteAttribute(0, 0, 200);
    // addDoubleAttribute adds to the cell, so two halves give 1.0.
    t.addDoubleAttribute(0, 1, 0.5);
    t.addDoubleAttribute(0, 1, 0.5);
    t.setIntAttribute(0, 2, -7);
    // Growing to 40 rows moves the buffer but keeps row 0's values.
    t.expandRows(40);
    EXPECT_EQ(t.getDoubleAttribute(0, 1), 1.0);
    std::string text;
    // The byte 200 reads back unsigned, and doubles print with six decimals.
    const char* expected[] = {"200", "1.000000", "-7"};
    for (int c = 0; c < 3; ++c) {
        t.getStringValue(0, c, text);
        EXPECT_EQ(text, expected[c]);
    }
    t.getStringValue(39, 2, text);
    EXPECT_EQ(text, "0");
}

// A header with no sized column gives rows of width 0, so expandRows makes none. A dummy column of
// size 0 at position 2 changes nothing.
TEST(BINTable, WithoutSizedColumnsNoRowsAreMade) {
    BINTable t;
    t.createFromEmpty();
    t.expandRows(4);
    EXPECT_EQ(t.rowCount, 0);
    t.header->expandToAttribute(2);
    t.header->columns[2] = new DummyAttributeType;
    t.expandRows(4);
    EXPECT_EQ(t.rowCount, 0);
}

TEST(BINTable, CreateTableZeroesItsRowsAndOwnsVectorsAndTexts) {
    MutableRefCountPtr<TableHeader> h(new TableHeader);
    h->defineAttribute("v", "int", 2, 0);
    h->columns.emplace_back(new StringAttributeType("s"));
    BINTable t;
    t.createFrom(h.get());
    // createTable sets the capacity to exactly rows times width, 3 × (8 + 8), with no growth
    // margin. Its vector and string cells start as null.
    t.createTable(3);
    EXPECT_EQ(t.capacity, 3 * 16);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(t.getIntVectorAttribute(r, 0), nullptr);
        EXPECT_EQ(t.getStringAttribute(r, 1), nullptr);
    }
    // init(1, 0) comes before the appends into row 1's vector. Row 0 gets neither, so its null
    // vector reads NULL.
    t.init(1, 0);
    t.addIntVectorAttribute(1, 0, 4);
    t.addIntVectorAttribute(1, 0, 5);
    std::string text;
    t.getStringValue(1, 0, text);
    EXPECT_EQ(text, "[4,5]");
    t.getStringValue(0, 0, text);
    EXPECT_EQ(text, "NULL");
    static_cast<StringAttributeType*>(h->column(1))->storeText(t.cell(2, 1), "kept");
    t.createTable(2);  // the old rows' vector and text are released (the sanitizer build checks)
    EXPECT_EQ(t.getIntVectorAttribute(1, 0), nullptr);
    t.init(0, 0);
    t.addIntVectorAttribute(0, 0, 1);
    // deleteAttributes releases row 0's vector and leaves the cell null.
    t.deleteAttributes(0);
    EXPECT_EQ(t.getIntVectorAttribute(0, 0), nullptr);
    // This text is left in the table, for the table to release.
    static_cast<StringAttributeType*>(h->column(1))->storeText(t.cell(1, 1), "freed with the table");
}

// fromRecord copies a record's boxed cells into a row. Storing a second time replaces the string
// "q" with "replaced".
TEST(BINTable, FromRecordStoresEveryBoxedCell) {
    MutableRefCountPtr<TableHeader> h(new TableHeader);
    auto* nominal = new NominalAttributeType("c");
    nominal->addValue("red");
    nominal->addValue("blue");
    h->columns.emplace_back(new DoubleAttributeType("a"));
    h->columns.emplace_back(new StringAttributeType("s"));
    h->columns.emplace_back(nominal);
    BINTable t;
    t.createFrom(h.get());
    t.createTable(2);
    TableRecord rec;
    rec.createFrom(h.get());
    static_cast<RealTableCell*>(rec.cells[0].get())->value = 2.0;
    static_cast<StringTableCell*>(rec.cells[1].get())->value = "q";
    // setFromText takes the text with its length, which is 4 for "blue".
    static_cast<NominalTableCell*>(rec.cells[2].get())->setFromText("blue", 4);
    t.fromRecord(0, &rec);
    static_cast<StringTableCell*>(rec.cells[1].get())->value = "replaced";
    t.fromRecord(0, &rec);
    auto c = bridge_test::capture([&] { t.print(10); });
    // Each column, header included, is padded to the width of 10 given to print. The untouched row
    // 1 reads 0.000000, then "?" for its null string, then red for nominal index 0.
    EXPECT_EQ(c.out,
              "a         s         c         \n"
              "2.000000  replaced  blue      \n"
              "0.000000  ?         red       \n");
}

}  // namespace
