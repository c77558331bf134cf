// C++ header scanner.
#include "cpp_class_scanner.h"

namespace {

const int METHOD_DELETE = 8;
const int VISIBILITY_PUBLIC = 2;

} // namespace

// Lowers each ASCII capital and puts '_' before it only when the previous character was not a
// capital, so a run of capitals becomes one word and a leading capital gets no '_'. Other
// characters pass through unchanged.
std::string cppNameToLogic(const std::string& name)
{
    std::string logic;
    bool previousUpper = false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool upper = c >= 'A' && c <= 'Z';
        if (upper) {
            if (i > 0 && !previousUpper) logic += '_';
            logic += static_cast<char>(c - 'A' + 'a');
        } else {
            logic += c;
        }
        previousUpper = upper;
    }
    return logic;
}

std::string argumentName(const std::string& name)
{
    if (name.empty()) return "A";
    std::string result = name;
    // Only an ASCII lower-case first letter is raised; a name that starts with a capital, digit or
    // '_' is returned unchanged.
    if (result[0] >= 'a' && result[0] <= 'z') result[0] = static_cast<char>(result[0] - 'a' + 'A');
    return result;
}

MutableRefCountPtr<CppType> parseCppType(const std::string& word)
{
    if (word == "void") return MutableRefCountPtr<CppType>(new CppTypeVoid());
    if (word == "int" || word == "GAPIC_int") return MutableRefCountPtr<CppType>(new CppTypeInt(0, 0));
    if (word == "double" || word == "GAPIC_float") return MutableRefCountPtr<CppType>(new CppTypeFloat(0, 0));
    if (word == "GAPIC_term_ref") return MutableRefCountPtr<CppType>(new CppTypeTerm());
    // Any other word, such as a class name, becomes a named type under its logic-form name.
    return MutableRefCountPtr<CppType>(new CppTypeNamed(0, cppNameToLogic(word)));
}

CppClassScanner::CppClassScanner(StreamEOFCopyTokenizer* tokenizer, ClassTable* classes)
    : classes_(classes), tokenizer_(tokenizer)
{
}

std::string CppClassScanner::readCopied()
{
    return tokenizer_->get_token_copied();
}

std::string CppClassScanner::read()
{
    return tokenizer_->get_token();
}

void CppClassScanner::run()
{
    // stop_ is reset so that run can start again after an EOF directive ended a scan. The loop
    // ends at end of input or when directiveStep sets stop_.
    stop_ = 0;
    while (stop_ == 0) {
        std::string token = tokenizer_->get_token_or_eof();
        if (token.empty()) return;
        if (token == "#") {
            directiveStep();
            continue;
        }
        tokenizer_->copy_token();
        if (token == "class") {
            classStep();
            // The name set by a GAPIC_CLASS directive applies only to the next class.
            classNameOverride_.clear();
        }
    }
}

// "#" has been read and not copied. The preprocessor's own directives are dropped from the
// copy; any other directive is copied as it stands.
void CppClassScanner::directiveStep()
{
    std::string word = tokenizer_->get_token_or_eof();
    if (word != "PRE") {
        tokenizer_->copy_char('#');
        // The word is pushed back so that the main loop reads and copies it as an ordinary token.
        // The '#' is copied by hand because it was read but not copied.
        if (!word.empty()) tokenizer_->push_back_token();
        return;
    }
    tokenizer_->expect("#");
    word = read();
    if (word == "EOF")
        stop_ = 1;
    else if (word == "GAPIC_CLASS")
        classNameOverride_ = read();
}

void CppClassScanner::classStep()
{
    // The C++ name stays in the copy; an override replaces only the logic name.
    std::string cppName = readCopied();
    MutableRefCountPtr<ClassDef> classDef(new ClassDef());
    classDef->setName(classNameOverride_.empty() ? cppNameToLogic(cppName) : classNameOverride_);
    classDef->setCppClass(1);
    // Each class that is scanned gets a public "delete" method with no arguments, under the key
    // "delete/0".
    MutableRefCountPtr<ClassDefMethod> deleter(
        new ClassDefMethod(MutableRefCountPtr<CppType>(new CppTypeVoid()), VISIBILITY_PUBLIC));
    deleter->setName("delete");
    deleter->setFlags(METHOD_DELETE);
    deleter->setTopClass(classDef.get());
    classDef->addMethod("delete/0", deleter.get());

    std::string token = read();
    // A declaration "class X;" is copied and nothing is entered in the table.
    if (token == ";") {
        tokenizer_->copy_token();
        return;
    }
    // depth counts braces, and the loop ends at the brace that closes the first "{", so braces
    // inside member bodies do not end it.
    int depth = 0;
    // "prolog" counts only at the start of a declaration: at the start, or after ";" or ":" as in
    // "public:". Braces leave the flag as it was.
    bool statementStart = true;
    for (;; token = read()) {
        if (token == "prolog" && statementStart) {
            methodStep(*classDef);
            continue;
        }
        if (token == "#") {
            directiveStep();
            // An EOF directive inside a class body would leave the class half read, so it raises
            // an error.
            if (stop_ != 0)
                throw tokenizer_->make_error("Unexpected end of file while reading C++ class def: '" +
                                             classDef->name() + "'");
            continue;
        }
        tokenizer_->copy_token();
        if (token == "{") {
            ++depth;
        } else if (token == "}") {
            if (--depth == 0) break;
        } else {
            statementStart = token == ";" || token == ":";
        }
    }
    enterClass(classDef);
}

void CppClassScanner::enterClass(MutableRefCountPtr<ClassDef> classDef)
{
    // A known class takes the new definition into its existing object, so pointers other classes
    // hold to it stay valid. The early return leaves the class waiting when a super class is
    // unresolved.
    MutableRefCountPtr<ClassDef> present(classes_->find(classDef->name()));
    if (present.isSet()) {
        present->copyFrom(*classDef);
        classDef = present;
    } else {
        classes_->insert(classDef->name(), classDef);
    }
    classes_->noteDefined(classDef.get());
    classDef->resolveSuperClasses(*classes_);
    int changed = 0;
    if (classDef->checkSuperClasses(changed) == 0) return;
    classes_->resolveDependents(classDef->name());
    classes_->invalidateSubclasses(classDef.get());
}

// "prolog" has been read and is not copied: one member declaration for logic programs.
void CppClassScanner::methodStep(ClassDef& classDef)
{
    // Qualifiers are copied and skipped, and a "*" after the result type is skipped too: "Foo*
    // make()" gives result type Foo and the name make.
    std::string token = readCopied();
    while (token == "G_SO" || token == "virtual" || token == "static" || token == "const") token = readCopied();
    std::string resultType = token;
    std::string name = readCopied();
    if (name == "*") name = readCopied();

    MutableRefCountPtr<ClassDefMethod> method(
        new ClassDefMethod(MutableRefCountPtr<CppType>(new CppTypeVoid()), VISIBILITY_PUBLIC));
    method->setName(cppNameToLogic(name));
    method->setTopClass(&classDef);

    tokenizer_->expect("(");
    tokenizer_->copy_token();
    token = readCopied();
    while (token != ")") {
        // A parameter is an optional const, a type word, an optional "*" and "&", and then the
        // name: "const Foo* p" gives type foo and the name "P".
        if (token == "const") token = readCopied();
        std::string type = token;
        token = readCopied();
        if (token == "*") token = readCopied();
        if (token == "&") token = readCopied();
        method->addArg(parseCppType(type), argumentName(token));
        token = readCopied();
        if (token != "," && token != ")")
            throw tokenizer_->make_error("')' expected while reading prolog method\t'" + classDef.name() + "." +
                                         method->name() + "' (found '" + token + "')");
        if (token == ",") token = readCopied();
    }
    // Example: "int count(Foo* f)" gets the arguments F and Result and the key "count/2". A bool
    // or void result adds nothing.
    if (resultType != "void" && resultType != "bool") method->addArg(parseCppType(resultType), "Result");
    classDef.addMethod(method->makeKey(), method.get());
}
