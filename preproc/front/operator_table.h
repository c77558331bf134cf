// The operator table of the logic syntax: the built-in op directives, reading op directives
// from text, and the two syntaxes of the preprocessor.
#pragma once

#include <string>

#include "front/term_parser.h"
#include "lex/refcount.h"
#include "lex/tokenizer_syntax.h"

// preproc's own op directives, ":- op( 500, yfx, [ # ])." and so on, without separators.
extern const char* const builtinOperatorTable;

// Reads the arguments of an op directive after the word op: "(" Priority "," Type ","
// (Name or "[" Name {"," Name} "]") ")" "." and enters each name into the syntax.
void readOpDirective(PTermParser& parser);
// Enters the standard operators (logicore/standard_operators.h) into the syntax's tries.
void loadStandardOperators(TokenizerSyntax& syntax);
// Reads a text of ":- op(...)." directives into the syntax's tries; translatorOwn marks the
// operators as the translator's own.
void loadOperatorDirectives(TokenizerSyntax& syntax, const std::string& text, bool translatorOwn = false);
// Finds the nine system operators in the tries and caches them in the syntax; a missing one
// is "Can't find def for '<name>' operator".
void cacheSystemOperators(TokenizerSyntax& syntax);

// Caches again the system operators that the tries hold now, after op directives changed
// them; one that no longer stands keeps its cached definition.
void refreshSystemOperators(TokenizerSyntax& syntax);

// The logic syntax with the standard operators, preproc's own and the system operators cached.
MutableRefCountPtr<TokenizerSyntax> makeLogicSyntax();
// The C++ syntax: no tries, line and block comments.
MutableRefCountPtr<TokenizerSyntax> makeCppSyntax();
