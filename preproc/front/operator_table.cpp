#include "front/operator_table.h"

#include "lex/string_tokenizer.h"

// The engine's standard operators first (the same names, priorities and types, so that every
// clause written here reads back in the engine as the term read here; the engine's postfix
// '&' is left out, this reader has no postfix operators), then the translator's own.
const char* const builtinOperatorTable =
    ":- op( 1200, xfx, [ :-, --> ])."
    ":- op( 1200, fx, [ :-, ?- ])."
    ":- op( 1150, fx, [ mode, dynamic, meta_predicate ])."
    ":- op( 1100, xfy, [ ; ])."
    ":- op( 1050, xfy, [ -> ])."
    ":- op( 1000, xfy, [ ',' ])."
    ":- op( 900, fy, [ \\+ ])."
    ":- op( 700, xfx, [ =, \\=, =>, ==, \\==, @<, @=<, @>, @>=, =.., is, =:=, =\\=, <, =<, >, >= ])."
    ":- op( 500, yfx, [ +, -, /\\, \\/ ])."
    ":- op( 400, yfx, [ *, /, //, rem, mod, <<, >> ])."
    ":- op( 200, xfx, [ ** ])."
    ":- op( 200, xfy, [ ^ ])."
    ":- op( 200, fy, [ \\ ])."
    ":- op( 100, xfy, [ @ ])."
    ":- op( 550, xfy, [ : ])."
    ":- op( 500, fx, [ +, - ])."
    ":- op( 500, yfx, [ # ])."
    ":- op( 750, fx, [ +- ])."
    ":- op( 500, fx, [ # ])."
    ":- op( 750, fx, [ +\\ ])."
    ":- op( 750, fx, [ -\\ ])."
    ":- op( 750, fx, [ +-\\ ])."
    ":- op( 700, xfx, [ := ])."
    ":- op( 600, fx, [ new ])."
    ":- op( 600, fx, [ delete ])."
    ":- op( 150, xfy, [ . ]).";

namespace {

void readOperatorName(PTermParser& parser, int priority, const std::string& typeWord) {
    parser.registerOperator(parser.readOperatorDef(priority, typeWord));
}

struct SystemOperatorName {
    SystemOperator index;
    const char* name;
    OperatorTrie trie;
};

constexpr SystemOperatorName systemOperatorNames[] = {
    {sysSemicolon, ";", trieInfix}, {sysComma, ",", trieInfix},   {sysArrow, "->", trieInfix},
    {sysDot, ".", trieInfix},       {sysNew, "new", triePrefix},  {sysDelete, "delete", triePrefix},
    {sysEquals, "=", trieInfix},    {sysAssign, ":=", trieInfix}, {sysIs, "is", trieInfix},
};

}  // namespace

void readOpDirective(PTermParser& parser) {
    Tokenizer& tokens = parser.tokenizer();
    tokens.expect("(");
    int priority = tokens.read_int();
    tokens.expect(",");
    std::string typeWord = tokens.get_token();
    tokens.expect(",");
    if (tokens.accept("[")) {
        if (!tokens.accept("]")) {
            do readOperatorName(parser, priority, typeWord);
            while (tokens.expect_one_of(",]") == ',');
        }
    } else {
        readOperatorName(parser, priority, typeWord);
    }
    tokens.expect_chars(").");
}

void loadOperatorDirectives(TokenizerSyntax& syntax, const std::string& text) {
    StringTokenizer reader(text, &syntax);
    PTermParser parser(reader, nullptr);
    while (reader.has_more_chars()) {
        reader.expect_chars(":-");
        reader.expect("op");
        readOpDirective(parser);
    }
}

void cacheSystemOperators(TokenizerSyntax& syntax) {
    syntax.set_system_operator_count(systemOperatorCount);
    for (const auto& entry : systemOperatorNames) {
        StringTokenizer reader(entry.name, &syntax);
        OperatorToken* record = reader.read_operator(entry.trie);
        if (!record) throw reader.make_error(std::string("Can't find def for '") + entry.name + "' operator");
        syntax.set_system_operator(entry.index, record);
    }
}

MutableRefCountPtr<TokenizerSyntax> makeLogicSyntax() {
    MutableRefCountPtr<TokenizerSyntax> syntax(new TokenizerSyntax);
    syntax->add_separators(",.:;[]{}()+-*/=#<>|^@\\");
    syntax->add_blanks(" \t\r\n");
    syntax->add_comment_chars("%");
    syntax->enable_block_comments();
    syntax->set_end_char('.');
    syntax->create_tries(3);
    loadOperatorDirectives(*syntax, builtinOperatorTable);
    cacheSystemOperators(*syntax);
    return syntax;
}

MutableRefCountPtr<TokenizerSyntax> makeCppSyntax() {
    MutableRefCountPtr<TokenizerSyntax> syntax(new TokenizerSyntax);
    syntax->add_separators(",.:;[]{}()+-*/=#<>|&!^%");
    syntax->add_blanks(" \t\r\n");
    syntax->enable_block_comments();
    syntax->enable_line_comments();
    syntax->set_end_char('.');
    return syntax;
}
