// The reader of a class definition written in a logic-program source, after the class
// keyword:  class Name [: [public] Super {, [public] Super}] { members };
#include "front/class_def.h"

namespace {

// Reads one class definition into the ClassDef created with the reader, starting at the name after
// 'class'. Each step takes tokens in source order and throws a parser error at the first token
// that does not fit.
class ClassDefReader {
public:
    ClassDefReader(Tokenizer& tokens, ClassTable& table) : tokens_(tokens), table_(table), cls_(new ClassDef) {}

    ClassDefRef read() {
        std::string name = tokens_.get_token();
        if (!isCppIdentifier(name)) throw error("cpp identifier required after 'class' keyword");
        cls_->setName(name);
        std::string next = tokens_.get_token();
        if (next == ";") throw error("no forward class declarations supported");
        // After ':' the super-class list consumes the opening '{' itself, so readMembers starts
        // inside the body on either path.
        if (next == ":")
            readSuperClassList();
        else if (next != "{")
            throw error("'{' or ';' required after 'class <class_nsme>'");
        readMembers();
        return cls_;
    }

private:
    ParserError error(const std::string& message) const { return tokens_.make_error(message); }

    // Each entry may start with 'public', which is accepted and dropped. Entries go on while ','
    // follows, and the '{' that ends the list is consumed here. Only a class naming itself
    // directly is caught by the check below.
    void readSuperClassList() {
        do {
            tokens_.accept("public");
            std::string super = tokens_.get_token();
            if (super == cls_->name()) throw error("class '" + super + "' can't be its own super class");
            cls_->addSuperClass(super, &table_);
        } while (tokens_.expect_one_of(",{") == ',');
    }

    void readMembers() {
        // Members before any label are private. A label sets the visibility for every member after
        // it until the next label.
        int visibility = visibilityPrivate;
        for (;;) {
            std::string token = tokens_.get_token();
            if (token == "}") {
                // The body must end with '};', and that ';' is consumed here.
                if (!tokens_.accept(";")) throw error("';' missing after class definition");
                return;
            }
            if (token == "public" || token == "protected" || token == "private") {
                if (!tokens_.accept(":")) throw error("':' expected after 'public'");
                visibility = token == "public" ? visibilityPublic : token == "protected" ? visibilityProtected
                                                                                          : visibilityPrivate;
                continue;
            }
            // '~' counts as a destructor only when the class name follows it. Otherwise the '~'
            // goes on to readMember as a member's first token.
            if (token == "~" && tokens_.accept(cls_->name())) {
                readDestructor();
                continue;
            }
            readMember(token, visibility);
        }
    }

    // ~Name() records nothing; a ';' after it is allowed.
    void readDestructor() {
        if (!tokens_.accept("(")) throw error("'(' expected after destructor name");
        if (!tokens_.accept(")")) throw error("destructor can't have arguments");
        tokens_.accept(";");
    }

    // An optional 'abstract', then at most one of 'static' or 'virtual', in that order, set the
    // flags. For 'virtual int size();' the flags are methodVirtual, the type is int, the name is
    // size, and '(' leads to readMethod.
    void readMember(std::string token, int visibility) {
        int flags = 0;
        if (token == "abstract") {
            flags |= methodAbstract;
            token = tokens_.get_token();
        }
        if (token == "static" || token == "virtual") {
            flags |= token == "static" ? methodStatic : methodVirtual;
            token = tokens_.get_token();
        }
        CppTypeRef type;
        std::string name;
        // A constructor is only recognised when no flag was given, so 'static Name ...' is read as
        // a member whose type is Name.
        bool constructor = flags == 0 && token == cls_->name();
        if (constructor) {
            name = token;
            flags |= methodConstructor;
        } else {
            // The token already taken is put back so that readCppType reads it as the type's first
            // word.
            tokens_.push_back_token();
            type = readCppType(tokens_);
            name = tokens_.get_token();
            if (!isCppIdentifier(name)) throw error("identifier expected after method/attribute type");
        }
        std::string next = tokens_.get_token();
        if (next == ";") {
            if (constructor) throw error("'(' expected after constructor name");
            // Attribute names must be unique among this class's own attributes.
            if (cls_->findOwnAttribute(name))
                throw error("class '" + cls_->name() + "' declares attribute '" + name + "' twice");
            cls_->addAttribute(name, new ClassDefAttribute(type, visibility, name));
        } else if (next == "(") {
            readMethod(type, visibility, flags, name);
        } else {
            throw error("expected '(' (method) or ';' (attribute) after identifier");
        }
    }

    void readMethod(const CppTypeRef& type, int visibility, int flags, const std::string& name) {
        MutableRefCountPtr<ClassDefMethod> method(new ClassDefMethod(type, visibility));
        method->setFlags(flags);
        // Owner and top class are both the class being read.
        method->setOwnerClass(cls_.get());
        method->setTopClass(cls_.get());
        if (!tokens_.accept(")")) readArguments(*method, name);
        if (tokens_.accept("const")) method->setConst(1);
        // Only declarations are accepted: a body after the parameter list fails here.
        if (!tokens_.accept(";")) throw error("';' expected after method declaration");
        // The name is set before makeKey is called, and duplicate methods are detected by the key
        // it gives.
        method->setName(name);
        if (cls_->findOwnMethod(method->makeKey()))
            throw error("class '" + cls_->name() + "' declares method '" + method->makeKey() + "' twice");
        cls_->addMethod(method->makeKey(), method.get());
    }

    void readArguments(ClassDefMethod& method, const std::string& name) {
        // An empty list never gets here, since readMethod handles '()' itself. Each pass reads a
        // type, a name, then ',' or the closing ')', which is consumed. index, counted from 0,
        // only numbers the argument in the error message.
        for (int index = 0;; ++index) {
            CppTypeRef type = readCppType(tokens_);
            std::string argName = tokens_.get_token();
            // A ')' or ',' in the name's place means the type was given without a name, as in
            // 'f(int)'.
            if (argName == ")" || argName == ",")
                throw error("argument " + std::to_string(index) + " of method '" + name +
                            "' should have both type and name");
            if (!isCppIdentifier(argName)) throw error("argument name expected (or ',' or ')')");
            method.addArg(type, argName);
            std::string next = tokens_.get_token();
            if (next == ")") return;
            if (next != ",") throw error("',' or ')' expected after argument declaration");
        }
    }

    Tokenizer& tokens_;
    ClassTable& table_;
    ClassDefRef cls_;
};

}  // namespace

// A new reader per call, so each definition gets its own ClassDef.
ClassDefRef readClassDef(Tokenizer& tokens, ClassTable& table) { return ClassDefReader(tokens, table).read(); }
