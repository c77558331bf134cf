/*
 * Checks BinIOStream against fixed byte forms: integers, strings, tags and pointers as written,
 * and shared objects written once and then referred to by number. It also checks that references
 * are read back and registered. Corrupt or short input must raise BinIOError with an exact
 * message, and a StringKeyHash read keeps the first value of a repeated key. The compact binary
 * form of PTerm trees is compared with expected bytes, through a symbol table that numbers names
 * as it meets them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "front/binio.h"
#include "front/pterm.h"
#include "lex/string_key_hash.h"

namespace {

// Each byte becomes two upper-case hex digits, with single spaces between bytes, so an empty
// string gives "" and the comparisons below read byte by byte.
std::string bytesOf(const std::string& s) {
    std::string hex;
    char buffer[4];
    for (unsigned char c : s) {
        std::snprintf(buffer, sizeof buffer, "%02X ", c);
        hex += buffer;
    }
    if (!hex.empty()) hex.pop_back();
    return hex;
}

// The smallest serializable: its only content is its label, written as a string.
struct Node : BinIOSerializable {
    explicit Node(std::string label) : label(std::move(label)) {}
    void write(BinIOStream& stream) override { stream.writeString(label); }
    std::string label;
};

TEST(BinIOStream, ByteFormsOfValues) {
    struct Case { std::function<void(BinIOStream&)> write; const char* bytes; };
    // Integers take three bytes: 16777215 fits, while -1 and 1 << 24 throw below.
    const Case cases[] = {
        {[](BinIOStream& s) { s.writeInt(300); }, "2C 01 00"},
        {[](BinIOStream& s) { s.writeInt(16777215); }, "FF FF FF"},
        {[](BinIOStream& s) { s.writeString(""); }, "00 00 00"},
        {[](BinIOStream& s) { s.writeString("ab"); }, "02 00 00 61 62"},
        {[](BinIOStream& s) { s.writeTag('V'); }, "56"},
        {[](BinIOStream& s) { s.writePointer(nullptr); }, "4E"},
    };
    for (const auto& c : cases) {
        std::stringbuf buffer;
        BinIOStream stream(buffer, BinIOStream::writing);
        c.write(stream);
        // finish comes before the buffer is read, so everything written is in it.
        stream.finish();
        EXPECT_EQ(bytesOf(buffer.str()), c.bytes);
    }
    std::stringbuf buffer;
    BinIOStream stream(buffer, BinIOStream::writing);
    EXPECT_THROW(stream.writeInt(-1), BinIOError);
    EXPECT_THROW(stream.writeInt(1 << 24), BinIOError);
}

TEST(BinIOStream, SharedObjectsAreWrittenOnceAndNumberedAfreshPerStream) {
    Node a("a"), b("b");
    // Two rounds over the same objects must give the same bytes, so numbering starts anew with
    // each stream, and after finish a's serialId is back at -1; the third pointer, to a again,
    // must come out shorter than a's first writing.
    for (int round = 0; round < 2; ++round) {
        std::stringbuf buffer;
        BinIOStream stream(buffer, BinIOStream::writing);
        stream.writePointer(&a);
        stream.writePointer(&b);
        stream.writePointer(&a);
        stream.finish();
        EXPECT_EQ(bytesOf(buffer.str()), "50 57 01 00 00 61 50 57 01 00 00 62 50 53 00 00 00") << round;
        EXPECT_EQ(a.serialId(), -1);
    }
}

TEST(BinIOStream, ReadsObjectReferencesBack) {
    // The length 11 is given so that the embedded zero bytes stay in the string.
    std::stringbuf buffer(std::string("PW\x01\0\0aPS\0\0\0", 11));
    BinIOStream stream(buffer, BinIOStream::reading);
    Node first("");
    ASSERT_TRUE(stream.readPointerTag());
    // A null from readObjectRef here is followed by reading the object's label and registering it,
    // which gives number 0; the next reference must resolve to that same object.
    EXPECT_EQ(stream.readObjectRef(), nullptr);
    first.label = stream.readString();
    EXPECT_EQ(stream.registerObject(&first), 0);
    EXPECT_EQ(stream.readKnownPointer(), &first);
}

TEST(BinIOStream, CorruptInputRaisesErrors) {
    struct Case { std::string bytes; std::function<void(BinIOStream&)> read; const char* message; };
    const Case cases[] = {
        {std::string("\x02\0\0", 3), [](BinIOStream& s) { s.checkVersion(1, true); }, "Incorrect binary file version 2 <> 1"},
        {"X", [](BinIOStream& s) { s.readPointerTag(); }, "Serializable expected"},
        {std::string("S\x05\0\0", 4), [](BinIOStream& s) { s.readObjectRef(); }, "Serializable reference 5 unknown"},
        {"PW", [](BinIOStream& s) { s.readKnownPointer(); }, "Serializable is no pointer"},
        {"\x09\0", [](BinIOStream& s) { s.readInt(); }, "Unexpected end of file"},
        {std::string("\xff\xff\x00" "ab", 5), [](BinIOStream& s) { s.readString(); },
         "Count 65535 more than the rest of the file holds"},
        {std::string("\x03\0\0" "ab", 5), [](BinIOStream& s) { s.readCount(); }, "Count 3 more than the rest of the file holds"},
        {std::string("\x02\0\0" "ab", 5), [](BinIOStream& s) { s.readCount(); s.readRaw(nullptr, 0); s.readInt(); },
         "Unexpected end of file"},
        {std::string("\x05\0\0" "ab", 5), [](BinIOStream& s) { s.readCount(3); s.readInt(); }, "Unexpected end of file"},
        {"Q", [](BinIOStream& s) { StringKeyHash<int>().read(s, [](BinIOStream&, const std::string&) { return 0; }); },
         "Hashtable expected"},
    };
    for (const auto& c : cases) {
        std::stringbuf buffer(c.bytes);
        BinIOStream stream(buffer, BinIOStream::reading);
        try {
            c.read(stream);
            // Reached only when the read threw nothing.
            ADD_FAILURE() << c.message;
        } catch (const BinIOError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    std::ostringstream out;
    // The position prints in hex: 26 gives 0x1a.
    out << BinIOError("Hashtable expected", 26);
    EXPECT_EQ(out.str(), "Binary file corrupt: Hashtable expected at pos: 0x1a\n");
}

TEST(BinIOStream, TableKeepsFirstOfRepeatedKeys) {
    std::stringbuf buffer;
    {
        BinIOStream out(buffer, BinIOStream::writing);
        out.writeTag('H');
        out.writeInt(3);
        // "k" comes twice with different values; the table must keep 1, the first, and hold two
        // entries.
        for (auto [key, value] : {std::pair{"k", 1}, {"j", 2}, {"k", 3}}) {
            out.writeString(key);
            out.writeInt(value);
        }
        out.finish();
    }
    std::stringbuf input(buffer.str());
    BinIOStream in(input, BinIOStream::reading);
    StringKeyHash<int> table;
    table.read(in, [](BinIOStream& s, const std::string&) { return s.readInt(); });
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.find("k"), 1);
    EXPECT_EQ(table.find("j"), 2);
}

// Atoms and functors numbered in order of first appearance.
struct Symbols : PTermSymTable {
    int lookup(const std::string& name, int arity) override {
        // emplace leaves an existing entry alone, so a name/arity met again keeps its first
        // number, while new ones get 0, 1, 2 in order of arrival.
        auto [it, added] = numbers.emplace(NameArityKey{name, arity}, static_cast<int>(numbers.size()));
        return it->second;
    }
    std::unordered_map<NameArityKey, int, hash_name_arity_key> numbers;
};

TEST(PTermBinary, WritesCompactTermForm) {
    auto atom = [](const char* text) { return PTermPtr(new PTermSimple(text, kindToken)); };
    PTermPtr list(new PTermList);
    static_cast<PTermList&>(*list).addArg(atom("1"));
    static_cast<PTermList&>(*list).addArg(atom("2.5"));
    PTermPtr f(new PTermFunctor("f"));
    auto& functor = static_cast<PTermFunctor&>(*f);
    functor.addArg(atom("a"));
    functor.addArg(list);
    functor.addArg(atom("a"));
    Symbols symbols;
    // The same context and symbols serve both terms below, so symbol numbers go on from the first
    // write into the second.
    PTermBinaryContext context(symbols);
    std::ostringstream out;
    f->writeBinary(out, context);
    EXPECT_EQ(bytesOf(out.str()),
              "04 00 00 00 00 03 00 00 00 "
              "00 01 00 00 00 "
              "05 02 00 00 00 02 01 00 00 00 03 00 00 00 00 00 00 04 40 00 02 00 00 00 "
              "00 01 00 00 00");

    PTermPtr vars(new PTermFunctor("g"));
    // A repeated X, the anonymous _, and texts that are not names, all as plain token leaves.
    for (const char* name : {"X", "_", "X", "Y", "e1", "-3"}) static_cast<PTermFunctor&>(*vars).addArg(atom(name));
    std::ostringstream varsOut;
    vars->writeBinary(varsOut, context);
    EXPECT_EQ(bytesOf(varsOut.str()),
              "04 03 00 00 00 06 00 00 00 01 00 00 00 00 01 01 00 00 00 01 00 00 00 00 01 02 00 00 00 "
              "00 04 00 00 00 02 FD FF FF FF");
}

}  // namespace
