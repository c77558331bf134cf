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
    void push(const T &item) {
        if (size_ < INLINE)
            inline_[size_] = item;
        else
            spill_.push_back(item);
        ++size_;
    }
    T pop() {
        --size_;
        if (size_ < INLINE) return inline_[size_];
        T item = spill_.back();
        spill_.pop_back();
        return item;
    }

private:
    T inline_[INLINE];
    std::vector<T> spill_;
    size_t size_ = 0;
};
