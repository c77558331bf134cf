// Small helpers on byte strings shared by the readers and writers of the front end.
#pragma once

#include <ostream>
#include <string>

bool contains_char(const std::string& text, char c);
// Index of the first c, -1 when absent.
int index_of_char(const std::string& text, char c);
// Digits, with an optional leading sign ("+" and "-" alone pass).
bool is_integer_text(const std::string& s);
// Only digits and ".+-eE" ("e" or "." alone pass).
bool is_number_text(const std::string& s);
// A symbol character of logic programs (#$&*+-./:<=>?@^~\ and the backquote): written
// together, symbol characters make one name.
bool is_symbol_char(char c);
// Upper-cases s in place; returns its length.
int to_upper_text(std::string& s);
// Every character of s equals the one at the same place of text, ignoring case.
bool equals_ignore_case(const std::string& s, const std::string& text);
// Strips one pair of surrounding quotes when s starts with a single or double quote.
void unquote(std::string& s);
std::string unquoted(std::string s);
void write_tabs(std::ostream& out, int n);
