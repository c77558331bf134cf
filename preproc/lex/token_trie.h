// Operator names as token sequences: the record an operator name stands for, and the trie
// through which the tokenizer joins adjacent tokens into the longest operator name.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "lex/refcount.h"
#include "lex/string_key_hash.h"

// An operator name: the concatenation of the texts of its tokens ("=.." for "=", ".", ".").
class OperatorToken : public RefCountObject {
public:
    OperatorToken() = default;
    explicit OperatorToken(std::string text) : text_(std::move(text)) {}
    virtual ~OperatorToken() = default;

    void append_text(const std::string& token) { text_ += token; }
    const std::string& text() const { return text_; }
    int text_length() const { return static_cast<int>(text_.size()); }

private:
    std::string text_;
};

// One node; the root stands for the empty sequence and its own value is never consulted.
class TokenTrie : public RefCountObject {
public:
    // The child for a token text, created when absent.
    TokenTrie* child(const std::string& token);
    // The existing child for a token text, or null.
    TokenTrie* find_child(const std::string& token) const { return children_.findRaw(token); }
    // Inserts tokens[from..] below this node and stores value at the last node; a later
    // insert of the same sequence replaces the value.
    void insert(const std::vector<std::string>& tokens, size_t from, OperatorToken* value);
    OperatorToken* value() const { return value_.get(); }
    // The node that tokens lead to from this one, or null.
    TokenTrie* find(const std::vector<std::string>& tokens) const;
    // A valued node prints its value's text, then each child's token and subtree, one level
    // deeper per tab.
    void print(std::ostream& out, int depth) const;

private:
    MutableRefCountStringKeyHash<TokenTrie> children_;
    MutableRefCountPtr<OperatorToken> value_;
};
