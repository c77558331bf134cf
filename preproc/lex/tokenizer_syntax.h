// What a tokenizer reads: character classes, comment rules, the end character, the
// operator tries and the cached system operators.
#pragma once

#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "lex/char_set.h"
#include "lex/refcount.h"
#include "lex/token_trie.h"

class TokenizerSyntax : public RefCountObject {
public:
    TokenizerSyntax();
    TokenizerSyntax(const TokenizerSyntax&) = delete;
    TokenizerSyntax& operator=(const TokenizerSyntax&) = delete;

    void add_separators(const std::string& chars) { separators_.add(chars); }
    void add_blanks(const std::string& chars) { blanks_.add(chars); }
    void add_comment_chars(const std::string& chars) { commentStarts_.add(chars); }
    void set_end_char(char c) { endChar_ = c; }
    void enable_block_comments(bool on = true) { blockComments_ = on; }
    void enable_line_comments(bool on = true) { lineComments_ = on; }
    void set_mode(int mode) { mode_ = mode; }
    // Quoted texts, character codes (0'c) and numbers as logic programs write them: escape
    // sequences and continued lines inside quotes, 0x, 0o, 0b, exponents; their text is kept
    // exactly as written (blanks included). Off: quoted texts end at an unescaped quote and
    // numbers are words, as the C++ and ARFF readers want them.
    void enable_logic_literals(bool on = true) { logicLiterals_ = on; }
    // Separators ",.:;[]{}()+-*/=#<>|^@" and blanks " \t\n\r".
    void set_default_characters();

    bool is_separator(char c) const { return separators_.test(c); }
    bool is_blank(char c) const { return blanks_.test(c); }
    bool is_comment_char(char c) const { return commentStarts_.test(c); }
    bool block_comments() const { return blockComments_ != 0; }
    bool line_comments() const { return lineComments_ != 0; }
    int mode() const { return mode_; }
    bool logic_literals() const { return logicLiterals_ != 0; }
    char end_char() const { return endChar_; }

    // Appends n empty trie roots.
    void create_tries(int n);
    int trie_count() const { return static_cast<int>(tries_.size()); }
    // Root of trie n, null when there is no such trie.
    TokenTrie* trie(int n) const;
    // Tokenizes name over this syntax and enters it into trie n under a new record.
    void add_operator(int n, const std::string& name);
    // Enters a ready token sequence into trie n under record. Every record entered stays
    // alive as long as the syntax, even when a later definition replaces it in a trie, since
    // terms and caches keep plain pointers to it.
    void add_operator_tokens(int n, const std::vector<std::string>& tokens, OperatorToken* record);
    // The record that tokens name in trie n, or null.
    OperatorToken* operator_at(int n, const std::vector<std::string>& tokens) const;
    // Puts record (null: none) in the place of whatever tokens name in trie n.
    void set_operator(int n, const std::vector<std::string>& tokens, OperatorToken* record);
    // Notes text as an operator's name (as names_operator tells), for a name only written in
    // quotes, whose record's text keeps the quotes.
    void add_operator_name(const std::string& text) { operatorNames_.insert(text); }
    // Whether text is the joined name of an operator entered into any trie.
    bool names_operator(const std::string& text) const { return operatorNames_.count(text) != 0; }
    const std::unordered_set<std::string>& operator_names() const { return operatorNames_; }

    void set_system_operator_count(int n);
    void set_system_operator(int i, OperatorToken* record);
    // Null when i is out of range or not set.
    OperatorToken* system_operator(int i) const;

private:
    char endChar_ = 0;
    int blockComments_ = 0;
    int lineComments_ = 0;
    int mode_ = 1;
    int logicLiterals_ = 0;
    CharSet separators_;
    CharSet blanks_;
    CharSet commentStarts_;
    std::vector<MutableRefCountPtr<TokenTrie>> tries_;
    std::vector<OperatorToken*> systemOperators_;
    std::vector<MutableRefCountPtr<OperatorToken>> operatorRegistry_;
    std::unordered_set<std::string> operatorNames_;
};
