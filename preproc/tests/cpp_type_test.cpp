/*
 * Tests how C++-style type declarations are read from token text, printed back, refused when
 * malformed, and stored as binary cache records. The fixture's read builds a tokenizer over a
 * string with the fixture's syntax and hands it to readCppType. printed renders a type through its
 * stream operator. roundTrip writes a record through BinIOStream, calls finish, and reads it back
 * from a new buffer holding the written bytes.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "front/binio.h"
#include "front/cpp_type.h"
#include "front/operator_table.h"
#include "lex/string_tokenizer.h"

namespace {

class CppTypeTest : public ::testing::Test {
protected:
    // Each call gets its own tokenizer over the given text, so no state carries over from one case
    // to the next.
    CppTypeRef read(const std::string& text) {
        StringTokenizer reader(text, syntax.get());
        return readCppType(reader);
    }
    MutableRefCountPtr<TokenizerSyntax> syntax = makeLogicSyntax();
};

std::string printed(const CppType& type) {
    std::ostringstream out;
    out << type;
    return out.str();
}

TEST_F(CppTypeTest, ReadsAndPrintsTypes) {
    // category and isConst are checked on the outermost type, so for a pointer they describe the
    // pointer itself, not what it points to.
    struct Case { const char* text; const char* printed; int category; int isConst; };
    const Case cases[] = {
        {"const long int", "const long int", categoryInt, 1},
        {"long long int", "long long int", categoryInt, 0},
        {"short int", "short int", categoryInt, 0},
        {"long double", "long double", categoryDouble, 0},
        {"float", "float", categoryFloat, 0},
        {"term", "term", categoryTerm, 0},
        {"void", "void", categoryVoid, 0},
        {"Foo", "Foo", categoryNamed, 0},
        {"char const *", "char const *", categoryPointer, 1},
        {"const char *", "char*", categoryPointer, 0},
        {"int * *", "int**", categoryPointer, 0},
        {"(int)", "int", categoryInt, 0},
        {"(int) *", "int*", categoryPointer, 0},
    };
    for (const auto& c : cases) {
        // Each type is read as it stands before a declared name, so " x" follows it.
        CppTypeRef type = read(std::string(c.text) + " x");
        EXPECT_EQ(printed(*type), c.printed) << c.text;
        EXPECT_EQ(type->category(), c.category) << c.text;
        EXPECT_EQ(type->isConst(), c.isConst) << c.text;
    }
    auto pointer = read("const char * x");
    // In "const char *" the const lands on the pointee and not on the pointer, which is why that
    // row prints "char*" with isConst 0.
    EXPECT_EQ(static_cast<CppTypePtr&>(*pointer).pointee()->isConst(), 1);
}

TEST_F(CppTypeTest, RejectsBadTypes) {
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"long long double", "double can only be std or long"},
        {"short float", "float can not be made long or short"},
        {"long Foo", "non-numeric types can not be long/short"},
        {"long short int", "conflicting long/short modifiers"},
        {"const void", "void can not be const"},
        {"int const x", "const after type"},
        {"int const", "const after type"},
        {"(int", "')' expected"},
        {"9lives", "type name expected"},
    };
    for (const auto& c : cases) {
        try {
            read(c.text);
            // Reached only when read accepted the text instead of throwing ParserError.
            ADD_FAILURE() << c.text;
        } catch (const ParserError& e) {
            EXPECT_EQ(e.message(), c.message) << c.text;
        }
    }
}

TEST_F(CppTypeTest, NamesAndCodes) {
    // An identifier must start with a letter; a leading underscore or digit, an empty string and a
    // hyphen are all refused.
    for (auto [text, ok] : {std::pair{"abc_1", true}, {"A", true}, {"_x", false}, {"1a", false}, {"", false}, {"a-b", false}})
        EXPECT_EQ(isCppIdentifier(text), ok) << text;
    // Non-basic names such as Foo map to code 0.
    for (auto [name, code] : {std::pair{"int", 1}, {"float", 2}, {"double", 3}, {"void", 4}, {"term", 6}, {"Foo", 0}})
        EXPECT_EQ(basicTypeCode(name), code) << name;
}

CppTypeRef roundTrip(const CppType& type) {
    std::stringbuf buffer;
    BinIOStream out(buffer, BinIOStream::writing);
    type.write(out);
    out.finish();
    // The buffer is copied only after finish, so the reader sees the whole record as written.
    std::stringbuf input(buffer.str());
    BinIOStream in(input, BinIOStream::reading);
    return readCppTypeRecord(in);
}

TEST_F(CppTypeTest, CacheRecordsRoundTrip) {
    for (const char* text : {"char const * const * x", "const short int x", "long double x", "Foo x", "term x"}) {
        CppTypeRef type = read(text);
        CppTypeRef back = roundTrip(*type);
        EXPECT_EQ(printed(*back), printed(*type)) << text;
        EXPECT_EQ(back->isConst(), type->isConst()) << text;
    }
    // const must survive one level into a nested pointer: the outer pointer stays non-const while
    // its pointee keeps const.
    CppTypeRef nested = roundTrip(*read("char const * * x"));
    auto& outer = static_cast<CppTypePtr&>(*nested);
    EXPECT_EQ(outer.isConst(), 0);
    EXPECT_EQ(outer.pointee()->isConst(), 1);

    std::stringbuf unknown(std::string("\x09\x01\0\0", 4));
    BinIOStream in(unknown, BinIOStream::reading);
    // An unrecognised record is read as void rather than raising an error.
    EXPECT_EQ(readCppTypeRecord(in)->category(), categoryVoid);
}

TEST_F(CppTypeTest, NumericRecordBytes) {
    std::stringbuf buffer;
    BinIOStream out(buffer, BinIOStream::writing);
    read("const short int x")->write(out);
    out.finish();
    // Pins the exact bytes written for const short int, so any change to the numeric record layout
    // fails here.
    EXPECT_EQ(buffer.str(), std::string("\x01\xff\xff\xff\xff\x01\0\0", 8));
}

}  // namespace
