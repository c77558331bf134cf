/*
 * Keeps the character classes and operator tables a tokenizer reads. Operator names are split into
 * tokens by this same syntax and entered as token sequences into numbered tries. Every record
 * entered, whether by name or into a system slot, is also held in a registry owned by the syntax,
 * so taking a record out of a trie or a slot never frees it.
 */
#include "lex/tokenizer_syntax.h"

#include "lex/string_tokenizer.h"

TokenizerSyntax::TokenizerSyntax() {
    separators_.clear();
    blanks_.clear();
    commentStarts_.clear();
}

void TokenizerSyntax::set_default_characters() {
    add_separators(",.:;[]{}()+-*/=#<>|^@");
    add_blanks(" \t\n\r");
}

void TokenizerSyntax::create_tries(int n) {
    for (int i = 0; i < n; ++i) tries_.emplace_back(new TokenTrie);
}

TokenTrie* TokenizerSyntax::trie(int n) const {
    if (n < 0 || n >= static_cast<int>(tries_.size())) return nullptr;
    return tries_[static_cast<size_t>(n)].get();
}

void TokenizerSyntax::add_operator(int n, const std::string& name) {
    StringTokenizer reader(name, this);
    std::vector<std::string> tokens;
    // The counted pointer holds the new record from the start, so the record is released if
    // reading the tokens throws.
    auto* record = new OperatorToken;
    MutableRefCountPtr<OperatorToken> hold(record);
    // An empty token ends the loop. Each token is also appended to the record's text, so that text
    // is the joined name names_operator matches.
    for (std::string token = reader.get_token_or_eof(); !token.empty(); token = reader.get_token_or_eof()) {
        tokens.push_back(token);
        record->append_text(token);
    }
    add_operator_tokens(n, tokens, record);
}

void TokenizerSyntax::add_operator_tokens(int n, const std::vector<std::string>& tokens, OperatorToken* record) {
    operatorRegistry_.emplace_back(record);
    operatorNames_.insert(record->text());
    TokenTrie* root = trie(n);
    // A name that gave no tokens, or an n with no trie, is still registered and named but reaches
    // no trie.
    if (root && !tokens.empty()) root->insert(tokens, 0, record);
}

OperatorToken* TokenizerSyntax::operator_at(int n, const std::vector<std::string>& tokens) const {
    TokenTrie* root = trie(n);
    TokenTrie* node = root && !tokens.empty() ? root->find(tokens) : nullptr;
    return node ? node->value() : nullptr;
}

void TokenizerSyntax::set_operator(int n, const std::vector<std::string>& tokens, OperatorToken* record) {
    if (record) {
        add_operator_tokens(n, tokens, record);
        return;
    }
    TokenTrie* root = trie(n);
    // Clearing stores null only on a path the trie already has, so it never adds nodes.
    if (root && !tokens.empty() && root->find(tokens)) root->insert(tokens, 0, nullptr);
}

void TokenizerSyntax::set_system_operator_count(int n) { systemOperators_.assign(static_cast<size_t>(n), nullptr); }

void TokenizerSyntax::set_system_operator(int i, OperatorToken* record) {
    if (i < 0 || i >= static_cast<int>(systemOperators_.size())) return;
    if (record) operatorRegistry_.emplace_back(record);
    systemOperators_[static_cast<size_t>(i)] = record;
}

OperatorToken* TokenizerSyntax::system_operator(int i) const {
    if (i < 0 || i >= static_cast<int>(systemOperators_.size())) return nullptr;
    return systemOperators_[static_cast<size_t>(i)];
}
