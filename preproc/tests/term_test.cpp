/*
 * Tests the term parser, operator table, printer and rewriter. A fixture tokenizes text with the
 * logic syntax and parses one clause, ending at ".", through PTermParser::parseExpression. The
 * helpers canonical and standardForm render the parsed tree as a structural string, and
 * table-driven tests compare that string with expected rows. Other tests build terms directly with
 * the parser's builders and OperatorDef, then check printing, binary output, rewriting order and
 * how operator directives change the shared syntax.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "front/operator_table.h"
#include "front/term_parser.h"
#include "lex/string_tokenizer.h"

namespace {

using Tokens = std::vector<std::string>;

// Operators as 'name'(args), functors as name(args): shows the structure the parser built.
std::string canonical(const PTerm& term) {
    // Renders arguments as "(x,y)", recursing through canonical; the comma goes only before the
    // second and later arguments, so two arguments a and b give "(a,b)".
    auto arguments = [](const PTermComposed& composed) {
        std::string text = "(";
        for (int i = 0; i < composed.arity(); ++i) text += (i ? "," : "") + canonical(*composed.argConst(i));
        return text + ")";
    };
    // Operator terms get a quoted name so they differ from functional notation: "a - b" gives
    // "'-'(a,b)" while "-(1, 2)" stays the functor "-(1,2)".
    switch (term.kind()) {
    case kindOp:
        return "'" + term.operatorDef()->text() + "'" + arguments(static_cast<const PTermComposed&>(term));
    case kindFunctor: {
        auto& functor = static_cast<const PTermFunctor&>(term);
        // A functor with no arguments prints bare, so "f()." gives "f".
        return functor.arity() ? functor.name() + arguments(functor) : functor.name();
    }
    // A typed term such as "foo Bar" shows both its type and its argument, "typed(foo,Bar)",
    // although its own toString writes only the argument.
    case kindTyped:
        return "typed(" + static_cast<const PTermTyped&>(term).typeName() + "," +
               canonical(*static_cast<const PTermTyped&>(term).argConst(0)) + ")";
    // Leaves, lists, strings and negative numbers fall back to their printed form, for example
    // "[a,b|T]" or "-1".
    default:
        return term.toString();
    }
}

// Every compound as 'name'(args), whether read as an operator or in functional notation:
// the form the reference reader's rows are written in.
std::string standardForm(const PTerm& term) {
    // composed is null for leaf terms. The guard on the next line returns before it is used,
    // unless the term is an operator or a functor with arguments, and both of those are composed.
    auto* composed = dynamic_cast<const PTermComposed*>(&term);
    // Zero-arity functors and all leaves keep their printed form. Every other compound quotes its
    // name, so "f(- a, - b)" gives "'f'('-'(a),'-'(b))".
    if (term.kind() != kindOp && (term.kind() != kindFunctor || !composed->arity())) return term.toString();
    std::string name = term.kind() == kindOp ? term.operatorDef()->text() : static_cast<const PTermFunctor&>(term).name();
    std::string text = "'" + name + "'(";
    for (int i = 0; i < composed->arity(); ++i) text += (i ? "," : "") + standardForm(*composed->argConst(i));
    return text + ")";
}

// Fixture shared by the TEST_F cases: parse for success paths and errorOf for the exact error
// text.
class TermParserTest : public ::testing::Test {
protected:
    // The appended newline puts layout after the final full stop, so it ends the clause. The
    // source name is what each error message ends with ("while reading 'test.pl'"). defines is
    // passed on to the parser and may be null.
    PTermPtr parse(const std::string& text, PrologDefineProvider* defines = nullptr) {
        StringTokenizer reader(text + "\n", syntax.get());
        reader.set_source_name("test.pl");
        PTermParser parser(reader, defines);
        return parser.parseExpression(".");
    }
    // Only ParserError is caught, and its full text is returned with position and source. Any
    // other exception propagates. A successful parse yields "no error".
    std::string errorOf(const std::string& text, PrologDefineProvider* defines = nullptr) {
        try {
            parse(text, defines);
        } catch (const ParserError& e) {
            return e.toString();
        }
        return "no error";
    }

    // Operator table used by every parse in the fixture; loadOperatorDirectives in later tests
    // changes it.
    MutableRefCountPtr<TokenizerSyntax> syntax = makeLogicSyntax();
};

// Besides precedence, these rows pin spacing rules. "- 1" reads as the number -1, "- (1)" as the
// operator, and "f (a, b)" as a functor despite the space. "a.b" reads as the dot operator.
TEST_F(TermParserTest, BuildsTermsByOperatorPrecedence) {
    struct Case { const char* text; const char* structure; };
    const Case cases[] = {
        {"a :- b, c.", "':-'(a,','(b,c))"},
        {"a:-b,c.", "':-'(a,','(b,c))"},
        {"a - b - c.", "'-'('-'(a,b),c)"},
        {"a ^ b ^ c.", "'^'(a,'^'(b,c))"},
        {"p :- a ; b -> c ; d.", "':-'(p,';'(a,';'('->'(b,c),d)))"},
        {"- a + b.", "'+'('-'(a),b)"},
        {"\\+ a, b.", "','('\\+'(a),b)"},
        {"x := new point(1).", "':='(x,'new'(point(1)))"},
        {"X =.. Y.", "'=..'(X,Y)"},
        {"f(a, b).", "f(a,b)"},
        {"f (a, b).", "f(a,b)"},
        {"f().", "f"},
        {"- (1).", "'-'(1)"},
        {"-(1, 2).", "-(1,2)"},
        {"- 1.", "-1"},
        {"a - 1.", "'-'(a,1)"},
        {"X is - E.", "'is'(X,'-'(E))"},
        {"f(-, [-]).", "f(-,[-])"},
        {"[a, b | T].", "[a,b|T]"},
        {"[].", "[]"},
        {"{a, b}.", "{a, b}"},
        {"[](a).", "[](a)"},
        {"foo Bar.", "typed(foo,Bar)"},
        {"X = a.b.", "'='(X,'.'(a,b))"},
        {"X = 'a b'.", "'='(X,'a b')"},
        {"X = \"s\".", "'='(X,\"s\")"},
        {"a mod b.", "'mod'(a,b)"},
        {"a = (b :- c).", "'='(a,':-'(b,c))"},
    };
    // ASSERT stops the test at the first row that yields a null term, before canonical would
    // dereference it.
    for (const auto& c : cases) {
        PTermPtr term = parse(c.text);
        ASSERT_TRUE(term) << c.text;
        EXPECT_EQ(canonical(*term), c.structure) << c.text;
    }
}

// Operator mixes, prefix and infix in both orders, read as a standard reader reads them
// under this operator table ("error": refused). The rows are the output of
// tests/reference/operator_mixes.pl; the engine's own reader is compared on such mixes in
// generated_text_read_test.cpp.
TEST_F(TermParserTest, ReadsOperatorMixesAsAStandardReader) {
    // A structure of "error" means parsing the row throws ParserError.
    struct Case { const char* text; const char* structure; };
    const Case cases[] = {
        {"Z is A * -B", "'is'(Z,'*'(A,'-'(B)))"},
        {"X is 3 - -Y", "'is'(X,'-'(3,'-'(Y)))"},
        {"X = - - a", "'='(X,'-'('-'(a)))"},
        {"- a * b", "'*'('-'(a),b)"},
        {"a * - b", "'*'(a,'-'(b))"},
        {"- a + b", "'+'('-'(a),b)"},
        {"a - - b", "'-'(a,'-'(b))"},
        {"a - - b - c", "'-'('-'(a,'-'(b)),c)"},
        {"a - - - b", "'-'(a,'-'('-'(b)))"},
        {"- a - b", "'-'('-'(a),b)"},
        {"a ^ - b", "'^'(a,'-'(b))"},
        {"- a ^ b", "'-'('^'(a,b))"},
        {"a ** - b", "error"},
        {"a * - b + c", "'+'('*'(a,'-'(b)),c)"},
        {"a + - b * c", "'+'(a,'*'('-'(b),c))"},
        {"- a = b", "'='('-'(a),b)"},
        {"a = - b * c + d", "'='(a,'+'('*'('-'(b),c),d))"},
        {"+ a * - b", "'*'('+'(a),'-'(b))"},
        {"a * + b", "'*'(a,'+'(b))"},
        {"a = \\+ b", "error"},
        {"\\+ \\+ a", "'\\+'('\\+'(a))"},
        {"\\+ a = b", "'\\+'('='(a,b))"},
        {"\\+ - a = b", "'\\+'('='('-'(a),b))"},
        {"a, - b", "','(a,'-'(b))"},
        {"- a ; b", "';'('-'(a),b)"},
        {"a ; - b -> c", "';'(a,'->'('-'(b),c))"},
        {"a :- - b, c", "':-'(a,','('-'(b),c))"},
        {"X is - A * B", "'is'(X,'*'('-'(A),B))"},
        {"X is - (A * B)", "'is'(X,'-'('*'(A,B)))"},
        {"- (a) + b", "'+'('-'(a),b)"},
        {"-(a) * b", "'*'('-'(a),b)"},
        {"a * -(b) * c", "'*'('*'(a,'-'(b)),c)"},
        {"a - (-1)", "'-'(a,-1)"},
        {"a - -1", "'-'(a,-1)"},
        {"a = new b", "'='(a,'new'(b))"},
        {"a := new b", "':='(a,'new'(b))"},
        {"new a = b", "'='('new'(a),b)"},
        {"a = - new b", "error"},
        {"a := - b + c", "':='(a,'+'('-'(b),c))"},
        {"a mod - b", "'mod'(a,'-'(b))"},
        {"- a mod b", "'mod'('-'(a),b)"},
        {"a * b mod c", "'mod'('*'(a,b),c)"},
        {"f(- a, - b)", "'f'('-'(a),'-'(b))"},
        {"a = b = c", "error"},
        {"a = - b = c", "error"},
        {"- - - a", "'-'('-'('-'(a)))"},
        {"# a # b", "error"},
        {"a # - b", "'#'(a,'-'(b))"},
        {"X = ->(a, b)", "'='(X,'->'(a,b))"},
        {"X = -(a) -> b", "'->'('='(X,'-'(a)),b)"},
        {"2 ** 3 ^ 2", "error"},
        {"2 ** - b", "error"},
        {"2 ^ 3 ** 2", "'^'(2,'**'(3,2))"},
        {"7 mod 4 mod 2", "'mod'('mod'(7,4),2)"},
        {"a mod b * c", "'*'('mod'(a,b),c)"},
        {"a rem b mod c", "'mod'('rem'(a,b),c)"},
        {"\\ a * b", "'*'('\\'(a),b)"},
        {"a = (b => c)", "'='(a,'=>'(b,c))"},
        {"a @ b @ c", "'@'(a,'@'(b,c))"},
        {"X = mode - a", "error"},
        {"X is 7 div 2 * 3", "'is'(X,'*'('div'(7,2),3))"},
        {"X is 5 xor 3 + 1", "'is'(X,'+'('xor'(5,3),1))"},
        {"a *-> b ; c", "';'('*->'(a,b),c)"},
        {"(a *-> b ; c) -> d", "'->'(';'('*->'(a,b),c),d)"},
        {"a = b &", "'&'('='(a,b))"},
        {"\\+ a &", "'&'('\\+'(a))"},
        {"a, b &", "','(a,'&'(b))"},
        {"- (1) ^ 2", "'-'('^'(1,2))"},
        {"-(1) ^ 2", "'^'('-'(1),2)"},
        {":- multifile a/1, b/2", "':-'('multifile'(','('/'(a,1),'/'(b,2))))"},
        {"X = (dynamic a) & ", "'&'('='(X,'dynamic'(a)))"},
    };
    // Rows are stored without terminators, so each gets "." here; only ParserError is turned into
    // "error".
    for (const auto& c : cases) {
        std::string read;
        try {
            read = standardForm(*parse(std::string(c.text) + "."));
        } catch (const ParserError&) {
            read = "error";
        }
        EXPECT_EQ(read, c.structure) << c.text;
    }
}

// Checks node kinds and flags the parser records, not just structure.
TEST_F(TermParserTest, TermKindsAndFlags) {
    PTermPtr negative = parse("- 1.");
    // A minus sign before a number builds a negative-number term, not an operator node.
    EXPECT_EQ(negative->kind(), kindNegative);
    PTermPtr list = parse("[a | T].");
    auto& cells = static_cast<PTermList&>(*list);
    EXPECT_TRUE(cells.hasTail());
    EXPECT_EQ(cells.elementCount(), 1);
    EXPECT_EQ(cells.tail()->toString(), "T");
    PTermPtr inner = parse("f((a :- b)).");
    // Brackets written in the source are remembered on the argument and written back.
    EXPECT_TRUE(static_cast<PTermFunctor&>(*inner).arg(0)->parentheses());
    EXPECT_EQ(inner->toString(), "f((a :- b))");
    // A typed term prints only its argument, so the type word foo disappears.
    EXPECT_EQ(parse("foo X.")->toString(), "X");
    std::ostringstream where;
    where << parse("\n  foo(x).")->position();
    EXPECT_EQ(where.str(), "2:2");
}

// Each message carries the reported column. For "X = [a, b ; c]" the priority error points past "X
// = [a, " at 1:8.
TEST_F(TermParserTest, ReportsErrors) {
    struct Case { const char* text; const char* error; };
    // Under xfx 700 the left argument "a = b" has priority 700, which is not below 700, so it is
    // refused and reported from column 0.
    const Case cases[] = {
        {"a = b = c.", "arg 0 (a = b) of '=' wrong priority at 1:0, while reading 'test.pl'"},
        {"a :- b :- c.", "arg 0 (a :- b) of ':-' wrong priority at 1:0, while reading 'test.pl'"},
        {"x := y := z.", "arg 0 (x := y) of ':=' wrong priority at 1:0, while reading 'test.pl'"},
        {":- :- a.", "arg 0 (:- a) of ':-' wrong priority at 1:6, while reading 'test.pl'"},
        {"new new x.", "arg 0 (new x) of 'new' wrong priority at 1:8, while reading 'test.pl'"},
        {"x, a = b = c.", "arg 0 (a = b) of '=' wrong priority at 1:3, while reading 'test.pl'"},
        {"foo bar.", "infix operator (e.g. ',') or terminator (e.g. '.') expected, not 'bar' at 1:4, while reading 'test.pl'"},
        {"f(a b).", "infix operator (e.g. ',') or terminator (e.g. ',', ')') expected, not 'b' at 1:4, while reading 'test.pl'"},
        {"!(a).", "!/0 used as functor name at 1:1, while reading 'test.pl'"},
        {"f(a.", "unexpected end of file at 1:3, while reading 'test.pl'"},
        {"a :- b", "infix operator (e.g. ',') or terminator (e.g. '.') expected, not '' at 1:5, while reading 'test.pl'"},
        {"#PRE#foo#bar.", "no $ sign in module call 'foo' at 1:5, while reading 'test.pl'"},
        {"#PRE#EOF#.", "unexpected end of file at 1:5, while reading 'test.pl'"},
        {"#def#MAX#.", "no definition found for #def#: MAX at 1:5, while reading 'test.pl'"},
        {"f(a :- b).", "argument (a :- b) wrong priority: above 999 it needs brackets at 1:2, while reading 'test.pl'"},
        {"X = [a, b ; c].", "list element (b ; c) wrong priority: above 1000 it needs brackets at 1:8, while reading 'test.pl'"},
        {"X = [a|b :- c].", "list element (b :- c) wrong priority: above 1000 it needs brackets at 1:7, while reading 'test.pl'"},
    };
    // The whole message is compared, wording, position and source name included.
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

// The tail after '|' is read as the elements are: operators up to priority 1000, a negative
// number, a prefix operator; it is written back with the brackets it needs.
TEST_F(TermParserTest, ListTailIsReadAsAnArgument) {
    // Each row gives the tail's structure and the list as written back.
    struct Case { const char* text; const char* tail; const char* written; };
    const Case cases[] = {
        {"[a|(b,c)]", "','(b,c)", "[a|(b, c)]"},
        {"[a|(b;c)]", "';'(b,c)", "[a|(b ; c)]"},
        {"[a|(b:-c)]", "':-'(b,c)", "[a|(b :- c)]"},
        {"[a|(b=c)]", "'='(b,c)", "[a|(b = c)]"},
        {"[a|b=c]", "'='(b,c)", "[a|b = c]"},
        {"[a|-1]", "-1", "[a|-1]"},
        {"[a|b+c]", "'+'(b,c)", "[a|b + c]"},
        {"[a|-A]", "'-'(A)", "[a|- A]"},
        {"[a|+A]", "'+'(A)", "[a|+ A]"},
        {"[a|\\+A]", "'\\+'(A)", "[a|\\+ A]"},
        {"[a, b|T]", "T", "[a,b|T]"},
        {"[a|list T]", "typed(list,T)", "[a|T]"},
        {"[a|[b|c]]", "[b|c]", "[a|[b|c]]"},
    };
    for (const auto& c : cases) {
        PTermPtr term = parse(std::string(c.text) + ".");
        auto* list = dynamic_cast<PTermList*>(term.get());
        // Fails the row if the term is not a list or has no tail, before tail() is used.
        ASSERT_TRUE(list && list->hasTail()) << c.text;
        EXPECT_EQ(canonical(*list->tail()), c.tail) << c.text;
        // Brackets read in the source are kept, so "[a|(b=c)]" writes "[a|(b = c)]" but "[a|b=c]"
        // writes "[a|b = c]"; a typed tail writes only T.
        EXPECT_EQ(term->toString(), c.written) << c.text;
    }
    // After the tail only ']' is accepted. The stray ',' or '|' is reported at its own column: 8
    // in "X = [a|b,c]".
    EXPECT_EQ(errorOf("X = [a|b,c]."), "expected ']', found ',' at 1:8, while reading 'test.pl'");
    EXPECT_EQ(errorOf("X = [a|b|c]."), "expected ']', found '|' at 1:8, while reading 'test.pl'");
    // An empty tail must fail; its message is not pinned.
    EXPECT_NE(errorOf("X = [a|]."), "no error");
}

// A tail built without brackets (not read from text) still gets them when written.
TEST_F(TermParserTest, ListTailBuiltByTheTranslatorIsBracketed) {
    // The tokenizer reads empty text; it only gives the parser its syntax so the builders can find
    // the system operators.
    StringTokenizer reader("", syntax.get());
    PTermParser parser(reader, nullptr);
    PTermPtr list(new PTermList);
    auto* cells = static_cast<PTermList*>(list.get());
    cells->addArg(new PTermSimple("a", kindToken));
    cells->addArg(parser.makeConjunction(new PTermSimple("b", kindToken), new PTermSimple("c", kindToken)));
    // Marks the last argument added, the conjunction, as the tail; the printer brackets it
    // although it has no parentheses flag.
    cells->setTail();
    EXPECT_EQ(list->toString(), "[a|(b, c)]");
}

// Checks that a depth limit gives a parse error before recursion exhausts the stack.
TEST_F(TermParserTest, DeepNestingIsAnErrorNotACrash) {
    // With "X = " taking columns 0 to 3, column 1004 is the 1001st '['.
    std::string deep = "X = " + std::string(5000, '[') + "a" + std::string(5000, ']') + ".";
    EXPECT_EQ(errorOf(deep), "term nested too deeply at 1:1004, while reading 'test.pl'");
    std::string fine = "X = " + std::string(500, '(') + "a" + std::string(500, ')') + ".";
    // 500 redundant pairs of parentheses are within the limit and write back as a single pair.
    EXPECT_EQ(parse(fine)->toString(), "X = (a)");
    // Operators written as calls nest as deeply as brackets.
    std::string calls;
    // The cycle "-(", "new(", "+++(" spans 10 columns per three levels, so the 1001st level's '('
    // lands at 4 + 3330 + 2 + 3 = 3339, the same depth at which the bracket case fails.
    for (int i = 0; i < 5000; ++i) calls += i % 3 == 0 ? "-(" : i % 3 == 1 ? "new(" : "+++(";
    EXPECT_EQ(errorOf("X = " + calls + "a" + std::string(5000, ')') + "."),
              "term nested too deeply at 1:3339, while reading 'test.pl'");
}

TEST_F(TermParserTest, FullStopFollowedDirectlyByTokenIsTheDotOperator) {
    // "b.c" with no layout after the dot reads as '.'(b,c); only the final dot, followed by the
    // appended newline, ends the clause.
    EXPECT_EQ(canonical(*parse("a :- b.c.")), "':-'(a,'.'(b,c))");
    // At the very end of the input a full stop ends the clause, as layout after it would.
    StringTokenizer reader("a.", syntax.get());
    PTermParser parser(reader, nullptr);
    // This reader gets "a." without the newline that parse appends, so end of input alone must end
    // the clause.
    EXPECT_EQ(parser.parseExpression(".")->toString(), "a");
}

// Text between #PRE# markers becomes a module-call term with a module name and a flag, and a
// writer can take over its printing.
TEST_F(TermParserTest, ModuleCallMarkers) {
    PTermPtr call = parse("#PRE#foo$geom#(a, B).");
    ASSERT_EQ(call->kind(), kindModuleCall);
    auto& moduleCall = static_cast<PTermModuleCall&>(*call);
    EXPECT_EQ(moduleCall.moduleName(), "geom");
    EXPECT_EQ(moduleCall.flag(), 0);
    // With flag 0 the default printing joins name and module with ':' before the arguments.
    EXPECT_EQ(call->toString(), "foo:geom(a,B)");

    PTermPtr user = parse("#PRE#user:bar#.");
    // The "user:" form sets flag 1 and prints only the bare name.
    EXPECT_EQ(static_cast<PTermModuleCall&>(*user).flag(), 1);
    EXPECT_EQ(user->toString(), "bar");

    // Writer that replaces the whole module call with "<module>"; returning 1 here goes with the
    // default text not appearing in the output.
    struct Writer : PTermWriter {
        int writeModuleCall(std::ostream& out, const PTermModuleCall& c) override {
            out << "<" << c.moduleName() << ">";
            return 1;
        }
    } writer;
    std::ostringstream out;
    call->print(out, &writer);
    EXPECT_EQ(out.str(), "<geom>");
}

// Define provider for the tests: only MAX is known, with value "10". The pass state can be
// switched, and each deferral is counted.
struct Defines : PrologDefineProvider {
    std::optional<std::string> lookupDefine(const std::string& name) override {
        return name == "MAX" ? std::optional<std::string>("10") : std::nullopt;
    }
    bool isFinalPass() override { return finalPass; }
    void deferCurrentModule() override { ++deferred; }
    bool finalPass = false;
    int deferred = 0;
};

// On a pass that is not final, an unknown define reads as the atom def and defers the module once;
// on the final pass it is an error.
TEST_F(TermParserTest, DefineReferences) {
    Defines defines;
    EXPECT_EQ(canonical(*parse("X = #def#MAX#.", &defines)), "'='(X,10)");
    EXPECT_EQ(canonical(*parse("X = #def#MIN#.", &defines)), "'='(X,def)");
    EXPECT_EQ(defines.deferred, 1);
    defines.finalPass = true;
    // Column 9 is where MIN starts, after "X = #def#".
    EXPECT_EQ(errorOf("X = #def#MIN#.", &defines),
              "no definition found for #def#: MIN at 1:9, while reading 'test.pl'");
}

// Builds '-' as yfx 500 by hand. Only the right argument must stay below 500, so the right-nested
// tree needs brackets and the left-nested one does not.
TEST_F(TermParserTest, PrintsWithMinimalParentheses) {
    std::unique_ptr<OperatorDef> minus(OperatorDef::fromTypeWord("yfx", 500));
    minus->addToken("-");
    PTermPtr a(new PTermSimple("a", kindToken)), b(new PTermSimple("b", kindToken)), c(new PTermSimple("c", kindToken));
    PTermPtr right(new PTermOp(minus.get(), a, PTermPtr(new PTermOp(minus.get(), b, c))));
    PTermPtr left(new PTermOp(minus.get(), PTermPtr(new PTermOp(minus.get(), a, b)), c));
    EXPECT_EQ(right->toString(), "a - (b - c)");
    EXPECT_EQ(left->toString(), "a - b - c");
    // a is shared by both trees. Its flag forces brackets even where priority does not need them;
    // only the left tree is checked.
    a->setParentheses();
    EXPECT_EQ(left->toString(), "(a) - b - c");

    struct Case { const char* text; const char* printed; };
    const Case cases[] = {
        {"a:-b,c.", "a :- b, c"},
        {"X=[a,b|T].", "X = [a,b|T]"},
        {"f(X,g(Y),[]).", "f(X,g(Y),[])"},
        {"\\+a.", "\\+ a"},
        {"X=a.b.", "X = a.b"},
        {"X is 1+2*3.", "X is 1 + 2 * 3"},
        {"X is (1+2)*3.", "X is (1 + 2) * 3"},
        {"p:-(a;b),c.", "p :- (a ; b), c"},
        {"{a,b}.", "{a, b}"},
        {"X is a-(b-c)+d*e-f.", "X is a - (b - c) + d * e - f"},
        {"X = a^(b^c)^d.", "X = a ^ (b ^ c) ^ d"},
        {"X = - (- (a-b)).", "X = - (- (a - b))"},
        {"X = - (a-b) * c.", "X = - (a - b) * c"},
        {"X = (a:-b;c->d;e).", "X = (a :- b ; c -> d ; e)"},
    };
    // Each row is parsed and printed; redundant brackets go and needed ones stay, as in "a ^ (b ^
    // c) ^ d".
    for (const auto& k : cases) EXPECT_EQ(parse(k.text)->toString(), k.printed) << k.text;
}

// '-'(1) built without brackets is written so that it does not read back as the number -1.
TEST_F(TermParserTest, MinusOfAnUnsignedNumberKeepsItsBrackets) {
    // For each row the number's parentheses flag is cleared and the term is written and read back.
    // The reread structure must match, so the printer itself adds brackets that stop '-'(1) from
    // reading back as -1.
    for (const char* text : {"X = - (1).", "X = - (2.5).", "X = -(0'a)."}) {
        PTermPtr term = parse(text);
        // arg(1) of '=' is the minus operator; its arg(0) is the number.
        PTermPtr minus = static_cast<PTermOp&>(*term).arg(1);
        static_cast<PTermOp&>(*minus).arg(0)->setParentheses(false);
        PTermPtr reread = parse(term->toString() + ".");
        EXPECT_EQ(canonical(*reread), canonical(*term)) << text << " written " << term->toString();
    }
    PTermPtr integer = parse("X = - (7).");
    // A freshly built integer has no parentheses flag, yet "- (7)" must still be written.
    static_cast<PTermOp&>(*static_cast<PTermOp&>(*integer).arg(1)).setArg(0, new PTermInt(7));
    EXPECT_EQ(integer->toString(), "X = - (7)");
    // A negative number under prefix minus also keeps its brackets.
    EXPECT_EQ(parse("X = - (-1).")->toString(), "X = - (-1)");
}

// Builders create terms from the syntax's system operators; this reader reads empty text and only
// supplies that syntax.
TEST_F(TermParserTest, BuildersOverSystemOperators) {
    StringTokenizer reader("", syntax.get());
    PTermParser parser(reader, nullptr);
    auto atom = [](const char* name) { return PTermPtr(new PTermSimple(name, kindToken)); };
    PTermPtr choice = parser.makeIfThenElse(atom("c"), atom("t"), atom("e"));
    // The if-then-else has priority above a conjunction argument, so it is bracketed inside ','.
    EXPECT_EQ(parser.makeConjunction(atom("a"), choice)->toString(), "a, (c -> t ; e)");
    PTermPtr chain = parser.makeConjunction3(atom("a"), atom("b"), atom("c"));
    PTermPtr same = parser.appendConjunction(chain, atom("d"));
    // Appending to an existing conjunction extends its last link in place and returns the same
    // term.
    EXPECT_EQ(same.get(), chain.get());
    EXPECT_EQ(chain->toString(), "a, b, c, d");
    // A term that is not a conjunction has no last conjunction, so appendConjunction builds a new
    // ',' instead.
    EXPECT_EQ(PTermParser::lastConjunction(atom("x")), nullptr);
    EXPECT_EQ(parser.appendConjunction(atom("x"), atom("y"))->toString(), "x, y");
}

// The rewriter is called on a term before its arguments. A returned replacement is used, and
// untouched subtrees are kept as the same object.
TEST_F(TermParserTest, RewriterVisitsTopDownAndKeepsUnchangedArguments) {
    struct Rename : PTermRewriter {
        PTermPtr rewrite(const PTermPtr& term) override {
            order += term->toString() + ";";
            if (term->kind() == kindToken && static_cast<PTermSimple&>(*term).text() == "a")
                return new PTermSimple("z", kindToken);
            return term;
        }
        std::string order;
    } rename;
    PTermPtr term = parse("f(a, g(b)).");
    PTermPtr kept = static_cast<PTermFunctor&>(*term).arg(1);
    PTermPtr result = rewriteTerm(term, rename);
    EXPECT_EQ(result->toString(), "f(z,g(b))");
    EXPECT_EQ(rename.order, "f(a,g(b));a;g(b);b;");
    // g(b) was returned unchanged, so the result holds the original pointer.
    EXPECT_EQ(static_cast<PTermFunctor&>(*result).arg(1).get(), kept.get());
}

// Operator chains are walked along their spine in a loop: the binary form follows the same
// prefix order as the term written in functional notation, and chains of 100,000 links are
// written, rewritten and unquoted whole.
TEST_F(TermParserTest, OperatorChainsAreWalkedInOrderAtAnyLength) {
    // Gives each name/arity the next index on first lookup; emplace leaves an existing entry, so a
    // repeated lookup returns its first index.
    struct Symbols : PTermSymTable {
        int lookup(const std::string& name, int arity) override {
            return static_cast<int>(names.emplace(name + "/" + std::to_string(arity), names.size()).first->second);
        }
        std::map<std::string, size_t> names;
    };
    // A fresh symbol table per call numbers symbols from zero, so two terms of the same shape
    // write identical bytes.
    auto binary = [](const PTerm& term) {
        Symbols symbols;
        PTermBinaryContext context(symbols);
        std::ostringstream out;
        term.writeBinary(out, context);
        return out.str();
    };
    struct Same { const char* operators; const char* functional; };
    const Same same[] = {
        {"a - b + c * d - e.", "-(+(-(a,b),*(c,d)),e)."},
        {"a ^ (b ^ c) ^ d.", "^(a,^(^(b,c),d))."},
        {"- (- (\\+ a)).", "-(-(\\+(a)))."},
        {"a :- b ; c = d ; e.", ":-(a,;(b,;(=(c,d),e)))."},
    };
    // The operator form and the functional form must give byte-identical binary output.
    for (const auto& k : same) EXPECT_EQ(binary(*parse(k.operators)), binary(*parse(k.functional))) << k.operators;

    struct Visits : PTermRewriter {
        PTermPtr rewrite(const PTermPtr& term) override {
            order += term->toString() + ";";
            return term;
        }
        std::string order;
    } visits;
    rewriteTerm(parse("a - b + c ^ d ^ e."), visits);
    // The visit order is prefix order along the spine: each node first, then its left argument,
    // then its right.
    EXPECT_EQ(visits.order, "a - b + c ^ d ^ e;a - b;a;b;c ^ d ^ e;c;d ^ e;d;e;");

    struct Rename : PTermRewriter {
        PTermPtr rewrite(const PTermPtr& term) override {
            // Matches the quoted text "'a'", since the parsed token keeps its quotes until unquote
            // is called.
            if (term->kind() != kindToken || static_cast<PTermSimple&>(*term).text() != "'a'") return term;
            return new PTermSimple("z", kindToken);
        }
    } rename;
    auto repeated = [](const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += part;
        return text;
    };
    const int links = 100000;
    const char* const chains[] = {" + ", " ^ ", " ; ", "\\ "};
    for (const char* op : chains) {
        bool prefix = op[0] != ' ';
        auto chain = [&](const std::string& leaf) {
            // Prefix: 99,999 operators and then the leaf. Infix: the leaf, then 99,999 repetitions
            // of operator and leaf.
            return prefix ? repeated(op, links - 1) + leaf : leaf + repeated(op + leaf, links - 1);
        };
        std::string text = chain("'a'");
        SCOPED_TRACE(op);
        PTermPtr term = parse(text + ".");
        size_t leaves = prefix ? 1 : links;
        // The expected size counts 5 bytes per leaf and 9 per link. An infix chain gives 100,000 *
        // 5 + 99,999 * 9 = 1,399,991 bytes; the prefix chain gives 5 + 899,991.
        EXPECT_EQ(binary(*term).size(), leaves * 5 + (links - 1) * 9);
        // A separate parse is unquoted in place, so term keeps "'a'" for the rename below to
        // match.
        PTermPtr quoted = parse(text + ".");
        quoted->unquote();
        EXPECT_EQ(quoted->toString(), chain("a"));
        EXPECT_EQ(rewriteTerm(term, rename)->toString(), chain("z"));
    }
}

// Terms parsed before a redefinition must still print and be recognised, after the operators they
// use are redefined twice.
TEST_F(TermParserTest, RedefinedOperatorsOutliveTheirReplacement) {
    PTermPtr before = parse("a = b, c.");
    loadOperatorDirectives(*syntax, ":- op(700, xfx, [=]). :- op(1000, xfy, ',').");
    loadOperatorDirectives(*syntax, ":- op(700, xfx, [=]). :- op(1000, xfy, ',').");
    // The term parsed before the directives still prints with its operators, so its definitions
    // stay usable after being replaced.
    EXPECT_EQ(before->toString(), "a = b, c");
    EXPECT_EQ(parse("x = y, z.")->toString(), "x = y, z");
    StringTokenizer reader("", syntax.get());
    PTermParser parser(reader, nullptr);
    // A conjunction parsed after the redefinition is still found and extended by
    // appendConjunction.
    EXPECT_EQ(parser.appendConjunction(parse("x, y."), PTermPtr(new PTermSimple("w", kindToken)))->toString(),
              "x, y, w");
}

// Directives add operators to the fixture's syntax, and an unknown type word raises ParserError.
TEST_F(TermParserTest, OpDirectivesDefineNewOperators) {
    loadOperatorDirectives(*syntax, ":- op(700, xfx, ===>). :- op(200, fy, [ neg, ~ ]).");
    // neg and ~ are fy 200, so each may take an argument of equal priority, giving nested prefix
    // operators.
    EXPECT_EQ(canonical(*parse("a ===> neg ~ b.")), "'===>'(a,'neg'('~'(b)))");
    try {
        loadOperatorDirectives(*syntax, ":- op(700, xxf, foo).");
        // Reached only if the bad directive did not throw.
        ADD_FAILURE();
    } catch (const ParserError& e) {
        EXPECT_EQ(e.message(), "unsupported operator kind 'xxf'");
    }
}

// The stack priority is the highest priority allowed for the operand: the same as the priority for
// xfy, fy and yf, one less for yfx, xfx, fx and xf. For example, yfx 500 gives 499.
TEST(OperatorDef, PrintsAndStacks) {
    struct Case { const char* type; int priority; Tokens tokens; const char* printed; int stack; };
    const Case cases[] = {
        {"xfy", 1000, {","}, "op(1000,xfy,[','])", 1000},
        {"yfx", 500, {"-"}, "op(500,yfx,['-'])", 499},
        {"xfx", 1200, {":", "-"}, "op(1200,xfx,[':','-'])", 1199},
        {"fy", 900, {"\\", "+"}, "op(900,fy,['\\','+'])", 900},
        {"fx", 600, {"new"}, "op(600,fx,['new'])", 599},
        {"yf", 950, {"&"}, "op(950,yf,['&'])", 950},
        {"xf", 100, {"!"}, "op(100,xf,['!'])", 99},
    };
    for (const auto& c : cases) {
        std::unique_ptr<OperatorDef> def(OperatorDef::fromTypeWord(c.type, c.priority));
        // Each token is printed quoted in the op/3 list, so ":" and "-" give [':','-'].
        for (const auto& t : c.tokens) def->addToken(t);
        std::ostringstream out;
        def->print(out);
        EXPECT_EQ(out.str(), c.printed);
        EXPECT_EQ(def->stackPriority(), c.stack) << c.type;
    }
    // An unknown type word yields null rather than throwing.
    EXPECT_EQ(OperatorDef::fromTypeWord("fxf", 1), nullptr);
}

// A syntax with tries but no operators fails when the system operators are cached, and the message
// names ';'.
TEST(OperatorTable, MissingSystemOperatorIsNamed) {
    TokenizerSyntax bare;
    bare.create_tries(3);
    try {
        cacheSystemOperators(bare);
        ADD_FAILURE();
    } catch (const ParserError& e) {
        EXPECT_EQ(e.message(), "Can't find def for ';' operator");
    }
}

}  // namespace
