// The operator table of the logic syntax: the built-in op directives, reading op directives
// from text, and the two syntaxes of the preprocessor.
#pragma once

#include <string>

#include "front/term_parser.h"
#include "lex/refcount.h"
#include "lex/tokenizer_syntax.h"

// The built-in op directives, ":- op( 1200, xfx, [ :-, --> ])." and so on, without separators.
extern const char* const builtinOperatorTable;

// Reads the arguments of an op directive after the word op: "(" Priority "," Type ","
// (Name or "[" Name {"," Name} "]") ")" "." and enters each name into the syntax.
void readOpDirective(PTermParser& parser);
// Reads a text of ":- op(...)." directives into the syntax's tries.
void loadOperatorDirectives(TokenizerSyntax& syntax, const std::string& text);
// Finds the nine system operators in the tries and caches them in the syntax; a missing one
// is "Can't find def for '<name>' operator".
void cacheSystemOperators(TokenizerSyntax& syntax);

// The logic syntax with the built-in operators and the system operators cached.
MutableRefCountPtr<TokenizerSyntax> makeLogicSyntax();
// The C++ syntax: no tries, line and block comments.
MutableRefCountPtr<TokenizerSyntax> makeCppSyntax();
