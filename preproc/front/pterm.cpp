#include "front/pterm.h"

#include <sstream>

#include "lex/text_helpers.h"

namespace {
constexpr int argumentPriority = 100000;
}  // namespace

int PTermWriter::writeModuleCall(std::ostream&, const PTermModuleCall&) { return 0; }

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
    std::vector<PTermPtr> pending;
    auto takeLastReferences = [&pending](std::vector<PTermPtr>& args) {
        for (PTermPtr& arg : args) {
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
    for (auto& arg : args_)
        if (arg) arg->unquote();
}

void PTermComposed::addArgumentVariables(int n) {
    for (int i = 0; i < n; ++i) addArg(new PTermSimple("A" + std::to_string(i), kindVariable));
}

void PTermComposed::printArguments(std::ostream& out, PTermWriter* writer, char open, char close) const {
    out << open;
    for (size_t i = 0; i < args_.size(); ++i) {
        if (i) out << ',';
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

void PTermOp::print(std::ostream& out, PTermWriter* writer) const {
    const std::string& name = def_->text();
    int p = def_->priority();
    if (def_->position() == 0 && def_->arity() == 1 && arity() == 1) {
        out << name << ' ';
        argConst(0)->printWithPriority(out, writer, p, def_->strict(0));
    } else if (def_->position() == 1 && def_->arity() == 2 && arity() == 2) {
        argConst(0)->printWithPriority(out, writer, p, def_->strict(0));
        if (name == ",")
            out << ", ";
        else if (name == ".")
            out << '.';
        else
            out << ' ' << name << ' ';
        argConst(1)->printWithPriority(out, writer, p, def_->strict(1));
    } else {
        out << name;
        printArguments(out, writer, '(', ')');
    }
}

void PTermList::print(std::ostream& out, PTermWriter* writer) const {
    out << '[';
    int elements = elementCount();
    for (int i = 0; i < elements; ++i) {
        if (i) out << ',';
        argConst(i)->printWithPriority(out, writer, argumentPriority, 0);
    }
    if (PTermPtr rest = tail()) {
        out << '|';
        rest->print(out, writer);
    }
    out << ']';
}

void PTermBraceList::print(std::ostream& out, PTermWriter* writer) const { printArguments(out, writer, '{', '}'); }

PTermTyped::PTermTyped(std::string typeName, const PTermPtr& variable, const SourcePosition& position)
    : PTermComposed(position), typeName_(std::move(typeName)) {
    addArg(variable);
}

void PTermTyped::print(std::ostream& out, PTermWriter* writer) const {
    for (size_t i = 0; i < args().size(); ++i) {
        if (i) out << ',';
        args()[i]->printWithPriority(out, writer, argumentPriority, 0);
    }
}

void PTermModuleCall::print(std::ostream& out, PTermWriter* writer) const {
    if (writer && writer->writeModuleCall(out, *this)) return;
    if (arity() == 0) return;
    const PTermPtr& goal = argConst(0);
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

PTermPtr rewriteTerm(const PTermPtr& term, PTermRewriter& rewriter) {
    PTermPtr result = rewriter.rewrite(term);
    if (auto* composed = dynamic_cast<PTermComposed*>(result.get())) {
        for (int i = 0; i < composed->arity(); ++i) {
            PTermPtr before = composed->arg(i);
            if (!before) continue;
            PTermPtr after = rewriteTerm(before, rewriter);
            if (after.get() != before.get()) composed->setArg(i, after);
        }
    }
    return result;
}
