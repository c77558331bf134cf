// A short seeded mutation run over the ARFF and record-file fixtures: truncations, flipped or
// inserted bytes and huge counts. Every file loads or is refused with a message; a refused file
// leaves the registry and the slot as they were. The sanitizer build checks every access.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "bridge_fixture.h"
#include "scratch_file.h"
#include "table_registry.h"
#include "tablestore_predicates.h"

namespace {

using bridge_test::capture;

// The fixture directory is fixed by the build through TABLESTORE_FIXTURES. Originals are only read
// from it, and every mutated copy goes to a scratch path instead.
const std::string fixtures = TABLESTORE_FIXTURES;
const char readerChars[] = ",'\"%{}@?\\\r\n\t \0.";
// Built with an explicit length so the NUL byte inside the alphabet is kept. sizeof less one drops
// only the array's own terminating NUL, which leaves 15 characters.
const std::string readerCharacters(readerChars, sizeof readerChars - 1);

// Reads the whole file in binary mode so CR and NUL bytes come through unchanged. A file that
// cannot be opened gives an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One mutation of content, chosen by the generator.
std::string mutate(std::string s, std::mt19937& random, const std::string& alphabet) {
    // pick(n) gives an index in [0, n). For n of 0 it takes the remainder by 1 and gives 0 instead
    // of dividing by zero, so every case below also works on an empty string.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % (n ? n : 1)); };
    // Each draw advances the shared generator, so the seed and the order of calls fix a run's
    // whole sequence of mutations.
    switch (random() % 5) {
    case 0:  // truncation
        // Keeps a strictly shorter prefix: for a 10-byte string the new size is 0 to 9. An empty
        // string stays empty.
        s.resize(pick(s.size()));
        break;
    case 1:  // flipped bytes
        // One to four flips, each toggling one bit of one byte. The emptiness check stops
        // s[pick(0)], which would be s[0], from being written on an empty string.
        for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n && !s.empty(); ++i)
            s[pick(s.size())] ^= static_cast<char>(1u << (random() % 8));
        break;
    case 2:  // characters that mean something to the readers
        // The insert position runs up to s.size(), so a character can also be appended after the
        // last byte.
        for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i)
            s.insert(pick(s.size() + 1), 1, alphabet[pick(alphabet.size())]);
        break;
    case 3: {  // a huge or negative count in place of a word
        static const uint32_t huge[] = {0x7fffffffu, 0x80000000u, 0xffffffffu, 0x10000000u, 1000000u};
        const uint32_t v = huge[pick(5)];
        // Strings shorter than four bytes come through this case unchanged.
        if (s.size() >= 4) {
            // Offsets are word-aligned and shifted by one half the time, so a misaligned word is
            // also hit. A 10-byte string gives 0, 1, 4 or 5.
            const size_t at = pick(s.size() / 4) * 4 + (random() % 2 ? 1 : 0);
            // Bytes are written low byte first, as a little-endian 32-bit word. The bound stops at
            // the end, so in an 8-byte string a word at offset 5 writes only bytes 5 to 7.
            for (size_t i = 0; i < 4 && at + i < s.size(); ++i) s[at + i] = static_cast<char>(v >> (8 * i));
        }
        break;
    }
    default:  // a byte dropped
        // Remainder 4 of the switch lands here.
        if (!s.empty()) s.erase(pick(s.size()), 1);
    }
    // s was taken by value, so the caller's content is untouched. Every round mutates the
    // original, not the previous mutation.
    return s;
}

class Mutations : public bridge_test::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Registers the table-store predicates on the machine; every call in these tests needs
        // them.
        gapic_module_init_kb_dbms_tablestore(m);
    }
    void TearDown() override {
        // Scratch files are removed before the base teardown runs.
        tablestore_test::removeScratchFiles();
        BridgeTest::TearDown();
    }
    std::string write(const std::string& content, const char* name) {
        const std::string path = tablestore_test::scratchPath(name);
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any loader opens it.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Output is captured so the diagnostics of refused queries stay out of the test log. Only the
    // predicate's result is returned.
    int ask(int (*pred)(machine*), std::initializer_list<term_cell> args) {
        int result = 0;
        capture([&] { result = call(pred, args); });
        return result;
    }
};

TEST_F(Mutations, ArffFilesLoadOrAreRefusedWithAMessage) {
    const std::string originals[] = {fixtures + "/t.arff", fixtures + "/arff/iris_tail.arff",
                                     fixtures + "/arff/missing.arff", fixtures + "/arff/quoted_names.arff"};
    // One generator serves all four originals, so the mutations of later files depend on the draws
    // made for earlier ones. Seed 24 makes the 600 rounds repeatable.
    std::mt19937 random(24);
    int loaded = 0, refused = 0;
    for (const std::string& original : originals) {
        const std::string content = bytesOf(original);
        for (int round = 0; round < 150; ++round) {
            const std::string path = write(mutate(content, random, readerCharacters), "mutated.arff");
            // A load that succeeds appends its table, so the new id must equal this count.
            const int before = table_registry::size();
            term_cell id = var();
            int result = 0;
            auto c = capture([&] { result = call(dbms_load_arff_internal, {atom(path.c_str()), id}); });
            if (result == 1) {
                ++loaded;
                const int table = int_value(value_of(id));
                EXPECT_EQ(table, before);
                // Every row is read back and the table is printed, so the sanitizer build sees
                // every cell that a mutated file produced.
                for (int r = 0; r < table_registry::at(table)->rowCount; ++r)
                    EXPECT_EQ(ask(dbms_get_tuple, {integer(table), integer(r), var()}), 1);
                EXPECT_EQ(ask(dbms_print_table, {integer(table), integer(8)}), 1);
            } else {
                ++refused;
                // A refusal adds no table.
                EXPECT_EQ(table_registry::size(), before);
                const std::string loading = "\tLoading ARFF file: " + path;
                // The loader's banner is the tab, the text and the path. Output longer than that
                // plus one more character, its newline, means some message followed the banner.
                EXPECT_GT(c.out.size() + c.err.size(), loading.size() + 1) << "refused in silence: round " << round;
            }
        }
    }
    // Both outcomes must occur; otherwise the mix of mutations checked only one path.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// 400 rounds with seed 2024 over one record file.
TEST_F(Mutations, RecordFilesLoadOrAreRefusedWithAMessage) {
    const std::string content = bytesOf(fixtures + "/records/fields.rec");
    std::mt19937 random(2024);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        // The original is reloaded into slot 7 every round, so after any refusal the slot's
        // contents are known: 2 records, with field 1 of record 0 equal to 358.
        ASSERT_EQ(ask(bintable_load, {integer(7), atom((fixtures + "/records/fields.rec").c_str())}), 1);
        // The four-byte alphabet is given with an explicit length so its NUL is kept.
        const std::string path = write(mutate(content, random, std::string("\0\1\x7f\xff", 4)), "mutated.rec");
        int result = 0;
        auto c = capture([&] { result = call(bintable_load, {integer(7), atom(path.c_str())}); });
        if (result == 0) {
            ++refused;
            // Here the banner ends in a newline, so any longer output holds a message after it.
            EXPECT_GT(c.out.size() + c.err.size(), ("\tLoading table [7] '" + path + "'\n").size()) << round;
            term_cell n = var(), v = var();
            EXPECT_EQ(ask(bintable_nb_rows, {integer(7), n}), 1);
            EXPECT_EQ(value_of(n), integer(2));
            EXPECT_EQ(ask(bintable_int_attr, {integer(7), integer(0), integer(1), v}), 1);
            EXPECT_EQ(value_of(v), integer(358));
            continue;
        }
        ++loaded;
        // Every field of every record and sub-record can be asked for: a value or a refusal.
        term_cell records = var(), fields = var();
        ASSERT_EQ(ask(bintable_nb_rows, {integer(7), records}), 1);
        ASSERT_EQ(ask(bintable_nb_cols, {integer(7), fields}), 1);
        // Each loop stops at 50, so a huge mutated count cannot make a round slow; smaller counts
        // are walked in full.
        for (int r = 0; r < int_value(value_of(records)) && r < 50; ++r) {
            // The result is ignored: a value and a refusal both pass, and only the access itself
            // is under test.
            for (int f = 0; f < int_value(value_of(fields)) && f < 50; ++f)
                ask(bintable_int_attr, {integer(7), integer(r), integer(f), var()});
            // Kinds 0 to 2 go one past the two kinds of the original file, so the refusal of an
            // absent kind is also reached.
            for (int k = 0; k < 3; ++k) {
                term_cell count = var(), subFields = var();
                // A kind refused for this record is skipped.
                if (!ask(bintable_sub_nb_rows, {integer(7), integer(k), integer(r), count})) continue;
                // A kind that answered for a record must also answer for its field count.
                ASSERT_EQ(ask(bintable_sub_nb_cols, {integer(7), integer(k), subFields}), 1);
                for (int row = 0; row < int_value(value_of(count)) && row < 50; ++row)
                    for (int f = 0; f < int_value(value_of(subFields)) && f < 50; ++f)
                        ask(bintable_sub_int_attr, {integer(7), integer(k), integer(r), integer(row), integer(f), var()});
            }
        }
        // Any file the loader accepted must also list without failing.
        EXPECT_EQ(ask(bintable_list, {integer(7)}), 1);
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
