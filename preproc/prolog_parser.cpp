// Source parser: directives, declarations, queries and clauses.
#include "prolog_parser.h"

#include "front/operator_table.h"
#include "lex/text_helpers.h"
#include "method_translator.h"

namespace {

// How a clause body joins its head: none for a fact, rule for ":-", grammar for "-->". readClause
// picks one, and writeClause chooses the neck text from it.
const int NECK_NONE = 0;
const int NECK_RULE = 1;
const int NECK_GRAMMAR = 2;

// Only an ASCII a to z first character passes. An empty name, a capital, an underscore or a quote
// at the front all fail, so checkPredicateName rejects them.
bool startsLowerCase(const std::string& text)
{
    return !text.empty() && text[0] >= 'a' && text[0] <= 'z';
}

} // namespace

// termParser_ reads from the same tokenizer and takes the module hash as its source of #define
// values. modules may be null: every use below checks it, and then no module, define, pass or
// deferral applies.
PrologParser::PrologParser(Tokenizer* tokenizer, ClassTable* classes, ModuleHash* modules,
                           PrologSystem* writer)
    : modules_(modules), tokenizer_(tokenizer), classes_(classes), writer_(writer),
      termParser_(*tokenizer, modules)
{
}

// Items are read until "#PRE#EOF" sets stop_ or the input ends. The switch catch-all for the last
// predicate can only be written here, after its final clause.
void PrologParser::run()
{
    while (stop_ == 0 && tokenizer_->has_more_chars()) readItem();
    writeDispatchClauses();
    forgetRemovedImplementations();
    checkImplementationsWritten();
    // checkDeclarations dereferences the current module without a check, so without one there is
    // neither a catch-all nor a declaration check.
    if (modules_ == nullptr || currentModule() == nullptr) return;
    writeSwitchCatchAll(lastPredicate_.get());
    checkDeclarations();
}

PrologModule* PrologParser::currentModule() const
{
    return modules_ == nullptr ? nullptr : modules_->currentModule();
}

// Without a module hash this is false, so an undefined class never raises an error; defer then
// does nothing either.
bool PrologParser::isFinalPass() const
{
    return modules_ != nullptr && modules_->isFinalPass();
}

void PrologParser::defer()
{
    if (modules_ != nullptr) modules_->deferCurrentModule();
}

ParserError PrologParser::error(const std::string& message) const
{
    return tokenizer_->make_error(message);
}

ParserError PrologParser::errorAt(const SourcePosition& pos, const std::string& message) const
{
    return tokenizer_->make_error_at(pos, message);
}

ParserError PrologParser::errorAtTerm(PTerm* term, const std::string& message) const
{
    return termParser_.makeTermError(message, *term);
}

void PrologParser::checkPredicateName(const std::string& name, const std::string& message) const
{
    if (!startsLowerCase(name)) throw error(message + ": '" + name + "'");
}

// ---------------------------------------------------------------------------------------------
// Items

void PrologParser::readItem()
{
    // "class" not followed by "(" starts a class item. The peeked token is pushed back either way,
    // so "class(...)" is read as an ordinary clause or directive.
    std::string token = tokenizer_->get_token();
    if (token == "class") {
        SourcePosition classPos = tokenizer_->token_position();
        std::string next = tokenizer_->get_token();
        tokenizer_->push_back_token();
        if (next != "(") {
            readClassItem(classPos);
            return;
        }
    }
    // Class items return before this, so pending dispatch clauses are flushed before every other
    // item.
    writeDispatchClauses();
    // ":-" and "?-" arrive as two tokens, the second checked with expect.
    if (token == ":") {
        tokenizer_->expect("-");
        readDirective();
    } else if (token == "?") {
        tokenizer_->expect("-");
        readQuery();
    } else if (token == "#") {
        readPreprocessorDirective();
    } else {
        // Any other token is the first word of a clause head.
        readClause(token);
    }
}

// "#PRE#EOF" ends reading for the whole source, and the rest of the text is never parsed.
// "#define" takes exactly the next two tokens as name and value.
void PrologParser::readPreprocessorDirective()
{
    std::string word = tokenizer_->get_token();
    if (word == "PRE") {
        tokenizer_->expect("#");
        word = tokenizer_->get_token();
        if (word != "EOF") throw error("unknown directive '" + word + "'");
        stop_ = 1;
    } else if (word == "define") {
        std::string name = tokenizer_->get_token();
        SourcePosition namePos = tokenizer_->token_position();
        std::string value = tokenizer_->get_token();
        // The cache holds texts of up to maxInteger bytes; a longer one could never be saved.
        if (name.size() > static_cast<size_t>(BinIOStream::maxInteger) ||
            value.size() > static_cast<size_t>(BinIOStream::maxInteger))
            throw errorAt(namePos, "#define too long to be cached (at most " +
                                       std::to_string(BinIOStream::maxInteger) + " bytes per name or value)");
        // Without a module hash the define is still checked for length, then dropped.
        if (modules_ != nullptr) modules_->addDefine(name, value);
    } else {
        throw error("unknown directive '" + word + "'");
    }
}

// The term of a clause, a directive or a query after its operator: it must stay below that
// operator's priority, as in "p :- (a :- b)" (written so, it is read so).
MutableRefCountPtr<PTerm> PrologParser::readOperand(const std::string& op, int argument, int priority)
{
    // The operand runs to the closing ".". Its priority must be strictly below the operator's, so
    // a body "a :- b" read after ":-" (1200 against 1200) is refused, while "(a :- b)" has lower
    // checked priority and passes. argument only appears in the message.
    MutableRefCountPtr<PTerm> term = termParser_.parseExpression(".");
    if (term->checkedPriority() >= priority)
        throw termParser_.makeTermError(
            "arg " + std::to_string(argument) + " (" + term->toString() + ") of '" + op + "' wrong priority", *term);
    return term;
}

void PrologParser::readQuery()
{
    MutableRefCountPtr<PTerm> term = readOperand("?-", 0, 1200);
    if (writer_ != nullptr) writer_->writeQuery(term.get());
}

void PrologParser::readDirective()
{
    std::string word = tokenizer_->get_token();
    if (word == "module") {
        readModuleDirective();
    } else if (word == "use_module") {
        readImport(0);
    } else if (word == "my_use_module") {
        readImport(1);
    } else if (word == "mode" || word == "dynamic" || word == "meta_predicate") {
        // The writer receives 0 for mode, 1 for dynamic and 2 for meta_predicate; the operand must
        // stay below 1150.
        int kind = word == "mode" ? 0 : word == "dynamic" ? 1 : 2;
        MutableRefCountPtr<PTerm> term = readOperand(word, 0, 1150);
        if (writer_ != nullptr) writer_->writeDeclaration(term.get(), kind);
    } else if (word == "define") {
        readDefineDeclaration();
    } else {
        // The word goes back so the whole directive term, starting with it, is parsed.
        tokenizer_->push_back_token();
        MutableRefCountPtr<PTerm> term = readOperand(":-", 0, 1200);
        // Operators are defined before the directive is translated and written, so later items of
        // this source already parse with them.
        applyOperatorDirectives(term.get());
        MutableRefCountPtr<PTerm> translated = translateDirective(term.get());
        if (writer_ != nullptr) writer_->writeDirective(translated.get());
    }
}

namespace {

// The goals of a directive's conjunction, left to right.
void collectGoals(PTerm* term, std::vector<PTerm*>& goals)
{
    // Walks right along the ',' chain and recurses into the left side; a parenthesized conjunction
    // stays one goal. Example: "a, b, c" gives a, b, c, but "a, (b, c)" gives a and (b, c).
    while (auto* op = dynamic_cast<PTermOp*>(term)) {
        if (op->parentheses() || op->arity() != 2 || op->operatorDef()->text() != ",") break;
        collectGoals(op->arg(0).get(), goals);
        term = op->arg(1).get();
    }
    goals.push_back(term);
}

// A token counts as an atom unless it starts with a double quote, a backquote or a digit, so
// single-quoted atoms pass.
bool isAtomTerm(const PTerm* term)
{
    auto* simple = dynamic_cast<const PTermSimple*>(term);
    if (!simple || simple->kind() != kindToken || simple->text().empty()) return false;
    char first = simple->text()[0];
    return first != '"' && first != '`' && !(first >= '0' && first <= '9');
}

} // namespace

// op/3 goals of a directive define their operators here as the engine will when it runs the
// directive, one goal after the other; the directive itself is written through.
void PrologParser::applyOperatorDirectives(PTerm* directive)
{
    std::vector<PTerm*> goals;
    collectGoals(directive, goals);
    for (PTerm* goal : goals) {
        auto* call = dynamic_cast<PTermFunctor*>(goal);
        // The name is unquoted first, so 'op'(...) is handled like op(...). Other goals are left
        // to the engine.
        if (!call || call->arity() != 3 || unquoted(call->name()) != "op") continue;
        const std::string priorityText = call->arg(0)->toString();
        // A priority of one to six digits is parsed from its text, and six digits at most keeps
        // stoi from overflowing. Otherwise it must be an integer term. Example: "700" gives 700,
        // while "-1" is negative and refused.
        bool digits = !priorityText.empty() && priorityText.size() <= 6 &&
                      priorityText.find_first_not_of("0123456789") == std::string::npos;
        if (call->arg(0)->kind() == kindNegative || (!digits && call->arg(0)->kind() != kindInteger))
            throw errorAtTerm(goal, "operator priority must be an integer from 0 to 1200, not '" + priorityText + "'");
        int priority = digits ? std::stoi(priorityText) : static_cast<PTermInt*>(call->arg(0).get())->value();
        if (!isAtomTerm(call->arg(1).get()))
            throw errorAtTerm(goal, "operator type must be an atom, not '" + call->arg(1)->toString() + "'");
        std::vector<std::string> names;
        PTerm* nameTerm = call->arg(2).get();
        auto* list = dynamic_cast<PTermList*>(nameTerm);
        std::vector<PTerm*> items;
        // Only a proper non-empty list gives several names. A list with a tail is taken as one
        // item, is not an atom, and is refused.
        if (list != nullptr && !list->hasTail() && list->arity() > 0) {
            for (int i = 0; i < list->elementCount(); ++i) items.push_back(list->arg(i).get());
        } else {
            items.push_back(nameTerm);
        }
        for (PTerm* item : items) {
            // '[]' is the empty list of names, as [] is.
            if (auto* empty = dynamic_cast<PTermList*>(item); empty != nullptr && empty->arity() == 0) continue;
            if (isAtomTerm(item) && unquoted(item->toString()) == "[]") continue;
            // An empty brace term names the operator "{}".
            if (auto* braces = dynamic_cast<PTermBraceList*>(item); braces != nullptr && braces->arity() == 0) {
                names.push_back("{}");
                continue;
            }
            if (!isAtomTerm(item))
                throw errorAtTerm(goal, "operator name must be an atom, not '" + item->toString() + "'");
            // The name is kept as the token text stands, without unquoting.
            names.push_back(static_cast<PTermSimple*>(item)->text());
        }
        PrologModule* module = currentModule();
        // With a current module, the change is logged in its operator log so it can be taken back
        // before the source is read again. Without one, nothing records it.
        termParser_.defineOperators(priority, unquoted(call->arg(1)->toString()), names, goal->position(),
                                    module != nullptr ? &module->operatorLog() : nullptr);
        // The tokenizer's syntax is refreshed after each op/3 goal, so the change does not wait
        // for the end of the directive.
        refreshSystemOperators(*tokenizer_->get_syntax());
    }
}

MutableRefCountPtr<PTerm> PrologParser::translateDirective(PTerm* term)
{
    // The depth check runs before the translator. The translator is built without a predicate
    // record because a directive belongs to none.
    refuseDeepTerm(this, term);
    MethodTranslator translator(nullptr, this, &termParser_);
    return translator.translateDirective(term);
}

// Reads p/n {, p/n} up to the closing bracket; "[" has been read.
void PrologParser::readPredicateSpecs(std::vector<std::pair<std::string, int>>& specs)
{
    // "[]" gives no specs. Otherwise each entry is name "/" arity, with the name checked like a
    // predicate name, and ',' or ']' decides whether another follows.
    if (tokenizer_->accept("]")) return;
    for (;;) {
        std::string name = tokenizer_->get_token();
        checkPredicateName(name, "invalid predicate name");
        tokenizer_->expect("/");
        int arity = tokenizer_->read_int();
        specs.emplace_back(name, arity);
        if (tokenizer_->expect_one_of(",]") == ']') return;
    }
}

void PrologParser::readModuleDirective()
{
    // A second module directive is an error even without a module, since moduleDeclared_ is set
    // before the null check. With a module, the name and exports are set before the writer sees
    // it.
    PrologModule* module = currentModule();
    if (moduleDeclared_ != 0)
        throw error("file already defines module '" + (module ? module->moduleName() : "") + "'");
    tokenizer_->expect("(");
    std::string name = tokenizer_->get_token();
    tokenizer_->expect(",");
    tokenizer_->expect("[");
    std::vector<std::pair<std::string, int>> specs;
    readPredicateSpecs(specs);
    tokenizer_->expect(")");
    tokenizer_->expect(".");
    moduleDeclared_ = 1;
    if (module == nullptr) return;
    module->setModuleName(name);
    for (auto& [pred, arity] : specs) module->addExport(pred, arity);
    if (writer_ != nullptr) writer_->writeModuleDirective(*module);
}

// kind is 0 for use_module and 1 for my_use_module. The library(name) form needs one more closing
// bracket, and each import spec is stored as a predicate key.
void PrologParser::readImport(int kind)
{
    ImportRecord import;
    import.kind = kind;
    tokenizer_->expect("(");
    std::string name = tokenizer_->get_token();
    if (name == "library" && tokenizer_->accept("(")) {
        import.library = true;
        name = tokenizer_->get_token();
    }
    import.name = name;
    if (tokenizer_->accept(",")) {
        tokenizer_->expect("[");
        std::vector<std::pair<std::string, int>> specs;
        readPredicateSpecs(specs);
        for (auto& [pred, arity] : specs) import.specs.push_back(makePredicateKey(pred, arity));
    }
    if (import.library) tokenizer_->expect(")");
    tokenizer_->expect(")");
    tokenizer_->expect(".");

    std::string plain = unquoted(name);
    const std::string prefix = "$SRC_DIR/";
    PrologModule* module = currentModule();
    // A local import such as '$SRC_DIR/lists' (unquoted first) makes the current module a
    // dependent of the module with source name "lists.gen", so this source is translated again
    // when that one changes. Library imports record nothing.
    if (!import.library && module != nullptr && plain.compare(0, prefix.size(), prefix) == 0)
        modules_->getModule(plain.substr(prefix.size()) + ".gen")->addDependent(module);
    if (writer_ != nullptr) writer_->writeImport(import);
}

void PrologParser::readDefineDeclaration()
{
    std::string kind = tokenizer_->get_token();
    // Any word other than unfailable, switch or autodebug leaves bit at 0 and is refused.
    int bit = kind == "unfailable" ? DECL_UNFAILABLE
            : kind == "switch"     ? DECL_SWITCH
            : kind == "autodebug"  ? DECL_AUTODEBUG
                                   : 0;
    if (bit == 0) throw error("unknown define '" + kind + "'");
    tokenizer_->expect("(");
    std::string name = tokenizer_->get_token();
    // A class-qualified name joins with an underscore. Example: switch(shape::area/2) marks the
    // record "shape_area" of arity 2.
    if (tokenizer_->accept(":")) {
        tokenizer_->expect(":");
        name += "_" + tokenizer_->get_token();
    }
    tokenizer_->expect("/");
    int arity = tokenizer_->read_int();
    tokenizer_->expect_chars(").");
    PrologModule* module = currentModule();
    if (module == nullptr) return;
    PredicateDef* record = module->getOrCreatePredicate(name, arity);
    record->addDeclaration(bit);
    // The count goes back to 0 so checkDeclarations can tell whether clauses came. It also puts
    // writeUnfailableWrapper's test for the first clause (count 1) on the next clause read.
    record->setClauseCount(0);
}

// ---------------------------------------------------------------------------------------------
// Clauses

void PrologParser::readClause(const std::string& first)
{
    // After the first word, "::" makes a method clause and ":" a clause of another module's
    // predicate. ":-" is the neck of a plain clause, so both its parts are put back for the neck
    // reading below.
    SourcePosition headPos = tokenizer_->token_position();
    checkPredicateName(first, "invalid predicate/class name");
    std::string className;
    std::string qualifier;
    std::string name = first;
    if (tokenizer_->accept(":")) {
        std::string next = tokenizer_->get_token();
        if (next == ":") {
            className = first;
            name = tokenizer_->get_token();
            checkPredicateName(name, "invalid predicate name");
        } else if (next == "-") {
            tokenizer_->push_back_token();
            tokenizer_->push_back_text(":");
        } else {
            qualifier = first;
            name = next;
            checkPredicateName(name, "invalid predicate name");
        }
    }

    // The head arguments are parsed into a fresh record until parseArgument reports the closing
    // bracket. "p()" gives no arguments, like "p".
    MutableRefCountPtr<PredicateDef> fresh(new PredicateDef(name, nullptr, currentModule()));
    if (tokenizer_->accept("(")) {
        if (!tokenizer_->accept(")")) {
            int found = 0;
            do {
                PredicateArg arg;
                arg.term = termParser_.parseArgument(",)", found);
                fresh->appendArg(arg);
            } while (found == 0);
        }
    }

    ClassDef* classDef = nullptr;
    if (!className.empty()) {
        MutableRefCountPtr<ClassDef> found(classes_->find(className));
        // A method clause for a class of another source follows that class: defined there
        // anew, the class has no implementation from here until this source is read again.
        noteClassUse(found.get());
        // A missing or unresolved class is an error only in a final pass. Before that the source
        // is put off, and a placeholder class lets its clauses still be read.
        if (!found.isSet() || found->resolvedState() == 0) {
            if (isFinalPass())
                throw errorAt(headPos, "class '" + className +
                                           "' not defined while reading definition for predicate '" +
                                           name + "'");
            defer();
            if (!found.isSet()) found = MutableRefCountPtr<ClassDef>(createPlaceholderClass(className));
        }
        classDef = found.get();
    }

    // Clauses for another module's predicate are written under its name there.
    std::string source = className.empty() ? fresh->key() : className + "::" + fresh->key();
    // Plain predicates claim their own key. A later method written under the same name, e.g. an
    // instance method m/1 of class a written as a_m/2 beside a plain a_m/2, then fails at its
    // claim.
    if (qualifier.empty() && className.empty()) claimGeneratedName(source, source, headPos);
    PredicateDef* record = registerMethodPredicate(fresh.get(), classDef, headPos);
    // A method is claimed under the name it is written as: an instance method gains the object
    // argument, so m/1 and m/2 of one class are written a_m/2 and a_m/3.
    if (qualifier.empty()) claimGeneratedName(makePredicateKey(record->callName(), record->argCount()), source, headPos);
    // Holds the record until lastPredicate_ takes it over at the end.
    MutableRefCountPtr<PredicateDef> keep(record);
    // The count rises before the wrapper check, so the unfailable wrapper is written at the first
    // clause only, where the count is 1.
    record->setClauseCount(record->clauseCount() + 1);
    record->setDefined();
    // A switch's catch-all is written as soon as a clause of another predicate starts.
    if (record != lastPredicate_.get()) writeSwitchCatchAll(lastPredicate_.get());
    writeUnfailableWrapper(*record);

    MutableRefCountPtr<PTerm> body;
    int neck = NECK_NONE;
    std::string token = tokenizer_->get_token();
    if (token != ".") {
        // "-" here begins the grammar neck "-->"; anything else must be ":" then "-".
        if (token == "-") {
            tokenizer_->expect_chars("->");
            neck = NECK_GRAMMAR;
        } else {
            tokenizer_->push_back_token();
            tokenizer_->expect(":");
            tokenizer_->expect("-");
            neck = NECK_RULE;
        }
        body = readOperand(neck == NECK_GRAMMAR ? "-->" : ":-", 1, 1200);
    }

    MutableRefCountPtr<PTerm> translated = translateClauseBody(this, record, body.get(), headPos);
    // A fact whose translation produces a body is written as a rule.
    if (neck == NECK_NONE && translated.isSet()) neck = NECK_RULE;
    writeClause(*record, qualifier, translated.get(), neck);
    // This clause's head terms are dropped so the record carries no terms into the next clause.
    record->clearArgTerms();
    lastPredicate_ = keep;
}

void PrologParser::claimGeneratedName(const std::string& written, const std::string& source,
                                      const SourcePosition& pos)
{
    // The first source to claim a written name keeps it. Claims by the same source, as by each
    // clause of one predicate, pass; any other source is an error.
    auto [entry, fresh] = generatedNames_.emplace(written, source);
    if (fresh || entry->second == source) return;
    throw errorAt(pos, "predicate '" + source + "' is written as '" + written + "' like predicate '" +
                           entry->second + "'");
}

void PrologParser::writeClause(PredicateDef& record, const std::string& qualifier, PTerm* body, int neck)
{
    if (writer_ == nullptr || !writer_->isEnabled()) return;
    // Switch clauses get a cut right after the head, so the first matching case commits; grammar
    // rules get none.
    bool isSwitch = record.hasDeclaration(DECL_SWITCH);
    writer_->writeNewlines(1);
    if (!qualifier.empty()) writer_->writeText(qualifier + ":");
    writer_->writeHead(record);
    if (body == nullptr) {
        writer_->writeTextLine(isSwitch ? " :- !." : ".", 1);
        return;
    }
    if (neck == NECK_GRAMMAR)
        writer_->writeTextLine("-->", 1);
    else
        writer_->writeTextLine(isSwitch ? ":- !," : ":-", 1);
    writer_->writeBodyLine(body, 1);
}

void PrologParser::writeSwitchCatchAll(PredicateDef* record)
{
    // The catch-all takes any arguments, prints the switch key and A0, and then fails.
    if (record == nullptr || !record->hasDeclaration(DECL_SWITCH)) return;
    if (writer_ == nullptr || !writer_->isEnabled()) return;
    writer_->writeNewlines(1);
    writer_->writeVariableHead(record->callName(), record->argCount());
    writer_->writeTextLine(":-", 1);
    writer_->writeTextLine("\twrite('>>> ERROR: switch " + record->fullKey() + " has no case for: '),", 1);
    writer_->writeTextLine("\twrite(A0),", 1);
    writer_->writeTextLine("\tnl,", 1);
    writer_->writeTextLine("\tfail.", 1);
}

void PrologParser::writeUnfailableWrapper(PredicateDef& record)
{
    // The wrapper is written once, at the first clause, under the call name. It calls the head
    // buildHead gives, and reports the failure before failing.
    if (!record.hasDeclaration(DECL_UNFAILABLE) || record.clauseCount() != 1) return;
    if (writer_ == nullptr || !writer_->isEnabled()) return;
    writer_->writeNewlines(1);
    writer_->writeVariableHead(record.callName(), record.argCount());
    writer_->writeTextLine(":-", 1);
    std::string key = record.fullKey();
    writer_->writeText("\t(" + record.buildHead()->toString() + " ->");
    writer_->writeTextLine("", 1);
    writer_->writeTextLine("\t\ttrue", 1);
    writer_->writeTextLine("\t;", 1);
    writer_->writeTextLine("\t\twrite('>>> ERROR: unfailable " + key + " fails.'),", 1);
    writer_->writeTextLine("\t\tnl,", 1);
    writer_->writeTextLine("\t\tfail", 1);
    writer_->writeTextLine("\t).", 1);
}

void PrologParser::checkDeclarations()
{
    // Runs after the whole source. The first declared predicate found with no clauses throws;
    // which one comes first follows the table's iteration order.
    for (auto& entry : currentModule()->predicates()) {
        PredicateDef& record = *entry.value;
        if (record.clauseCount() != 0) continue;
        if (record.hasDeclaration(DECL_UNFAILABLE))
            throw error("predicate '" + record.fullKey() + "' declared unfailable but does not exist");
        if (record.hasDeclaration(DECL_SWITCH))
            throw error("predicate '" + record.fullKey() + "' declared as switch but does not exist");
        if (record.hasDeclaration(DECL_AUTODEBUG))
            throw error("auto-debug enabled for predicate '" + record.fullKey() + "' that does not exist");
    }
}
