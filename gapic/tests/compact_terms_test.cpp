// The compact binary term format: byte-exact records and symbol blocks, round trips, and files
// that are short, corrupt or hostile.
#include <cstdio>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "gapic/compact_terms.h"
#include "logicore/heap_gc.h"

namespace bridge_test {
namespace {

using Bytes = std::vector<unsigned char>;

// Spaces are dropped, then two digits at a time are read as base 16; the i + 1 bound ignores an
// odd trailing digit. For example, "0a ff" gives {10, 255}.
Bytes hex(const std::string &text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// A FILE that collects what is written to it.
class Sink {
public:
    Sink() : f(open_memstream(&buffer, &size)) {}
    ~Sink() {
        if (f != nullptr) std::fclose(f);
        // open_memstream allocates the buffer itself; it must be freed only after fclose, which
        // the order here keeps.
        std::free(buffer);
    }
    FILE *file() { return f; }
    Bytes bytes() {
        // The buffer and size are updated only on flush or close, so they are stale without this.
        std::fflush(f);
        return Bytes(buffer, buffer + size);
    }

private:
    char *buffer = nullptr;
    size_t size = 0;
    FILE *f;
};

// A FILE that reads the given bytes (a copy kept alive as long as the source).
class Source {
public:
    explicit Source(const Bytes &b)
        : data(b), f(b.empty() ? std::fopen("/dev/null", "r") : fmemopen(data.data(), data.size(), "r")) {}
    ~Source() { std::fclose(f); }
    FILE *file() { return f; }

private:
    // Must stay declared before f: members are initialized in declaration order, and fmemopen
    // reads from this copy.
    Bytes data;
    FILE *f;
};

class CompactTermsTest : public BridgeTest {
protected:
    // The atom a appears twice, so the symbol table has to give it a single number.
    term_cell sample() {
        return s("f", {atom("a"), list({integer(1), flt(2.5)}), atom("a")});
    }
    Bytes write_all(GapicSymTable &table, std::initializer_list<term_cell> terms) {
        Sink sink;
        GapicGroundBinWriter w(sink.file(), &table);
        for (term_cell t : terms) EXPECT_TRUE(w.write(ref(t))) << text(t);
        return sink.bytes();
    }
    Bytes saved(GapicSymTable &table) {
        Sink sink;
        EXPECT_TRUE(table.save(sink.file()));
        return sink.bytes();
    }
    // Reads `count` terms; the last read's result, with the reader's error state.
    term_cell read_back(GapicSymTable &table, const Bytes &bytes, bool *failed, int count = 1) {
        Source source(bytes);
        GapicBinReader r(source.file(), &table);
        // Every read writes into the same reference, so only the last term read is returned.
        const long out = gapic_push_ref();
        for (int i = 0; i < count; ++i) r.read(out);
        *failed = r.failed();
        return gapic_ref(out);
    }
};

// The show output confirms that symbols are numbered in order of first encounter, and that the
// list's nil tail is numbered too.
TEST_F(CompactTermsTest, SampleTermAndItsSymbolTableHaveTheDocumentedBytes) {
    GapicSymTable table;
    EXPECT_EQ(write_all(table, {sample()}),
              hex("04 00000000 03000000 00 01000000 05 02000000 02 01000000 03 0000000000000440"
                  " 00 02000000 00 01000000"));
    EXPECT_EQ(saved(table),
              hex("68350000 03000000 01000000 66 03000000 01000000 61 00000000 02000000 5b5d 00000000"));
    auto c = capture([&] { table.show(); });
    EXPECT_EQ(c.out, "f/3: 0\na/0: 1\n[]/0: 2\n");
}

// A tail that is not nil is written as a record of its own.
TEST_F(CompactTermsTest, PartialListKeepsItsTailAsARecord) {
    GapicSymTable table;
    EXPECT_EQ(write_all(table, {list({atom("a")}, atom("b"))}),
              hex("05 01000000 00 00000000 00 01000000"));
}

TEST_F(CompactTermsTest, TermsSurviveARoundTripThroughFiles) {
    const term_cell terms[] = {
        sample(),
        integer(-134217728),
        integer(134217727),
        flt(-0.125),
        list({s("g", {list({}), integer(7)}), atom("x")}, atom("tail")),
        s("deep", {s("deep", {s("deep", {list({integer(1)}, list({integer(2)}))})})}),
        atom("[]"),
    };
    GapicSymTable written;
    Bytes records;
    {
        Sink sink;
        GapicGroundBinWriter w(sink.file(), &written);
        for (term_cell t : terms) ASSERT_TRUE(w.write(ref(t)));
        records = sink.bytes();
    }
    GapicSymTable loaded;
    // The saved block is loaded into a second table, so reading depends only on the bytes and not
    // on the writer's table.
    Source block(saved(written));
    ASSERT_TRUE(loaded.load(block.file()));
    ASSERT_EQ(loaded.size(), written.size());

    Source source(records);
    GapicBinReader r(source.file(), &loaded);
    for (term_cell t : terms) {
        const long out = gapic_push_ref();
        ASSERT_TRUE(r.read(out));
        // compare_terms returns 0 only for equal terms; the message prints both terms.
        EXPECT_EQ(compare_terms(gapic_ref(out), t), 0) << text(t) << " read as " << text(gapic_ref(out));
    }
    EXPECT_FALSE(r.failed());
}

TEST_F(CompactTermsTest, RepeatedVariableIndexesShareOneVariable) {
    GapicSymTable table;
    // Entry 0 is set by hand so that a record written without a writer can name p/2.
    table.add(0, "p", 2);
    bool failed = true;
    const term_cell t = read_back(table, hex("04 00000000 02000000 01 00000000 01 00000000"), &failed);
    ASSERT_FALSE(failed);
    ASSERT_TRUE(is_structure(t));
    const term_cell a = deref(cell_ptr(t)[1]);
    EXPECT_TRUE(is_unbound(a));
    // Both arguments dereference to the same unbound cell, not to two variables.
    EXPECT_EQ(a, deref(cell_ptr(t)[2]));
}

TEST_F(CompactTermsTest, TermWithAVariableIsRefusedBeforeAnyByteIsWritten) {
    GapicSymTable table;
    Sink sink;
    GapicGroundBinWriter w(sink.file(), &table);
    auto c = capture([&] { EXPECT_FALSE(w.write(ref(s("f", {atom("a"), var()})))); });
    EXPECT_EQ(c.err, "GapicGroundBinWriter::write: can not write terms containing variables\n");
    EXPECT_TRUE(w.failed());
    EXPECT_TRUE(sink.bytes().empty());
    EXPECT_EQ(table.size(), 0);  // not even the atom a was numbered
}

TEST_F(CompactTermsTest, CyclicTermsAreRefusedWithoutRunningAway) {
    // The structure's only argument is overwritten with the structure itself.
    const term_cell st = s("f", {var()});
    cell_ptr(st)[1] = st;  // f(f(f(...)))
    // H is captured before the list is built, so pair is the list's single pair, and its second
    // cell, the tail, is made to point back at the list.
    term_cell *pair = m->H;
    const term_cell cyclic_list = list({atom("x")});
    pair[1] = cyclic_list;  // [x, x, x, ...]
    for (term_cell t : {st, cyclic_list}) {
        GapicSymTable table;
        Sink sink;
        GapicGroundBinWriter w(sink.file(), &table);
        auto c = capture([&] { EXPECT_FALSE(w.write(ref(t))); });
        EXPECT_NE(c.err, "");
        EXPECT_TRUE(sink.bytes().empty());
    }
}

TEST_F(CompactTermsTest, WrongMagicKeepsTheTable) {
    GapicSymTable table;
    write_all(table, {sample()});
    Bytes other = saved(table);
    // Only the first byte changes, so the magic check fails before anything else is read.
    other[0] = 0x69;
    Source source(other);
    auto c = capture([&] { EXPECT_FALSE(table.load(source.file())); });
    EXPECT_EQ(c.err, "GapicSymTable::load: no symbol table in file\n");
    EXPECT_TRUE(table.failed());
    // The three entries from write_all survive the failed load.
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table.get(0)->text(), "f/3");
}

TEST_F(CompactTermsTest, EveryTruncationGivesAMessageAndTheErrorState) {
    GapicSymTable written;
    const Bytes records = write_all(written, {sample()});
    const Bytes block = saved(written);
    // Every proper prefix of the block is tried, including the empty one.
    for (size_t n = 0; n < block.size(); ++n) {
        GapicSymTable table;
        // A prior entry shows that a failed load leaves the old table as it was.
        table.add(0, "keep", 0);
        Source source(Bytes(block.begin(), block.begin() + static_cast<long>(n)));
        auto c = capture([&] { EXPECT_FALSE(table.load(source.file())) << n; });
        EXPECT_NE(c.err, "") << n;
        EXPECT_TRUE(table.failed()) << n;
        EXPECT_EQ(table.size(), 1) << n;  // the old table stays
    }
    // Every proper prefix of the record stream must fail, leave nil in the output and print a
    // message.
    for (size_t n = 0; n < records.size(); ++n) {
        bool failed = false;
        term_cell t = 0;
        auto c = capture([&] {
            t = read_back(written, Bytes(records.begin(), records.begin() + static_cast<long>(n)), &failed);
        });
        EXPECT_TRUE(failed) << n;
        EXPECT_EQ(t, nil_atom) << n;
        EXPECT_NE(c.err, "") << n;
    }
}

TEST_F(CompactTermsTest, HostileRecordsGiveTheirMessagesAndNil) {
    GapicSymTable table;
    table.add(0, "a", 0);
    table.add(1, "g", 2);
    struct Case {
        const char *bytes;
        const char *message;
    };
    // The table holds a/0 at index 0 and g/2 at index 1; each byte string must stop the reader
    // with exactly its message.
    const Case cases[] = {
        {"00 05000000", "GapicBinReader::readAtom: illegal index: 5\n"},
        {"00 01000000", "GapicBinReader::readAtom: illegal index: 1\n"},  // a functor entry
        {"04 00000000 01000000 00 00000000", "GapicBinReader::readFunctor: illegal index: 0\n"},
        {"04 01000000 03000000", "GapicBinReader::readFunctor: illegal index: 1\n"},  // g/2, not g/3
        {"04 01000000 00000000", "GapicBinReader::readFunctor: illegal arity: 0\n"},
        {"04 ffffffff 02000000", "GapicBinReader::readFunctor: illegal index: -1\n"},
        {"05 ffffffff", "GapicBinReader::readList: illegal length: -1\n"},
        {"01 ffffffff", "GapicBinReader::readVar: illegal index: -1\n"},
        {"01 00001000", "GapicBinReader::readVar: illegal index: 1048576\n"},
        {"09", "GapicBinReader::read: invalid term type: 9\n"},
    };
    for (const Case &k : cases) {
        bool failed = false;
        auto c = capture([&] { read_back(table, hex(k.bytes), &failed); });
        EXPECT_EQ(c.err, k.message) << k.bytes;
        EXPECT_TRUE(failed) << k.bytes;
    }
}

// One five-byte prefix repeated 20,000 times makes 100,000 bytes; the reader must stop with its
// nesting message and return nil rather than recurse that deep.
TEST_F(CompactTermsTest, DeeplyNestedFileStopsAtTheNestingLimit) {
    GapicSymTable table;
    Bytes deep;
    for (int i = 0; i < 20000; ++i)
        for (unsigned char b : hex("05 01000000")) deep.push_back(b);
    bool failed = false;
    auto c = capture([&] { EXPECT_EQ(read_back(table, deep, &failed), nil_atom); });
    EXPECT_TRUE(failed);
    EXPECT_EQ(c.err, "GapicBinReader::read: term nested too deeply\n");
}

// Every byte position gets six replacement values and two reads; heap_verify returns an empty
// string only when the heap is consistent.
TEST_F(CompactTermsTest, ByteFlipsNeverCrashAndKeepTheHeapSound) {
    GapicSymTable table;
    const Bytes records = write_all(table, {sample(), list({s("g", {flt(1.0), integer(-3)})})});
    for (size_t i = 0; i < records.size(); ++i) {
        for (unsigned char value : {0x00, 0x01, 0x05, 0x7f, 0x80, 0xff}) {
            Bytes flipped = records;
            flipped[i] = value;
            bool failed = false;
            capture([&] { read_back(table, flipped, &failed, 2); });
            // ASSERT stops at the first position that corrupts the heap, so the message names that
            // position.
            ASSERT_EQ(heap_verify(m, 0), "") << i;
        }
    }
}

// The record is built by hand: a type byte, then n written least significant byte first, then n
// elements, each a byte 2 followed by its value i in four bytes; each element reads back as
// integer(i).
TEST_F(CompactTermsTest, ReadingALongListAcrossCollectionsKeepsEveryElement) {
    GapicSymTable table;
    Bytes bytes = hex("05");
    const int32_t n = 200000;  // 400,000 cells: more than the whole test heap
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(n >> (8 * k)));
    for (int32_t i = 0; i < n; ++i) {
        bytes.push_back(2);
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(i >> (8 * k)));
    }
    // On an empty table this takes index 0, which the closing record names.
    table.tryAddSymbol(nil_atom);
    for (unsigned char b : hex("00 00000000")) bytes.push_back(b);
    m->H += 2;  // garbage below the list, so that a collection moves it
    const int32_t before = m->heap_collections;
    bool failed = true;
    term_cell t = read_back(table, bytes, &failed);
    ASSERT_FALSE(failed);
    // At least one collection ran during the read, so the list under construction moved while it
    // was being built.
    EXPECT_GT(m->heap_collections, before);
    int32_t i = 0;
    // The walk stops at the first cell that is not a list pair, and that cell must be nil.
    for (; is_list(t); t = deref(list_pair(t)[1]), ++i) ASSERT_EQ(deref(list_pair(t)[0]), integer(i));
    EXPECT_EQ(i, n);
    EXPECT_EQ(t, nil_atom);
}

TEST_F(CompactTermsTest, SaveReportsEmptySlotsAndWriteErrors) {
    GapicSymTable table;
    // Only index 2 is filled, so save fails at the empty index 0 before writing any byte.
    table.add(2, "late", 0);
    Sink sink;
    auto c = capture([&] { EXPECT_FALSE(table.save(sink.file())); });
    EXPECT_EQ(c.err, "GapicSymTable::save: no entry at index 0\n");
    EXPECT_TRUE(sink.bytes().empty());

    // A stream opened only for reading makes every write fail, for the table and the writer alike.
    FILE *read_only = std::fopen("/dev/null", "r");
    GapicSymTable full;
    full.add(0, "x", 0);
    c = capture([&] { EXPECT_FALSE(full.save(read_only)); });
    EXPECT_EQ(c.err, "GapicSymTable::save: write error\n");
    GapicGroundBinWriter w(read_only, &full);
    c = capture([&] { EXPECT_FALSE(w.write(ref(integer(1)))); });
    EXPECT_EQ(c.err, "GapicGroundBinWriter::write: write error\n");
    EXPECT_TRUE(w.failed());
    std::fclose(read_only);
}

TEST_F(CompactTermsTest, ReplacingAnEntryRenumbersItsOldSymbol) {
    GapicSymTable table;
    EXPECT_EQ(table.tryAddSymbol(atom("old")), 0);
    ASSERT_TRUE(table.add(0, "new", 0));
    // Once entry 0 is replaced, the old atom is no longer in the table, so it gets the next index,
    // 1.
    EXPECT_EQ(table.tryAddSymbol(atom("old")), 1);  // not 0, which now names another atom
    EXPECT_EQ(table.get(0)->text(), "new/0");
}

TEST_F(CompactTermsTest, PutOfAMissingIndexGivesNil) {
    GapicSymTable table;
    table.add(1, "h", 1);
    const long out = ref(atom("before"));
    // A failed put still overwrites the reference with nil.
    auto c = capture([&] { EXPECT_FALSE(table.put(0, out)); });
    EXPECT_EQ(c.err, "GapicSymbolTable::put: index out of range: 0\n");
    EXPECT_EQ(gapic_ref(out), nil_atom);
    EXPECT_TRUE(table.put(1, out));
    // Putting a functor entry builds a structure whose arguments are fresh variables: h/1 gives
    // one.
    EXPECT_EQ(text(gapic_ref(out)), "h([var])");
    EXPECT_FALSE(table.contains(0));
    EXPECT_TRUE(table.contains(1));
}

}  // namespace
}  // namespace bridge_test
