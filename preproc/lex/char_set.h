// A set of byte characters as 256 bits.
#pragma once

#include <cstdint>
#include <string>

class CharSet {
public:
    void clear() {
        for (auto& word : words_) word = 0;
    }
    void set(char c) { words_[index(c)] |= bit(c); }
    void add(const std::string& text) {
        for (char c : text) set(c);
    }
    bool test(char c) const { return (words_[index(c)] & bit(c)) != 0; }

private:
    static unsigned index(char c) { return (static_cast<unsigned char>(c) >> 5) & 7; }
    static uint32_t bit(char c) { return uint32_t{1} << (static_cast<unsigned char>(c) & 31); }

    uint32_t words_[8] = {};
};
