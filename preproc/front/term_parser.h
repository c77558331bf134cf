// The operator-precedence parser that turns tokens of the logic syntax into terms, with the
// builders the translator uses for conjunctions and if-then-else.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "front/operator_def.h"
#include "front/pterm.h"
#include "lex/tokenizer.h"

// The tries of the logic syntax.
enum OperatorTrie { trieLongNames = 0, triePrefix = 1, trieInfix = 2 };

// The nine operators the translator builds terms with, by their index in the syntax's cache.
enum SystemOperator {
    sysSemicolon = 0,
    sysComma = 1,
    sysArrow = 2,
    sysDot = 3,
    sysNew = 4,
    sysDelete = 5,
    sysEquals = 6,
    sysAssign = 7,
    sysIs = 8,
    systemOperatorCount = 9,
};

// Answers #def# references while a module is translated.
class PrologDefineProvider {
public:
    virtual std::optional<std::string> lookupDefine(const std::string& name) = 0;
    // True in the second or a later pass over the current module.
    virtual bool isFinalPass() = 0;
    // Marks the current module for another pass and switches its output off.
    virtual void deferCurrentModule() = 0;

protected:
    ~PrologDefineProvider() = default;
};

// One change that an op directive made to a trie, kept so that it can be taken back.
struct OperatorChange {
    int trie;
    std::vector<std::string> tokens;
    MutableRefCountPtr<OperatorToken> before;  // null: the name was no operator of that kind
    MutableRefCountPtr<OperatorToken> after;   // null: the directive removed it
};
using OperatorLog = std::vector<OperatorChange>;

// Puts record (null: none) in the place tokens name in trie n, and marks the definition it
// replaces as retired and record as standing.
void placeOperator(TokenizerSyntax& syntax, int n, const std::vector<std::string>& tokens, OperatorToken* record);
// Takes back the changes of log, last first, each only where it still stands, and empties it.
void revertOperatorChanges(TokenizerSyntax& syntax, OperatorLog& log);

// One step of the parser: an operand and the operator (or terminator) read after it.
struct ParseItem {
    PTermPtr operand;
    const OperatorDef* op = nullptr;
    std::string terminators;
    int index = -1;
};

class PTermParser {
public:
    // Deeper nesting of brackets is refused with an error rather than exhausting the stack.
    static constexpr int maxNesting = 1000;

    // The define provider may be null: every #def# reference is then unknown.
    PTermParser(Tokenizer& tokenizer, PrologDefineProvider* defines);
    PTermParser(const PTermParser&) = delete;
    PTermParser& operator=(const PTermParser&) = delete;
    virtual ~PTermParser();

    // One term up to one of the terminator characters, which is consumed.
    PTermPtr parseExpression(const std::string& terminators);
    // As parseExpression, for an argument: an operator above priority 999 needs brackets there.
    // index is the position in terminators of the one found.
    PTermPtr parseArgument(const std::string& terminators, int& index);
    // A list element or the tail after '|', up to one of ",|]" (index 0, 1 or 2): an operator
    // above priority 1000 needs brackets there, unless it is postfix.
    PTermPtr parseListElement(int& index);
    // One primary term.
    virtual PTermPtr parse();

    // A definition from a type word, named by the tokens up to the next ",", "]" or ")".
    // The caller owns it until it is registered.
    std::unique_ptr<OperatorDef> readOperatorDef(int priority, const std::string& typeWord);
    // Enters a definition into the syntax's tries: names longer than one character into
    // trie 0, prefix operators into trie 1, infix ones into trie 2.
    void registerOperator(std::unique_ptr<OperatorDef> def);
    // Defines the operators of one op/3 call, or removes them for priority 0, by the engine's
    // rules: every name is checked before any changes. Names are as written (quoted or not);
    // errors are raised at position. Each change is appended to log when there is one.
    void defineOperators(int priority, const std::string& typeWord, const std::vector<std::string>& names,
                         const SourcePosition& position, OperatorLog* log);
    // The tokens under which the tries hold the operator of a name as written: the tokens the
    // name is read as when it can be written without quotes, else the quoted name alone.
    std::vector<std::string> operatorTokens(const std::string& written) const;
    // The operators registered from now on are the translator's own.
    void markTranslatorOwn() { translatorOwn_ = true; }

    ParserError makeError(const std::string& message) const;
    ParserError makeErrorAt(const std::string& message, const SourcePosition& position) const;
    // At the term's position, or its first argument's (repeatedly) while that is unknown.
    ParserError makeTermError(const std::string& message, const PTerm& term) const;

    const OperatorDef* systemOperator(SystemOperator which) const;
    PTermPtr makeConjunction(const PTermPtr& a, const PTermPtr& b) const;
    PTermPtr makeConjunction3(const PTermPtr& a, const PTermPtr& b, const PTermPtr& c) const;
    // ';'('->'(C, T), E), always printed in parentheses.
    PTermPtr makeIfThenElse(const PTermPtr& condition, const PTermPtr& then, const PTermPtr& otherwise) const;
    // The last ',' node reached through second arguments; null when term is no conjunction.
    static PTermOp* lastConjunction(const PTermPtr& term);
    // chain followed by goal, extending chain in place when it is a conjunction.
    PTermPtr appendConjunction(const PTermPtr& chain, const PTermPtr& goal) const;

    Tokenizer& tokenizer() const { return tokenizer_; }

private:
    // One level of brackets while it lives; deeper than maxNesting is an error, not a crash.
    struct Nesting {
        explicit Nesting(PTermParser& parser);
        ~Nesting();
        int& depth;
    };

    PTermPtr parseTerminated(const std::string& terminators, int& index);
    void readItem(ParseItem& item);
    void readOperator(ParseItem& item);
    std::vector<TokenRecord> readSymbolRun();
    bool isPlainSymbolName(const std::vector<TokenRecord>& run) const;
    void pushBack(const std::vector<TokenRecord>& tokens);
    bool readSymbolName(ParseItem& item);
    bool readNegativeNumber(ParseItem& item);
    bool readPrefixOperator(ParseItem& item);
    bool endsOperand(const std::string& terminators);
    bool readInfixCall(ParseItem& item, const OperatorDef* prefix, const std::string& prefixName,
                       const SourcePosition& prefixPosition);
    enum class NameUse { asOperator, asCall, asAtom };
    const OperatorDef* peekOperator(int trie, NameUse& use);
    const OperatorDef* readOperatorName(int trie);
    bool hashFollows();
    bool callFollows(const std::string& text);
    bool atClauseEnd();
    bool continuesLongerName(const std::vector<std::string>& tokens, const std::string& next);
    bool atTerminator(ParseItem& item);
    PTermPtr reduceExpression(const ParseItem& first, int& index);
    void reduceTop(std::vector<const OperatorDef*>& operators, std::vector<PTermPtr>& operands) const;
    void checkPriorities(const PTermOp& term) const;
    void checkOperatorName(const std::string& name, const OperatorDef& kind,
                           const std::vector<std::string>& tokens, const SourcePosition& position) const;
    void changeOperator(int trie, const std::vector<std::string>& tokens, OperatorToken* record, OperatorLog* log);
    PTermPtr nameTerm(const std::string& name, const SourcePosition& position) const;
    PTermPtr readCompound(const std::string& name, SourcePosition position);
    PTermPtr readOperatorCall(const std::string& name, SourcePosition position);
    PTermPtr readList(const SourcePosition& position);
    PTermPtr readBraceList(const SourcePosition& position);
    PTermPtr readModuleCall(const SourcePosition& position);
    PTermPtr readModuleGoal(std::string name);
    PTermPtr readDefine(const SourcePosition& position);

    std::unique_ptr<OperatorDef> terminator_;
    Tokenizer& tokenizer_;
    PrologDefineProvider* defines_;
    int depth_ = 0;
    // An operand already read that the next item starts with (see readOperatorCall).
    PTermPtr pendingOperand_;
    bool translatorOwn_ = false;
};
