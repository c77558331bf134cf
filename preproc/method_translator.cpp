// Method-body translation.
#include "method_translator.h"

#include "module_hash.h"
#include "prolog_parser.h"

namespace {

// Indexes of the system operators this translator matches, passed to systemOperator: the ';', ','
// and '->' of control, the scope dot of V.a, new, '=', ':=' and 'is'.
const int OP_OR = sysSemicolon;
const int OP_AND = sysComma;
const int OP_IF = sysArrow;
const int OP_SCOPE = sysDot;
const int OP_NEW = sysNew;
const int OP_UNIFY = sysEquals;
const int OP_ASSIGN = sysAssign;
const int OP_IS = sysIs;

// Values of PTerm::kind() that the helpers below test.
const int KIND_VARIABLE = 1;
const int KIND_ATOM = 4;
const int KIND_FUNCTOR = 6;

bool isVariable(const PTerm* term)
{
    return term != nullptr && term->kind() == KIND_VARIABLE;
}

bool isFunctor(const PTerm* term)
{
    return term != nullptr && term->kind() == KIND_FUNCTOR;
}

// Casts without checking, so callers must pass a variable or atom term.
const std::string& simpleText(const PTerm* term)
{
    return static_cast<const PTermSimple*>(term)->text();
}

// A functor of arity 0, as in f(), also counts as an atom and is compared by its name; with no
// text, any atom matches.
bool isAtom(const PTerm* term, const char* text = nullptr)
{
    if (term == nullptr) return false;
    if (term->kind() == KIND_ATOM) return text == nullptr || simpleText(term) == text;
    if (term->kind() == KIND_FUNCTOR && term->arity() == 0)
        return text == nullptr || static_cast<const PTermFunctor*>(term)->name() == text;
    return false;
}

// Precondition: the term passed isAtom. A functor gives its name, and anything else is read as a
// simple term.
std::string atomText(const PTerm* term)
{
    if (term->kind() == KIND_FUNCTOR) return static_cast<const PTermFunctor*>(term)->name();
    return simpleText(term);
}

PTermComposed* composed(PTerm* term)
{
    return static_cast<PTermComposed*>(term);
}

MutableRefCountPtr<PTerm> variableTerm(const std::string& name)
{
    return MutableRefCountPtr<PTerm>(new PTermSimple(name, KIND_VARIABLE));
}

MutableRefCountPtr<PTerm> atomTerm(const std::string& text)
{
    return MutableRefCountPtr<PTerm>(new PTermSimple(text, KIND_ATOM));
}

MutableRefCountPtr<PTerm> intTerm(int value)
{
    return MutableRefCountPtr<PTerm>(new PTermInt(value));
}

// The result owns the new functor before any argument is added; the position is empty unless
// given.
MutableRefCountPtr<PTerm> functorTerm(const std::string& name, std::vector<MutableRefCountPtr<PTerm>> args,
                                      const SourcePosition& position = SourcePosition())
{
    auto* functor = new PTermFunctor(name, position);
    MutableRefCountPtr<PTerm> result(functor);
    for (auto& arg : args) functor->addArg(arg);
    return result;
}

// A copy of a call under another name, with extra leading arguments.
MutableRefCountPtr<PTerm> renamedCall(PTermComposed* call, const std::string& name,
                                      std::vector<MutableRefCountPtr<PTerm>> leading)
{
    // Leading arguments come first: renaming foo(X, Y) to C_foo with leading [This] gives
    // C_foo(This, X, Y), at the call's source position.
    for (int i = 0; i < call->arity(); ++i) leading.push_back(call->arg(i));
    return functorTerm(name, std::move(leading), call->position());
}

// Replaces every occurrence of the variable from by a variable named to, walking the term with
// its own stack (a branch may be a long conjunction).
MutableRefCountPtr<PTerm> renameVariable(const MutableRefCountPtr<PTerm>& term, const std::string& from,
                                         const std::string& to)
{
    // A bare variable is swapped for a new term. Otherwise matching arguments are replaced in
    // place inside the term's nodes and the same root is returned, so every holder of those nodes
    // sees the rename.
    if (isVariable(term.get())) return simpleText(term.get()) == from ? variableTerm(to) : term;
    std::vector<PTermComposed*> pending;
    if (auto* node = dynamic_cast<PTermComposed*>(term.get())) pending.push_back(node);
    while (!pending.empty()) {
        PTermComposed* node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->arity(); ++i) {
            PTerm* arg = node->arg(i).get();
            if (isVariable(arg)) {
                // A renamed argument is a leaf and is not pushed.
                if (simpleText(arg) == from) node->setArg(i, variableTerm(to));
            } else if (auto* inner = dynamic_cast<PTermComposed*>(arg)) {
                pending.push_back(inner);
            }
        }
    }
    return term;
}

// The atom text 'debug: LABEL POSITION KEY[: GOAL]' of a trace line, quotes doubled away.
MutableRefCountPtr<PTerm> traceGoal(const std::string& label, const SourcePosition& position,
                                    const std::string& key, PTerm* goal)
{
    // Quotes inside the printed goal become double quotes so the atom's own quoting stays intact;
    // a goal printed as write('x') is shown as write("x").
    std::string text = "'debug: " + label + position.to_padded_string(5, 4) + key;
    if (goal != nullptr) {
        std::string printed = goal->toString();
        for (char& c : printed)
            if (c == '\'') c = '"';
        text += ": " + printed;
    }
    text += "'";
    return functorTerm("wln", {atomTerm(text)});
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Scopes

VariableEntry* VariableScope::find(const std::string& key) const
{
    // First match in insertion order; add does not check for duplicate keys.
    for (const auto& [name, entry] : entries_)
        if (name == key) return entry.get();
    return nullptr;
}

void VariableScope::add(const std::string& key, VariableEntry* entry)
{
    // The entry is shared by counted pointer, so one entry can sit in several scopes, as when an
    // inner scope hands its entries outward.
    entries_.emplace_back(key, MutableRefCountPtr<VariableEntry>(entry));
}

MethodTranslator::MethodTranslator(ClassDef* currentClass, PrologParser* parser, PTermParser* termParser)
    : currentClass_(currentClass), termParser_(termParser), parser_(parser)
{
    // Outermost scope: entries from head arguments and those handed out by goals end here, and
    // withOutermostPrelude emits whatever is still unfetched.
    scopes_.emplace_back(new VariableScope());
}

// Super classes defined since the current class was read are bound first, as for the rest of
// the translation.
bool MethodTranslator::isSuperClassOfCurrent(ClassDef* classDef) const
{
    // The cheap test comes first. Only on a miss are super classes resolved against the class
    // table and the test repeated.
    if (currentClass_->isSubclassOf(classDef)) return true;
    if (ClassTable* table = parser_->classTable()) currentClass_->resolveSuperClasses(*table, false);
    return currentClass_->isSubclassOf(classDef);
}

const OperatorDef* MethodTranslator::systemOperator(int index) const
{
    return termParser_->systemOperator(static_cast<SystemOperator>(index));
}

// Matches by identity of the operator definition, not by spelling; a null term never matches.
bool MethodTranslator::isOperator(PTerm* term, int index) const
{
    return term != nullptr && term->operatorDef() != nullptr &&
           term->operatorDef() == systemOperator(index);
}

MutableRefCountPtr<PTerm> MethodTranslator::conjunction(const MutableRefCountPtr<PTerm>& a,
                                                        const MutableRefCountPtr<PTerm>& b)
{
    // An unset side yields the other, so preludes can start from nothing.
    if (!a.isSet()) return b;
    if (!b.isSet()) return a;
    // An open ',' chain gets b appended at its end, keeping one flat chain; a parenthesized one is
    // kept whole as the left goal.
    if (isOperator(a.get(), OP_AND) && !a->parentheses()) return termParser_->appendConjunction(a, b);
    return termParser_->makeConjunction(a, b);
}

VariableEntry* MethodTranslator::findEntry(const std::string& key) const
{
    // Innermost scope first, so an inner entry hides an outer one with the same key.
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
        if (VariableEntry* entry = (*it)->find(key)) return entry;
    return nullptr;
}

VariableEntry* MethodTranslator::addEntry(const std::string& key, const MutableRefCountPtr<PTerm>& variable)
{
    auto* entry = new VariableEntry();
    entry->variable = variable;
    scopes_.back()->add(key, entry);
    return entry;
}

MutableRefCountPtr<PTerm> MethodTranslator::freshVariable(const std::string& prefix)
{
    // The counter belongs to the translator: prefix MATH gives MATH_0, then MATH_1, so names never
    // repeat within one translator.
    return variableTerm(prefix + "_" + std::to_string(freshCounter_++));
}

MutableRefCountPtr<PTerm> MethodTranslator::thisVariable()
{
    // Setting usesThis makes translateClauseBody name the object argument This instead of _This.
    usesThis_ = 1;
    return variableTerm("This");
}

// Tried in this order: a visible entry; nothing in static code or without a class; This, typed
// with the current class; then an attribute of the current class. An attribute is entered under
// the variable's own name with needsFetch, so prelude emits its arg/3 read. An unknown name adds
// nothing and returns null.
VariableEntry* MethodTranslator::lookupVariable(PTerm* variable)
{
    const std::string& name = simpleText(variable);
    if (VariableEntry* entry = findEntry(name)) return entry;
    if (static_ != 0 || currentClass_ == nullptr) return nullptr;
    if (name == "This") {
        usesThis_ = 1;
        VariableEntry* entry = addEntry(name, variableTerm(name));
        entry->typeClass = currentClass_;
        return entry;
    }
    ClassDefAttribute* attribute = parser_->findAttribute(currentClass_, name, variable);
    if (attribute == nullptr) return nullptr;
    VariableEntry* entry = addEntry(name, MutableRefCountPtr<PTerm>(variable));
    entry->attribute = attribute;
    entry->needsFetch = 1;
    return entry;
}

VariableEntry* MethodTranslator::findEntryHolding(const std::string& name) const
{
    // Searched by the name of the variable an entry holds, not by its key, innermost scope first.
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
        for (const auto& [key, entry] : (*it)->entries())
            if (entry->variable.isSet() && simpleText(entry->variable.get()) == name) return entry.get();
    return nullptr;
}

ClassDef* MethodTranslator::classOfVariable(PTerm* variable)
{
    VariableEntry* entry = lookupVariable(variable);
    // The fresh variable of an attribute read (V_a_n) is entered under V_a: a chain V.a.b
    // continues from the entry that holds it.
    if (entry == nullptr) entry = findEntryHolding(simpleText(variable));
    return entry == nullptr ? nullptr : entry->typeClass;
}

void MethodTranslator::addTypedVariable(const std::string& type, PTerm* variable)
{
    // Only a plain variable may carry a type; anything else is an error.
    if (!isVariable(variable))
        throw parser_->errorAtTerm(variable, "only supports typed variables, not '" + variable->toString() + "'");
    // A basic type gives no class: the variable is only looked up, which still registers an
    // attribute read.
    if (basicTypeCode(type) != 0) {
        lookupVariable(variable);
        return;
    }
    ClassDef* typeClass = parser_->findClass(type, "add typed var", variable);
    // An unknown class name adds nothing here.
    if (typeClass == nullptr) return;
    const std::string& name = simpleText(variable);
    if (VariableEntry* entry = findEntry(name)) {
        // A second declaration is accepted when the classes are equal or one derives from the
        // other, and the first type stays: Shape and then its subclass Circle keeps Shape.
        // Unrelated classes are an error.
        if (entry->typeClass == nullptr) {
            entry->typeClass = typeClass;
        } else if (entry->typeClass != typeClass && !entry->typeClass->isSubclassOf(typeClass) &&
                   !typeClass->isSubclassOf(entry->typeClass)) {
            throw parser_->errorAtTerm(variable, "variabele '" + name + "' type '" + type +
                                                     "' already defined with conflicting type '" +
                                                     entry->typeClass->name() + "'");
        }
        return;
    }
    // A variable named like an attribute of the current class must agree with the attribute's
    // declared class in the same subclass sense.
    ClassDefAttribute* attribute = nullptr;
    if (static_ == 0 && currentClass_ != nullptr)
        attribute = parser_->findAttribute(currentClass_, name, variable);
    if (attribute != nullptr && attribute->type().isSet() && !attribute->type()->isBuiltin()) {
        ClassDef* attributeClass = parser_->classTable()->find(attribute->type()->typeName());
        if (attributeClass != nullptr && attributeClass != typeClass &&
            !attributeClass->isSubclassOf(typeClass) && !typeClass->isSubclassOf(attributeClass))
            throw parser_->errorAtTerm(variable, "variabele '" + name + "' type '" + type +
                                                     "' conflicts with instance var of type '" +
                                                     attributeClass->name() + "'");
    }
    VariableEntry* entry = addEntry(name, MutableRefCountPtr<PTerm>(variable));
    entry->typeClass = typeClass;
    // An attribute-backed variable also gets its arg/3 read in the prelude.
    if (attribute != nullptr) {
        entry->attribute = attribute;
        entry->needsFetch = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Preludes

MutableRefCountPtr<PTerm> MethodTranslator::entryGoal(VariableEntry& entry)
{
    // Mode 1 marks a ?(Expr) value. Expr is walked in a scope of its own so its reads come before
    // the 'is'. For foo(?(N+1)) with N an attribute, the result is arg(I, This, N), MATH_0 is N+1
    // before foo(MATH_0).
    if (entry.mode == 1) {
        scopes_.emplace_back(new VariableScope());
        MutableRefCountPtr<PTerm> expression = walkSubTerm(entry.value);
        MutableRefCountPtr<VariableScope> own = scopes_.back();
        MutableRefCountPtr<PTerm> goal(new PTermOp(systemOperator(OP_IS), entry.variable, expression));
        goal = prelude(*own, goal);
        scopes_.pop_back();
        // Entries made inside Expr are handed to the enclosing scope already fetched, so later
        // goals reuse them.
        for (const auto& [key, inner] : own->entries()) scopes_.back()->add(key, inner.get());
        return goal;
    }
    if (entry.attribute != nullptr && entry.needsFetch != 0) {
        // The object is the one an attribute chain recorded in value, else This, giving arg(Index,
        // Object, Var).
        MutableRefCountPtr<PTerm> object = entry.value.isSet() ? entry.value : thisVariable();
        return functorTerm("arg", {intTerm(entry.attribute->index()), object, entry.variable});
    }
    // Other entries, such as plain typed variables or the class variables of a dispatch, emit
    // nothing.
    return MutableRefCountPtr<PTerm>();
}

MutableRefCountPtr<PTerm> MethodTranslator::prelude(VariableScope& scope, const MutableRefCountPtr<PTerm>& goal)
{
    MutableRefCountPtr<PTerm> result = goal;
    const auto& entries = scope.entries();
    // Walked from the last entry back, with each read put in front, so the reads end up in entry
    // order. Entries a then b give a's read, b's read, goal; thus V_a is read before V_a_b.
    // Entries that entryGoal appends during the walk lie above i and are not visited; their reads
    // were already made there.
    for (size_t i = entries.size(); i-- > 0;) {
        VariableEntry& entry = *entries[i].second;
        // fetched makes every entry emit at most once, however many scopes share it.
        if (entry.fetched != 0) continue;
        entry.fetched = 1;
        MutableRefCountPtr<PTerm> fetch = entryGoal(entry);
        if (fetch.isSet()) result = result.isSet() ? termParser_->makeConjunction(fetch, result) : fetch;
    }
    return result;
}

MutableRefCountPtr<PTerm> MethodTranslator::withOutermostPrelude(const MutableRefCountPtr<PTerm>& goal)
{
    // The first scope puts the reads still pending, such as those of head arguments, in front of
    // the whole body.
    return prelude(*scopes_.front(), goal);
}

MutableRefCountPtr<PTerm> MethodTranslator::translateDirective(PTerm* term)
{
    MutableRefCountPtr<PTerm> translated = translate(MutableRefCountPtr<PTerm>(term));
    return withOutermostPrelude(translated);
}

// ---------------------------------------------------------------------------------------------
// Control structures and goals

MutableRefCountPtr<PTerm> MethodTranslator::translate(const MutableRefCountPtr<PTerm>& term)
{
    // Only binary ';', ',' and '->' are control. Everything else, including those operators at
    // other arities, is translated as one goal.
    if (isOperator(term.get(), OP_OR) && term->arity() == 2) return translateDisjunction(composed(term.get()));
    if (isOperator(term.get(), OP_AND) && term->arity() == 2) return translateConjunction(composed(term.get()));
    if (isOperator(term.get(), OP_IF) && term->arity() == 2) return translateIfThen(composed(term.get()));
    return translateGoal(term);
}

// A chain of '->' is translated part after part in a loop, then each link takes the
// translated rest.
MutableRefCountPtr<PTerm> MethodTranslator::translateIfThen(PTermComposed* term)
{
    // For A -> B -> C, the conditions A and B are translated first, in the current scopes, so what
    // they read is known in the then-parts. Then C is translated, and B -> C' and A -> (B -> C')
    // are relinked.
    std::vector<MutableRefCountPtr<PTerm>> links;
    MutableRefCountPtr<PTerm> at(term);
    while (isOperator(at.get(), OP_IF) && at->arity() == 2) {
        links.push_back(at);
        PTermComposed* node = composed(at.get());
        node->setArg(0, translate(node->arg(0)));
        at = node->arg(1);
    }
    MutableRefCountPtr<PTerm> rest = translate(at);
    for (size_t i = links.size(); i-- > 0;) {
        composed(links[i].get())->setArg(1, rest);
        rest = links[i];
    }
    return rest;
}

// Each branch has its own scope; what both branches know stays known after the disjunction,
// under the left branch's variable names. A chain of ';' is walked in a loop: each left branch
// is translated in its own scope, the right one stays open for the rest of the chain, and the
// branches are joined from the end of the chain back.
MutableRefCountPtr<PTerm> MethodTranslator::translateDisjunction(PTermComposed* term)
{
    struct Link {
        MutableRefCountPtr<PTerm> node;
        MutableRefCountPtr<VariableScope> left;
        MutableRefCountPtr<VariableScope> right;
    };
    std::vector<Link> links;
    MutableRefCountPtr<PTerm> at(term);
    while (isOperator(at.get(), OP_OR) && at->arity() == 2) {
        Link link{at, MutableRefCountPtr<VariableScope>(new VariableScope()),
                  MutableRefCountPtr<VariableScope>(new VariableScope())};
        PTermComposed* node = composed(at.get());
        // The left branch gets its own scope, popped at once, so its entries stay out of the right
        // branch.
        scopes_.push_back(link.left);
        node->setArg(0, translate(node->arg(0)));
        scopes_.pop_back();
        // The right scope stays on the stack under the next link, so a later branch nests inside
        // it just as the term does.
        scopes_.push_back(link.right);
        links.push_back(link);
        at = node->arg(1);
    }
    MutableRefCountPtr<PTerm> rest = translate(at);
    for (size_t i = links.size(); i-- > 0;) {
        // The link's right scope is popped before joining, so the joined entries go to the scope
        // that encloses this link.
        scopes_.pop_back();
        rest = joinBranches(composed(links[i].node.get()), *links[i].left, *links[i].right, rest);
    }
    return rest;
}

MutableRefCountPtr<PTerm> MethodTranslator::joinBranches(PTermComposed* node, VariableScope& left, VariableScope& right,
                                                         MutableRefCountPtr<PTerm> rightTerm)
{
    // Only keys known in both branches survive. The right branch's variable is renamed to the
    // left's: V_a_3 on the left and V_a_5 on the right make every V_a_5 in the right term V_a_3. A
    // key known in one branch only is dropped and read again if used later.
    for (const auto& [key, entry] : left.entries()) {
        VariableEntry* other = right.find(key);
        if (other == nullptr) continue;
        const std::string& from = simpleText(other->variable.get());
        const std::string& to = simpleText(entry->variable.get());
        if (from != to) rightTerm = renameVariable(rightTerm, from, to);
        // The left branch's type wins; the right's only fills a gap.
        if (entry->typeClass == nullptr) entry->typeClass = other->typeClass;
        scopes_.back()->add(key, entry.get());
    }
    // Also stores a right term that renameVariable returned as a new variable.
    node->setArg(1, rightTerm);
    return MutableRefCountPtr<PTerm>(node);
}

// The goals of a conjunction are translated left to right along its chain of ',' nodes and
// then joined from the right, so a body of any length needs no deep recursion.
MutableRefCountPtr<PTerm> MethodTranslator::translateConjunction(PTermComposed* term)
{
    std::vector<MutableRefCountPtr<PTerm>> links;
    std::vector<MutableRefCountPtr<PTerm>> firsts;
    MutableRefCountPtr<PTerm> at(term);
    while (isOperator(at.get(), OP_AND) && at->arity() == 2) {
        links.push_back(at);
        // Each goal is translated before the next and hands its entries to the shared scope, so
        // later goals reuse variables that earlier goals read.
        firsts.push_back(translate(composed(at.get())->arg(0)));
        at = composed(at.get())->arg(1);
    }
    MutableRefCountPtr<PTerm> rest = translate(at);
    for (size_t i = links.size(); i-- > 0;) rest = joinConjunction(composed(links[i].get()), firsts[i], rest);
    return rest;
}

// One link of a conjunction with its translated parts: a goal that became a conjunction takes
// the rest at its end, and 'true' parts drop out.
MutableRefCountPtr<PTerm> MethodTranslator::joinConjunction(PTermComposed* link, const MutableRefCountPtr<PTerm>& first,
                                                            const MutableRefCountPtr<PTerm>& rest)
{
    // Only a goal the translation replaced by a ',' chain is extended. A written (a, b) whose node
    // is unchanged stays nested as the link's left.
    if (first.get() != link->arg(0).get() && isOperator(first.get(), OP_AND)) {
        if (isAtom(rest.get(), "true")) return first;
        return termParser_->appendConjunction(first, rest);
    }
    link->setArg(0, first);
    link->setArg(1, rest);
    // The link node is reused; a goal that became true, such as a type declaration, drops out.
    if (isAtom(first.get(), "true")) return rest;
    if (isAtom(rest.get(), "true")) return first;
    return MutableRefCountPtr<PTerm>(link);
}

MutableRefCountPtr<PTerm> MethodTranslator::translateGoal(const MutableRefCountPtr<PTerm>& goal)
{
    // A goal's reads are made in its own scope. Walking the arguments enters attribute reads and
    // ?() values, rewriting handles the goal itself, and prelude puts the reads in front. For
    // write(P.name) this gives arg(I, P, P_name_0), write(P_name_0). The entries then pass to the
    // enclosing scope already fetched, so later goals use P_name_0 without a second read.
    scopes_.emplace_back(new VariableScope());
    walkGoalArguments(goal.get());
    MutableRefCountPtr<PTerm> rewritten = rewriteGoal(goal);
    MutableRefCountPtr<VariableScope> own = scopes_.back();
    MutableRefCountPtr<PTerm> result = prelude(*own, rewritten);
    scopes_.pop_back();
    for (const auto& [key, entry] : own->entries()) scopes_.back()->add(key, entry.get());
    return result;
}

// A goal built in place of an argument (a dispatch with its functor/3 look-up, say) is a
// conjunction; it is written in parentheses so that it reads back as one argument.
// An operator chain (a long sum) is walked along its spine in a loop, in the order a recursive
// walk takes: the arguments before the spine top-down, the last link whole, those after the
// spine bottom-up. The links themselves stay as they are.
void MethodTranslator::walkArguments(PTermComposed* term)
{
    // operatorChainIndex gives the argument along which the chain continues, negative at its end.
    // A scope term ends the chain because it is rewritten whole. For x + (y + z) with the spine at
    // argument 1, spines is [1, 2]: the forward pass walks x, then y and z, and the backward pass
    // walks nothing after spine 1.
    std::vector<PTermComposed*> chain{term};
    std::vector<int> spines;
    for (int i; (i = operatorChainIndex(chain.back())) >= 0 && !isOperator(chain.back()->arg(i).get(), OP_SCOPE);) {
        spines.push_back(i);
        chain.push_back(composed(chain.back()->arg(i).get()));
    }
    spines.push_back(chain.back()->arity());
    for (size_t k = 0; k < chain.size(); ++k) walkArgumentRange(chain[k], 0, spines[k]);
    for (size_t k = chain.size() - 1; k-- > 0;) walkArgumentRange(chain[k], spines[k] + 1, chain[k]->arity());
}

void MethodTranslator::walkArgumentRange(PTermComposed* term, int from, int to)
{
    for (int i = from; i < to; ++i) {
        MutableRefCountPtr<PTerm> walked = walkSubTerm(term->arg(i));
        if (walked.get() == term->arg(i).get()) continue;
        // A replacement above 999, the highest priority an argument may have unbracketed, is
        // bracketed.
        if (walked->priority() > 999) walked->setParentheses();
        term->setArg(i, walked);
    }
}

// The parts of a goal that are walked before the goal itself is rewritten.
void MethodTranslator::walkGoalArguments(PTerm* goal)
{
    // X = new C(Args): only the constructor's arguments are walked; createObject handles X and C.
    if (isOperator(goal, OP_UNIFY) && goal->arity() == 2 && isOperator(composed(goal)->arg(1).get(), OP_NEW)) {
        PTerm* created = composed(composed(goal)->arg(1).get())->arg(0).get();
        if (isFunctor(created)) walkArguments(composed(created));
        return;
    }
    // Only the right side of := is walked; assign resolves the left.
    if (isOperator(goal, OP_ASSIGN) && goal->arity() == 2) {
        PTermComposed* node = composed(goal);
        node->setArg(1, walkSubTerm(node->arg(1)));
        return;
    }
    // Only the arguments of a method call at the end of a V.a.b chain are walked; scopeAccess
    // resolves the chain.
    if (isOperator(goal, OP_SCOPE)) {
        PTerm* last = goal;
        while (isOperator(last, OP_SCOPE) && last->arity() == 2) last = composed(last)->arg(1).get();
        if (isFunctor(last)) walkArguments(composed(last));
        return;
    }
    if (goal->kind() >= KIND_FUNCTOR && goal->arity() > 0 && goal->kind() != 12)
        if (auto* node = dynamic_cast<PTermComposed*>(goal)) walkArguments(node);
}

MutableRefCountPtr<PTerm> MethodTranslator::walkSubTerm(const MutableRefCountPtr<PTerm>& term)
{
    // A V.a term in argument position has its call arguments walked, then becomes the attribute's
    // variable or the method call.
    if (isOperator(term.get(), OP_SCOPE) && term->arity() == 2) {
        walkGoalArguments(term.get());
        return scopeAccess(term);
    }
    // A typed argument declares its variable and is replaced by the bare variable.
    if (auto* typed = dynamic_cast<PTermTyped*>(term.get())) {
        MutableRefCountPtr<PTerm> variable = typed->arg(0);
        addTypedVariable(typed->typeName(), variable.get());
        return variable;
    }
    // Arguments are walked first, so inner values are done before the term that holds them.
    if (auto* node = dynamic_cast<PTermComposed*>(term.get())) walkArguments(node);
    if (isVariable(term.get())) {
        lookupVariable(term.get());
        return term;
    }
    // A functor argument may name a class method and is then rewritten to its call.
    if (isFunctor(term.get())) return rewriteCall(term);
    return term;
}

MutableRefCountPtr<PTerm> MethodTranslator::rewriteGoal(const MutableRefCountPtr<PTerm>& goal)
{
    // A type declaration as a goal only declares; it becomes true, which joinConjunction drops.
    if (auto* typed = dynamic_cast<PTermTyped*>(goal.get())) {
        addTypedVariable(typed->typeName(), typed->arg(0).get());
        return atomTerm("true");
    }
    if (isVariable(goal.get())) {
        lookupVariable(goal.get());
        return goal;
    }
    // A call written with brackets, f() included, may name a method of the class.
    if (isFunctor(goal.get())) return rewriteCall(goal);
    // Otherwise, X = new C(...) creates an object, := assigns, a binary '.' accesses, and any
    // other goal stays as it is.
    if (isOperator(goal.get(), OP_UNIFY) && goal->arity() == 2 &&
        isOperator(composed(goal.get())->arg(1).get(), OP_NEW))
        return createObject(goal);
    if (isOperator(goal.get(), OP_ASSIGN) && goal->arity() == 2) return assign(goal);
    if (isOperator(goal.get(), OP_SCOPE) && goal->arity() == 2) return scopeAccess(goal);
    return goal;
}

// ---------------------------------------------------------------------------------------------
// Calls

void MethodTranslator::checkArguments(ClassDefMethod* method, PTermComposed* call)
{
    // Compared up to the shorter of the two counts. A variable passed where the method takes a
    // class type is typed with that class, so later V.m calls resolve; a conflicting earlier type
    // throws from addTypedVariable.
    int n = std::min(method->argCount(), call->arity());
    for (int i = 0; i < n; ++i) {
        PTerm* arg = call->arg(i).get();
        const MutableRefCountPtr<CppType>& type = method->arg(i).type();
        if (isVariable(arg) && type.isSet() && !type->isBuiltin()) addTypedVariable(type->typeName(), arg);
    }
}

MutableRefCountPtr<PTerm> MethodTranslator::qualify(ClassDefMethod* method, const MutableRefCountPtr<PTerm>& call)
{
    auto* pred = dynamic_cast<PredicateDef*>(method->visitor());
    // No PredicateDef yet: the call stays as written, and the parser gets a callback that builds
    // the missing-implementation error for it.
    if (pred == nullptr) {
        parser_->awaitImplementation(method, [&] {
            std::string owner = method->ownerClass() != nullptr ? method->ownerClass()->name() + "::" : "";
            return parser_->errorAtTerm(call.get(), "can't find implementation for '" + owner + method->name() + "/" +
                                                        std::to_string(method->argCount()) + "'");
        });
        return call;
    }
    parser_->noteImplementationNamed(method);
    // Same module or none: the call stays plain; otherwise it is wrapped as a call in the
    // predicate's module.
    if (pred->module() == parser_->currentModule() || pred->module() == nullptr) return call;
    auto* moduleCall = new PTermModuleCall(0);
    MutableRefCountPtr<PTerm> result(moduleCall);
    moduleCall->setModuleName(pred->module()->moduleName());
    moduleCall->addArg(call);
    return result;
}

// The class of the object is read at run time and selects the implementation:
// functor(Obj, CN, _), 'Top_m_v$'(CN, Obj, Args...).
MutableRefCountPtr<PTerm> MethodTranslator::virtualDispatch(const MutableRefCountPtr<PTerm>& call, PTerm* object)
{
    // Keyed by object name as CN_X. A non-variable object uses the key CN_This but is still the
    // subject of functor/3.
    std::string name = isVariable(object) ? simpleText(object) : "This";
    std::string key = "CN_" + name;
    VariableEntry* entry = findEntry(key);
    MutableRefCountPtr<PTerm> classVariable;
    MutableRefCountPtr<PTerm> lookup;
    // A visible class variable is reused, so X.draw(), X.area() look the class up once:
    // (functor(X, CN_X_0, _), 'Shape_draw_v$'(CN_X_0, X)), then 'Shape_area_v$'(CN_X_0, X).
    if (entry != nullptr) {
        classVariable = entry->variable;
    } else {
        classVariable = freshVariable(key);
        addEntry(key, classVariable);
        lookup = functorTerm("functor", {MutableRefCountPtr<PTerm>(object), classVariable, variableTerm("_")});
    }
    PTermComposed* node = composed(call.get());
    // The class variable goes in front of the call's own arguments, the object among them.
    MutableRefCountPtr<PTerm> dispatched = renamedCall(node, static_cast<PTermFunctor*>(node)->name(), {classVariable});
    return lookup.isSet() ? termParser_->makeConjunction(lookup, dispatched) : dispatched;
}

MutableRefCountPtr<PTerm> MethodTranslator::rewriteCall(const MutableRefCountPtr<PTerm>& call)
{
    auto* functor = static_cast<PTermFunctor*>(call.get());
    // ?(Expr) becomes a fresh MATH_n variable whose mode-1 entry makes prelude emit MATH_n is Expr
    // before the goal: p(?(X*2)) gives MATH_0 is X*2, p(MATH_0).
    if (functor->name() == "?" && functor->arity() == 1) {
        MutableRefCountPtr<PTerm> variable = freshVariable("MATH");
        VariableEntry* entry = addEntry(simpleText(variable.get()), variable);
        entry->mode = 1;
        entry->value = functor->arg(0);
        return variable;
    }
    if (currentClass_ == nullptr) return call;
    // Methods are found by name/arity, as in area/0.
    std::string key = functor->name() + "/" + std::to_string(functor->arity());
    ClassDefMethod* method = parser_->findMethod(currentClass_, key, call->position());
    if (method == nullptr) return call;
    checkArguments(method, functor);
    std::vector<MutableRefCountPtr<PTerm>> leading;
    // Instance methods take the object first; static ones do not.
    if (!method->isStatic()) leading.push_back(thisVariable());
    // A virtual method is named after the top class as 'Top_m_v$' and dispatched on This.
    if (method->isVirtual() && !method->isStatic()) {
        ClassDef* top = method->topClass() != nullptr ? method->topClass() : currentClass_;
        MutableRefCountPtr<PTerm> renamed =
            renamedCall(functor, "'" + top->name() + "_" + functor->name() + "_v$'", leading);
        return virtualDispatch(renamed, leading.front().get());
    }
    ClassDef* owner = method->ownerClass() != nullptr ? method->ownerClass() : currentClass_;
    // Otherwise Owner_m: foo(X) in class C gives C_foo(This, X), or C_foo(X) when static,
    // module-qualified where needed.
    return qualify(method, renamedCall(functor, owner->name() + "_" + functor->name(), leading));
}

MutableRefCountPtr<PTerm> MethodTranslator::createObject(const MutableRefCountPtr<PTerm>& goal)
{
    PTermComposed* node = composed(goal.get());
    MutableRefCountPtr<PTerm> target = node->arg(0);
    MutableRefCountPtr<PTerm> created = composed(node->arg(1).get())->arg(0);
    // new takes a functor, C(...) or C().
    if (!isFunctor(created.get()))
        throw parser_->errorAtTerm(created.get(), "illegal argument (" + created->toString() + ") to new operator");
    auto* constructor = static_cast<PTermFunctor*>(created.get());
    ClassDef* classDef = parser_->findClass(constructor->name(), "new operator", created.get());
    if (classDef == nullptr) return target;
    if (!isVariable(target.get()))
        throw parser_->errorAtTerm(target.get(), "new object must be assigned to a variabele");
    // The target variable gets the created class as its type, and is entered if unknown, so later
    // X.m calls resolve.
    VariableEntry* entry = lookupVariable(target.get());
    if (entry == nullptr) entry = addEntry(simpleText(target.get()), target);
    entry->typeClass = classDef;

    const std::string& name = classDef->name();
    // A C++ class gives new_c_object(C, X) without arguments, else register_c_object(C, f(Args),
    // X).
    if (classDef->isCppClass()) {
        if (constructor->arity() == 0) return functorTerm("new_c_object", {atomTerm(name), target});
        MutableRefCountPtr<PTerm> init = renamedCall(constructor, "f", {});
        return functorTerm("register_c_object", {atomTerm(name), init, target});
    }
    // functor/3 builds X as a term named after the class with lastAttributeIndex arguments, the
    // slots that arg/3 reads by attribute index.
    MutableRefCountPtr<PTerm> shape =
        functorTerm("functor", {target, atomTerm(name), intTerm(classDef->lastAttributeIndex())});
    std::string key = name + "/" + std::to_string(constructor->arity());
    ClassDefMethod* method = classDef->findMethod(key);
    // A constructor is a method named like the class with the call's arity: X = new point(1, 2)
    // gives functor(X, point, N), point_point(X, 1, 2).
    if (method != nullptr && method->name() == name) {
        checkArguments(method, constructor);
        MutableRefCountPtr<PTerm> call = qualify(method, renamedCall(constructor, name + "_" + name, {target}));
        return termParser_->makeConjunction(shape, call);
    }
    // With no constructor, a call without arguments just builds the term; one with arguments
    // defers, and on the final pass it is an error.
    if (constructor->arity() == 0) return shape;
    if (parser_->isFinalPass())
        throw parser_->errorAtTerm(created.get(), "class '" + name + "' does not define consturctor '" + key + "'");
    parser_->defer();
    return shape;
}

MutableRefCountPtr<PTerm> MethodTranslator::assign(const MutableRefCountPtr<PTerm>& goal)
{
    PTermComposed* node = composed(goal.get());
    MutableRefCountPtr<PTerm> left = node->arg(0);
    MutableRefCountPtr<PTerm> right = node->arg(1);
    ClassDefAttribute* attribute = nullptr;
    MutableRefCountPtr<PTerm> object;
    // V.a.b := R: every link must be a variable. The middle links become read variables, and the
    // last names the attribute that is set.
    if (isOperator(left.get(), OP_SCOPE) && left->arity() == 2) {
        // Follow V.a.b...: every link but the last names an object held in an attribute.
        std::vector<PTerm*> links;
        PTerm* link = left.get();
        while (isOperator(link, OP_SCOPE) && link->arity() == 2) {
            links.push_back(composed(link)->arg(0).get());
            link = composed(link)->arg(1).get();
        }
        links.push_back(link);
        for (PTerm* each : links)
            if (!isVariable(each))
                throw parser_->errorAtTerm(left.get(), "illegal scope construct in assign operator ':='");
        object = MutableRefCountPtr<PTerm>(links.front());
        // For P.pos.x := 3, the object starts as P, then pos is read into P_pos_0. x is looked up
        // in P_pos_0's class, giving usetarg(Ix, P_pos_0, 3).
        for (size_t i = 1; i + 1 < links.size(); ++i) {
            object = attributeAccess(object.get(), links[i], left.get());
            // A deferred read returns a non-variable, which leaves the class unknown below.
            if (!isVariable(object.get())) break;
        }
        ClassDef* classDef = isVariable(object.get()) ? classOfVariable(object.get()) : nullptr;
        if (classDef == nullptr) {
            if (parser_->isFinalPass())
                throw parser_->errorAtTerm(left.get(), "variabele has unknown class: " + left->toString());
            parser_->defer();
            return left;
        }
        attribute = parser_->findAttribute(classDef, simpleText(links.back()), left.get());
    } else if (isVariable(left.get()) && static_ == 0 && currentClass_ != nullptr) {
        attribute = parser_->findAttribute(currentClass_, simpleText(left.get()), left.get());
        if (attribute != nullptr) object = thisVariable();
    } else if (static_ == 0) {
        throw parser_->errorAtTerm(left.get(), "assign operator ':=' works only on variables");
    }
    if (attribute != nullptr && object.isSet())
        return functorTerm("usetarg", {intTerm(attribute->index()), object, right}, goal->position());
    if (parser_->isFinalPass())
        throw parser_->errorAtTerm(goal.get(), "assign operator ':=' unknown left hand side");
    parser_->defer();
    return left;
}

MutableRefCountPtr<PTerm> MethodTranslator::attributeAccess(PTerm* object, PTerm* attributeName, PTerm* context)
{
    // Keyed V_a, so a second V.a while the first read is visible reuses its variable instead of
    // reading again.
    std::string key = simpleText(object) + "_" + simpleText(attributeName);
    if (VariableEntry* entry = findEntry(key)) return entry->variable;
    ClassDef* classDef = classOfVariable(object);
    if (classDef == nullptr) {
        if (parser_->isFinalPass())
            throw parser_->errorAtTerm(context, "variable has unknown class: '" + simpleText(object) + "'");
        parser_->defer();
        // On failure, the whole term is returned after defer.
        return MutableRefCountPtr<PTerm>(context);
    }
    ClassDefAttribute* attribute = parser_->findAttribute(classDef, simpleText(attributeName), context);
    if (attribute == nullptr) {
        if (parser_->isFinalPass())
            throw parser_->errorAtTerm(context, "instance var '" + simpleText(attributeName) + "' of class '" +
                                                    classDef->name() + "' not defined");
        parser_->defer();
        return MutableRefCountPtr<PTerm>(context);
    }
    // A fresh variable V_a_n is entered with the object as value, so entryGoal emits arg(Index, V,
    // V_a_n).
    MutableRefCountPtr<PTerm> variable = freshVariable(key);
    variable->setPosition(attributeName->position());  // an error further down a chain points here
    VariableEntry* entry = addEntry(key, variable);
    entry->attribute = attribute;
    entry->value = MutableRefCountPtr<PTerm>(object);
    entry->needsFetch = 1;
    const MutableRefCountPtr<CppType>& type = attribute->type();
    // A class-typed attribute types the new variable, so a chain can continue from it.
    if (type.isSet() && !type->isBuiltin())
        entry->typeClass = parser_->findClass(type->typeName(), "defining instance var", context);
    return variable;
}

// V.a.b... is followed link after link in a loop.
MutableRefCountPtr<PTerm> MethodTranslator::scopeAccess(const MutableRefCountPtr<PTerm>& whole)
{
    MutableRefCountPtr<PTerm> term = whole;
    for (;;) {
        PTermComposed* node = composed(term.get());
        MutableRefCountPtr<PTerm> left = node->arg(0);
        MutableRefCountPtr<PTerm> right = node->arg(1);
        // With a variable on the left, its class decides what the right side means.
        if (isVariable(left.get())) {
            ClassDef* classDef = classOfVariable(left.get());
            if (classDef == nullptr) {
                if (parser_->isFinalPass())
                    throw parser_->errorAtTerm(term.get(), "variabele '" + simpleText(left.get()) + "' has unknown class");
                parser_->defer();
                return term;
            }
            if (isFunctor(right.get())) return methodCall(classDef, right, left.get(), term);
            if (isVariable(right.get())) return attributeAccess(left.get(), right.get(), term.get());
            // For a longer chain, V's attribute is read into a variable and the loop goes on with
            // held.rest: P.pos.move(1) becomes P_pos_0.move(1), a method call on pos's class.
            if (isOperator(right.get(), OP_SCOPE) && right->arity() == 2) {
                PTerm* link = composed(right.get())->arg(0).get();
                if (!isVariable(link))
                    throw parser_->errorAtTerm(term.get(), "illegal left hand side to scope operator");
                MutableRefCountPtr<PTerm> held = attributeAccess(left.get(), link, term.get());
                if (!isVariable(held.get())) return term;
                if (classOfVariable(held.get()) == nullptr) {
                    if (parser_->isFinalPass())
                        throw parser_->errorAtTerm(term.get(), "variable has unknown class: '" + simpleText(held.get()) + "'");
                    parser_->defer();
                    return term;
                }
                MutableRefCountPtr<PTerm> rest(new PTermOp(systemOperator(OP_SCOPE), held, composed(right.get())->arg(1)));
                term = rest;
                continue;
            }
            throw parser_->errorAtTerm(term.get(), "illegal right hand side to scope operator");
        }
        // An atom on the left is a class name: C.m(...) calls with no written object.
        if (isAtom(left.get())) {
            ClassDef* classDef = parser_->findClass(atomText(left.get()), "static call", left.get());
            if (!isFunctor(right.get()))
                throw parser_->errorAtTerm(term.get(), "illegal right hand side to scope operator");
            if (classDef == nullptr) return term;
            return methodCall(classDef, right, nullptr, term);
        }
        throw parser_->errorAtTerm(term.get(), "scope operator can only be used on a variable or class name");
    }
}

MutableRefCountPtr<PTerm> MethodTranslator::methodCall(ClassDef* classDef, const MutableRefCountPtr<PTerm>& call,
                                                       PTerm* object, const MutableRefCountPtr<PTerm>& original)
{
    auto* functor = static_cast<PTermFunctor*>(call.get());
    const std::string& name = functor->name();
    std::string key = name + "/" + std::to_string(functor->arity());
    // getMethodRecursive looks the method up by name/arity from classDef.
    ClassDefMethod* method = parser_->getMethodRecursive(classDef, key, call->position());
    if (method == nullptr) return original;
    checkArguments(method, functor);
    ClassDef* owner = method->ownerClass() != nullptr ? method->ownerClass() : classDef;
    // A static method gives Owner_m(Args) with no object, whatever was written on the left.
    if (method->isStatic()) return qualify(method, renamedCall(functor, owner->name() + "_" + name, {}));

    MutableRefCountPtr<PTerm> self;
    // A written object is used as is. C.m(...) inside an instance method means This, which is
    // allowed only for the current class or one of its super classes.
    if (object != nullptr) {
        self = MutableRefCountPtr<PTerm>(object);
    } else if (currentClass_ == nullptr) {
        throw parser_->errorAtTerm(original.get(), "can't call instance method '" + name + "' from static context");
    } else if (classDef != currentClass_ && !isSuperClassOfCurrent(classDef)) {
        // While the current class's resolvedState() is 0 and this is not the final pass, the call
        // is deferred rather than refused.
        if (currentClass_->resolvedState() == 0 && !parser_->isFinalPass()) {
            // A super class of the current class may still come later in the source.
            parser_->defer();
            return original;
        }
        throw parser_->errorAtTerm(original.get(), "can't call instance method '" + name + "' because '" +
                                                       classDef->name() + "' is no super class of '" +
                                                       currentClass_->name() + "'");
    } else {
        self = thisVariable();
    }
    // A virtual method becomes 'Top_m_v$'(CN, Obj, Args) through virtualDispatch.
    if (method->isVirtual()) {
        ClassDef* top = method->topClass() != nullptr ? method->topClass() : classDef;
        MutableRefCountPtr<PTerm> renamed = renamedCall(functor, "'" + top->name() + "_" + name + "_v$'", {self});
        return virtualDispatch(renamed, self.get());
    }
    // Methods of a C++ class are not module-qualified, and the method marked as delete becomes
    // delete_c_object(Obj).
    if (owner->isCppClass()) {
        if (method->isDelete()) return functorTerm("delete_c_object", {self}, call->position());
        return renamedCall(functor, owner->name() + "_" + name, {self});
    }
    return qualify(method, renamedCall(functor, owner->name() + "_" + name, {self}));
}

// ---------------------------------------------------------------------------------------------
// Tracing and whole clauses

namespace {

// Wraps a clause body in wln trace lines for clauses declared autodebug, with key naming the
// clause in every line. It changes the body in place before translation.
struct Tracer {
    MethodTranslator* translator;
    PTermParser* termParser;
    std::string key;

    // Unlike isOperator, this also requires arity 2, and the term must not be null.
    bool is(PTerm* term, int index) const
    {
        return term->operatorDef() != nullptr && term->operatorDef() == termParser->systemOperator(static_cast<SystemOperator>(index)) &&
               term->arity() == 2;
    }

    MutableRefCountPtr<PTerm> join(const MutableRefCountPtr<PTerm>& a, const MutableRefCountPtr<PTerm>& b) const
    {
        if (is(a.get(), OP_AND) && !a->parentheses()) return termParser->appendConjunction(a, b);
        return termParser->makeConjunction(a, b);
    }

    // nl, write, writeq and wln goals are not traced, which also leaves trace lines, themselves
    // wln calls, untraced.
    static bool isPlainOutput(PTerm* goal)
    {
        if (isAtom(goal, "nl")) return true;
        if (!isFunctor(goal)) return false;
        const std::string& name = static_cast<PTermFunctor*>(goal)->name();
        return name == "write" || name == "writeq" || name == "wln";
    }

    MutableRefCountPtr<PTerm> goal(const MutableRefCountPtr<PTerm>& term, const std::string& label) const
    {
        if (isPlainOutput(term.get())) return term;
        // The call line follows the goal, so it prints only once the goal has succeeded; a
        // labelled goal also gets its label line in front.
        MutableRefCountPtr<PTerm> traced = join(term, traceGoal("call  ", term->position(), key, term.get()));
        if (label.empty()) return traced;
        return join(traceGoal(label, term->position(), key, nullptr), traced);
    }

    // Goal after goal along the chain, joined from the right: no recursion per goal.
    MutableRefCountPtr<PTerm> conjunction(const MutableRefCountPtr<PTerm>& term, const std::string& label) const
    {
        std::vector<MutableRefCountPtr<PTerm>> parts;
        MutableRefCountPtr<PTerm> at = term;
        while (is(at.get(), OP_AND)) {
            // Only the first goal of a conjunction carries the label, so a then-part or else-part
            // is announced once.
            parts.push_back(body(composed(at.get())->arg(0), parts.empty() ? label : ""));
            at = composed(at.get())->arg(1);
        }
        MutableRefCountPtr<PTerm> joined = body(at, "");
        for (size_t i = parts.size(); i-- > 0;) joined = join(parts[i], joined);
        return joined;
    }

    // A chain of ';' or '->' is followed along its right parts in a loop.
    MutableRefCountPtr<PTerm> body(const MutableRefCountPtr<PTerm>& term, const std::string& label) const
    {
        MutableRefCountPtr<PTerm> at = term;
        std::string atLabel = label;
        PTermComposed* parent = nullptr;
        for (;;) {
            // A plain goal or conjunction ends the chain. Its traced form replaces the right part
            // of the last ';' or '->' node, and the original term, changed in place, is returned.
            if (!is(at.get(), OP_OR) && !is(at.get(), OP_IF)) {
                MutableRefCountPtr<PTerm> traced = is(at.get(), OP_AND) ? conjunction(at, atLabel) : goal(at, atLabel);
                if (parent == nullptr) return traced;
                parent->setArg(1, traced);
                return term;
            }
            PTermComposed* node = composed(at.get());
            if (is(at.get(), OP_OR)) {
                PTerm* left = node->arg(0).get();
                // In an if-then-else, the then-part is labelled then and the else part that
                // follows is labelled else; conditions of '->' are not traced.
                if (is(left, OP_IF)) {
                    composed(left)->setArg(1, body(composed(left)->arg(1), "then  "));
                    atLabel = "else  ";
                } else {
                    // In a plain disjunction, the left keeps the incoming label and later
                    // alternatives are labelled disj.
                    node->setArg(0, body(node->arg(0), atLabel));
                    atLabel = "disj  ";
                }
            } else {
                // For a bare '->', the right part is labelled then and the condition stays as it
                // is.
                atLabel = "then  ";
            }
            parent = node;
            at = node->arg(1);
        }
    }
};

// Terms nested deeper than this are refused: the translation walks terms recursively. An
// operator chain (a conjunction, a long sum) is walked link after link, so its links count as
// one level however many there are.
constexpr int maxTranslatedNesting = 10000;

bool nestedTooDeeply(const PTerm* term)
{
    // Depth is tracked per node on an explicit stack, and the chain argument keeps its parent's
    // depth. So a 20000-goal conjunction is not refused, while f(f(...)) nested 10001 deep is.
    std::vector<std::pair<const PTerm*, int>> pending{{term, 1}};
    while (!pending.empty()) {
        auto [at, depth] = pending.back();
        pending.pop_back();
        if (depth > maxTranslatedNesting) return true;
        if (const auto* composed = dynamic_cast<const PTermComposed*>(at)) {
            int chain = operatorChainIndex(at);
            for (int i = 0; i < composed->arity(); ++i) {
                const PTerm* arg = composed->argConst(i).get();
                if (arg) pending.emplace_back(arg, i == chain ? depth : depth + 1);
            }
        }
    }
    return false;
}

// Takes a refused term apart node by node, so that freeing it later needs no deep recursion.
void dismantle(PTerm* term)
{
    // Each node's arguments are moved into one flat list and cleared, so when the list is freed,
    // each node it frees already has no children.
    std::vector<PTermPtr> nodes;
    auto takeArgs = [&nodes](PTerm* at) {
        if (auto* composed = dynamic_cast<PTermComposed*>(at))
            for (PTermPtr& arg : composed->args()) {
                if (arg) nodes.push_back(arg);
                arg = PTermPtr();
            }
    };
    takeArgs(term);
    // An index loop, since the list grows while it is walked.
    for (size_t i = 0; i < nodes.size(); ++i) takeArgs(nodes[i].get());
}

} // namespace

void refuseDeepTerm(PrologParser* parser, PTerm* term)
{
    if (term == nullptr || !nestedTooDeeply(term)) return;
    // The error is made while the term is still whole.
    ParserError error = parser->errorAtTerm(term, "term nested too deeply");
    dismantle(term);
    throw error;
}

MutableRefCountPtr<PTerm> translateClauseBody(PrologParser* parser, PredicateDef* record, PTerm* body,
                                              const SourcePosition& position)
{
    // Body and head arguments are checked before any recursive walk touches them.
    refuseDeepTerm(parser, body);
    for (int i = 0; i < record->argCount(); ++i) refuseDeepTerm(parser, record->arg(i).term.get());
    ClassDef* classDef = record->classDef();
    MethodTranslator translator(classDef, parser, &parser->termParser());
    translator.setStatic(record->isStatic());
    // Head arguments are walked into the outermost scope, skipping the object slot of instance
    // methods, so their reads go before the body.
    for (int i = record->isStatic() ? 0 : 1; i < record->argCount(); ++i) {
        PredicateArg& arg = record->arg(i);
        if (arg.term.isSet()) arg.term = translator.walkSubTerm(arg.term);
    }

    MutableRefCountPtr<PTerm> result;
    if (body != nullptr) {
        MutableRefCountPtr<PTerm> source(body);
        // Tracing is added to the source before translation, so trace goals are translated with
        // the rest. The key is Owner::m/N for a method, else name/N.
        if (record->hasDeclaration(DECL_AUTODEBUG)) {
            ClassDefMethod* method = record->method();
            std::string key = method != nullptr && method->ownerClass() != nullptr
                                  ? method->ownerClass()->name() + "::" + method->name() + "/" +
                                        std::to_string(method->argCount())
                                  : record->name() + "/" + std::to_string(record->argCount());
            Tracer tracer{&translator, &parser->termParser(), key};
            source = parser->termParser().makeConjunction(traceGoal("entry ", position, key, nullptr),
                                                          tracer.body(source, ""));
        }
        result = translator.translate(source);
    }
    // Applied even with no body, so the head reads of a fact still become a body.
    result = translator.withOutermostPrelude(result);
    // The object slot becomes a variable named This when the body used This, else _This.
    if (!record->isStatic() && record->argCount() > 0)
        record->arg(0).term = MutableRefCountPtr<PTerm>(new PTermSimple(translator.usesThis() ? "This" : "_This", 1));
    return result;
}
