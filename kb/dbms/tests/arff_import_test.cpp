// ARFF import through dbms_load_arff_internal/2: the header, the data rows, and files that are
// refused with a message while the registry stays as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "arff_reader.h"
#include "bridge_fixture.h"
#include "scratch_file.h"
#include "table_registry.h"
#include "tablestore_predicates.h"

namespace {

using bridge_test::capture;
using namespace std::string_literals;

struct Loaded {
    int id = -1;  // -1: the predicate failed
    std::string out;
    std::string err;
};

class ArffImport : public bridge_test::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        gapic_module_init_kb_dbms_tablestore(m);
    }
    void TearDown() override {
        tablestore_test::removeScratchFiles();
        BridgeTest::TearDown();
    }

    std::string write(const std::string& content) {
        const std::string path = tablestore_test::scratchPath("import.arff");
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    Loaded loadPath(const std::string& path) {
        Loaded l;
        const int before = table_registry::size();
        term_cell id = var();
        int result = 0;
        auto c = capture([&] { result = call(dbms_load_arff_internal, {atom(path.c_str()), id}); });
        l.out = c.out;
        l.err = c.err;
        if (result == 1) {
            l.id = int_value(value_of(id));
            EXPECT_EQ(table_registry::size(), before + 1);
        } else {
            EXPECT_EQ(table_registry::size(), before);
        }
        return l;
    }
    Loaded load(const std::string& content) { return loadPath(write(content)); }

    std::vector<std::string> rows(int id) {
        std::vector<std::string> texts;
        for (int r = 0; r < table_registry::at(id)->rowCount; ++r) {
            term_cell t = var();
            EXPECT_EQ(call(dbms_get_tuple, {integer(id), integer(r), t}), 1);
            texts.push_back(text(t));
        }
        return texts;
    }
    std::string schema(int id, int mode) {
        term_cell s = var();
        EXPECT_EQ(call(dbms_get_schema, {integer(id), integer(mode), s}), 1);
        return text(s);
    }
    // A one-row file: it loads as `loads` (the row as read), or, when that is null, is refused
    // with a message holding `refusal`.
    void expectRow(const std::string& header, const char* row, const char* loads, const char* refusal) {
        SCOPED_TRACE(row);
        Loaded one = load(header + row + "\n");
        if (loads != nullptr) {
            ASSERT_GE(one.id, 0) << one.err;
            EXPECT_EQ(one.err, "");
            EXPECT_EQ(rows(one.id), std::vector<std::string>{loads});
        } else {
            EXPECT_EQ(one.id, -1);
            EXPECT_NE(one.err.find(refusal), std::string::npos) << one.err;
        }
    }
};

TEST_F(ArffImport, TheSmallExampleFile) {
    const std::string path = std::string(TABLESTORE_FIXTURES) + "/t.arff";
    Loaded l = loadPath(path);
    ASSERT_GE(l.id, 0) << l.err;
    EXPECT_EQ(l.out, "\tLoading ARFF file: " + path + " (3 x 2)\n");
    EXPECT_EQ(l.err, "");
    EXPECT_EQ(table_registry::at(l.id)->header->name, "test");
    EXPECT_EQ(schema(l.id, 1), "[[a,2],[s,8],[c,1,red,blue]]");
    EXPECT_EQ(schema(l.id, 0), "[[test_a,2],[test_s,8],[test_c,1,red,blue]]");
    EXPECT_EQ(rows(l.id), (std::vector<std::string>{"[1.5,x y,red]", "[2,q,blue]"}));
    auto c = capture([&] { EXPECT_EQ(call(dbms_print_table, {integer(l.id), integer(10)}), 1); });
    EXPECT_EQ(c.out,
              "a         s         c         \n"
              "1.500000  x y       red       \n"
              "2.000000  q         blue      \n");
}

TEST_F(ArffImport, HeaderErrorsAreReportedAndAppendNothing) {
    const struct {
        std::string content;
        const char* message;
    } cases[] = {
        {"@relation r\n@attribute a integer\n@data\n1\n", "Unknown type: integer"},
        {"@relation r\n@attribute d date \"yyyy\"\n@data\n", "Unknown type: date"},
        {"relation r\n@data\n", "Expected: @RELATION"},
        {"@relation r\n@attribute a real\n@datum\n", "Expected: @ATTRIBUTE"},
        {"@relation r\n@attribute a real\n", "unexpected end of file"},
        {"@relation r\n@attribute c {a, b\n", "unexpected end of file"},
        {"@relation r\n@attribute c {a b}\n@data\n", "expected one of ',}', found 'b'"},
        {"@relation r\n@attribute 'unclosed real\n@data\n", "unterminated string constant"},
        {"", "The file is empty: no ARFF header"},
        {"@relation r\n@attribute c {'a''b',c}\n@data\n", "Text after the closing quote: 'a''b' at 2:14"},
        {"@relation 'r'x\n@attribute a real\n@data\n", "Text after the closing quote: 'r'x"},
        {"@relation 'r\n@attribute a real\n@data\n", "A quote is not closed: 'r"},
        {"@relation r\n@attribute c {'?',a}\n@data\n", "The value '?' cannot be declared: it reads as a missing value"},
        {"@relation r\n@attribute c {a, ?}\n@data\n", "The value '?' cannot be declared: it reads as a missing value"},
        {"@relation r\n@attribute \0a real\n@data\n"s, "A NUL byte in the header at 2:10"},
        {"@relation r\0\n@attribute a real\n@data\n"s, "A NUL byte in the header at 1:10"},
        {"@relation r\n@attribute 'petal\nlength' real\n@data\n", "A quote is not closed on its line: 'petal\nlength'"},
        {"@relation r\n@attribute c {x, ,}\n@data\n", "Expected a value, found ','"},
        {"@relation r\n@attribute c {x, }}\n@data\n", "Expected a value, found '}'"},
        {"@relation r\n@attribute , real\n@data\n", "Expected a name, found ','"},
        // The comment takes the rest of the name's line: the type is looked for on the next.
        {"@relation r\n@attribute a%b real\n@data\n", "Unknown type: @"},
        {"@relation r\n@attribute c {a%b, c}\n@data\n", "expected one of ',}', found '@'"},
    };
    for (const auto& c : cases) {
        Loaded l = load(c.content);
        EXPECT_EQ(l.id, -1) << c.content;
        EXPECT_EQ(l.err.rfind(">>> Error: \n", 0), 0u) << l.err;
        EXPECT_NE(l.err.find(c.message), std::string::npos) << l.err;
    }
    Loaded missing = loadPath(::testing::TempDir() + "no_such_file.arff");
    EXPECT_EQ(missing.id, -1);
    EXPECT_NE(missing.err.find("Can't open file"), std::string::npos);
    Loaded folder = loadPath(::testing::TempDir());
    EXPECT_EQ(folder.id, -1);
    EXPECT_NE(folder.err.find("Can't open file: it is a directory"), std::string::npos) << folder.err;
    Loaded device = loadPath("/dev/null");
    EXPECT_EQ(device.id, -1);
    EXPECT_NE(device.err.find("Can't open file: it is not a regular file"), std::string::npos) << device.err;
}

// Files as they come: each loads to the rows given (tuples as the engine prints them).
TEST_F(ArffImport, FilesFromTheWild) {
    const struct {
        const char* what;
        std::string content;
        const char* schema;  // mode 1
        std::vector<std::string> rows;
    } cases[] = {
        {"CRLF line ends", "@relation r\r\n@attribute a real\r\n@attribute c {x,y}\r\n@data\r\n1,x\r\n2,y\r\n",
         "[[a,2],[c,1,x,y]]", {"[1,x]", "[2,y]"}},
        {"CR line ends", "@relation r\r@attribute a real\r@attribute c {x,y}\r@data\r1,x\r2,y\r",
         "[[a,2],[c,1,x,y]]", {"[1,x]", "[2,y]"}},
        {"comments and blank lines among the rows, and at the end",
         "% iris-like\n@RELATION iris\n\n@ATTRIBUTE sl REAL\n@ATTRIBUTE class {Iris-setosa,Iris-virginica}\n\n@DATA\n"
         "5.1,Iris-setosa\n\n% a comment\n   \n  \t% indented comment, 'quote\n4.9,Iris-virginica\n%\n%\n%\n",
         "[[sl,2],[class,1,Iris-setosa,Iris-virginica]]", {"[5.1,Iris-setosa]", "[4.9,Iris-virginica]"}},
        {"a last row without its line end", "@relation r\n@attribute a real\n@data\n1\n2", "[[a,2]]", {"[1]", "[2]"}},
        {"quoted names with blanks",
         "@relation 'my data'\n@attribute 'petal length' real\n@attribute \"the class\" {'a b', c}\n@data\n1,'a b'\n",
         "[[petal length,2],[the class,1,a b,c]]", {"[1,a b]"}},
        {"nominal values quoted or not", "@relation r\n@attribute c {red,'blue'}\n@data\n'red'\nblue\n\"red\"\n",
         "[[c,1,red,blue]]", {"[red]", "[blue]", "[red]"}},
        {"a missing value in each kind", "@relation r\n@attribute a real\n@attribute s string\n@attribute c {x}\n@data\n?,?,?\n",
         "[[a,2],[s,8],[c,1,x]]", {"[?,?,?]"}},
        {"% inside quotes is text, outside it a comment",
         "@relation r\n@attribute s string\n@attribute t string\n@data\n'50% off',5%\n",
         "[[s,8],[t,8]]", {"[50% off,5]"}},
        {"dotted names", "@relation WBN_GC_L_0.25\n@attribute x.y real\n@attribute c {a.b,1.5}\n@data\n0.5,a.b\n",
         "[[x.y,2],[c,1,a.b,1.5]]", {"[0.5,a.b]"}},
        {"blanks around values", "@relation r\n@attribute c {a, b ,c}\n@attribute s string\n@data\n  b ,  two words  \n",
         "[[c,1,a,b,c],[s,8]]", {"[b,two words]"}},
        {"escapes in quotes: a backslash makes the next character literal, \\t is the letter t",
         "@relation r\n@attribute s string\n@data\n'it\\'s, here'\n\"say \\\"hi\\\"\"\n'tab\\there\\n'\n",
         "[[s,8]]", {"[it's, here]", "[say \"hi\"]", "[tabtheren]"}},
        {"the other quote inside quotes", "@relation r\n@attribute s string\n@data\n'it\"s'\n\"it's\"\n''\n",
         "[[s,8]]", {"[it\"s]", "[it's]", "[]"}},
        {"numeric and abbreviated real", "@relation r\n@attribute a NUMERIC\n@attribute b r\n@data\n1e3,-0.5\n",
         "[[a,2],[b,2]]", {"[1000,-0.5]"}},
        {"a relation named by nothing", "@relation\n@attribute a real\n@data\n3\n", "[[a,2]]", {"[3]"}},
        {"tabs and runs of blanks inside quotes",
         "@relation r\n@attribute 'a\tb' {'p\tq', \"r \t s\", 'p q'}\n@data\n'p\tq'\n\"r \t s\"\n'p q'\n",
         "[[a\tb,1,p\tq,r \t s,p q]]", {"[p\tq]", "[r \t s]", "[p q]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l = load(c.content);
        ASSERT_GE(l.id, 0) << l.err;
        EXPECT_EQ(l.err, "");
        EXPECT_EQ(schema(l.id, 1), c.schema);
        EXPECT_EQ(rows(l.id), c.rows);
    }
}

TEST_F(ArffImport, RelationNamesAreTrimmedAndUnquoted) {
    const struct {
        const char* line;
        const char* name;
    } cases[] = {{"@relation  iris  \r\n", "iris"}, {"@relation 'Iris Data'\n", "Iris Data"}, {"@RELATION\tx y\n", "x y"}};
    for (const auto& c : cases) {
        Loaded l = load(std::string(c.line) + "@attribute a real\n@data\n");
        ASSERT_GE(l.id, 0) << l.err;
        EXPECT_EQ(table_registry::at(l.id)->header->name, c.name);
    }
}

// A damaged row (more or fewer values than the header has columns, a quote never closed, a
// column without a value) is never stored in part: the load stops with one message naming the
// row, the rows counted as usual, and nothing else.
TEST_F(ArffImport, DamagedRowsFailTheLoad) {
    const struct {
        std::string data;
        const char* rows;
        const char* message;
    } cases[] = {
        {"1,x\n2,x,3\n4,x\n", "3", "Too many columns at record #2 (3 > 2)"},
        {"1,x\n\n3\n4,x\n", "3", "Not enough columns at record #3 (1 < 2)"},
        {"1,x,'a,b'\n", "1", "Too many columns at record #1 (3 > 2)"},
        {"1\n", "1", "Not enough columns at record #1 (1 < 2)"},
        {"2,'hi, th", "1", "A quote is not closed in column 2 at record #1"},
        {"1,'x\n2,'x'\n", "2", "A quote is not closed in column 2 at record #1"},
        {"1,x\n2,\"x'\n", "2", "A quote is not closed in column 2 at record #2"},
        {"1,'x\\'\n", "1", "A quote is not closed in column 2 at record #1"},
        {"1,'x'y\n", "1", "Text after the closing quote in column 2 at record #1"},
        {"1,'x''y'\n", "1", "Text after the closing quote in column 2 at record #1"},
        {"1,'x'  'y'\n", "1", "Text after the closing quote in column 2 at record #1"},
        {"'1'2,x\n", "1", "Text after the closing quote in column 1 at record #1"},
        {"1,y'x, z'\n", "1", "A quote inside an unquoted value in column 2 at record #1"},
        {"1,x\"\n", "1", "A quote inside an unquoted value in column 2 at record #1"},
        {"1,x{\n", "1", "A brace inside an unquoted value in column 2 at record #1"},
        {"1,}\n", "1", "A brace inside an unquoted value in column 2 at record #1"},
        {"1,'x\0y'\n"s, "1", "A NUL byte in column 2 at record #1"},
        {"1\0,x\n"s, "1", "A NUL byte in column 1 at record #1"},
        {"1,x\n2,\n", "2", "No value in column 2 at record #2"},
        {"1,x\n2,  \n", "2", "No value in column 2 at record #2"},
        {",x\n", "1", "No value in column 1 at record #1"},
        {"1,x,\n", "1", "Too many columns at record #1 (3 > 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const std::string path = write(std::string("@relation r\n@attribute a real\n@attribute c {x}\n@data\n") + c.data);
        Loaded l = loadPath(path);
        EXPECT_EQ(l.id, -1);
        EXPECT_EQ(l.out, "\tLoading ARFF file: " + path + " (2 x " + c.rows + ")\n");
        EXPECT_EQ(l.err, std::string(c.message) + " in " + path + "\n");
    }
}

// Rows added to a loaded table read as missing in every column, not as each nominal column's
// first value and 0.0.
TEST_F(ArffImport, RowsAddedToALoadedTableReadAsMissing) {
    Loaded l = load("@relation loans\n@attribute income {low,high}\n@attribute owner {yes,no}\n"
                    "@attribute job {yes,no}\n@attribute debt real\n@attribute note string\n"
                    "@attribute decision {grant,refuse}\n@data\nhigh,no,no,2.5,'late',refuse\n");
    ASSERT_GE(l.id, 0) << l.err;
    ASSERT_EQ(call(dbms_expand_rows, {integer(l.id), integer(3)}), 1);
    EXPECT_EQ(rows(l.id), (std::vector<std::string>{"[high,no,no,2.5,late,refuse]", "[?,?,?,?,?,?]", "[?,?,?,?,?,?]"}));
    ASSERT_EQ(call(dbms_set, {integer(l.id), integer(2), integer(3), flt(1.5)}), 1);
    EXPECT_EQ(rows(l.id)[2], "[?,?,?,1.5,?,?]");
    // Expanding to fewer rows changes none.
    ASSERT_EQ(call(dbms_expand_rows, {integer(l.id), integer(2)}), 1);
    EXPECT_EQ(rows(l.id)[0], "[high,no,no,2.5,late,refuse]");
}

// An id that cannot be the new table's fails the call before anything is read or added.
TEST_F(ArffImport, AnIdThatDoesNotMatchLoadsNothing) {
    const std::string path = write("@relation r\n@attribute a real\n@data\n1\n");
    const int before = table_registry::size();
    auto c = capture([&] {
        EXPECT_EQ(call(dbms_load_arff_internal, {atom(path.c_str()), integer(before + 1)}), 0);
        EXPECT_EQ(call(dbms_load_arff_internal, {atom(path.c_str()), atom("id")}), 0);
    });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(table_registry::size(), before);
    capture([&] { EXPECT_EQ(call(dbms_load_arff_internal, {atom(path.c_str()), integer(before)}), 1); });
    EXPECT_EQ(table_registry::size(), before + 1);
}

// "%" outside quotes starts a comment wherever it stands, in the header and among the rows; the
// comment runs to the line's end. Inside quotes it is text.
TEST_F(ArffImport, APercentSignOutsideQuotesEndsTheLinesText) {
    const std::string head =
        "% head\n@relation r % the relation\n \t% indented, 'unclosed\n@attribute a real % a note\n"
        "@attribute 'b%c' real%\n@attribute s string%\n@attribute c {pos, 'n%g'} % values\n@data % rows\n";
    Loaded l = load(head +
                    "  % a comment line, 'unclosed\n"
                    "3,4,'50% off',pos % trailing comment\n"
                    "5,6,\"a%b\",'n%g'%\n"
                    "9,10,'it\\'s 5%',pos\t% a tab before\n"
                    "?,?,?,?% all missing\n"
                    "% end\n");
    ASSERT_GE(l.id, 0) << l.err;
    EXPECT_EQ(l.err, "");
    EXPECT_EQ(table_registry::at(l.id)->header->name, "r");
    EXPECT_EQ(schema(l.id, 1), "[[a,2],[b%c,2],[s,8],[c,1,pos,n%g]]");
    EXPECT_EQ(rows(l.id), (std::vector<std::string>{"[3,4,50% off,pos]", "[5,6,a%b,n%g]", "[9,10,it's 5%,pos]",
                                                    "[?,?,?,?]"}));

    // A value cut short by a comment.
    const struct {
        const char* header;
        const char* row;
        const char* loads;    // the row as read, or null
        const char* refusal;  // the message of a refused row, or null
    } cases[] = {
        {"@relation r\n@attribute a real\n@attribute b real\n@data\n", "1,2%e3", "[1,2]", nullptr},
        {"@relation r\n@attribute a real\n@attribute s string\n@data\n", "1,'a%b' % a comment", "[1,a%b]", nullptr},
        {"@relation r\n@attribute a real\n@attribute c {pos}\n@data\n", "5,pos % trailing comment", "[5,pos]", nullptr},
        {head.c_str(), "7,8%,x,pos", nullptr, "Not enough columns at record #1 (2 < 4)"},
        {head.c_str(), "1,2,'x',%pos", nullptr, "No value in column 4 at record #1"},
        {head.c_str(), "1,2,'50% off,pos", nullptr, "A quote is not closed in column 3 at record #1"},
        {head.c_str(), "1,2,x'50%',pos", nullptr, "A quote inside an unquoted value in column 3 at record #1"},
    };
    for (const auto& c : cases) expectRow(c.header, c.row, c.loads, c.refusal);

    // A comment's text is not read: a NUL byte there harms nothing.
    Loaded nul = load("@relation r % a \0 here\n@attribute a real\n@data\n1 % and \0 here\n"s);
    ASSERT_GE(nul.id, 0) << nul.err;
    EXPECT_EQ(rows(nul.id), std::vector<std::string>{"[1]"});
}

// Inside quotes a backslash makes the next character literal and nothing else: the "%" rule
// goes on after it, so each row loads as the same row without the backslash would. Outside
// quotes a backslash is text.
TEST_F(ArffImport, ABackslashInsideQuotesEscapesOneCharacter) {
    const std::string strings = "@relation r\n@attribute s string\n@attribute t string\n@data\n";
    const std::string classes = "@relation r\n@attribute s string\n@attribute c {pos, 'n%g'}\n@data\n";
    const std::string reals = "@relation r\n@attribute a real\n@attribute s string\n@data\n";
    const struct {
        const std::string& header;
        const char* row;
        const char* loads;    // the row as read, or null
        const char* refusal;  // the message of a refused row, or null
    } cases[] = {
        // as other tools write them: liac-arff escapes a tab and a "%"; a Windows path
        {strings, R"('a\tb','50\% off')", "[atb,50% off]", nullptr},
        {strings, R"('C:\data',y % it's a path)", "[C:data,y]", nullptr},
        {strings, R"('a\b',x % note)", "[ab,x]", nullptr},
        {classes, R"('a\b',pos % note)", "[ab,pos]", nullptr},
        // before each kind of character
        {strings, R"('\\',"\"" % a 'note)", R"([\,"])", nullptr},
        {strings, R"('\'%\'','\,\ \{\}\?'%x)", "['%',, {}?]", nullptr},
        {strings, R"('a\\\'',"b\'\%" %)", R"([a\',b'%])", nullptr},
        {classes, R"('p\os','n\%g' % a note)", "[pos,n%g]", nullptr},
        {reals, R"('1\5','x\y'%'z)", "[15,xy]", nullptr},
        // outside quotes: text, and "%" after it still ends the line's text
        {strings, R"(a\b,c\%d)", R"([a\b,c\])", nullptr},
        // an escape at the line's end leaves the quote open; so does an escaped closing quote
        {strings, "'a\\", nullptr, "A quote is not closed in column 1 at record #1"},
        {strings, R"(x,'a\' % b)", nullptr, "A quote is not closed in column 2 at record #1"},
    };
    for (const auto& c : cases) expectRow(c.header, c.row, c.loads, c.refusal);
}

// A value list holds as many values as it declares; the last of each is a value of the rows.
TEST_F(ArffImport, NominalListsOfAnyLength) {
    for (int count : {9999, 10000, 10001, 100000}) {
        SCOPED_TRACE(count);
        std::string values;
        for (int v = 0; v < count; ++v) values += (v == 0 ? "v" : ", v") + std::to_string(v);
        const std::string last = "v" + std::to_string(count - 1);
        Loaded l = load("@relation r\n@attribute c {" + values + "}\n@attribute a real\n@data\n" + last + ",1\nv0,2\n");
        ASSERT_GE(l.id, 0) << l.err;
        EXPECT_EQ(l.err, "");
        const auto* nominal = dynamic_cast<const NominalAttributeType*>(table_registry::at(l.id)->header->column(0));
        ASSERT_NE(nominal, nullptr);
        EXPECT_EQ(static_cast<int>(nominal->values.size()), count);
        EXPECT_EQ(rows(l.id), (std::vector<std::string>{"[" + last + ",1]", "[v0,2]"}));
    }
}

// A missing value is an unquoted "?". A quoted one would read back just like it, so a string
// column stores it as missing and says so, and no nominal column can declare it.
TEST_F(ArffImport, AQuotedQuestionMarkIsNoValueOfItsOwn) {
    Loaded l = load("@relation r\n@attribute s string\n@attribute c {a, '?\?'}\n@data\n'?',a\n?,'?'\n\"?\",?\n'?\?',?\?\n");
    ASSERT_GE(l.id, 0);
    EXPECT_EQ(l.err,
              "A text that reads as a missing value at record #1, column 1: '?' (stored as missing)\n"
              "Not a declared value at record #2, column 2: '?' (stored as missing)\n"
              "A text that reads as a missing value at record #3, column 1: '?' (stored as missing)\n");
    EXPECT_EQ(rows(l.id), (std::vector<std::string>{"[?,a]", "[?,?]", "[?,?]", "[??,??]"}));
}

// A number beyond a double's range is refused alike at both ends: it would read as an infinity
// or as zero. NaN is no number either (it is how a missing value is kept).
TEST_F(ArffImport, CellsThatAreNoNumbersOrBeyondTheRangeAreReportedAndMissing) {
    Loaded l = load("@relation r\n@attribute a real\n@attribute b real\n@data\n1,abc\n1.5x,''\n0x10,+-1\n-0X1p4,1e\n"
                    "1e400,-1e-400\n-1.8e308,2e-324\nnan,-NaN\n");
    ASSERT_GE(l.id, 0);
    EXPECT_EQ(l.err,
              "Not a number at record #1, column 2: 'abc' (stored as missing)\n"
              "Not a number at record #2, column 1: '1.5x' (stored as missing)\n"
              "Not a number at record #2, column 2: '' (stored as missing)\n"
              "Not a number at record #3, column 1: '0x10' (stored as missing)\n"
              "Not a number at record #3, column 2: '+-1' (stored as missing)\n"
              "Not a number at record #4, column 1: '-0X1p4' (stored as missing)\n"
              "Not a number at record #4, column 2: '1e' (stored as missing)\n"
              "Number out of range at record #5, column 1: '1e400' (stored as missing)\n"
              "Number out of range at record #5, column 2: '-1e-400' (stored as missing)\n"
              "Number out of range at record #6, column 1: '-1.8e308' (stored as missing)\n"
              "Number out of range at record #6, column 2: '2e-324' (stored as missing)\n"
              "Not a number at record #7, column 1: 'nan' (stored as missing)\n"
              "Not a number at record #7, column 2: '-NaN' (stored as missing)\n");
    EXPECT_EQ(rows(l.id), (std::vector<std::string>{"[1,?]", "[?,?]", "[?,?]", "[?,?]", "[?,?]", "[?,?]", "[?,?]"}));
}

// The decimal forms that are numbers: a sign, a point at either end, an exponent, infinities,
// and the smallest values a double holds.
TEST_F(ArffImport, DecimalNumbersInTheirForms) {
    Loaded l = load("@relation r\n@attribute a real\n@data\n+1.5\n-.5\n5.\n2E2\ninf\n-Infinity\n4.9e-324\n"
                    "-2.2250738585072014e-308\n1.7976931348623157e308\n'7'\n0e999\n");
    ASSERT_GE(l.id, 0);
    EXPECT_EQ(l.err, "");
    const BINTable& t = *table_registry::at(l.id);
    const double expected[] = {1.5, -0.5, 5.0, 200.0, HUGE_VAL, -HUGE_VAL, 4.9e-324, -2.2250738585072014e-308,
                               1.7976931348623157e308, 7.0, 0.0};
    ASSERT_EQ(t.rowCount, 11);
    for (int r = 0; r < 11; ++r) EXPECT_EQ(t.getDoubleAttribute(r, 0), expected[r]) << r;
}

// The data section is read in pieces of 1 MiB: rows, line ends, quotes and comments that
// straddle a piece's end read as any other.
TEST_F(ArffImport, RowsAcrossTheReadersPieces) {
    const std::string head = "@relation r\n@attribute a real\n@attribute s string\n@data\n";
    for (size_t shift : {0, 1, 2, 3, 5, 8}) {
        std::string data;
        int n = 0;
        while (data.size() < (1u << 20) - 40 + shift) data += std::to_string(n++) + ",'w'\n";
        const int straddling = n;
        data += std::to_string(n++) + ",'a%b'\r\n % a comment, 'quote\r\n";
        data += std::to_string(n++) + ",'c\\'d'\r";
        data += std::to_string(n++) + ",e\n";
        Loaded l = load(head + data);
        ASSERT_GE(l.id, 0) << shift;
        EXPECT_EQ(l.err, "") << shift;
        const std::vector<std::string> all = rows(l.id);
        ASSERT_EQ(static_cast<int>(all.size()), n) << shift;
        EXPECT_EQ(all[static_cast<size_t>(straddling - 1)], "[" + std::to_string(straddling - 1) + ",w]") << shift;
        EXPECT_EQ(all[static_cast<size_t>(straddling)], "[" + std::to_string(straddling) + ",a%b]") << shift;
        EXPECT_EQ(all[static_cast<size_t>(straddling + 1)], "[" + std::to_string(straddling + 1) + ",c'd]") << shift;
        EXPECT_EQ(all.back(), "[" + std::to_string(n - 1) + ",e]") << shift;
    }
    // A backslash inside quotes as the last byte of a piece, or just before or after it.
    for (int d : {-1, 0, 1}) {
        const std::string comment = "%" + std::string(ArffDataReader::chunkSize - 7 + d, 'x') + "\n";
        Loaded l = load(head + comment + "1,'f\\gh' % 'i\n");
        ASSERT_GE(l.id, 0) << d;
        EXPECT_EQ(rows(l.id), std::vector<std::string>{"[1,fgh]"}) << d;
    }
}

TEST_F(ArffImport, UndeclaredNominalValuesAreReportedAndMissing) {
    Loaded l = load("@relation r\n@attribute c {red,blue}\n@attribute d {x}\n@data\nred,x\ngreen,?\n'blue',y\n");
    ASSERT_GE(l.id, 0);
    EXPECT_EQ(l.err,
              "Not a declared value at record #2, column 1: 'green' (stored as missing)\n"
              "Not a declared value at record #3, column 2: 'y' (stored as missing)\n");
    EXPECT_EQ(rows(l.id), (std::vector<std::string>{"[red,x]", "[?,?]", "[blue,?]"}));
}

TEST_F(ArffImport, DataErrorsFailTheLoad) {
    const struct {
        std::string content;
        const char* out;
        const char* err;
    } cases[] = {
        {"@relation r\n@attribute a real\n@attribute b real\n@data\n1,2\n\n3\n", "",
         "Not enough columns at record #3 (1 < 2) in "},
        {"@relation r\n@attribute a real\n@attribute b real\n@data\n{0 1, 1 2}\n", "",
         "Sparse data are not supported: record #1"},
        {"@relation r\n@attribute s string\n@data\n'" + std::string(10000000, 'x') + "'\n", "",
         "Line too long at record #1"},
    };
    for (const auto& c : cases) {
        Loaded l = load(c.content);
        EXPECT_EQ(l.id, -1);
        EXPECT_NE(l.out.find(c.out), std::string::npos) << l.out;
        EXPECT_NE(l.err.find(c.err), std::string::npos) << l.err;
    }
}

}  // namespace
