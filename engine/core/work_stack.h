// A last-in first-out stack of pending work for the term walkers (unification, comparison,
// ground test, size). Terms of any depth are walked without native recursion; the first
// entries live inside the object, so shallow terms cost no allocation.
#pragma once

#include <cstddef>
#include <vector>

template <typename T, size_t INLINE = 64>
class work_stack {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    // The inline part is taken without a call; the spill is out of line.
    void push(const T &item) {
        if (size_ < INLINE) [[likely]]
            inline_[size_] = item;
        else
            spill(item);
        ++size_;
    }
    T pop() {
        --size_;
        if (size_ < INLINE) [[likely]]
            return inline_[size_];
        return unspill();
    }

private:
    [[gnu::noinline]] void spill(const T &item) { spill_.push_back(item); }
    [[gnu::noinline]] T unspill() {
        T item = spill_.back();
        spill_.pop_back();
        return item;
    }

    T inline_[INLINE];
    std::vector<T> spill_;
    size_t size_ = 0;
};
