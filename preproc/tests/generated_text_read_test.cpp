// The text that preproc generates is read back, clause by clause, by the engine's own reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "command_loop.h"
#include "front/operator_table.h"
#include "lex/string_tokenizer.h"
#include "logicore/standard_operators.h"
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
    // module directive, descriptor, multifile declaration, dispatch clause, three clauses
    EXPECT_EQ(countClauses(texts[0]), 7) << texts[0];
    EXPECT_EQ(countClauses(texts[1]), 2) << texts[1];
    // kind x2, catch-all, wrapper, check, walk, lay, alt
    EXPECT_EQ(countClauses(texts[2]), 8) << texts[2];
}

// How the engine reads one clause: the term written with no operators defined (so every
// compound in functional notation, every list as a list) and its variables named V1, V2, ...
// in order of appearance; "error" when the engine refuses the text.
class EngineReading : public text_test {
protected:
    std::string engineForm(const std::string& text)
    {
        const std::string form = reread(text + " .\n");
        if (form == "<error>") return "error";
        return form;
    }

    std::string reread(const std::string& text)
    {
        testing::internal::CaptureStdout();
        const term_cell t = read_text(text);
        testing::internal::GetCapturedStdout();
        if (t == 0) return "<error>";
        clear_operators();
        std::string form = written(t, write_flag::quoted);
        reset_operators();
        return renameVariables(form);
    }

    static std::string renameVariables(const std::string& form)
    {
        static const std::regex variable("_[A-Za-z]*[0-9]+");
        std::map<std::string, std::string> names;
        std::string out;
        auto at = form.cbegin();
        for (std::sregex_iterator it(form.begin(), form.end(), variable), end; it != end; ++it) {
            out.append(at, form.cbegin() + it->position());
            auto [entry, fresh] = names.emplace(it->str(), "");
            if (fresh) entry->second = "V" + std::to_string(names.size());
            out += entry->second;
            at = form.cbegin() + it->position() + it->length();
        }
        out.append(at, form.cend());
        return out;
    }

    // preproc's reading of the clause, null when preproc refuses the text.
    PTermPtr preprocTerm(const std::string& text)
    {
        StringTokenizer reader(text + " .\n", syntax.get());
        PTermParser parser(reader, nullptr);
        try {
            return parser.parseExpression(".");
        } catch (const ParserError&) {
            return PTermPtr();
        }
    }

    // The term preproc built, every operator term in functional notation: what the engine
    // reads from this text is the structure preproc read, whatever the operator tables say.
    static std::string functional(const PTerm& term)
    {
        auto arguments = [](const PTermComposed& composed, int from, int to) {
            std::string text;
            for (int i = from; i < to; ++i) text += (i > from ? "," : "") + functional(*composed.argConst(i));
            return text;
        };
        auto* composed = dynamic_cast<const PTermComposed*>(&term);
        switch (term.kind()) {
        case kindOp:
            return quotedName(term.operatorDef()->text()) + "(" + arguments(*composed, 0, composed->arity()) + ")";
        case kindFunctor: {
            auto& functor = static_cast<const PTermFunctor&>(term);
            if (functor.arity() == 0) return functor.name();
            return functor.name() + "(" + arguments(functor, 0, functor.arity()) + ")";
        }
        case kindList: {
            auto& list = static_cast<const PTermList&>(term);
            std::string text = "[" + arguments(list, 0, list.elementCount());
            if (list.hasTail()) text += "|" + functional(*list.tail());
            return text + "]";
        }
        default:
            return term.toString();
        }
    }

    static std::string quotedName(const std::string& name)
    {
        std::string text = "'";
        for (char c : name) {
            if (c == '\\' || c == '\'') text += '\\';
            text += c;
        }
        return text + "'";
    }

    // preproc reads `text` as the engine does (`read`, the engine's form, or "error"), and what
    // it writes reads so too; `engine` gives the engine's form of a text under the operators in
    // force. Where the engine refuses the text, preproc may read more, but what it writes reads.
    template <typename EngineRead>
    static void expectReadAlike(const std::string& what, const std::string& read, const PTermPtr& term,
                                EngineRead engine)
    {
        if (read == "error") {
            if (term) {
                EXPECT_NE(engine(term->toString()), "error") << what << ": preproc writes " << term->toString();
            }
            return;
        }
        if (!term) {
            ADD_FAILURE() << what << ": preproc refuses it, the engine reads " << read;
            return;
        }
        EXPECT_EQ(engine(functional(*term)), read) << what << ": preproc reads " << functional(*term);
        EXPECT_EQ(engine(term->toString()), read) << what << ": preproc writes " << term->toString();
    }

    MutableRefCountPtr<TokenizerSyntax> syntax = makeLogicSyntax();

};

// Every operator of the standard list is defined alike in the engine and in preproc, and
// preproc's own operators are unknown to the engine.
TEST_F(EngineReading, PreprocDefinesTheEnginesStandardOperators)
{
    const char* const preprocOwnNames[] = {"#", "+-", "+\\", "-\\", "+-\\", ":=", "new", "delete", "."};
    auto typeWord = [](int types, int mask) {
        static const std::pair<int, const char*> words[] = {
            {op_type::xfx, "xfx"}, {op_type::xfy, "xfy"}, {op_type::yfx, "yfx"}, {op_type::fx, "fx"},
            {op_type::fy, "fy"},   {op_type::xf, "xf"},   {op_type::yf, "yf"}};
        for (auto [bit, word] : words)
            if (types & mask & bit) return std::string(word);
        return std::string();
    };
    auto preproc = [this](const std::string& name, int trie) {
        StringTokenizer reader(name + " ", syntax.get());
        auto* def = static_cast<const OperatorDef*>(reader.read_operator(trie));
        if (!def || def->text() != name) return std::string();
        return std::to_string(def->priority()) + " " + def->typeWord();
    };
    for (const auto& row : logicore::standard_operators) {
        operator_info engine;
        ASSERT_TRUE(lookup_operator(row.name, engine)) << row.name;
        const std::string prefix =
            engine.prefix ? std::to_string(engine.prefix) + " " + typeWord(engine.types, op_type::prefix_mask) : "";
        const int binary = engine.infix + engine.postfix;
        const std::string infix =
            binary ? std::to_string(binary) + " " + typeWord(engine.types, op_type::infix_postfix_mask) : "";
        EXPECT_EQ(preproc(row.name, triePrefix), prefix) << row.name << " as a prefix operator";
        EXPECT_EQ(preproc(row.name, trieInfix), infix) << row.name << " as an infix or postfix operator";
    }
    for (const char* name : preprocOwnNames) {
        operator_info engine;
        EXPECT_FALSE(lookup_operator(name, engine)) << name;
        EXPECT_NE(preproc(name, triePrefix) + preproc(name, trieInfix), "") << name;
    }
}

// Operator mixes, list tails and arguments: preproc reads each text the engine reads as the
// engine does, and what preproc writes reads back in the engine as the same term; what the
// engine refuses, preproc refuses or writes as a text the engine reads.
TEST_F(EngineReading, PreprocReadsAndWritesOperatorMixesAsTheEngineReadsThem)
{
    const char* const texts[] = {
        // priorities and types of the arithmetic operators
        "X is 2 ** 3 ^ 2", "X is 2 ** - B", "X is 2 ** 3 ** 2", "X is 2 ^ 3 ** 2", "X is 2 ^ 3 ^ 2",
        "X is 7 mod 4 mod 2", "X is a * b mod c", "X is a mod b * c", "X is a - b mod c",
        "X is a mod - b", "X is - a mod b", "X is a // b * c", "X is a << b + c", "X is a /\\ b \\/ c",
        // prefix and infix operators in both orders
        "Z is A * -B", "X is 3 - -Y", "X = - - a", "X = - a * b", "X = a * - b", "X = - a + b",
        "X = a - - b", "X = a - - b - c", "X = - a - b", "X = a ^ - b", "X = - a ^ b",
        "X = a * - b + c", "X = a + - b * c", "- a = b", "a = - b * c + d", "X = + a * - b",
        "X = a * + b", "\\+ \\+ a", "\\+ a = b", "\\+ - a = b", "a, - b", "- a ; b",
        "a ; - b -> c", "a :- - b, c", "X is - A * B", "X is - (A * B)", "X = - (a) + b",
        "X = -(a) * b", "X = a * -(b) * c", "X = a - (-1)", "X = a - -1", "X = - 1", "X = - (1)",
        "X = -(1)", "X = -(-(1))", "X = - (-1)", "X = 1 - 1", "X = a- 1", "X = f(- a, - b)",
        "a = b = c", "X = - - - a", "X = ->(a, b)", "X = -(a) -> b", "X = (a :- b)",
        "X = f((a :- b), (c, d))", "X = f(a = b, (c ; d))", "X = [(a :- b), (c, d)]", "X = a : b : c",
        "X = (a, b) : c", "X = \\+ (a, b)", "X = - (a, b)", "X = -(a, b)", "X = - - 1", "X = 2 - 1 - 1",
        // list tails
        "X = [a|(b,c)]", "X = [a|(b;c)]", "X = [a|(b:-c)]", "X = [a|(b=c)]", "X = [a|b=c]",
        "X = [a|-1]", "X = [a|b+c]", "X = [a|-A]", "X = [a|+A]", "X = [a|\\+A]", "X = [a|- 1]",
        "X = [a|[b|c]]", "X = [a, b|T]", "X = [a|b,c]", "X = [a|b|c]",
        // arguments and elements above priority 999
        "X = f(a :- b)", "X = [a :- b]", "X = [a|b :- c]", "X = f(a, (b, c))", "X = [a ; b]",
        "X = f(- 1)", "X = f(- (1))", "X = [- (1)|- (2)]", "X = {a :- b}", "X = {a, b}",
        // the soft cut, div, xor, the declarations and the postfix operator
        "X is 7 div 2", "X is 5 xor 3", "q((1*->X))", "q((1*-> -b))", "(G *-> T ; E)",
        ":- multifile foo/1, bar/2", ":- initialization main", "X = {a *-> b, c}", "X = (a = b &)",
        "X = f(a &)", "X = (\\+ a &)",
        // character codes, numbers and quoted names as the engine reads them
        "X = 0' ", "X = f(0' ,a)", "X = 0''' ", "X = 0'\\\\", "X = - 0'a", "X = 0x1F - 0b101",
        "X = 1e5", "X = '\\x41\\'", "X = '\\101\\'", "X = 'a\\\nb'", "X = \"a\"\"b\"",
        // symbol characters written together, operators as atoms and operators written as calls
        "X = +++", "X = - =+=", "X = (- = a)", "X = \\+ '*->'", "X = [](a)", "X = {}(a, b)",
        "X = \\+(a ; b) = c", "X = \\+ div(a, b)", "X = - '-'", "X = '-' ^(a)",
    };
    for (const char* text : texts) {
        expectReadAlike(text, engineForm(text), preprocTerm(text),
                        [this](const std::string& t) { return engineForm(t); });
    }
}

// The same under operators that a source defines, defined alike in both: preproc's own '#' and
// ':=' taken by the source, operators of priority 1000 and postfix ones in lists, and prefix
// operators whose names start with an infix operator's.
TEST_F(EngineReading, PreprocReadsAndWritesUnderDefinedOperatorsAsTheEngineReadsThem)
{
    struct Operator { int priority; const char* type; const char* name; };
    struct Case { std::vector<Operator> ops; const char* text; };
    const Case cases[] = {
        {{{700, "fx", "#"}}, "u(# a)"},
        {{{700, "fx", "#"}}, "v(# PRE, # def, [# a])"},
        {{{200, "xf", ":="}}, "s(a :=)"},
        {{{200, "xf", "#"}}, "s(a #, f(b #))"},
        {{{1000, "yfx", "spy"}}, "w([a spy b])"},
        {{{1000, "yfx", "spy"}}, "w([a spy b, c], [a|b spy c], [a spy b spy c|d])"},
        {{{1000, "yfx", "spy"}}, "w(f(a spy b))"},
        {{{1000, "xfx", "spz"}}, "w([a spz b|c])"},
        {{{1000, "fx", "pfx"}}, "w([pfx a, b])"},
        {{{1000, "xfy", "spx"}}, "w([a spx b])"},
        {{{1000, "fy", "pfy"}}, "w([pfy a])"},
        {{{1100, "xf", "post"}}, "w([a post], [a = b post|c post])"},
        {{{1100, "xf", "post"}}, "w(f(a post))"},
        {{{1001, "yfx", "over"}}, "w([a over b])"},
        // a prefix operator's name that starts with an infix one's, after a prefix operator
        {{{500, "fx", "@@"}}, "x(\\+ @@ - f(c), \\+ @@ a)"},
        {{{700, "fy", "<~"}}, "x(\\+ <~ X, <~ <~ b - [a|b])"},
        // a postfix operator above 1000 after an xfy or fy operator of 1000 in a list
        {{{1100, "xf", "post"}, {1000, "xfy", "spy"}, {1000, "fy", "fyy"}},
         "w([a spy b post], [fyy a post], [x|a spy b post], [c, fyy a spy b post, d])"},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.text) + " after";
        for (const Operator& op : c.ops)
            what += " op(" + std::to_string(op.priority) + ", " + op.type + ", " + op.name + ")";
        auto engine = [&c, this](const std::string& text) {
            reset_operators();
            for (const Operator& op : c.ops) add_operator(op.priority, operator_type_bit(op.type), op.name);
            return engineForm(text);
        };
        syntax = makeLogicSyntax();
        try {
            StringTokenizer reader("", syntax.get());
            PTermParser parser(reader, nullptr);
            for (const Operator& op : c.ops)
                parser.defineOperators(op.priority, op.type, {op.name}, SourcePosition(), nullptr);
        } catch (const ParserError& error) {
            ADD_FAILURE() << what << ": preproc refuses the operator: " << error.message();
            continue;
        }
        const std::string read = engine(c.text);
        expectReadAlike(what, read, preprocTerm(c.text), engine);
    }
}

} // namespace
