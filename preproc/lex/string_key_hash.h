// String-keyed tables. Iteration follows insertion order, which shows in listings,
// generated text and the cache file; a repeated insert keeps the first value.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "lex/refcount.h"

// h = 5h + c over the key's bytes taken as signed chars, wrapping at 32 bits.
struct hash_name_hash_key {
    size_t operator()(const std::string& key) const {
        uint32_t h = 0;
        for (char c : key) h = 5 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        return h;
    }
};

struct eq_name_hash_key {
    bool operator()(const std::string& a, const std::string& b) const { return a == b; }
};

// The {name, arity} key of symbol index tables: hash of the name plus the arity.
struct NameArityKey {
    std::string name;
    int arity = 0;
    bool operator==(const NameArityKey&) const = default;
};

struct hash_name_arity_key {
    size_t operator()(const NameArityKey& key) const {
        return static_cast<uint32_t>(hash_name_hash_key()(key.name) + static_cast<uint32_t>(key.arity));
    }
};

template <class V>
struct StringKeyHashEntry {
    std::string key;
    V value;
};

template <class V>
class StringKeyHash {
public:
    using Entry = StringKeyHashEntry<V>;
    static constexpr size_t initialBuckets = 100;

    StringKeyHash() : index_(initialBuckets) {}

    // The value under key, or an empty value (null pointer, 0) when absent.
    V find(const std::string& key) const {
        auto found = index_.find(key);
        return found == index_.end() ? V{} : entries_[found->second].value;
    }
    const V* lookup(const std::string& key) const {
        auto found = index_.find(key);
        return found == index_.end() ? nullptr : &entries_[found->second].value;
    }
    bool contains(const std::string& key) const { return index_.count(key) != 0; }

    // Adds the entry unless the key is present; returns whether it was added.
    bool insert(const std::string& key, const V& value) {
        if (index_.count(key)) return false;
        index_.emplace(key, entries_.size());
        entries_.push_back(Entry{key, value});
        return true;
    }
    // Sets the value of key, adding the entry when absent.
    void put(const std::string& key, const V& value) {
        auto found = index_.find(key);
        if (found == index_.end())
            insert(key, value);
        else
            entries_[found->second].value = value;
    }
    bool erase(const std::string& key) {
        auto found = index_.find(key);
        if (found == index_.end()) return false;
        size_t at = found->second;
        index_.erase(found);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& slot : index_)
            if (slot.second > at) --slot.second;
        return true;
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // 'H', the entry count, then per entry the key and the value by writeValue(stream, value).
    template <class Stream, class WriteValue>
    void write(Stream& stream, WriteValue writeValue) const {
        stream.writeTag('H');
        stream.writeUnsigned(static_cast<int>(entries_.size()));
        for (const auto& entry : entries_) {
            stream.writeString(entry.key);
            writeValue(stream, entry.value);
        }
    }
    // Reads what write wrote; readValue(stream, key) returns the value. A repeated key keeps
    // its first value.
    template <class Stream, class ReadValue>
    void read(Stream& stream, ReadValue readValue) {
        stream.expectTag('H', "Hashtable expected");
        int count = stream.readCount();
        for (int i = 0; i < count; ++i) {
            std::string key = stream.readString();
            V value = readValue(stream, key);
            insert(key, value);
        }
    }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t, hash_name_hash_key, eq_name_hash_key> index_;
};

template <class T>
class MutableRefCountStringKeyHash : public StringKeyHash<MutableRefCountPtr<T>> {
public:
    // The object under key without taking a reference, or null.
    T* findRaw(const std::string& key) const {
        const MutableRefCountPtr<T>* found = this->lookup(key);
        return found ? found->get() : nullptr;
    }
};
