// The text that preproc generates is read back, clause by clause, by the engine's own reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "command_loop.h"
#include "services/tests/text_fixture.h"

namespace {

namespace fs = std::filesystem;

const char* const geomSource =
    ":- module(geom, [main/0]).\n"
    "class counter {\n"
    "public:\n"
    "    int Count;\n"
    "    counter(int Start);\n"
    "    virtual void bump(int By);\n"
    "};\n"
    "counter::counter(Start) :- Count := Start.\n"
    "counter::bump(By) :- Count := ?(Count + By).\n"
    "main :- C = new counter(5), C.bump(2).\n";

const char* const pointSource =
    "class point {\n"
    "public:\n"
    "    int X;\n"
    "    void set(int V);\n"
    "    void get(int V);\n"
    "};\n"
    "point::set(V) :- X := V.\n"
    "point::get(V) :- V = X.\n";

const char* const declarationSource =
    ":- define switch(kind/2).\n"
    ":- define unfailable(check/1).\n"
    ":- define autodebug(walk/1).\n"
    "kind(a, 1).\n"
    "kind(b, X) :- X = 2.\n"
    "check(X) :- X > 0.\n"
    "walk(X) :- step(X), write(done), (X > 1 -> nl ; go(X)).\n"
    "lay :- b, (c -> d ; e), f.\n"
    "alt :- a ; b.\n";

class GeneratedText : public text_test {
protected:
    // Translates the sources in a scratch directory and returns the generated texts.
    std::vector<std::string> generate()
    {
        fs::path dir = fs::temp_directory_path() / ("preproc_read_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::string script = std::string("source 'geom.pl'\nprolog 'geom.gen'\n") + geomSource + '\0' +
                             "prolog 'geom.gen'\n" + geomSource + '\0' +
                             "source 'point.pl'\nprolog 'point.gen'\n" + pointSource + '\0' +
                             "source 'decl.pl'\nprolog 'decl.gen'\n" + declarationSource + '\0' + "exit\n";
        fs::path previous = fs::current_path();
        fs::current_path(dir);
        std::istringstream in(script);
        std::ostringstream out, err;
        {
            CommandLoop loop(in, out, err);
            loop.run();
        }
        fs::current_path(previous);
        EXPECT_EQ(err.str(), "");
        std::vector<std::string> texts;
        for (const char* name : {"geom.gen", "point.gen", "decl.gen"}) {
            std::ifstream file(dir / name);
            texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        fs::remove_all(dir);
        return texts;
    }

    // The number of clauses read before the end; -1 after a syntax error.
    int countClauses(const std::string& text)
    {
        const int number = input_slot(text);
        int clauses = 0;
        for (;;) {
            testing::internal::CaptureStdout();
            const term_cell t = read_term_from_slot(m->slots[number], m);
            std::string messages = testing::internal::GetCapturedStdout();
            if (t == 0) {
                ADD_FAILURE() << messages;
                clauses = -1;
                break;
            }
            if (t == atom("end_of_file")) break;
            ++clauses;
        }
        close_input(number);
        return clauses;
    }
};

TEST_F(GeneratedText, WorkedExamplesReadBackThroughTheEngineReader)
{
    std::vector<std::string> texts = generate();
    ASSERT_EQ(texts.size(), 3u);
    // module directive, descriptor, three clauses
    EXPECT_EQ(countClauses(texts[0]), 5) << texts[0];
    EXPECT_EQ(countClauses(texts[1]), 2) << texts[1];
    // kind x2, catch-all, wrapper, check, walk, lay, alt
    EXPECT_EQ(countClauses(texts[2]), 8) << texts[2];
}

} // namespace
