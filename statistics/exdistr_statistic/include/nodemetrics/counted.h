// Shared ownership of the library's objects. A heap slot holds one reference to its object, and
// so does every other holder (a bundle's members, a statistic's target, the target vector, a
// compound's builders and members): deleting a slot while others still hold the object leaves
// it alive for them, and the last holder frees it.
#pragma once

#include <utility>

namespace nodemetrics {

class CountedObject {
public:
    // One more holder.
    void retain() { ++references_; }
    // One holder less; the last one frees the object.
    void release() {
        if (--references_ == 0) delete this;
    }
    int references() const { return references_; }

    // The heap slot `slot` now holds (takes) or no longer holds (leaves) this object.
    virtual void slot_taken(int slot) { (void)slot; }
    virtual void slot_left(int slot) { (void)slot; }

protected:
    CountedObject() = default;
    // A copy is a new object: it starts with its creator as its only holder.
    CountedObject(const CountedObject &) {}
    CountedObject &operator=(const CountedObject &) { return *this; }
    virtual ~CountedObject() = default;

private:
    int references_ = 1;
};

// A holder's reference to a counted object (null allowed).
template <class T>
class Counted {
public:
    Counted() = default;
    // Takes a new reference to `object`.
    explicit Counted(T *object) : object_(object) {
        if (object_ != nullptr) object_->retain();
    }
    Counted(const Counted &other) : Counted(other.object_) {}
    Counted(Counted &&other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Counted &operator=(Counted other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Counted() {
        if (object_ != nullptr) object_->release();
    }

    // Holds an object whose creator's reference is handed over (no new reference is taken).
    static Counted adopt(T *object) {
        Counted c;
        c.object_ = object;
        return c;
    }

    T *get() const { return object_; }
    T *operator->() const { return object_; }
    T &operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T *object_ = nullptr;
};

}  // namespace nodemetrics
