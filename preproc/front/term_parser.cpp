#include "front/term_parser.h"

#include "lex/text_helpers.h"

namespace {

constexpr int terminatorPriority = 99999;
constexpr int emptyStackPriority = 100000;
constexpr int maxArgumentPriority = 999;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsVariable(const std::string& text) {
    return !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || text[0] == '_');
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

PTermPtr PTermParser::reduceExpression(const ParseItem& first, int& index) {
    std::vector<PTermPtr> operands;
    std::vector<const OperatorDef*> operators;
    if (first.operand) operands.push_back(first.operand);
    operators.push_back(first.op);
    int current = first.op->stackPriority();
    ParseItem item;
    for (;;) {
        item = ParseItem{};
        item.terminators = first.terminators;
        readItem(item);
        // A prefix operator standing alone opens a new operand: it waits on the stack for
        // that operand and reduces nothing that came before it.
        bool opensOperand = !item.operand && item.op != terminator_.get();
        if (item.operand) operands.push_back(item.operand);
        int next = item.op == terminator_.get() ? terminatorPriority : item.op->priority();
        while (!opensOperand && current < next && !operators.empty()) {
            const OperatorDef* def = operators.back();
            operators.pop_back();
            auto size = static_cast<int>(operands.size());
            if (size < def->arity()) throw makeError("not enough arguments for operator '" + def->text() + "'");
            PTermPtr term(new PTermOp(def));
            auto* op = static_cast<PTermOp*>(term.get());
            for (int i = def->arity(); i > 0; --i) op->addArg(operands[static_cast<size_t>(size - i)]);
            operands.resize(static_cast<size_t>(size - def->arity()));
            checkPriorities(*op);
            operands.push_back(term);
            current = operators.empty() ? emptyStackPriority : operators.back()->stackPriority();
        }
        if (item.op == terminator_.get()) break;
        operators.push_back(item.op);
        current = item.op->stackPriority();
    }
    // An operator left over (one of priority beyond the terminator's) is as wrong as a
    // missing one: nothing may be dropped silently.
    if (operands.size() != 1 || !operators.empty()) throw makeError("error parsing expression");
    index = item.index;
    return operands[0];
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
    if (!readNegativeNumber(item) && !readPrefixOperator(item)) item.operand = parse();
    if (item.op) return;  // a prefix operator standing alone
    if (atTerminator(item)) return;
    OperatorToken* infix = tokenizer_.read_operator(trieInfix);
    if (!infix) {
        tokenizer_.read_token();
        throw makeError("infix operator (e.g. ',') or terminator (e.g. " + quotedTerminators(item.terminators) +
                        ") expected, not '" + tokenizer_.token() + "'");
    }
    item.op = static_cast<const OperatorDef*>(infix);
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
    // The number must start with a digit: "- E" or "- e" is the operator applied to a name.
    if (!number.empty() && isDigit(number[0]) && is_number_text(number)) {
        item.operand = new PTermSimple("-" + number, kindNegative, minus.position);
        return true;
    }
    if (!number.empty()) tokenizer_.push_back_token();
    tokenizer_.push_back_record(minus);
    return false;
}

// A prefix operator: applied (item.op set, no operand), in functional notation, or used as
// an atom; also the #PRE# module call and #def# markers.
bool PTermParser::readPrefixOperator(ParseItem& item) {
    OperatorToken* record = tokenizer_.read_operator(triePrefix);
    if (!record) return false;
    auto* def = static_cast<const OperatorDef*>(record);
    const std::string name = tokenizer_.token();
    const SourcePosition position = tokenizer_.token_position();
    const TokenRecord operatorToken = tokenizer_.current_record();
    tokenizer_.read_token();
    const TokenRecord next = tokenizer_.current_record();
    if (!next.layout && continuesLongerName(def->tokens(), next.text)) {
        // "->(a, b)": the name is the longer one, not the prefix operator it starts with.
        tokenizer_.push_back_token();
        tokenizer_.push_back_record(operatorToken);
        return false;
    }
    if (next.text == "(" && !next.layout) {
        item.operand = readCompound(name, position);
        return true;
    }
    if (next.text.empty() || (next.text.size() == 1 && contains_char(")],;|", next.text[0]))) {
        if (!next.text.empty()) tokenizer_.push_back_token();
        item.operand = new PTermSimple(name, kindToken, position);
        return true;
    }
    if (name == "#" && next.text == "PRE") {
        tokenizer_.expect("#");
        item.operand = readModuleCall(position);
        return true;
    }
    if (name == "#" && next.text == "def") {
        item.operand = readDefine(position);
        return true;
    }
    tokenizer_.push_back_token();
    item.op = def;
    return true;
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
        // A full stop directly followed by a token (or by the end with no layout) is the
        // '.' operator, not the end of the clause.
        TokenRecord dot = tokenizer_.current_record();
        tokenizer_.read_token();
        bool hasNext = !tokenizer_.token().empty();
        bool adjacent = !tokenizer_.layout();
        if (hasNext) tokenizer_.push_back_token();
        if (adjacent) {
            tokenizer_.push_back_record(dot);
            return false;
        }
    }
    item.op = terminator_.get();
    item.index = index_of_char(item.terminators, text[0]);
    return true;
}

// ---- primary terms ----

PTermPtr PTermParser::parse() {
    struct Nesting {
        explicit Nesting(int& depth) : depth(++depth) {}
        ~Nesting() { --depth; }
        int& depth;
    } nesting(depth_);
    if (depth_ > maxNesting) throw makeError("term nested too deeply");
    tokenizer_.select_trie(trieLongNames);
    tokenizer_.read_token_required();
    tokenizer_.select_trie(-1);
    const std::string name = tokenizer_.token();
    const SourcePosition position = tokenizer_.token_position();
    if (name == "[") return readList(position);
    if (name == "{") return readBraceList(position);
    if (name == "(") {
        PTermPtr inner = parseExpression(")");
        inner->setParentheses();
        return inner;
    }
    if (startsVariable(name)) return new PTermSimple(name, kindVariable, position);
    tokenizer_.read_token();
    const std::string& next = tokenizer_.token();
    if (next == "(") {
        if (name[0] == '!') throw makeError("!/0 used as functor name");
        return readCompound(name, position);
    }
    if (startsVariable(next)) {
        PTermPtr variable(new PTermSimple(next, kindVariable, tokenizer_.token_position()));
        return new PTermTyped(name, variable, position);
    }
    if (!next.empty()) tokenizer_.push_back_token();
    return new PTermSimple(name, kindToken, position);
}

// The arguments after "(" up to ")"; "()" gives none.
PTermPtr PTermParser::readCompound(const std::string& name, SourcePosition position) {
    PTermPtr term(new PTermFunctor(name, position));
    auto* functor = static_cast<PTermFunctor*>(term.get());
    if (tokenizer_.accept(")")) return term;
    for (int index = 0; index != 1;) functor->addArg(parseArgument(",)", index));
    return term;
}

PTermPtr PTermParser::readList(const SourcePosition& position) {
    PTermPtr term(new PTermList(position));
    auto* list = static_cast<PTermList*>(term.get());
    if (tokenizer_.accept("]")) return term;
    int index = 0;
    while (index == 0) list->addArg(parseArgument(",|]", index));
    if (index == 1) {
        // The tail is an argument like the elements: "[a|-1]", "[a|b+c]" and "[a|(b,c)]".
        list->addArg(parseArgument(",|]", index));
        list->setTail();
        if (index != 2) throw makeError("expected ']', found '" + tokenizer_.token() + "'");
    }
    return term;
}

PTermPtr PTermParser::readBraceList(const SourcePosition& position) {
    PTermPtr term(new PTermBraceList(position));
    auto* braces = static_cast<PTermBraceList*>(term.get());
    if (tokenizer_.accept("}")) return term;
    for (int index = 0; index != 1;) braces->addArg(parseTerminated(",}", index));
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
    OperatorDef* record = def.release();
    MutableRefCountPtr<OperatorToken> hold(record);
    if (record->text_length() > 1) syntax->add_operator_tokens(trieLongNames, record->tokens(), record);
    syntax->add_operator_tokens(record->position() != 0 ? trieInfix : triePrefix, record->tokens(), record);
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

namespace {
// A conjunction node: an infix ',' (any definition of it, also one read after a redefinition).
PTermOp* asConjunction(PTerm* term) {
    auto* op = dynamic_cast<PTermOp*>(term);
    if (!op || op->arity() != 2) return nullptr;
    const OperatorDef* def = op->operatorDef();
    return def->text() == "," && def->arity() == 2 ? op : nullptr;
}
}  // namespace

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
