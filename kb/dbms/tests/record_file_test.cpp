// Record files through the bintable_* predicates, over fixtures written by make_record_files.py.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "bridge_fixture.h"
#include "scratch_file.h"
#include "tablestore_predicates.h"

namespace {

using bridge_test::capture;

const std::string fieldsFile = std::string(TABLESTORE_FIXTURES) + "/records/fields.rec";

// Reads the file whole in binary mode; a missing file gives an empty vector.
std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes v low byte first into the four bytes at `at`, so -1 becomes FF FF FF FF.
void put32(std::vector<char>& b, size_t at, int32_t v) {
    const char le[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                        static_cast<char>(v >> 24)};
    // An ASSERT in a void function returns from put32 when it fails, so a patch past the end
    // writes nothing and fails the test.
    ASSERT_LE(at + 4, b.size());
    std::copy(le, le + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

class RecordFiles : public bridge_test::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        gapic_module_init_kb_dbms_tablestore(m);
    }
    void TearDown() override {
        tablestore_test::removeScratchFiles();
        BridgeTest::TearDown();
    }

    // Loads path into slot through bintable_load with output captured. The capture is copied to
    // *out when one is given, and the result is true only when the predicate returned 1.
    bool loadSlot(int slot, const std::string& path, bridge_test::Captured* out = nullptr) {
        int result = 0;
        auto c = capture([&] { result = call(bintable_load, {integer(slot), atom(path.c_str())}); });
        if (out) *out = c;
        return result == 1;
    }
    std::string writeBytes(const std::vector<char>& b) {
        // Every call within one test writes the same path, so each patched file replaces the last.
        const std::string path = tablestore_test::scratchPath("patched.rec");
        std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
        return path;
    }
    // The value a predicate binds to its last argument, or "fails"; what it wrote into *out.
    std::string result(int (*pred)(machine*), std::vector<int> args, bridge_test::Captured* out = nullptr) {
        // Unlike call, this takes plain integers, appends a fresh variable itself and reads that
        // variable back as text. Argument registers count from 1, and the output variable takes
        // the place after the last integer.
        int n = 1;
        for (int a : args) m->A[n++] = integer(a);
        term_cell v = var();
        m->A[n] = v;
        // The count is restored after the call, as call does, so repeated queries leave it where
        // it was.
        const int32_t saved = m->term_ref_count;
        int ok = 0;
        auto c = capture([&] { ok = pred(m); });
        if (out) *out = c;
        m->term_ref_count = saved;
        return ok ? text(v) : "fails";
    }
};

TEST_F(RecordFiles, FieldsDecodeAsDescribed) {
    bridge_test::Captured c;
    ASSERT_TRUE(loadSlot(3, fieldsFile, &c));
    // A successful load prints only its banner.
    EXPECT_EQ(c.out, "\tLoading table [3] '" + fieldsFile + "'\n");
    const struct {
        int (*pred)(machine*);
        std::vector<int> args;
        const char* value;
    } cases[] = {
        {bintable_nb_rows, {3}, "2"},
        {bintable_nb_cols, {3}, "4"},
        {bintable_sub_nb_cols, {3, 0}, "1"},
        {bintable_sub_nb_cols, {3, 1}, "1"},
        {bintable_int_attr, {3, 0, 0}, "4"},     // 0x5A >> 4 & 7, less 1
        {bintable_int_attr, {3, 1, 0}, "-1"},    // 0x7A gives the missing raw 7
        {bintable_int_attr, {3, 0, 1}, "358"},   // 12 bits over 01 02: 100 + 258
        {bintable_int_attr, {3, 1, 1}, "4195"},  // 0F FF
        {bintable_int_attr, {3, 0, 2}, "-1"},    // an absent field
        {bintable_int_attr, {3, 0, 3}, "0"},     // FF FF FF FF + 1 wraps
        {bintable_int_attr, {3, 1, 3}, "fails"}, // 0x10000000 is no small integer
        {bintable_sub_nb_rows, {3, 0, 0}, "3"},
        {bintable_sub_nb_rows, {3, 1, 0}, "2"},
        {bintable_sub_nb_rows, {3, 0, 1}, "0"},
        {bintable_sub_nb_rows, {3, 1, 1}, "1"},
        {bintable_sub_int_attr, {3, 0, 0, 0, 0}, "10"},
        {bintable_sub_int_attr, {3, 0, 0, 2, 0}, "12"},
        {bintable_sub_int_attr, {3, 1, 0, 0, 0}, "4656"},
        {bintable_sub_int_attr, {3, 1, 0, 1, 0}, "4657"},  // 8 + 8 + 18 + 10 bytes into record 0
        {bintable_sub_int_attr, {3, 1, 1, 0, 0}, "7"},
        // out of range: no slot, record, field, kind or sub-record
        {bintable_nb_rows, {10}, "fails"},
        {bintable_int_attr, {3, 2, 0}, "fails"},
        {bintable_int_attr, {3, 0, 4}, "fails"},
        {bintable_int_attr, {3, -1, 0}, "fails"},
        {bintable_sub_nb_cols, {3, 2}, "fails"},
        {bintable_sub_nb_rows, {3, 0, 2}, "fails"},
        {bintable_sub_int_attr, {3, 0, 1, 0, 0}, "fails"},  // record 1 has no kind-0 sub-record
        {bintable_sub_int_attr, {3, 1, 0, 2, 0}, "fails"},
        {bintable_sub_int_attr, {3, 1, 0, 0, 1}, "fails"},
    };
    for (const auto& c : cases) {
        std::string args;
        // The arguments are joined into the failure message so a failing case can be told apart
        // from the others.
        for (int a : c.args) args += std::to_string(a) + " ";
        EXPECT_EQ(result(c.pred, c.args), c.value) << args;
    }
}

// The slot-0 predicates drop the slot argument and read slot 0. These three match the slot-3 cases
// for record 0 field 1, for kind 0 of record 0, and for kind 1 record 0 sub-record 1.
TEST_F(RecordFiles, SlotZeroPredicates) {
    ASSERT_TRUE(loadSlot(0, fieldsFile));
    EXPECT_EQ(result(bintable0_int_attr, {0, 1}), "358");
    EXPECT_EQ(result(bintable0_sub_nb_rows, {0, 0}), "3");
    EXPECT_EQ(result(bintable0_sub_int_attr, {1, 0, 1, 0}), "4657");
}

// Each refusal names the argument by its place in the call: the slot-0 predicates count from
// their first argument.
TEST_F(RecordFiles, RefusalsNameTheArgumentAndItsValue) {
    // Both slots are loaded, so each case is refused for its index and not for an empty slot.
    ASSERT_TRUE(loadSlot(3, fieldsFile));
    ASSERT_TRUE(loadSlot(0, fieldsFile));
    // In the slot forms the slot is arg 1, so the sub-record of bintable_sub_int_attr is arg 4.
    // bintable0_sub_int_attr has no slot, so its sub-record is arg 3.
    const struct {
        int (*pred)(machine*);
        std::vector<int> args;
        const char* message;
    } cases[] = {
        {bintable_nb_rows, {10}, "bintable_nb_rows/2 - arg 1: slot out of range: 10\n"},
        {bintable_sub_nb_rows, {3, 2, 0}, "bintable_sub_nb_rows/4 - arg 2: sub-record kind out of range: 2\n"},
        {bintable_sub_int_attr, {3, 1, 0, 2, 0}, "bintable_sub_int_attr/6 - arg 4: sub-record out of range: 2\n"},
        {bintable_sub_int_attr, {3, 1, 0, 0, 1}, "bintable_sub_int_attr/6 - arg 5: field out of range: 1\n"},
        {bintable0_int_attr, {2, 0}, "bintable0_int_attr/3 - arg 1: record out of range: 2\n"},
        {bintable0_sub_int_attr, {1, 0, 2, 0}, "bintable0_sub_int_attr/5 - arg 3: sub-record out of range: 2\n"},
    };
    for (const auto& c : cases) {
        bridge_test::Captured out;
        EXPECT_EQ(result(c.pred, c.args, &out), "fails") << c.message;
        // The message goes to the error stream alone and must match it in full.
        EXPECT_EQ(out.err, c.message);
    }
}

TEST_F(RecordFiles, ListingOfTheLayout) {
    ASSERT_TRUE(loadSlot(4, fieldsFile));
    auto c = capture([&] { EXPECT_EQ(call(bintable_list, {integer(4)}), 1); });
    // The listing numbers fields from 1, while bintable_int_attr counts them from 0. Each
    // sub-record kind lists its own layout after the main one.
    EXPECT_EQ(c.out,
              "       Offset Shift Mask  Bits Subtract\n"
              "[   1]      2     4    7     3       -1\n"
              "[   2]      0     0    0    12      100\n"
              "[   3]      0     0    0     0        0\n"
              "[   4]      4     0    0    32        1\n"
              "Number of records: 2\n"
              "Has index\n"
              "\nSub record 0\n"
              "       Offset Shift Mask  Bits Subtract\n"
              "[   1]      5     0  255     8        0\n"
              "Number of records: 0\n"
              "\nSub record 1\n"
              "       Offset Shift Mask  Bits Subtract\n"
              "[   1]      8     0    0    16        0\n"
              "Number of records: 0\n");
}

TEST_F(RecordFiles, RefusedFilesLeaveTheSlotAsItWas) {
    ASSERT_TRUE(loadSlot(5, fieldsFile));
    const std::vector<char> good = bytesOf(fieldsFile);
    const size_t dataStart = 231;  // 21 + 4 * 28 + 2 * (21 + 28)
    struct Case {
        const char* what;
        std::vector<char> bytes;
        const char* message;
    };
    // Copies the good bytes and replaces one 32-bit word, so each case differs from the loadable
    // file in one place only.
    auto patched = [&](size_t at, int32_t v) {
        std::vector<char> b = good;
        put32(b, at, v);
        return b;
    };
    // Each message is a substring, searched for anywhere in the combined output and error text.
    const Case cases[] = {
        {"version 2", bytesOf(std::string(TABLESTORE_FIXTURES) + "/records/version2.rec"),
         "Unsupported binary file version 2\n"},
        {"a sub-kind of version 0", patched(133, 0), "Unsupported binary file version 0\n"},
        {"truncated header", std::vector<char>(good.begin(), good.begin() + 30), "header runs past the end"},
        {"negative record count", patched(4, -1), "a negative count"},
        {"huge field count", patched(8, 0x7fffffff), "header runs past the end"},
        {"huge sub-kind count", patched(16, 0x7fffffff), "header runs past the end"},
        {"33 bits", patched(25, 33), "a field of 33 bits"},
        {"shift 8", patched(33, 8), "a field shifted by 8"},
        {"field past its record", patched(29, 8), "a field outside its record"},
        {"index past the data", patched(4, 1000), "record index runs past the end"},
        {"record offset past the data", patched(good.size() - 4, 0x7fffffff), "record 1 lies outside the data"},
        {"huge sub-record count", patched(dataStart, 1000000), "sub-records of record 0 lie outside the data"},
        {"negative sub-record count", patched(dataStart + 4, -2), "record 0 has a negative count"},
    };
    for (const Case& c : cases) {
        bridge_test::Captured out;
        // Every case is written to the same scratch path, and each must be refused whatever is
        // wrong with it.
        EXPECT_FALSE(loadSlot(5, writeBytes(c.bytes), &out)) << c.what;
        EXPECT_NE((out.out + out.err).find(c.message), std::string::npos) << c.what << ": " << out.out << out.err;
        // After each refusal, slot 5 must still give the original's row count and value.
        EXPECT_EQ(result(bintable_nb_rows, {5}), "2") << c.what;
        EXPECT_EQ(result(bintable_int_attr, {5, 0, 1}), "358") << c.what;
    }
    bridge_test::Captured out;
    EXPECT_FALSE(loadSlot(5, ::testing::TempDir() + "no_such.rec", &out));
    // The banner and "File not found !" are printed with nothing between them, so the expected
    // text joins them.
    EXPECT_EQ(out.out, "\tLoading table [5] '" + ::testing::TempDir() + "no_such.rec'File not found !\n");
    EXPECT_EQ(result(bintable_nb_rows, {5}), "2");
}

TEST_F(RecordFiles, AReloadReplacesTheSlot) {
    ASSERT_TRUE(loadSlot(6, fieldsFile));
    std::vector<char> b = bytesOf(fieldsFile);
    b[231 + 8] = 0x00;  // after record 0's two counts: field 1 now reads 00 02
    ASSERT_TRUE(loadSlot(6, writeBytes(b)));
    // The 12-bit field over 00 02 gives 2, and by the same sum as 100 + 258 for the original the
    // reload reads 102. This shows the new file replaced the old one in the slot.
    EXPECT_EQ(result(bintable_int_attr, {6, 0, 1}), "102");
}

}  // namespace
