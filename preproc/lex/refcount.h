// Intrusive reference counting: the ownership base of the front end's records and the
// counting pointers that hold them.
#pragma once

#include <cstdint>
#include <utility>

// A plain reference count, 0 after construction. A class deleted through a base pointer
// declares its own virtual destructor.
class RefCountObject {
public:
    RefCountObject() = default;
    // A copy is a new object: it starts unowned.
    RefCountObject(const RefCountObject&) : count_(0) {}
    RefCountObject& operator=(const RefCountObject&) { return *this; }

    void addReference() { ++count_; }
    // True when this released the last reference.
    bool release() { return count_-- == 1; }
    int32_t referenceCount() const { return count_; }

protected:
    ~RefCountObject() = default;

private:
    int32_t count_ = 0;
};

// Holds one reference to a T (null allowed); the last holder deletes the object.
template <class T>
class RefCountPtr {
public:
    RefCountPtr() = default;
    RefCountPtr(T* object) : object_(object) { acquire(); }
    RefCountPtr(const RefCountPtr& other) : object_(other.object_) { acquire(); }
    RefCountPtr(RefCountPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    RefCountPtr(const RefCountPtr<U>& other) : object_(other.get()) { acquire(); }
    ~RefCountPtr() { release(); }

    // The new object gains its reference before the old one loses its own, so
    // assigning a pointer to itself is safe.
    RefCountPtr& operator=(const RefCountPtr& other) { return assign(other.object_); }
    RefCountPtr& operator=(RefCountPtr&& other) noexcept {
        if (this != &other) {
            release();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    RefCountPtr& operator=(T* object) { return assign(object); }

    // Drops the reference; the pointer becomes null.
    void release() {
        T* object = std::exchange(object_, nullptr);
        if (object && object->release()) delete object;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    bool isSet() const { return object_ != nullptr; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const RefCountPtr& other) const { return object_ == other.object_; }

private:
    void acquire() {
        if (object_) object_->addReference();
    }
    RefCountPtr& assign(T* object) {
        if (object) object->addReference();
        T* old = std::exchange(object_, object);
        if (old && old->release()) delete old;
        return *this;
    }

    T* object_ = nullptr;
};

// The form every table and record field holds.
template <class T>
class MutableRefCountPtr : public RefCountPtr<T> {
public:
    using RefCountPtr<T>::RefCountPtr;
    using RefCountPtr<T>::operator=;
    MutableRefCountPtr() = default;
    MutableRefCountPtr(const RefCountPtr<T>& other) : RefCountPtr<T>(other) {}
    template <class U>
    MutableRefCountPtr(const RefCountPtr<U>& other) : RefCountPtr<T>(other.get()) {}
};
