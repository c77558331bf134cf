/*
 * Builds and walks a trie keyed by token text. insert creates any missing nodes along a token
 * sequence and sets the value at its last node. find follows existing children only. print dumps
 * the tree with one tab per level.
 */
#include "lex/token_trie.h"

#include "lex/text_helpers.h"

TokenTrie* TokenTrie::child(const std::string& token) {
    if (TokenTrie* existing = find_child(token)) return existing;
    MutableRefCountPtr<TokenTrie> node(new TokenTrie);
    children_.insert(token, node);
    return node.get();
}

void TokenTrie::insert(const std::vector<std::string>& tokens, size_t from, OperatorToken* value) {
    TokenTrie* node = this;
    for (size_t i = from; i < tokens.size(); ++i) node = node->child(tokens[i]);
    node->value_ = value;
}

TokenTrie* TokenTrie::find(const std::vector<std::string>& tokens) const {
    const TokenTrie* node = this;
    for (const std::string& token : tokens)
        if (!(node = node->find_child(token))) return nullptr;
    // An empty sequence leads to this node itself.
    return const_cast<TokenTrie*>(node);
}

void TokenTrie::print(std::ostream& out, int depth) const {
    if (value_) {
        write_tabs(out, depth);
        out << value_->text() << '\n';
    }
    for (const auto& entry : children_) {
        write_tabs(out, depth);
        out << entry.key << '\n';
        entry.value->print(out, depth + 1);
    }
}
