#include "front/term_parser.h"

#include <cctype>

#include "lex/string_tokenizer.h"
#include "lex/text_helpers.h"

namespace {

constexpr int terminatorPriority = 99999;
constexpr int emptyStackPriority = 100000;
constexpr int maxArgumentPriority = 999;
constexpr int maxListElementPriority = 1000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsVariable(const std::string& text) {
    return !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || text[0] == '_');
}

// A conjunction node: an infix ',' (any definition of it, also one read after a redefinition).
PTermOp* asConjunction(PTerm* term) {
    auto* op = dynamic_cast<PTermOp*>(term);
    if (!op || op->arity() != 2) return nullptr;
    const OperatorDef* def = op->operatorDef();
    return def->text() == "," && def->arity() == 2 ? op : nullptr;
}

// 'a', 'b' for the terminator characters "ab".
std::string quotedTerminators(const std::string& terminators) {
    std::string text;
    for (size_t i = 0; i < terminators.size(); ++i) {
        if (i) text += ", ";
        text += '\'';
        text += terminators[i];
        text += '\'';
    }
    return text;
}

}  // namespace

PTermParser::PTermParser(Tokenizer& tokenizer, PrologDefineProvider* defines)
    : terminator_(new OperatorDef(terminatorPriority)), tokenizer_(tokenizer), defines_(defines) {
    terminator_->addToken("$opterm");
}

PTermParser::~PTermParser() = default;

// ---- errors ----

ParserError PTermParser::makeError(const std::string& message) const { return tokenizer_.make_error(message); }

ParserError PTermParser::makeErrorAt(const std::string& message, const SourcePosition& position) const {
    return tokenizer_.make_error_at(position, message);
}

ParserError PTermParser::makeTermError(const std::string& message, const PTerm& term) const {
    const PTerm* at = &term;
    while (at->position().isUnknown()) {
        auto* composed = dynamic_cast<const PTermComposed*>(at);
        if (!composed || composed->arity() == 0 || !composed->argConst(0)) break;
        at = composed->argConst(0).get();
    }
    return makeErrorAt(message, at->position());
}

// ---- expressions ----

PTermPtr PTermParser::parseExpression(const std::string& terminators) {
    int index = -1;
    return parseTerminated(terminators, index);
}

PTermPtr PTermParser::parseArgument(const std::string& terminators, int& index) {
    PTermPtr argument = parseTerminated(terminators, index);
    // As the engine reads them: an operator above 999 in an argument needs brackets.
    if (argument->checkedPriority() > maxArgumentPriority)
        throw makeTermError("argument (" + argument->toString() + ") wrong priority: above " +
                                std::to_string(maxArgumentPriority) + " it needs brackets",
                            *argument);
    return argument;
}

// As the engine reads them, a list element and the tail after '|' may be operator terms up to
// priority 1000 ("[a spy b]" after op(1000, yfx, spy)); a postfix operator applies there
// whatever its priority. Above that they need brackets.
PTermPtr PTermParser::parseListElement(int& index) {
    PTermPtr element = parseTerminated(",|]", index);
    const auto* op = dynamic_cast<const PTermOp*>(element.get());
    const bool postfix = op && !op->parentheses() && op->operatorDef()->isPostfix() && op->arity() == 1;
    if (!postfix && element->checkedPriority() > maxListElementPriority)
        throw makeTermError("list element (" + element->toString() + ") wrong priority: above " +
                                std::to_string(maxListElementPriority) + " it needs brackets",
                            *element);
    return element;
}

PTermPtr PTermParser::parseTerminated(const std::string& terminators, int& index) {
    ParseItem first;
    first.terminators = terminators;
    readItem(first);
    if (first.op == terminator_.get()) {
        index = first.index;
        return first.operand;
    }
    return reduceExpression(first, index);
}

// Operators wait on a stack until one that binds less tightly (or the terminator) comes. A
// postfix operator takes its operand at once; another operator or the terminator follows it.
PTermPtr PTermParser::reduceExpression(const ParseItem& first, int& index) {
    std::vector<PTermPtr> operands;
    std::vector<const OperatorDef*> operators;
    ParseItem item = first;
    for (;;) {
        // A prefix operator standing alone opens a new operand: it waits on the stack for
        // that operand and reduces nothing that came before it.
        const bool terminated = item.op == terminator_.get();
        const bool opensOperand = item.op->isPrefix();
        if (item.operand) operands.push_back(item.operand);
        const int next = terminated ? terminatorPriority : item.op->priority();
        while (!opensOperand && !operators.empty() && operators.back()->stackPriority() < next)
            reduceTop(operators, operands);
        if (terminated) break;
        operators.push_back(item.op);
        const bool postfix = item.op->isPostfix();
        item = ParseItem{};
        item.terminators = first.terminators;
        if (postfix) {
            reduceTop(operators, operands);
            readOperator(item);
        } else {
            readItem(item);
        }
    }
    // An operator left over (one of priority beyond the terminator's) is as wrong as a
    // missing one: nothing may be dropped silently.
    if (operands.size() != 1 || !operators.empty()) throw makeError("error parsing expression");
    index = item.index;
    return operands[0];
}

// The operator on top of the stack applied to its operands, which it replaces.
void PTermParser::reduceTop(std::vector<const OperatorDef*>& operators, std::vector<PTermPtr>& operands) const {
    const OperatorDef* def = operators.back();
    operators.pop_back();
    const auto size = static_cast<int>(operands.size());
    if (size < def->arity()) throw makeError("not enough arguments for operator '" + def->text() + "'");
    PTermPtr term(new PTermOp(def));
    auto* op = static_cast<PTermOp*>(term.get());
    for (int i = def->arity(); i > 0; --i) op->addArg(operands[static_cast<size_t>(size - i)]);
    operands.resize(static_cast<size_t>(size - def->arity()));
    checkPriorities(*op);
    operands.push_back(term);
}

void PTermParser::checkPriorities(const PTermOp& term) const {
    const OperatorDef* def = term.operatorDef();
    for (int i = 0; i < term.arity(); ++i) {
        const PTermPtr& arg = term.argConst(i);
        int q = arg->checkedPriority();
        if (q > def->priority() || (q == def->priority() && def->strict(i)))
            throw makeTermError("arg " + std::to_string(i) + " (" + arg->toString() + ") of '" + def->text() +
                                    "' wrong priority",
                                term);
    }
}

// ---- items ----

void PTermParser::readItem(ParseItem& item) {
    item.operand = nullptr;
    item.op = nullptr;
    item.index = -1;
    if (pendingOperand_) {
        item.operand = pendingOperand_;
        pendingOperand_ = PTermPtr();
    } else if (!readSymbolName(item) && !readNegativeNumber(item) && !readPrefixOperator(item)) {
        item.operand = parse();
    }
    if (item.op) return;  // a prefix operator standing alone
    readOperator(item);
}

// After an operand: the terminator, or an infix or postfix operator.
void PTermParser::readOperator(ParseItem& item) {
    if (atTerminator(item)) return;
    const OperatorDef* infix = readOperatorName(trieInfix);
    if (!infix) {
        tokenizer_.read_token();
        throw makeError("infix operator (e.g. ',') or terminator (e.g. " + quotedTerminators(item.terminators) +
                        ") expected, not '" + tokenizer_.token() + "'");
    }
    item.op = infix;
}

// The operator of trie n that the next tokens name, also one written in quotes ('-', ':-'),
// which is the same operator; null with the tokens unread when there is none.
const OperatorDef* PTermParser::readOperatorName(int trie) {
    if (OperatorToken* record = tokenizer_.read_operator(trie)) return static_cast<const OperatorDef*>(record);
    tokenizer_.read_token();
    const std::string& text = tokenizer_.token();
    const OperatorDef* def = nullptr;
    if (text.size() >= 3 && text.front() == '\'' && text.back() == '\'') {
        const std::string name = text.substr(1, text.size() - 2);
        if (name.find_first_of("'\\") == std::string::npos && tokenizer_.get_syntax()->names_operator(name)) {
            StringTokenizer reader(name, tokenizer_.get_syntax());
            auto* found = static_cast<const OperatorDef*>(reader.read_operator(trie));
            if (found && found->text() == name && !found->translatorOwn()) def = found;
        }
    }
    if (!def && !text.empty()) tokenizer_.push_back_token();
    return def;
}

namespace {
// Symbol characters: written together they make one name, whatever operators they contain.
bool isSymbolText(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!is_symbol_char(c)) return false;
    return true;
}
}  // namespace

// The tokens of the symbol characters written together from here on (none when the next token
// is no symbol token); they are read. A full stop inside them is one of them ("=..", "+++."),
// not the end of the clause.
std::vector<TokenRecord> PTermParser::readSymbolRun() {
    std::vector<TokenRecord> run;
    for (;;) {
        tokenizer_.read_token();
        const TokenRecord token = tokenizer_.current_record();
        if (token.text.empty()) break;
        if (!isSymbolText(token.text) || (!run.empty() && token.layout)) {
            tokenizer_.push_back_token();
            break;
        }
        run.push_back(token);
    }
    return run;
}

// Whether a run of symbol tokens is one name that no operator has: +++, =+=, -\+.
bool PTermParser::isPlainSymbolName(const std::vector<TokenRecord>& run) const {
    if (run.size() < 2) return false;
    TokenTrie* node = tokenizer_.get_syntax()->trie(trieLongNames);
    for (const TokenRecord& token : run) node = node ? node->find_child(token.text) : nullptr;
    return !(node && node->value());
}

void PTermParser::pushBack(const std::vector<TokenRecord>& tokens) {
    for (size_t i = tokens.size(); i-- > 0;) tokenizer_.push_back_record(tokens[i]);
}

// Where an operand may stand, symbol characters written together that make no operator name
// are one name, as the engine reads them, not operators that follow each other.
bool PTermParser::readSymbolName(ParseItem& item) {
    const std::vector<TokenRecord> run = readSymbolRun();
    if (!isPlainSymbolName(run)) {
        pushBack(run);
        return false;
    }
    std::string name;
    for (const TokenRecord& token : run) name += token.text;
    tokenizer_.read_token();
    const TokenRecord next = tokenizer_.current_record();
    if (next.text == "(" && !next.layout) {
        const Nesting nesting(*this);
        item.operand = readCompound(name, run.front().position);
        return true;
    }
    if (!next.text.empty()) tokenizer_.push_back_token();
    item.operand = nameTerm(name, run.front().position);
    return true;
}

// "-" followed by a number, with or without layout between them.
bool PTermParser::readNegativeNumber(ParseItem& item) {
    tokenizer_.read_token();
    if (tokenizer_.token() != "-") {
        if (!tokenizer_.token().empty()) tokenizer_.push_back_token();
        return false;
    }
    TokenRecord minus = tokenizer_.current_record();
    tokenizer_.read_token();
    const std::string& number = tokenizer_.token();
    // Only a number starts with a digit: "- E" or "- e" is the operator applied to a name.
    if (!number.empty() && isDigit(number[0])) {
        item.operand = new PTermSimple("-" + number, kindNegative, minus.position);
        return true;
    }
    if (!number.empty()) tokenizer_.push_back_token();
    tokenizer_.push_back_record(minus);
    return false;
}

// A prefix operator: applied (item.op set, no operand), in functional notation, or used as
// an atom (before a closing bracket, a separator, the terminator or an operator that cannot
// start an operand); also the #PRE# module call and #def# markers.
bool PTermParser::readPrefixOperator(ParseItem& item) {
    const OperatorDef* def = readOperatorName(triePrefix);
    if (!def) return false;
    const std::string name = tokenizer_.token();
    const SourcePosition position = tokenizer_.token_position();
    const TokenRecord operatorToken = tokenizer_.current_record();
    tokenizer_.read_token();
    const TokenRecord next = tokenizer_.current_record();
    if (!next.layout && name[0] != '\'' && continuesLongerName(def->tokens(), next.text)) {
        // "->(a, b)": the name is the longer one, not the prefix operator it starts with.
        tokenizer_.push_back_token();
        tokenizer_.push_back_record(operatorToken);
        return false;
    }
    if (next.text == "(" && !next.layout) {
        // The engine has no operator of the translator's own: there it is a plain call.
        const Nesting nesting(*this);
        item.operand = def->translatorOwn() ? readCompound(name, position) : readOperatorCall(name, position);
        // Brackets that hold one operand above priority 999 start the operand of the operator.
        if (!item.operand) item.op = def;
        return true;
    }
    // The markers are #PRE# and #def#: "# PRE" or "# def" without the second '#' is no marker.
    const bool marker = name == "#" && (next.text == "PRE" || next.text == "def") && hashFollows();
    if (marker && next.text == "PRE") {
        tokenizer_.expect("#");
        item.operand = readModuleCall(position);
        return true;
    }
    if (marker) {
        item.operand = readDefine(position);
        return true;
    }
    if (!next.text.empty()) tokenizer_.push_back_record(next);
    // preproc's own '#' is an operator only to start those markers; elsewhere it is the atom it
    // is for the engine ("# + a" is +(#, a)). Once an op directive has made '#' a prefix
    // operator, it is that operator as in the engine.
    const bool markerOnly = name == "#" && def->translatorOwn();
    if (next.text.empty() || markerOnly || endsOperand(item.terminators)) {
        item.operand = nameTerm(name, position);
        return true;
    }
    if (!readInfixCall(item, def, name, position)) item.op = def;
    return true;
}

// After a prefix operator: an infix operator's name written as a call, "- =:=(a, b)". Its
// brackets hold arguments, and the call is the prefix operator's operand; or they hold one
// operand above priority 999, "- =:=(a -> b)": then the prefix operator is an atom, the left
// operand of the infix operator, and the bracketed term its right operand.
bool PTermParser::readInfixCall(ParseItem& item, const OperatorDef* prefix, const std::string& prefixName,
                                const SourcePosition& prefixPosition) {
    NameUse use = NameUse::asOperator;
    const OperatorDef* infix = peekOperator(trieInfix, use);
    if (!infix || use != NameUse::asCall) return false;
    const OperatorDef* alike = peekOperator(triePrefix, use);
    if (alike && alike->text() == infix->text()) return false;
    readOperatorName(trieInfix);
    const std::string name = tokenizer_.token();
    const SourcePosition position = tokenizer_.token_position();
    tokenizer_.expect("(");
    const Nesting nesting(*this);
    PTermPtr call = readOperatorCall(name, position);
    if (call) {
        item.op = prefix;
        pendingOperand_ = call;
    } else {
        item.operand = nameTerm(prefixName, prefixPosition);
        item.op = infix;
    }
    return true;
}

// Whether the next token ends an operand: a closing bracket, a separator, the end of the
// clause, another terminator, or an infix or postfix operator that is no prefix operator too
// (in "- = a" the minus is an atom, in "- - a" and "- mod(a)" an operator).
bool PTermParser::endsOperand(const std::string& terminators) {
    tokenizer_.read_token();
    const std::string next = tokenizer_.token();
    if (next.empty()) return true;
    tokenizer_.push_back_token();
    if (next == ".") return atClauseEnd();
    if (next == ";" && callFollows(next)) return false;
    if (next.size() == 1 && (contains_char(")]},;|", next[0]) || contains_char(terminators, next[0]))) return true;
    const std::vector<TokenRecord> run = readSymbolRun();
    pushBack(run);
    if (isPlainSymbolName(run)) return false;
    NameUse use = NameUse::asOperator;
    const OperatorDef* infix = peekOperator(trieInfix, use);
    // A call is an operand; so is an infix operator's name before a closing bracket, whereas a
    // postfix operator there applies to the name before it.
    if (!infix || use == NameUse::asCall || (use == NameUse::asAtom && !infix->isPostfix())) return false;
    // A name that is an infix and a prefix operator ("- - a") is the prefix one here; so is a
    // longer prefix operator's name that starts with the infix one's tokens ("- @@ a" after
    // op(500, fx, @@), beside the infix '@').
    const OperatorDef* prefix = peekOperator(triePrefix, use);
    return !(prefix && prefix->text().size() >= infix->text().size());
}

// The operator of trie n that the next tokens name, or null; the tokens stay unread. use tells
// what follows the name: an opening bracket directly (a call), a closing bracket, a separator
// or the end of the clause (an atom), or anything else.
const OperatorDef* PTermParser::peekOperator(int trie, NameUse& use) {
    const OperatorDef* def = readOperatorName(trie);
    if (!def) return nullptr;
    const TokenRecord first = tokenizer_.current_record();
    tokenizer_.read_token();
    const TokenRecord after = tokenizer_.current_record();
    if (!after.text.empty()) tokenizer_.push_back_token();
    if (after.text == "(" && !after.layout)
        use = NameUse::asCall;
    else if (after.text.empty() || (after.text.size() == 1 && contains_char(")]},|", after.text[0])) ||
             (after.text == "." && atClauseEnd()))
        use = NameUse::asAtom;
    else
        use = NameUse::asOperator;
    if (first.text[0] == '\'') {
        tokenizer_.push_back_record(first);
        return def;
    }
    for (int i = def->tokenCount() - 1; i > 0; --i) tokenizer_.push_back_record({0, def->token(i), first.position});
    tokenizer_.push_back_record({first.layout, def->token(0), first.position});
    return def;
}

// Whether the next token, `text`, is directly followed by an opening bracket: a call.
bool PTermParser::callFollows(const std::string& text) {
    tokenizer_.read_token();
    const TokenRecord name = tokenizer_.current_record();
    tokenizer_.read_token();
    const bool call = name.text == text && tokenizer_.token() == "(" && !tokenizer_.layout();
    if (!tokenizer_.token().empty()) tokenizer_.push_back_token();
    tokenizer_.push_back_record(name);
    return call;
}

// Whether the next token is '#'; it stays unread.
bool PTermParser::hashFollows() {
    tokenizer_.read_token();
    const bool hash = tokenizer_.token() == "#";
    if (!tokenizer_.token().empty()) tokenizer_.push_back_token();
    return hash;
}

// Whether the next token is a full stop that ends the clause: one followed by layout or by
// the end of the text.
bool PTermParser::atClauseEnd() {
    tokenizer_.read_token();
    const TokenRecord dot = tokenizer_.current_record();
    if (dot.text != ".") {
        if (!dot.text.empty()) tokenizer_.push_back_token();
        return false;
    }
    tokenizer_.read_token();
    const bool ends = tokenizer_.token().empty() || tokenizer_.layout();
    if (!tokenizer_.token().empty()) tokenizer_.push_back_token();
    tokenizer_.push_back_record(dot);
    return ends;
}

// Whether an operator name of more than one token goes on from `tokens` with `next`.
bool PTermParser::continuesLongerName(const std::vector<std::string>& tokens, const std::string& next) {
    if (next.empty()) return false;
    TokenTrie* node = tokenizer_.get_syntax()->trie(trieLongNames);
    for (const std::string& token : tokens) {
        if (node == nullptr) return false;
        node = node->find_child(token);
    }
    return node != nullptr && node->find_child(next) != nullptr;
}

bool PTermParser::atTerminator(ParseItem& item) {
    tokenizer_.read_token();
    const std::string text = tokenizer_.token();
    if (text.size() != 1 || !contains_char(item.terminators, text[0])) {
        if (!text.empty()) tokenizer_.push_back_token();
        return false;
    }
    if (text == ".") {
        // A full stop directly followed by a token is the '.' operator, not the end of the
        // clause; at the end of the text it ends the clause.
        tokenizer_.push_back_token();
        if (!atClauseEnd()) return false;
        tokenizer_.read_token();
    }
    item.op = terminator_.get();
    item.index = index_of_char(item.terminators, text[0]);
    return true;
}

// ---- primary terms ----

PTermParser::Nesting::Nesting(PTermParser& parser) : depth(parser.depth_) {
    if (depth >= maxNesting) throw parser.makeError("term nested too deeply");
    ++depth;
}

PTermParser::Nesting::~Nesting() { --depth; }

PTermPtr PTermParser::parse() {
    const Nesting nesting(*this);
    {
        // Names of several tokens arrive as one here; the trie is let go also when the text
        // ends, for the tokenizer reads on (the next source of a session).
        struct LongNames {
            explicit LongNames(Tokenizer& tokenizer) : tokenizer(tokenizer) { tokenizer.select_trie(trieLongNames); }
            ~LongNames() { tokenizer.select_trie(-1); }
            Tokenizer& tokenizer;
        } longNames(tokenizer_);
        tokenizer_.read_token_required();
    }
    const std::string name = tokenizer_.token();
    const SourcePosition position = tokenizer_.token_position();
    if (name == "[" || name == "{") {
        // [] and {} are names too: "[](a)" and "{}(a, b)" are calls.
        const std::string close = name == "[" ? "]" : "}";
        if (!tokenizer_.accept(close)) return name == "[" ? readList(position) : readBraceList(position);
        tokenizer_.read_token();
        if (tokenizer_.token() == "(" && !tokenizer_.layout()) return readCompound(name + close, position);
        if (!tokenizer_.token().empty()) tokenizer_.push_back_token();
        if (name == "[") return new PTermList(position);
        return new PTermBraceList(position);
    }
    if (name == "(") {
        PTermPtr inner = parseExpression(")");
        inner->setParentheses();
        return inner;
    }
    if (startsVariable(name)) return new PTermSimple(name, kindVariable, position);
    // Separators are no names; as an atom a comma is written ','.
    if (name.size() == 1 && contains_char(",|)]}", name[0])) throw makeError("unexpected '" + name + "'");
    tokenizer_.read_token();
    const std::string& next = tokenizer_.token();
    if (next == "(") {
        if (name[0] == '!') throw makeError("!/0 used as functor name");
        return readCompound(name, position);
    }
    // A type name is a word (a class or a basic type): "-> X" is no typed variable.
    if (startsVariable(next) && name[0] >= 'a' && name[0] <= 'z') {
        PTermPtr variable(new PTermSimple(next, kindVariable, tokenizer_.token_position()));
        return new PTermTyped(name, variable, position);
    }
    if (!next.empty()) tokenizer_.push_back_token();
    return nameTerm(name, position);
}

// A name or a number; a name that is an operator (quoted or not) is marked as one.
PTermPtr PTermParser::nameTerm(const std::string& name, const SourcePosition& position) const {
    auto* term = new PTermSimple(name, kindToken, position);
    const std::string bare = name.size() >= 2 && name[0] == '\'' ? unquoted(name) : name;
    term->setOperatorName(tokenizer_.get_syntax()->names_operator(bare));
    return term;
}

// The arguments after "(" up to ")"; "()" gives none.
PTermPtr PTermParser::readCompound(const std::string& name, SourcePosition position) {
    PTermPtr term(new PTermFunctor(name, position));
    auto* functor = static_cast<PTermFunctor*>(term.get());
    if (tokenizer_.accept(")")) return term;
    for (int index = 0; index != 1;) functor->addArg(parseArgument(",)", index));
    return term;
}

// An operator's name written as a call, "-(a, b)", after the opening bracket. Brackets that hold
// one operand above priority 999, as in "\+(a ; b) = c", make no call: null, and that operand,
// in brackets, waits to be read as the next operand ("\+ ((a ; b) = c)").
PTermPtr PTermParser::readOperatorCall(const std::string& name, SourcePosition position) {
    PTermPtr term(new PTermFunctor(name, position));
    auto* functor = static_cast<PTermFunctor*>(term.get());
    if (tokenizer_.accept(")")) return term;
    PTermPtr inner = parseExpression(")");
    std::vector<PTermPtr> arguments;
    PTermPtr rest = inner;
    for (PTermOp* link; !rest->parentheses() && (link = asConjunction(rest.get())); rest = link->arg(1))
        arguments.push_back(link->arg(0));
    arguments.push_back(rest);
    bool plain = true;
    for (const PTermPtr& argument : arguments) plain = plain && argument->checkedPriority() <= maxArgumentPriority;
    if (!plain) {
        inner->setParentheses();
        pendingOperand_ = inner;
        return PTermPtr();
    }
    for (const PTermPtr& argument : arguments) functor->addArg(argument);
    return term;
}

PTermPtr PTermParser::readList(const SourcePosition& position) {
    PTermPtr term(new PTermList(position));
    auto* list = static_cast<PTermList*>(term.get());
    if (tokenizer_.accept("]")) return term;
    int index = 0;
    while (index == 0) list->addArg(parseListElement(index));
    if (index == 1) {
        // The tail is read as the elements are: "[a|-1]", "[a|b+c]" and "[a|(b,c)]".
        list->addArg(parseListElement(index));
        list->setTail();
        if (index != 2) throw makeError("expected ']', found '" + tokenizer_.token() + "'");
    }
    return term;
}

// The braces hold one term, commas included as operators: {a *-> b, c} is {a *-> (b, c)}.
PTermPtr PTermParser::readBraceList(const SourcePosition& position) {
    PTermPtr term(new PTermBraceList(position));
    static_cast<PTermBraceList*>(term.get())->addArg(parseExpression("}"));
    return term;
}

// After #PRE#: user:Goal# or name$module#Goal.
PTermPtr PTermParser::readModuleCall(const SourcePosition& position) {
    const std::string word = tokenizer_.get_token();
    if (word == "user") {
        tokenizer_.expect(":");
        PTermPtr call(new PTermModuleCall(1, position));
        tokenizer_.read_token_required();
        if (tokenizer_.token() == "(") {
            tokenizer_.push_back_token();
            static_cast<PTermModuleCall*>(call.get())->addArg(parse());
            tokenizer_.expect("#");
        } else {
            static_cast<PTermModuleCall*>(call.get())->addArg(readModuleGoal(tokenizer_.token()));
        }
        return call;
    }
    if (word == "EOF") throw makeError("unexpected end of file");
    auto dollar = word.find('$', 1);
    if (dollar == std::string::npos) throw makeError("no $ sign in module call '" + word + "'");
    PTermPtr call(new PTermModuleCall(0, position));
    auto* moduleCall = static_cast<PTermModuleCall*>(call.get());
    moduleCall->setModuleName(word.substr(dollar + 1));
    moduleCall->addArg(readModuleGoal(word.substr(0, dollar)));
    return call;
}

PTermPtr PTermParser::readModuleGoal(std::string name) {
    tokenizer_.expect("#");
    tokenizer_.read_token();
    if (tokenizer_.token() == "(") return readCompound(name, tokenizer_.token_position());
    if (!tokenizer_.token().empty()) tokenizer_.push_back_token();
    tokenizer_.push_back_text(name);
    return parse();
}

// After #def: #NAME# gives the defined value as an atom.
PTermPtr PTermParser::readDefine(const SourcePosition& position) {
    tokenizer_.expect("#");
    const std::string name = tokenizer_.get_token();
    std::optional<std::string> value = defines_ ? defines_->lookupDefine(name) : std::nullopt;
    PTermPtr operand;
    if (value) {
        operand = new PTermSimple(*value, kindToken, position);
    } else if (!defines_ || defines_->isFinalPass()) {
        throw makeError("no definition found for #def#: " + name);
    } else {
        defines_->deferCurrentModule();
        operand = new PTermSimple("def", kindToken, position);
    }
    tokenizer_.expect("#");
    return operand;
}

// ---- operator definitions ----

std::unique_ptr<OperatorDef> PTermParser::readOperatorDef(int priority, const std::string& typeWord) {
    std::unique_ptr<OperatorDef> def(OperatorDef::fromTypeWord(typeWord, priority));
    if (!def) throw makeError("unsupported operator kind '" + typeWord + "'");
    for (;;) {
        std::string token = tokenizer_.get_token();
        if (token == "," || token == "]" || token == ")") {
            tokenizer_.push_back_token();
            return def;
        }
        def->addToken(unquoted(token));
    }
}

void PTermParser::registerOperator(std::unique_ptr<OperatorDef> def) {
    TokenizerSyntax* syntax = tokenizer_.get_syntax();
    if (translatorOwn_) def->setTranslatorOwn();
    OperatorDef* record = def.release();
    MutableRefCountPtr<OperatorToken> hold(record);
    if (record->text_length() > 1) syntax->add_operator_tokens(trieLongNames, record->tokens(), record);
    placeOperator(*syntax, record->position() != 0 ? trieInfix : triePrefix, record->tokens(), record);
}

namespace {
bool isSymbolName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!is_symbol_char(c)) return false;
    return true;
}

bool isLetterName(const std::string& name) {
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}
}  // namespace

std::vector<std::string> PTermParser::operatorTokens(const std::string& written) const {
    const std::string name = unquoted(written);
    if (isSymbolName(name) || isLetterName(name) || name == ";" || name == "!" || name == "|") {
        StringTokenizer reader(name, tokenizer_.get_syntax());
        std::vector<std::string> tokens;
        std::string joined;
        for (std::string token = reader.get_token_or_eof(); !token.empty(); token = reader.get_token_or_eof()) {
            tokens.push_back(token);
            joined += token;
        }
        if (joined == name) return tokens;
    }
    // Only written in quotes is it one name: the quoted token itself is looked up.
    return {"'" + name + "'"};
}

void PTermParser::checkOperatorName(const std::string& name, const OperatorDef& kind,
                                    const std::vector<std::string>& tokens, const SourcePosition& position) const {
    if (name == ",") throw makeErrorAt("operator ',' can't be changed", position);
    if (name == "|" && !(kind.isInfix() && (kind.priority() == 0 || kind.priority() > 1000)))
        throw makeErrorAt("'|' can only be an infix operator of a priority above 1000", position);
    if (name == "{}") throw makeErrorAt("'" + name + "' can't be an operator", position);
    if (kind.priority() == 0 || kind.isPrefix()) return;
    // preproc's own operators (':=', '#', '.') are unknown to the engine, which lets a source
    // define a postfix operator of their names; the source's definition then replaces them.
    auto* other = static_cast<const OperatorDef*>(tokenizer_.get_syntax()->operator_at(trieInfix, tokens));
    if (other && !other->translatorOwn() && other->isPostfix() != kind.isPostfix())
        throw makeErrorAt("operator '" + name + "' can't be both an infix and a postfix operator", position);
}

void PTermParser::defineOperators(int priority, const std::string& typeWord, const std::vector<std::string>& names,
                                  const SourcePosition& position, OperatorLog* log) {
    std::unique_ptr<OperatorDef> kind(OperatorDef::fromTypeWord(typeWord, priority));
    if (!kind) throw makeErrorAt("unsupported operator kind '" + typeWord + "'", position);
    if (priority < 0 || priority > 1200)
        throw makeErrorAt("operator priority must be from 0 to 1200, not " + std::to_string(priority), position);
    std::vector<std::vector<std::string>> tokenLists;
    for (const std::string& written : names) {
        tokenLists.push_back(operatorTokens(written));
        checkOperatorName(unquoted(written), *kind, tokenLists.back(), position);
    }
    TokenizerSyntax* syntax = tokenizer_.get_syntax();
    const int trie = kind->isPrefix() ? triePrefix : trieInfix;
    for (const auto& tokens : tokenLists) {
        MutableRefCountPtr<OperatorToken> record;
        if (priority > 0) {
            std::unique_ptr<OperatorDef> def(OperatorDef::fromTypeWord(typeWord, priority));
            for (const std::string& token : tokens) def->addToken(token);
            record = def.release();
            syntax->add_operator_name(unquoted(record->text()));
        } else {
            // Priority 0 removes the name's operator of this kind only (postfix is not infix).
            auto* present = static_cast<const OperatorDef*>(syntax->operator_at(trie, tokens));
            if (!present || present->isPostfix() != kind->isPostfix()) continue;
        }
        changeOperator(trie, tokens, record.get(), log);
        // Trie 0 joins a longer name into one token while the name is an operator of any kind.
        OperatorToken* standing = syntax->operator_at(trieInfix, tokens);
        if (!standing) standing = syntax->operator_at(triePrefix, tokens);
        std::string joined;
        for (const std::string& token : tokens) joined += token;
        if (joined.size() > 1) changeOperator(trieLongNames, tokens, standing, log);
    }
}

void PTermParser::changeOperator(int trie, const std::vector<std::string>& tokens, OperatorToken* record,
                                 OperatorLog* log) {
    TokenizerSyntax& syntax = *tokenizer_.get_syntax();
    MutableRefCountPtr<OperatorToken> before(syntax.operator_at(trie, tokens));
    if (before.get() == record) return;
    placeOperator(syntax, trie, tokens, record);
    if (log) log->push_back(OperatorChange{trie, tokens, before, MutableRefCountPtr<OperatorToken>(record)});
}

void placeOperator(TokenizerSyntax& syntax, int n, const std::vector<std::string>& tokens, OperatorToken* record) {
    OperatorToken* before = syntax.operator_at(n, tokens);
    syntax.set_operator(n, tokens, record);
    if (n == trieLongNames) return;
    if (before && before != record) static_cast<OperatorDef*>(before)->setRetired(true);
    if (record) static_cast<OperatorDef*>(record)->setRetired(false);
}

void revertOperatorChanges(TokenizerSyntax& syntax, OperatorLog& log) {
    for (auto change = log.rbegin(); change != log.rend(); ++change)
        if (syntax.operator_at(change->trie, change->tokens) == change->after.get())
            placeOperator(syntax, change->trie, change->tokens, change->before.get());
    log.clear();
}

// ---- builders ----

const OperatorDef* PTermParser::systemOperator(SystemOperator which) const {
    OperatorToken* record = tokenizer_.get_syntax()->system_operator(which);
    if (!record) throw makeError("system operator " + std::to_string(which) + " is not defined");
    return static_cast<const OperatorDef*>(record);
}

PTermPtr PTermParser::makeConjunction(const PTermPtr& a, const PTermPtr& b) const {
    return new PTermOp(systemOperator(sysComma), a, b);
}

PTermPtr PTermParser::makeConjunction3(const PTermPtr& a, const PTermPtr& b, const PTermPtr& c) const {
    return makeConjunction(a, makeConjunction(b, c));
}

PTermPtr PTermParser::makeIfThenElse(const PTermPtr& condition, const PTermPtr& then,
                                     const PTermPtr& otherwise) const {
    PTermPtr arrow(new PTermOp(systemOperator(sysArrow), condition, then));
    PTermPtr choice(new PTermOp(systemOperator(sysSemicolon), arrow, otherwise));
    choice->setParentheses();
    return choice;
}

PTermOp* PTermParser::lastConjunction(const PTermPtr& term) {
    PTermOp* last = nullptr;
    for (PTermOp* node = asConjunction(term.get()); node; node = asConjunction(node->arg(1).get())) last = node;
    return last;
}

PTermPtr PTermParser::appendConjunction(const PTermPtr& chain, const PTermPtr& goal) const {
    PTermOp* last = lastConjunction(chain);
    if (!last) return makeConjunction(chain, goal);
    last->setArg(1, makeConjunction(last->arg(1), goal));
    return chain;
}
