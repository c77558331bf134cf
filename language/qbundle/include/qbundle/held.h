// A holder's reference to a shared object of the statistics library's counted kind (packs,
// statistics, targets): the last holder frees the object. Taking and dropping a reference go
// through out-of-line calls, so that the object's freeing is compiled in one place.
#pragma once

#include <utility>

#include "nodemetrics/counted.h"

namespace qbundle {

void hold(nodemetrics::CountedObject *object);
void let_go(nodemetrics::CountedObject *object);

template <class T>
class Held {
public:
    Held() = default;
    explicit Held(T *object) : object_(object) {
        if (object_ != nullptr) hold(object_);
    }
    Held(const Held &other) : Held(other.object_) {}
    Held &operator=(Held other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Held() {
        if (object_ != nullptr) let_go(object_);
    }
    T *get() const { return object_; }
    T *operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T *object_ = nullptr;
};

}  // namespace qbundle
