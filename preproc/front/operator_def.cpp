/*
 * Turns type words into operator shapes and back. Position 0, 1 or 2 is prefix, infix or postfix,
 * and a strict flag is 1 for an 'x' argument and 0 for a 'y' one.
 */
#include "front/operator_def.h"

OperatorDef* OperatorDef::fromTypeWord(const std::string& word, int priority) {
    auto def = std::make_unique<OperatorDef>(priority);
    if (word == "fx")
        def->setPrefix(0, 1);
    else if (word == "fy")
        def->setPrefix(0, 0);
    else if (word == "xfx")
        def->setInfix(1, 1, 1);
    else if (word == "xfy")
        def->setInfix(1, 1, 0);
    else if (word == "yfx")
        def->setInfix(1, 0, 1);
    else if (word == "xf")
        def->setPrefix(2, 1);
    else if (word == "yf")
        def->setPrefix(2, 0);
    else
        return nullptr;
    // The caller owns the result; for an unknown word the unique_ptr frees the definition.
    return def.release();
}

void OperatorDef::setPrefix(int position, int strict0) {
    arity_ = 1;
    position_ = position;
    strict0_ = strict0;
}

void OperatorDef::setInfix(int position, int strict0, int strict1) {
    arity_ = 2;
    position_ = position;
    strict0_ = strict0;
    strict1_ = strict1;
}

void OperatorDef::addToken(const std::string& token) {
    tokens_.push_back(token);
    append_text(token);
}

int OperatorDef::stackPriority() const {
    // E.g. xfx 700 gives 699, xfy 1000 gives 1000 and fx 500 gives 499.
    int lastStrict = arity_ == 1 ? strict0_ : strict1_;
    return lastStrict ? priority_ - 1 : priority_;
}

std::string OperatorDef::typeWord() const {
    std::string word;
    // yfx traces as position 1 with strict flags 0 then 1, giving 'y', 'f', 'x'.
    if (position_ == 0) word += 'f';
    word += strict0_ ? 'x' : 'y';
    if (arity_ == 2) {
        if (position_ == 1) word += 'f';
        word += strict1_ ? 'x' : 'y';
    }
    if (position_ == 2) word += 'f';
    return word;
}

void OperatorDef::print(std::ostream& out) const {
    out << "op(" << priority_ << ',' << typeWord() << ",[";
    for (size_t i = 0; i < tokens_.size(); ++i) out << (i ? "," : "") << '\'' << tokens_[i] << '\'';
    out << "])";
}
