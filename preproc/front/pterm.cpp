/*
 * Prints logic terms back as text with only the brackets that operator priorities need, and walks
 * trees without recursing on their depth. A term's priority, weighed against the limit of its
 * place, decides its brackets, and runs of equal-priority operators are printed from a flattened
 * chain. The destructor, unquote and rewriteTerm each keep an explicit stack, so long lists and
 * chains do not deepen the call stack. A non-null writer means generated text: it may print module
 * calls itself, and it makes the translator's own and retired operators print as calls.
 */
#include "front/pterm.h"

#include <sstream>

#include "lex/text_helpers.h"

namespace {
// Arguments, list elements and list tails are written bare up to this priority; above it, in
// brackets (a list element of priority 1000, which the reader takes bare, too).
constexpr int argumentPriority = 999;
// Any term: what brackets and braces hold.
constexpr int maxPriority = 1200;
}  // namespace

// The default handles nothing and returns 0, so the caller falls back to its own printing.
int PTermWriter::writeModuleCall(std::ostream&, const PTermModuleCall&) { return 0; }

// A term already written in brackets keeps them. Otherwise, inside xfx 700 an operand of priority
// 700 needs brackets on either side, since both sides are strict. Inside xfy 1000 a right operand
// of 1000 goes bare.
bool PTerm::needsParentheses(int max, int strict) const {
    if (parentheses_) return true;
    int p = priority();
    return p > max || (p == max && strict == 1);
}

void PTerm::printWithPriority(std::ostream& out, PTermWriter* writer, int max, int strict) const {
    bool parens = needsParentheses(max, strict);
    if (parens) out << '(';
    print(out, writer);
    if (parens) out << ')';
}

void PTerm::printAsOperand(std::ostream& out, PTermWriter* writer, int max, int strict) const {
    // An atom that names an operator is bracketed as an operand even at low priority, e.g. a -
    // used as the right operand of '+' prints as 'a + (-)'.
    const auto* atom = dynamic_cast<const PTermSimple*>(this);
    if (atom && atom->operatorName() && !parentheses()) {
        out << '(';
        print(out, writer);
        out << ')';
        return;
    }
    printWithPriority(out, writer, max, strict);
}

std::string PTerm::toString() const {
    std::ostringstream text;
    print(text, nullptr);
    return text.str();
}

std::ostream& operator<<(std::ostream& out, const PTerm& term) {
    term.print(out, nullptr);
    return out;
}

void PTermSimple::print(std::ostream& out, PTermWriter*) const { out << text_; }

void PTermSimple::unquote() { ::unquote(text_); }

void PTermInt::print(std::ostream& out, PTermWriter*) const { out << value_; }

PTermComposed::~PTermComposed() {
    // Composed arguments held only by this tree are detached into pending and handled one at a
    // time, so freeing a long chain never runs one destructor inside another. A popped node is
    // released at the end of its pass, with its composed children already moved out.
    std::vector<PTermPtr> pending;
    auto takeLastReferences = [&pending](std::vector<PTermPtr>& args) {
        for (PTermPtr& arg : args) {
            // A count above 1 means another holder keeps the subtree alive, so it is left to that
            // holder.
            if (!arg || arg->referenceCount() != 1 || !dynamic_cast<PTermComposed*>(arg.get())) continue;
            pending.push_back(arg);
            arg = PTermPtr();
        }
    };
    takeLastReferences(args_);
    while (!pending.empty()) {
        PTermPtr node = pending.back();
        pending.pop_back();
        takeLastReferences(static_cast<PTermComposed*>(node.get())->args_);
    }
}

void PTermComposed::unquote() {
    // Only leaves are unquoted. Composed nodes are opened and their arguments stacked, and null
    // arguments are skipped.
    std::vector<PTerm*> pending;
    for (auto& arg : args_) pending.push_back(arg.get());
    while (!pending.empty()) {
        PTerm* at = pending.back();
        pending.pop_back();
        if (!at) continue;
        if (auto* composed = dynamic_cast<PTermComposed*>(at))
            for (auto& arg : composed->args_) pending.push_back(arg.get());
        else
            at->unquote();
    }
}

void PTermComposed::addArgumentVariables(int n) {
    // E.g. n = 3 adds the variables A0, A1 and A2.
    for (int i = 0; i < n; ++i) addArg(new PTermSimple("A" + std::to_string(i), kindVariable));
}

void PTermComposed::printArguments(std::ostream& out, PTermWriter* writer, char open, char close) const {
    out << open;
    for (size_t i = 0; i < args_.size(); ++i) {
        if (i) out << ',';
        // Each argument goes bare up to 999, so a ',' term of 1000 is bracketed, as in f((a,b)).
        args_[i]->printWithPriority(out, writer, argumentPriority, 0);
    }
    out << close;
}

void PTermFunctor::print(std::ostream& out, PTermWriter* writer) const {
    out << name_;
    if (arity() > 0) printArguments(out, writer, '(', ')');
}

PTermOp::PTermOp(const OperatorDef* def, const PTermPtr& left, const PTermPtr& right) : def_(def) {
    addArg(left);
    addArg(right);
}

int PTermOp::chainIndex() const {
    // Returns the argument that continues a run, checking the last argument first: an unbracketed
    // operator term of the same priority on a non-strict side. For a - b - c (yfx) that is
    // argument 0; for a , b , c (xfy) it is argument 1.
    if (!operatorForm()) return -1;
    for (int i = arity() - 1; i >= 0; --i) {
        const auto* child = dynamic_cast<const PTermOp*>(argConst(i).get());
        if (child && !child->parentheses() && child->priority() == priority() && !def_->strict(i) &&
            child->operatorForm())
            return i;
    }
    return -1;
}

int operatorChainIndex(const PTerm* term) {
    const auto* op = dynamic_cast<const PTermOp*>(term);
    return op ? op->chainIndex() : -1;
}

std::vector<const PTermOp*> operatorChain(const PTermOp* term) {
    std::vector<const PTermOp*> chain{term};
    // Follows chainIndex down from the top, so the chain lists its nodes top-down and ends at the
    // first node with no such argument.
    for (int i; (i = chain.back()->chainIndex()) >= 0;)
        chain.push_back(static_cast<const PTermOp*>(chain.back()->argConst(i).get()));
    return chain;
}

namespace {
bool isUnsignedNumber(const PTerm& term) {
    if (term.kind() == kindInteger) return static_cast<const PTermInt&>(term).value() >= 0;
    if (term.kind() != kindToken) return false;
    const std::string& text = static_cast<const PTermSimple&>(term).text();
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}
}  // namespace

void PTermOp::printPieces(std::ostream& out, PTermWriter* writer, int from, int to) const {
    const std::string& name = def_->text();
    for (int piece = from; piece < to; ++piece) {
        // Pieces run as name then operand for prefix, left, name, right for infix, and operand
        // then name for postfix. For a non-prefix form the operand of piece p is argument p / 2.
        if (prefixForm() && piece == 0) {
            out << name << ' ';
        } else if (piece == 1 && postfixForm()) {
            out << ' ' << name;
        } else if (piece == 1 && infixForm()) {
            // ',' prints as 'a, b', and '.' prints with no spaces, as in 'obj.m'.
            if (name == ",")
                out << ", ";
            else if (name == ".")
                out << '.';
            else
                out << ' ' << name << ' ';
        } else {
            const int i = prefixForm() ? 0 : piece / 2;
            const PTerm& operand = *argConst(i);
            // "- 1" reads back as the number -1, not as '-'(1).
            if (prefixForm() && name == "-" && isUnsignedNumber(operand)) {
                out << '(';
                operand.print(out, writer);
                out << ')';
            } else {
                // Each operand is limited by the operator's priority and by the strictness of its
                // own side.
                operand.printAsOperand(out, writer, def_->priority(), def_->strict(i));
            }
        }
    }
}

// Along a chain the pieces before the spine are printed top-down, the last node whole, then
// the pieces after the spine bottom-up.
void PTermOp::print(std::ostream& out, PTermWriter* writer) const {
    // In generated text an operator of the translator's own, which the engine does not have,
    // is written as a call, which the engine reads as the same term.
    // So is one whose definition another has replaced since the term was read: the text is
    // then read under the new one.
    if (!operatorForm() || (writer && (def_->translatorOwn() || def_->retired()))) {
        // ',' and '|' are quoted in call form, giving e.g. ','(a,b).
        const std::string& name = def_->text();
        out << (name == "," || name == "|" ? "'" + name + "'" : name);
        printArguments(out, writer, '(', ')');
        return;
    }
    // E.g. a - b - c is '-'('-'(a,b),c), so the chain is the top node, then the inner one. The top
    // node prints nothing before its chain argument's piece, and the inner node prints whole as 'a
    // - b'. The top node then prints from after that piece, adding ' - c'.
    std::vector<const PTermOp*> chain = operatorChain(this);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->printPieces(out, writer, 0, chain[i]->pieceOfArgument(chain[i]->chainIndex()));
    chain.back()->printPieces(out, writer, 0, chain.back()->pieceCount());
    // i-- > 0 walks from the second-to-last node back to the top.
    for (size_t i = chain.size() - 1; i-- > 0;)
        chain[i]->printPieces(out, writer, chain[i]->pieceOfArgument(chain[i]->chainIndex()) + 1,
                              chain[i]->pieceCount());
}

void PTermList::print(std::ostream& out, PTermWriter* writer) const {
    // Elements, and the tail after '|', are each bracketed above priority 999.
    out << '[';
    int elements = elementCount();
    for (int i = 0; i < elements; ++i) {
        if (i) out << ',';
        argConst(i)->printWithPriority(out, writer, argumentPriority, 0);
    }
    if (PTermPtr rest = tail()) {
        out << '|';
        rest->printWithPriority(out, writer, argumentPriority, 0);
    }
    out << ']';
}

// One term inside, which the braces delimit as brackets would.
void PTermBraceList::print(std::ostream& out, PTermWriter* writer) const {
    // Any other arity, including none, prints as a comma-separated list in braces, so none gives
    // '{}'.
    if (arity() != 1) {
        printArguments(out, writer, '{', '}');
        return;
    }
    out << '{';
    // The single term may have priority up to 1200, so braces holding one ',' term print as '{a,
    // b}' with no inner brackets.
    argConst(0)->printWithPriority(out, writer, maxPriority, 0);
    out << '}';
}

PTermTyped::PTermTyped(std::string typeName, const PTermPtr& variable, const SourcePosition& position)
    : PTermComposed(position), typeName_(std::move(typeName)) {
    addArg(variable);
}

void PTermTyped::print(std::ostream& out, PTermWriter* writer) const {
    // Only the arguments print, comma-separated; the type name does not appear.
    for (size_t i = 0; i < args().size(); ++i) {
        if (i) out << ',';
        args()[i]->printWithPriority(out, writer, argumentPriority, 0);
    }
}

void PTermModuleCall::print(std::ostream& out, PTermWriter* writer) const {
    // A writer that returns non-zero has printed the call itself.
    if (writer && writer->writeModuleCall(out, *this)) return;
    if (arity() == 0) return;
    const PTermPtr& goal = argConst(0);
    // flag_ 1 prints the goal alone. Otherwise the module name follows the functor name, so foo(X)
    // in module m prints 'foo:m(X)', and a goal that is not a functor prints as goal:m.
    if (flag_ == 1) {
        goal->print(out, writer);
    } else if (auto* functor = dynamic_cast<const PTermFunctor*>(goal.get())) {
        out << functor->name() << ':' << moduleName_;
        if (functor->arity() > 0) {
            out << '(';
            for (int i = 0; i < functor->arity(); ++i) {
                if (i) out << ',';
                functor->argConst(i)->printWithPriority(out, writer, argumentPriority, 0);
            }
            out << ')';
        }
    } else {
        goal->print(out, writer);
        out << ':' << moduleName_;
    }
}

// Depth first with its own stack, in the order a recursive walk would take.
PTermPtr rewriteTerm(const PTermPtr& term, PTermRewriter& rewriter) {
    // The root is rewritten first, then each argument of whatever came back, in order. A
    // replacement's own arguments are walked too.
    PTermPtr result = rewriter.rewrite(term);
    struct Frame {
        PTermPtr node;
        int next;
    };
    std::vector<Frame> pending;
    if (dynamic_cast<PTermComposed*>(result.get())) pending.push_back({result, 0});
    while (!pending.empty()) {
        // frame is used only before the push_back below, which may move the vector's storage.
        Frame& frame = pending.back();
        auto* composed = static_cast<PTermComposed*>(frame.node.get());
        if (frame.next >= composed->arity()) {
            pending.pop_back();
            continue;
        }
        int i = frame.next++;
        PTermPtr before = composed->arg(i);
        // Null arguments are skipped.
        if (!before) continue;
        PTermPtr after = rewriter.rewrite(before);
        // setArg is called only when the rewriter returned a different term.
        if (after.get() != before.get()) composed->setArg(i, after);
        if (dynamic_cast<PTermComposed*>(after.get())) pending.push_back({after, 0});
    }
    return result;
}
