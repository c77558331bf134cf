// The dbms_* predicates over registry tables, called as the engine calls them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "bridge_fixture.h"
#include "table_registry.h"
#include "tablestore_predicates.h"

namespace {

using bridge_test::capture;

class TablePredicates : public bridge_test::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        gapic_module_init_kb_dbms_tablestore(m);
    }

    // dbms_new_table binds its argument to the new table's id, which is returned as a plain int.
    int newTable() {
        term_cell id = var();
        EXPECT_EQ(call(dbms_new_table, {id}), 1);
        return int_value(value_of(id));
    }
    bool define(int id, const char* name, const char* type, int col) {
        return call(dbms_define_attribute, {integer(id), atom(name), atom(type), integer(col)}) == 1;
    }
    // A table with columns byte, double, int, int vector, float and rows rows.
    int mixedTable(int rows) {
        // All five columns are named "c", and column 3 is defined with the type word term.
        const int id = newTable();
        const char* types[] = {"byte", "double", "int", "term", "float"};
        for (int c = 0; c < 5; ++c) EXPECT_TRUE(define(id, "c", types[c], c));
        EXPECT_EQ(call(dbms_expand_rows, {integer(id), integer(rows)}), 1);
        return id;
    }
    // Calls pred with the arguments of a table of cases, as call does.
    int callWith(int (*pred)(machine*), const std::vector<term_cell>& args) {
        // Unlike call, this takes terms already made, so a case can pass unbound variables, atoms
        // or floats in any place. The count is restored after the call, as call does.
        int n = 1;
        for (term_cell a : args) m->A[n++] = a;
        const int32_t saved = m->term_ref_count;
        const int result = pred(m);
        m->term_ref_count = saved;
        return result;
    }
    // Mode 1 gives one [name,type code] pair per column.
    std::string schema_of(int id) {
        term_cell s = var();
        EXPECT_EQ(call(dbms_get_schema, {integer(id), integer(1), s}), 1);
        return text(s);
    }
    // Any failure, whether a refusal or a mismatch, becomes "<failed>".
    std::string get(int id, int row, int col) {
        term_cell v = var();
        if (call(dbms_get, {integer(id), integer(row), integer(col), v}) != 1) return "<failed>";
        return text(v);
    }
};

// Ids run from 0 to size - 1, so a new table takes the registry's size as its id, and the next one
// takes size + 1.
TEST_F(TablePredicates, NewTablesTakeTheNextIdsAndStartEmpty) {
    const int first = table_registry::size();
    EXPECT_EQ(newTable(), first);
    EXPECT_EQ(newTable(), first + 1);
    term_cell n = var();
    ASSERT_EQ(call(dbms_get_rows, {integer(first), n}), 1);
    EXPECT_EQ(value_of(n), integer(0));
    // The row count is unified with the caller's term: 1 does not match 0, so the call fails.
    EXPECT_EQ(call(dbms_get_rows, {integer(first), integer(1)}), 0);
}

TEST_F(TablePredicates, SetThenGetPerColumnKind) {
    const int id = mixedTable(4);
    term_cell n = var();
    ASSERT_EQ(call(dbms_get_rows, {integer(id), n}), 1);
    EXPECT_EQ(value_of(n), integer(4));
    struct Case {
        int col;
        term_cell value;
        const char* read;
    } cases[] = {
        {0, integer(255), "255"},
        {0, integer(0), "0"},
        {1, flt(2.5), "2.5"},
        {2, integer(7), "7"},
        {2, integer(-3), "-3"},
        {3, integer(5), "5"},
        {4, flt(0.25), "0.25"},
    };
    // Every case writes and reads row 2, so each one overwrites the previous value of its column.
    for (const Case& c : cases) {
        ASSERT_EQ(call(dbms_set, {integer(id), integer(2), integer(c.col), c.value}), 1) << c.col;
        EXPECT_EQ(get(id, 2, c.col), c.read) << c.col;
    }
    // A row nothing has filled: missing where the column has a missing value, else 0.
    EXPECT_EQ(get(id, 3, 0), "0");
    EXPECT_EQ(get(id, 3, 1), "?");
    EXPECT_EQ(get(id, 3, 2), "0");
    EXPECT_EQ(get(id, 3, 4), "?");
    // A bound value must be the cell's.
    EXPECT_EQ(call(dbms_get, {integer(id), integer(2), integer(2), integer(-3)}), 1);
    EXPECT_EQ(call(dbms_get, {integer(id), integer(2), integer(2), integer(4)}), 0);
}

// There is no conversion between kinds. An integer for the double column, and an atom or a float
// for the int column, are each refused with a typed message.
TEST_F(TablePredicates, SetWithATermOfAnotherKindFailsAndKeepsTheCell) {
    const int id = mixedTable(1);
    ASSERT_EQ(call(dbms_set, {integer(id), integer(0), integer(1), flt(1.5)}), 1);
    ASSERT_EQ(call(dbms_set, {integer(id), integer(0), integer(2), integer(9)}), 1);
    auto c = capture([&] {
        EXPECT_EQ(call(dbms_set, {integer(id), integer(0), integer(1), integer(3)}), 0);
        EXPECT_EQ(call(dbms_set, {integer(id), integer(0), integer(2), atom("x")}), 0);
        EXPECT_EQ(call(dbms_set, {integer(id), integer(0), integer(2), flt(2.0)}), 0);
    });
    EXPECT_EQ(c.err,
              "dbms_set/4 - arg 4: Term has invalid type! (a float is expected, not an integer)\n"
              "dbms_set/4 - arg 4: Term has invalid type! (an integer is expected, not an atom)\n"
              "dbms_set/4 - arg 4: Term has invalid type! (an integer is expected, not a float)\n");
    // The refused calls left the first values in place.
    EXPECT_EQ(get(id, 0, 1), "1.5");
    EXPECT_EQ(get(id, 0, 2), "9");
}

// A number a column cannot hold raises representation_error, and the cell keeps its value.
TEST_F(TablePredicates, SetRefusesValuesTheColumnCannotHold) {
    const int id = mixedTable(1);
    ASSERT_EQ(call(dbms_set, {integer(id), integer(0), integer(0), integer(7)}), 1);
    ASSERT_EQ(call(dbms_set, {integer(id), integer(0), integer(4), flt(0.5)}), 1);
    // Byte columns take only 0 to 255. The float column refuses magnitudes beyond float's finite
    // range, and nonzero ones too small to survive as a float. 7e-46 lies just under half the
    // smallest float subnormal, about 1.4e-45, so it would round to 0.
    const struct {
        int col;
        term_cell value;
        const char* what;
    } cases[] = {
        {0, integer(256), "byte"}, {0, integer(300), "byte"}, {0, integer(-1), "byte"},
        {0, integer(SMALL_INT_MIN), "byte"}, {4, flt(1e39), "float"}, {4, flt(-3.5e38), "float"},
        {4, flt(1e-50), "float"}, {4, flt(-1e-300), "float"}, {4, flt(7e-46), "float"}, {4, flt(4.9e-324), "float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.value));
        // The arguments are set by hand because the result here is FOREIGN_RAISE, which is neither
        // success nor failure.
        m->A[1] = integer(id), m->A[2] = integer(0), m->A[3] = integer(c.col), m->A[4] = c.value;
        const int32_t saved = m->term_ref_count;
        ASSERT_EQ(dbms_set(m), FOREIGN_RAISE);
        m->term_ref_count = saved;
        // A[1] holds the raised error term, and the cell at index 1 of that term is its formal
        // part, such as representation_error(byte).
        const term_cell formal = deref(cell_ptr(deref(m->A[1]))[1]);
        EXPECT_EQ(text(formal), std::string("representation_error(") + c.what + ")");
    }
    EXPECT_EQ(get(id, 0, 0), "7");
    EXPECT_EQ(get(id, 0, 4), "0.5");
}

// The values at both ends of each column's range are kept: the largest and the smallest
// magnitudes, subnormals and infinities of the real columns, the ends of the integers.
TEST_F(TablePredicates, TheEndsOfEachColumnsRangeReadBack) {
    const int id = mixedTable(1);
    // Float's smallest subnormal, held exactly as a double.
    const double floatMin = std::numeric_limits<float>::denorm_min();
    // 1e-40 is a float subnormal, so it reads back as the float nearest to 1e-40, not as the
    // double 1e-40.
    const struct {
        int col;
        term_cell value;
        term_cell read;
    } cases[] = {
        {0, integer(0), integer(0)},
        {0, integer(255), integer(255)},
        {1, flt(DBL_MAX), flt(DBL_MAX)},
        {1, flt(-DBL_MAX), flt(-DBL_MAX)},
        {1, flt(4.9e-324), flt(4.9e-324)},
        {1, flt(-DBL_MIN), flt(-DBL_MIN)},
        {1, flt(HUGE_VAL), flt(HUGE_VAL)},
        {2, integer(SMALL_INT_MAX), integer(SMALL_INT_MAX)},
        {2, integer(SMALL_INT_MIN), integer(SMALL_INT_MIN)},
        {4, flt(FLT_MAX), flt(FLT_MAX)},
        {4, flt(-FLT_MAX), flt(-FLT_MAX)},
        {4, flt(floatMin), flt(floatMin)},
        {4, flt(-1e-45), flt(-floatMin)},  // the nearest float, not 0.0
        {4, flt(1e-40), flt(static_cast<float>(1e-40))},
        {4, flt(-HUGE_VAL), flt(-HUGE_VAL)},
        {4, flt(-0.0), flt(-0.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.value));
        ASSERT_EQ(call(dbms_set, {integer(id), integer(0), integer(c.col), c.value}), 1);
        term_cell v = var();
        ASSERT_EQ(call(dbms_get, {integer(id), integer(0), integer(c.col), v}), 1);
        // Values are compared as text, not as terms.
        EXPECT_EQ(text(v), text(c.read));
    }
}

TEST_F(TablePredicates, VectorColumnsAreReadAsFreshVariables) {
    const int id = newTable();
    ASSERT_TRUE(define(id, "i", "int", 0));
    ASSERT_TRUE(call(dbms_define_attribute, {integer(id), atom("v"), atom("int"), integer(1)}));
    // The predicate defined the column as a plain int. Redefining it on the header with a count of
    // 2 makes it a vector, and refreshLayout is called before any row is made.
    table_registry::at(id)->header->defineAttribute("v", "int", 2, 1);  // a vector column
    table_registry::at(id)->refreshLayout();
    ASSERT_EQ(call(dbms_expand_rows, {integer(id), integer(1)}), 1);
    term_cell v = var();
    EXPECT_EQ(call(dbms_get, {integer(id), integer(0), integer(1), v}), 1);
    EXPECT_EQ(value_of(v), v);  // left unbound
    auto capt = capture([&] {
        // A vector column cannot be set through dbms_set; the refusal says it takes no value.
        EXPECT_EQ(call(dbms_set, {integer(id), integer(0), integer(1), integer(1)}), 0);
    });
    EXPECT_NE(capt.err.find("takes no value"), std::string::npos);
    term_cell tuple = var();
    // The tuple lists the cells in column order: 0 for the int, then a fresh variable for the
    // vector.
    ASSERT_EQ(call(dbms_get_tuple, {integer(id), integer(0), tuple}), 1);
    const term_cell list = value_of(tuple);
    ASSERT_TRUE(is_list(list));
    EXPECT_EQ(deref(list_pair(list)[0]), integer(0));
    const term_cell second = deref(list_pair(deref(list_pair(list)[1]))[0]);
    EXPECT_TRUE(is_unbound(second));
}

// Mode 0 prefixes each column name with the table name, lower-cased with spaces as underscores,
// and lower-cases the column name too: "Iris Data" and "Petal" give iris_data_petal. Mode 1 keeps
// the name with its type code, which is 4 for shortint. Mode 2 gives names only, and mode 7 reads
// as mode 1.
TEST_F(TablePredicates, SchemaNamesPerMode) {
    const int id = newTable();
    ASSERT_TRUE(define(id, "Petal", "shortint", 0));
    table_registry::at(id)->header->name = "Iris Data";
    const struct {
        int mode;
        const char* schema;
    } cases[] = {{0, "[[iris_data_petal,4]]"}, {1, "[[Petal,4]]"}, {2, "[Petal]"}, {7, "[[Petal,4]]"}};
    for (const auto& c : cases) {
        term_cell s = var();
        ASSERT_EQ(call(dbms_get_schema, {integer(id), integer(c.mode), s}), 1);
        EXPECT_EQ(text(s), c.schema) << c.mode;
    }
    // A schema that does not match fails, and binds nothing.
    EXPECT_EQ(call(dbms_get_schema, {integer(id), integer(1), atom("not_the_schema")}), 0);
    term_cell x = var();
    term_cell partial = list({list({atom("other"), x})});
    EXPECT_EQ(call(dbms_get_schema, {integer(id), integer(1), partial}), 0);
    // A failed unification leaves x unbound.
    EXPECT_EQ(value_of(x), x);
    term_cell name = var();
    // A schema with a variable in place of a name matches, and the variable is bound to the name.
    EXPECT_EQ(call(dbms_get_schema, {integer(id), integer(1), list({list({name, integer(4)})})}), 1);
    EXPECT_EQ(text(name), "Petal");
}

// Every output is unified with the caller's term: one that does not match fails the call, and a
// call that would add a table adds none.
TEST_F(TablePredicates, OutputsThatDoNotMatchFail) {
    const int id = mixedTable(2);
    ASSERT_EQ(call(dbms_set, {integer(id), integer(1), integer(2), integer(5)}), 1);
    const int tables = table_registry::size();
    // A row count of 3 for 2 rows, a value of 6 where the cell holds 5, a tuple shorter than the
    // row, four names for five columns, and any table id other than the next one all fail.
    const struct {
        int (*pred)(machine*);
        std::vector<term_cell> args;
    } cases[] = {
        {dbms_get_rows, {integer(id), integer(3)}},
        {dbms_get_rows, {integer(id), atom("two")}},
        {dbms_get, {integer(id), integer(1), integer(2), integer(6)}},
        {dbms_get, {integer(id), integer(1), integer(1), atom("x")}},
        {dbms_get_tuple, {integer(id), integer(1), list({integer(0)})}},
        {dbms_get_schema, {integer(id), integer(2), list({atom("c"), atom("c"), atom("c"), atom("c")})}},
        {dbms_new_table, {integer(tables + 1)}},
        {dbms_new_table, {atom("foo")}},
    };
    for (const auto& c : cases) {
        int result = -1;
        auto captured = capture([&] { result = callWith(c.pred, c.args); });
        EXPECT_EQ(result, 0) << text(c.args.back());
        // A mismatch fails silently, with nothing written to the error stream.
        EXPECT_EQ(captured.err, "");
        // Even a failing dbms_new_table leaves the registry as it was.
        EXPECT_EQ(table_registry::size(), tables);
    }
    EXPECT_EQ(call(dbms_get, {integer(id), integer(1), integer(2), integer(5)}), 1);
    // With the next id bound in advance, the call succeeds and adds the table.
    EXPECT_EQ(call(dbms_new_table, {integer(tables)}), 1);
    EXPECT_EQ(table_registry::size(), tables + 1);
}

// Once a table has rows, its columns are fixed in number and kind. A new column at 5 and an int
// over the double column 1 are refused, while a double definition of column 1 only renames it.
TEST_F(TablePredicates, DefinitionsOnATableWithRows) {
    const int id = mixedTable(2);
    auto c = capture([&] {
        EXPECT_FALSE(define(id, "new", "int", 5));      // no new column
        EXPECT_FALSE(define(id, "d", "int", 1));        // a double column stays a double
        EXPECT_TRUE(define(id, "renamed", "double", 1));  // same kind: renamed
    });
    EXPECT_NE(c.err.find("no column can be added"), std::string::npos);
    EXPECT_NE(c.err.find("keeps its type"), std::string::npos);
    EXPECT_EQ(table_registry::at(id)->columnCount(), 5);
    EXPECT_EQ(table_registry::at(id)->header->column(1)->name, "renamed");
}

TEST_F(TablePredicates, DefinitionsWithoutRowsRecomputeTheLayout) {
    const int id = newTable();
    ASSERT_TRUE(define(id, "a", "double", 0));
    // A lone double gives an 8-byte row.
    EXPECT_EQ(table_registry::at(id)->rowWidth, 8);
    ASSERT_TRUE(define(id, "b", "byte", 2));
    // Defining column 2 fills column 1 with a dummy of size 0, so the dummy and b both start at
    // offset 8.
    EXPECT_EQ(table_registry::at(id)->offsets, (std::vector<int>{0, 8, 8}));
    EXPECT_EQ(table_registry::at(id)->layoutColumns(), 3);
    // A refused definition changes nothing: no column, no dummies, no layout.
    auto c = capture([&] {
        EXPECT_FALSE(define(id, "z", "integer", 4));
        EXPECT_FALSE(define(id, "x", "blah", 1));
    });
    EXPECT_EQ(c.err,
              "DBMS::defineAttribute: defining z with unknown type: integer\n"
              "DBMS::defineAttribute: defining x with unknown type: blah\n");
    // The refused definition at column 4 added no dummies: the schema lists three columns, with
    // codes 2, 0 and 5.
    EXPECT_EQ(schema_of(id), "[[a,2],[?,0],[b,5]]");
    EXPECT_EQ(table_registry::at(id)->layoutColumns(), 3);
    ASSERT_EQ(call(dbms_expand_rows, {integer(id), integer(2)}), 1);
    // A dummy cell reads as an unbound variable, shown here as [var].
    EXPECT_EQ(get(id, 1, 1), "[var]");  // a dummy holds nothing
    term_cell tuple = var();
    ASSERT_EQ(call(dbms_get_tuple, {integer(id), integer(1), tuple}), 1);
    // The tuple shows the unfilled double as ?, the dummy as a variable and the unfilled byte as
    // 0.
    EXPECT_EQ(text(tuple), "[?,[var],0]");
}

TEST_F(TablePredicates, BadArgumentsFailWithAMessageAndChangeNothing) {
    const int id = mixedTable(2);
    const int tables = table_registry::size();
    ASSERT_EQ(call(dbms_set, {integer(id), integer(1), integer(2), integer(5)}), 1);
    // The registry's size is itself out of range, since ids stop at size - 1. Rows and columns are
    // checked against the table's 2 rows and 5 columns, and row counts of -4 and 120000000 are
    // both refused.
    const struct {
        int (*pred)(machine*);
        std::vector<term_cell> args;
        const char* message;
    } cases[] = {
        {dbms_get, {integer(tables), integer(0), integer(0), var()}, "table id out of range"},
        {dbms_get, {integer(-1), integer(0), integer(0), var()}, "table id out of range"},
        {dbms_get, {integer(id), integer(2), integer(0), var()}, "row out of range"},
        {dbms_get, {integer(id), integer(0), integer(5), var()}, "column out of range"},
        {dbms_get, {atom("x"), integer(0), integer(0), var()}, "dbms_get/4 - arg 1: Term has invalid type! (an integer is expected, not an atom)"},
        {dbms_set, {integer(id), integer(-1), integer(2), integer(1)}, "row out of range"},
        {dbms_set, {integer(id), integer(1), integer(2), var()}, "dbms_set/4 - arg 4: Term has invalid type! (an integer is expected, not an unbound variable)"},
        {dbms_expand_rows, {integer(id), integer(-4)}, "row count out of range"},
        {dbms_expand_rows, {integer(id), integer(120000000)}, "row count out of range"},
        {dbms_get_tuple, {integer(id), integer(9), var()}, "row out of range"},
        {dbms_reset_table, {integer(tables)}, "table id out of range"},
        {dbms_print_table, {integer(id), flt(1.0)}, "dbms_print_table/2 - arg 2: Term has invalid type! (an integer is expected, not a float)"},
        {dbms_get_schema, {integer(tables), integer(0), var()}, "table id out of range"},
        {dbms_define_attribute, {integer(id), integer(3), atom("int"), integer(0)}, "GAPIC_atom:term is not an atom"},
        {dbms_define_attribute, {integer(id), atom("n"), atom("int"), integer(-1)}, "column out of range"},
        {dbms_load_arff_internal, {integer(3), var()}, "dbms_load_arff_internal/2 - arg 1: Term has invalid type! (an atom is expected, not an integer)"},
    };
    for (const auto& c : cases) {
        int result = -1;
        // Each bad call returns 0 instead of raising, and puts its message on the error stream.
        auto out = capture([&] { result = callWith(c.pred, c.args); });
        EXPECT_EQ(result, 0) << c.message;
        EXPECT_NE(out.err.find(c.message), std::string::npos) << out.err;
    }
    // After all the refusals, the registry, the table's shape and its one set cell are as they
    // were.
    EXPECT_EQ(table_registry::size(), tables);
    EXPECT_EQ(table_registry::at(id)->rowCount, 2);
    EXPECT_EQ(table_registry::at(id)->columnCount(), 5);
    EXPECT_EQ(get(id, 1, 2), "5");
}

TEST_F(TablePredicates, ResetKeepsTheIdAndEmptiesTheTable) {
    const int id = mixedTable(3);
    ASSERT_EQ(call(dbms_reset_table, {integer(id)}), 1);
    // A reset empties the table of its columns as well as its rows.
    EXPECT_EQ(table_registry::at(id)->rowCount, 0);
    EXPECT_EQ(table_registry::at(id)->columnCount(), 0);
}

// A loop that loads and resets tables keeps only the registry's slots: a reset lets go of the
// old table at once, and the id's new empty table is a table of its own.
TEST_F(TablePredicates, ResetLetsGoOfTheOldTable) {
    const int id = mixedTable(3);
    MutableRefCountPtr<GapicBINTable> old(table_registry::at(id));
    // The copy held here and the registry each hold one reference.
    ASSERT_EQ(old->referenceCount(), 2);
    ASSERT_EQ(call(dbms_reset_table, {integer(id)}), 1);
    // The reset dropped the registry's reference at once.
    EXPECT_EQ(old->referenceCount(), 1);
    ASSERT_TRUE(define(id, "i", "int", 0));
    // The next definition on the id lands on a new table, while the old one keeps its five
    // columns.
    EXPECT_NE(table_registry::at(id), old.get());
    EXPECT_EQ(table_registry::at(id)->columnCount(), 1);
    EXPECT_EQ(old->columnCount(), 5);
}

TEST_F(TablePredicates, Get0ReadsTableZero) {
    // Table 0 exists only if something earlier in the process made it, so one is made when the
    // registry is empty.
    if (table_registry::size() == 0) newTable();
    ASSERT_EQ(call(dbms_reset_table, {integer(0)}), 1);
    ASSERT_TRUE(define(0, "i", "int", 0));
    ASSERT_EQ(call(dbms_expand_rows, {integer(0), integer(1)}), 1);
    ASSERT_EQ(call(dbms_set, {integer(0), integer(0), integer(0), integer(11)}), 1);
    const int other = mixedTable(1);
    ASSERT_EQ(call(dbms_set, {integer(other), integer(0), integer(0), integer(22)}), 1);
    term_cell v = var();
    // dbms_get0 takes a row and a column and reads table 0, so it sees 11 and not the 22 set in
    // the other table.
    ASSERT_EQ(call(dbms_get0, {integer(0), integer(0), v}), 1);
    EXPECT_EQ(value_of(v), integer(11));
    auto c = capture([&] { EXPECT_EQ(call(dbms_get0, {integer(1), integer(0), var()}), 0); });
    // Table 0 has one row, so row 1 is refused.
    EXPECT_NE(c.err.find("row out of range: 1"), std::string::npos);
}

TEST_F(TablePredicates, IntegersBeyondSmallIntegersAreRefused) {
    const int id = mixedTable(1);
    // The value is set on the table directly, so dbms_set's checks are bypassed. 268435456 lies
    // beyond what a small integer term holds, so dbms_get refuses to read it.
    table_registry::at(id)->setIntAttribute(0, 2, 1 << 28);
    auto c = capture([&] { EXPECT_EQ(get(id, 0, 2), "<failed>"); });
    EXPECT_NE(c.err.find("Integer out of range: 268435456"), std::string::npos);
}

}  // namespace
