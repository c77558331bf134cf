// Passes a C++ header through to a copy while entering the classes it declares, with the
// members marked by the word prolog, in the class table.
#pragma once

#include <string>

#include "front/class_def.h"
#include "front/cpp_type.h"
#include "lex/copy_tokenizer.h"

// The logic-program form of a C++ name: PointSet gives point_set, XMLReader xmlreader.
std::string cppNameToLogic(const std::string& name);
// The argument name a C++ parameter gets: its first letter in upper case, "A" when empty.
std::string argumentName(const std::string& name);
// The type of a C++ type word as the class model holds it.
MutableRefCountPtr<CppType> parseCppType(const std::string& word);

class CppClassScanner {
public:
    CppClassScanner(StreamEOFCopyTokenizer* tokenizer, ClassTable* classes);

    void run();

private:
    void directiveStep();
    void classStep();
    void methodStep(ClassDef& classDef);
    void enterClass(MutableRefCountPtr<ClassDef> classDef);
    std::string readCopied();
    std::string read();

    int stop_ = 0;
    std::string classNameOverride_;
    ClassTable* classes_;
    StreamEOFCopyTokenizer* tokenizer_;
};
