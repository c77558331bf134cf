/*
 * Builds the two tokenizer syntaxes. The logic syntax fills its tries first from the standard
 * operator rows, then from preproc's own op directives, which are marked as the translator's own.
 * Only then are the system operators looked up and cached, since the lookup needs them in the
 * tries. refreshSystemOperators repeats that lookup after later op directives, and readOpDirective
 * is the shared reader of one directive's arguments.
 */
#include "front/operator_table.h"

#include "lex/string_tokenizer.h"
#include "logicore/standard_operators.h"

// preproc's own operators, added to the standard ones: the module-call and define markers,
// the assignment and the object operators, and '.' between an object and its method.
const char* const builtinOperatorTable =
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
    // Each name of a directive is registered as soon as it is read.
    parser.registerOperator(parser.readOperatorDef(priority, typeWord));
}

struct SystemOperatorName {
    SystemOperator index;
    const char* name;
    OperatorTrie trie;
};

// Nine names, each with the trie it is looked up in: 'new' and 'delete' as prefix operators, the
// rest as infix ones.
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
    // '[]' registers nothing; a bare name without brackets registers one operator.
    if (tokens.accept("[")) {
        if (!tokens.accept("]")) {
            do readOperatorName(parser, priority, typeWord);
            while (tokens.expect_one_of(",]") == ',');
        }
    } else {
        readOperatorName(parser, priority, typeWord);
    }
    // The directive must close with ')' followed by '.'.
    tokens.expect_chars(").");
}

void loadStandardOperators(TokenizerSyntax& syntax) {
    for (const auto& row : logicore::standard_operators) {
        // Each row's name is tokenized with this syntax, so a name of symbol characters comes out
        // as several tokens. Every token is added, in order, to the one definition.
        StringTokenizer reader(row.name, &syntax);
        PTermParser parser(reader, nullptr);
        std::unique_ptr<OperatorDef> def(OperatorDef::fromTypeWord(row.type, row.priority));
        if (!def) throw reader.make_error(std::string("unsupported operator kind '") + row.type + "'");
        for (std::string token = reader.get_token_or_eof(); !token.empty(); token = reader.get_token_or_eof())
            def->addToken(token);
        parser.registerOperator(std::move(def));
    }
}

void loadOperatorDirectives(TokenizerSyntax& syntax, const std::string& text, bool translatorOwn) {
    StringTokenizer reader(text, &syntax);
    PTermParser parser(reader, nullptr);
    if (translatorOwn) parser.markTranslatorOwn();
    // Every directive in the text must begin with ':-' and 'op', and reading stops once no
    // characters are left.
    while (reader.has_more_chars()) {
        reader.expect_chars(":-");
        reader.expect("op");
        readOpDirective(parser);
    }
}

void cacheSystemOperators(TokenizerSyntax& syntax) {
    // The count is set before any of the nine entries is stored.
    syntax.set_system_operator_count(systemOperatorCount);
    for (const auto& entry : systemOperatorNames) {
        StringTokenizer reader(entry.name, &syntax);
        OperatorToken* record = reader.read_operator(entry.trie);
        if (!record) throw reader.make_error(std::string("Can't find def for '") + entry.name + "' operator");
        syntax.set_system_operator(entry.index, record);
    }
}

void refreshSystemOperators(TokenizerSyntax& syntax) {
    for (const auto& entry : systemOperatorNames) {
        StringTokenizer reader(entry.name, &syntax);
        OperatorToken* record = reader.read_operator(entry.trie);
        // Only a record whose whole text is the name, and which differs from the cached one,
        // replaces it. No record, or a record for other text, keeps the old entry.
        if (record && record->text() == entry.name && record != syntax.system_operator(entry.index))
            syntax.set_system_operator(entry.index, record);
    }
}

MutableRefCountPtr<TokenizerSyntax> makeLogicSyntax() {
    MutableRefCountPtr<TokenizerSyntax> syntax(new TokenizerSyntax);
    // The symbol characters of logic programs are separators, so that a name never runs on
    // into one ("a&", "b?"): the tries join them into operator names.
    syntax->add_separators(",.:;[]{}()+-*/=#<>|^@\\&?~`");
    syntax->add_blanks(" \t\r\n");
    syntax->add_comment_chars("%");
    syntax->enable_block_comments();
    syntax->set_end_char('.');
    syntax->enable_logic_literals();
    syntax->create_tries(3);
    // Order matters: the standard operators, then preproc's own, then the system lookups, which
    // need both present.
    loadStandardOperators(*syntax);
    loadOperatorDirectives(*syntax, builtinOperatorTable, true);
    cacheSystemOperators(*syntax);
    return syntax;
}

MutableRefCountPtr<TokenizerSyntax> makeCppSyntax() {
    MutableRefCountPtr<TokenizerSyntax> syntax(new TokenizerSyntax);
    // Unlike the logic syntax, '%' and '!' are separators here, and no operators are loaded.
    syntax->add_separators(",.:;[]{}()+-*/=#<>|&!^%");
    syntax->add_blanks(" \t\r\n");
    syntax->enable_block_comments();
    syntax->enable_line_comments();
    syntax->set_end_char('.');
    return syntax;
}
