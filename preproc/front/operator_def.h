// One operator of the logic syntax: its name as tokens, prefix or infix, its priority and
// whether each argument must bind more tightly than the operator.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lex/token_trie.h"

class OperatorDef : public OperatorToken {
public:
    explicit OperatorDef(int priority) : priority_(priority) {}

    // A definition from a type word (fx, fy, xfx, xfy, yfx, xf, yf); null for any other word.
    static OperatorDef* fromTypeWord(const std::string& word, int priority);

    // Arity 1: a prefix operator at position 0, a postfix one at position 2.
    void setPrefix(int position, int strict0);
    void setInfix(int position, int strict0, int strict1);
    void addToken(const std::string& token);

    int tokenCount() const { return static_cast<int>(tokens_.size()); }
    const std::string& token(int i) const { return tokens_.at(static_cast<size_t>(i)); }
    const std::vector<std::string>& tokens() const { return tokens_; }
    int priority() const { return priority_; }
    int position() const { return position_; }
    int arity() const { return arity_; }
    int strict(int i) const { return i == 0 ? strict0_ : strict1_; }
    bool isPrefix() const { return arity_ == 1 && position_ == 0; }
    bool isInfix() const { return arity_ == 2 && position_ == 1; }
    bool isPostfix() const { return arity_ == 1 && position_ == 2; }
    // One of the translator's own operators (new, :=, '.', ...): the engine does not have it,
    // so its name in quotes is a plain atom.
    bool translatorOwn() const { return translatorOwn_; }
    void setTranslatorOwn() { translatorOwn_ = true; }
    // Another definition (or none) has taken this one's place in its trie since: a term read
    // with it is no longer read back in operator form.
    bool retired() const { return retired_; }
    void setRetired(bool on) { retired_ = on; }
    // The priority an operand after this operator must not exceed to be reduced with it:
    // priority - 1 when the last argument is strict (fx, xfx, yfx), else the priority (a
    // postfix operator takes its operand before anything follows).
    int stackPriority() const;
    std::string typeWord() const;
    // op(P,type,['t1','t2'])
    void print(std::ostream& out) const;

private:
    int arity_ = 0;
    int position_ = 0;
    int priority_;
    std::vector<std::string> tokens_;
    int strict0_ = 0;
    int strict1_ = 0;
    bool translatorOwn_ = false;
    bool retired_ = false;
};
