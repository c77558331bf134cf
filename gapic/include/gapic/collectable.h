// The object heap: native objects that logic programs hold through handle terms gapicgc(Id).
//
// Every heap slot is one wrapper object (a Collectable or a class derived from it, all of the
// same size) constructed in place; the wrapper points at the data object and knows the data's
// type descriptor and how to free, print and copy it. Slots never move once allocated, so a
// wrapper pointer stays valid until its slot is deleted.
//
// Descriptors (gapic_type) are static objects, one per collectable class, defined in the module
// that owns the class. They are numbered by one process-wide queue and entered, sorted by name,
// into the registry through which new_c_object/2 and register_c_object/3 create objects.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <iosfwd>
#include <new>
#include <vector>

#include "gapic/term_access.h"

class Collectable;

// Type descriptor of one collectable class. Fields in their documented order.
struct gapic_type {
    using init_creator = int (*)(Collectable *slot, long term);
    using default_creator = int (*)(Collectable *slot);
    using ptr_creator = void (*)(Collectable *slot, void *data);

    enum : int {
        QueueLater = 1,  // the owner calls RegisterYourself itself
        Abstract = 2,    // never queued, never created by name
    };

    const char *name;
    int *name_symbol;  // symbol record of the atom `name` once registered, else null
    int id;            // position in the type queue, -1 until queued
    int flags;
    init_creator initCreate;
    default_creator defaultCreate;
    ptr_creator createFromPtr;

    gapic_type(const char *name, default_creator defaultCreate, init_creator initCreate,
               int flags = 0, ptr_creator createFromPtr = nullptr);
    ~gapic_type();
    gapic_type(const gapic_type &) = delete;
    gapic_type &operator=(const gapic_type &) = delete;

    void RegisterYourself();
    bool RegisterInit(int *id, long term) const;
    bool RegisterDefault(int *id) const;
    void RegisterPtr(int *id, void *data) const;
};

// Descriptor of the base class itself, named "Collectable".
extern gapic_type gapic_collectable_type;

// True when two descriptor names are the same text (null names equal nothing but null).
inline bool gapic_same_type_name(const char *a, const char *b) {
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// Base slot wrapper: an empty slot, or an object whose destructor is unknown.
class Collectable {
public:
    void *data = nullptr;

    Collectable() = default;
    explicit Collectable(void *d) : data(d) {}
    Collectable(const Collectable &) = delete;
    Collectable &operator=(const Collectable &) = delete;

    virtual int NeededByC() const;
    virtual bool is_type(const gapic_type *t) const;
    virtual const char *type_name() const;
    virtual int type_id() const;
    virtual void do_free();
    virtual int IncRefCount();
    virtual int DecRefCount();
    virtual void Print(std::ostream &os) const;
    virtual int Copy(int id);
    virtual void Write(std::ostream &os) const;
    virtual void Read(std::istream &is);
    virtual ~Collectable();
    // True when this wrapper's class, or one of the wrapper classes it derives from, has the
    // descriptor named `name`. Class identity across separately loaded libraries rests on this.
    virtual bool is_kind_of(const char *name) const;

    void Clear();
    bool hasData() const { return data != nullptr; }
    static gapic_type *descriptor() { return &gapic_collectable_type; }
};

// Persistence counts of data objects, kept beside the objects so that no data field is touched.
int gapic_persistence_count(const void *data);
void gapic_persistence_add(const void *data, int delta);
void gapic_persistence_forget(const void *data);

// A wrapper whose data object carries a persistence count.
class CRefCount_Collectable : public Collectable {
public:
    using Collectable::Collectable;
    int NeededByC() const override;
    int IncRefCount() override;
    int DecRefCount() override;
    ~CRefCount_Collectable() override;
};

// Base of data objects that know the heap slot they are registered in: `id` is that slot's id,
// -1 while the object has no slot of its own.
class GapicIDObject {
public:
    int id = -1;
    GapicIDObject() = default;
    GapicIDObject(const GapicIDObject &) = default;
    GapicIDObject &operator=(const GapicIDObject &) = default;
    virtual ~GapicIDObject() = default;
};

// Thrown by data constructors when an initialisation term does not fit.
struct GapicObjectCreationError {
    char message[1024];
    explicit GapicObjectCreationError(const char *text);
};

// ---- The heap ---------------------------------------------------------------------------------

// A handle's id names a slot and one object in it: the slot's index in the low IndexBits bits,
// the slot's generation above them. Deleting an object moves its slot to the next generation, so
// a handle kept after the deletion names no object, even once the slot holds a newer one. A slot
// whose generations are used up is retired: no id is given twice until every slot has held
// Generations objects or holds one now. Only then is a retired slot reused, the one retired
// longest ago, from generation 0 again, rather than refuse a new object. Ids stay within the
// engine's small integers.
class Gapic_Heap_Data {
public:
    static constexpr int ChunkBits = 10;
    static constexpr int ChunkSlots = 1 << ChunkBits;  // slots per never-moving chunk
    static constexpr int IndexBits = 22;
    static constexpr int MaxSlots = 1 << IndexBits;    // live objects at most
    static constexpr int Generations = 1 << 5;         // objects a slot holds before it retires

    struct SlotStorage {
        alignas(Collectable) unsigned char bytes[sizeof(Collectable)];
    };

    SlotStorage **slots = nullptr;     // chunk table; a chunk holds ChunkSlots slots, never moves
    std::vector<int> free_ids;         // free slot indexes, a stack: the last freed is reused first
    int count = 0;                     // high-water mark: slot indexes 0 .. count-1 were handed out
    int capacity = 0;                  // slots allocated
    unsigned char *marks = nullptr;    // collector bit vector (by slot index), null unless collecting
    std::vector<bool> in_use;          // per slot index: handed out and not yet deleted
    std::vector<uint8_t> generation;   // per slot index: the generation of its current or next object
    std::deque<int> retired;           // slots whose generations are used up, oldest first
    bool reused_retired = false;       // a retired slot has been handed out again

    static int index_of(int id) { return id & (MaxSlots - 1); }
    // The id of the object that slot `index` holds (or will hold next).
    int id_at(int index) const {
        return static_cast<int>(generation[static_cast<size_t>(index)]) << IndexBits | index;
    }
    // The slot of an id, or of a bare slot index; the id must have been checked.
    Collectable *slot(int id) const {
        const int index = index_of(id);
        return reinterpret_cast<Collectable *>(
            slots[static_cast<unsigned>(index) >> ChunkBits][index & (ChunkSlots - 1)].bytes);
    }
    // True for the id of a slot handed out and not deleted since, in its current generation.
    bool valid_id(int id) const {
        const int index = index_of(id);
        return id >= 0 && index < count && in_use[static_cast<size_t>(index)] && id_at(index) == id;
    }
    // The live slot with this id, or null for an id out of range, stale or of an empty slot.
    Collectable *live(int id) const {
        if (!valid_id(id)) return nullptr;
        Collectable *c = slot(id);
        return c->hasData() ? c : nullptr;
    }
    // The live slot at a slot index (0 .. count-1), or null.
    Collectable *live_at(int index) const { return live(id_at(index)); }

    void Del(int id);
    // Frees the slot of an object whose id no term has kept (its creation failed, or its handle
    // could not be given to the caller): the slot keeps its generation, so the id comes back.
    void Withdraw(int id);
    void ClearAll();
    int LiveCount() const;
    // Bytes the heap holds for its slots and their bookkeeping (the objects' data not counted).
    long BytesUsed() const;

private:
    void release(int id, bool next_generation);
};

class Gapic_Heap : public Gapic_Heap_Data {
public:
    // The new object's id, its empty slot in *slot_out; -1 and a null slot (after a message) when
    // no slot is free: every one holds an object or has held all it can.
    int Register(Collectable **slot_out);
};

extern Gapic_Heap the_gapic_heap;

// The id of the object in a heap slot, from the slot's address; -1 for an address that is no
// slot of the heap or a slot not handed out.
int gapic_heap_id_of(const Collectable *slot);

// The registry: descriptors sorted by name (never destroyed, so that descriptors of libraries
// unloaded late can still leave it).
extern std::vector<gapic_type *> &the_gapic_type_registry;
// The type queue, in queue order (entry i has id i; an unloaded descriptor leaves a null).
const std::vector<gapic_type *> &gapic_type_queue();
// The registered descriptor of that name (an atom's name), or null.
gapic_type *gapic_find_registered_type(const char *name);
// The registered descriptor named by a symbol record's atom, or null.
gapic_type *gapic_find_registered_type(const int *symbol);

extern "C" void GAPICRegisterAllTypes();

extern const char *HeapGetErrInvType;
extern const char *HeapGetErrInvID;

// Collector of unreachable heap objects (no part of the system calls it).
struct Gapic_Garbage_Collector {
    static void Start_Collection(bool verbose);
    static void Mark_Collected(int id);
    static int End_Collection(bool verbose);
    static void Reset_Marks();
};

// ---- Handle terms ------------------------------------------------------------------------------

// Builds gapicgc(Id) in a new term reference (two references pushed) and returns it.
long IntToPrologID(int id);
// Builds gapicgc(Id) into the existing reference t (one reference pushed for the argument).
void IntToPrologID(int id, long t);
// Builds gapicgc(Id) into t with its argument in the existing reference a.
void IntToPrologID(int id, long t, long a);
// 1 and the id in *out when t is gapicgc(Int); 0 silently otherwise.
int PrologIDToInt(long t, int *out);

class GAPIC_functor;
// Argument n of t in a new reference, provided t is an atom or structure whose symbol is f.
long GetTermArgForConstruct(const char *who, long t, const GAPIC_functor &f, int n);

// Reporting helpers of the typed look-ups (out of line, so that they stay out of modules' code).
void gapic_report_invalid_id(int id);
void gapic_report_illegal_prolog_id(int id);
void gapic_report_term_lookup_failed();
void gapic_report_creation_error(const GapicObjectCreationError &e);
void gapic_report_creation_exception(const char *which);

// ---- Wrapper templates -------------------------------------------------------------------------

template <class T, gapic_type *Type>
class GapicCollectable : public CRefCount_Collectable {
public:
    using basic_type = T;
    GapicCollectable() = default;
    explicit GapicCollectable(T *d) : CRefCount_Collectable(d) {}

    static gapic_type *descriptor() { return Type; }
    T *object() const { return static_cast<T *>(data); }

    bool is_type(const gapic_type *t) const override { return t != nullptr && t->id == Type->id; }
    const char *type_name() const override { return Type->name; }
    int type_id() const override { return Type->id; }
    bool is_kind_of(const char *name) const override {
        return gapic_same_type_name(name, Type->name) || CRefCount_Collectable::is_kind_of(name);
    }
    void do_free() override {
        if (data == nullptr) return;
        T *d = object();
        data = nullptr;
        gapic_persistence_forget(d);
        delete d;
    }
    void Print(std::ostream &os) const override {
        if (data != nullptr) object()->Print(os);
    }
    ~GapicCollectable() override { GapicCollectable::do_free(); }
};

template <class T, gapic_type *Type, class Base>
class GapicSubCollectable : public Base {
public:
    using basic_type = T;
    GapicSubCollectable() = default;
    explicit GapicSubCollectable(T *d) : Base(d) {}

    static gapic_type *descriptor() { return Type; }
    T *object() const { return static_cast<T *>(this->data); }

    bool is_type(const gapic_type *t) const override { return t != nullptr && t->id == Type->id; }
    const char *type_name() const override { return Type->name; }
    int type_id() const override { return Type->id; }
    bool is_kind_of(const char *name) const override {
        return gapic_same_type_name(name, Type->name) || Base::is_kind_of(name);
    }
    // Frees the data as the derived class it is.
    void do_free() override {
        if (this->data == nullptr) return;
        T *d = object();
        this->data = nullptr;
        gapic_persistence_forget(d);
        delete d;
    }
    void Print(std::ostream &os) const override {
        if (this->data != nullptr) object()->Print(os);
    }
    ~GapicSubCollectable() override { GapicSubCollectable::do_free(); }
};

Collectable *gapic_heap_get_kind(int id, const char *type_name);

template <class T, gapic_type *Type>
class GapicNonExMutCollectable : public GapicCollectable<T, Type> {
public:
    using GapicCollectable<T, Type>::GapicCollectable;
    // Copies the data of slot `id` (same class) into this slot's data object; 1 on success.
    int Copy(int id) override {
        Collectable *src = gapic_heap_get_kind(id, Type->name);
        if (src == nullptr || this->data == nullptr) return 0;
        *this->object() = *static_cast<const T *>(src->data);
        return 1;
    }
};

template <class W>
void CreateCollectable(Collectable *slot, typename W::basic_type *data) {
    static_assert(sizeof(W) == sizeof(Collectable), "wrappers must fit a heap slot");
    if (slot == nullptr) return;
    slot->~Collectable();
    new (slot) W(data);
}

template <class W>
int InitCreateCollectable(Collectable *slot, long term) {
    try {
        auto *d = new typename W::basic_type(term);
        CreateCollectable<W>(slot, d);
        return 1;
    } catch (const GapicObjectCreationError &e) {
        gapic_report_creation_error(e);
    } catch (const gapic_error &) {
        throw;  // raised in the caller of the creating predicate
    } catch (...) {
        gapic_report_creation_exception("InitCreateCollectable");
    }
    return 0;
}

template <class W>
int DefaultCreateCollectable(Collectable *slot) {
    try {
        auto *d = new typename W::basic_type();
        CreateCollectable<W>(slot, d);
        return 1;
    } catch (const GapicObjectCreationError &e) {
        gapic_report_creation_error(e);
    } catch (const gapic_error &) {
        throw;  // raised in the caller of the creating predicate
    } catch (...) {
        gapic_report_creation_exception("DefaultCreateCollectable");
    }
    return 0;
}

template <class W>
void PtrCreateCollectable(Collectable *slot, void *data) {
    CreateCollectable<W>(slot, static_cast<typename W::basic_type *>(data));
}

// The live slot `id` if its wrapper class is, or derives from, the class whose descriptor is
// named `type_name`; null otherwise. An id out of range or an empty slot is reported; a slot of
// another class is not.
Collectable *gapic_heap_get_kind(int id, const char *type_name);
// The same for a handle term; a term that is no handle is reported.
Collectable *gapic_heap_get_kind_from_term(long term, const char *type_name);

// The live slot `id` as wrapper class W (by descriptor name), or null.
template <class W>
W *HeapGetCollectable(int id) {
    return static_cast<W *>(gapic_heap_get_kind(id, W::descriptor()->name));
}

template <class W>
W *HeapGetFromPrologID(long term) {
    return static_cast<W *>(gapic_heap_get_kind_from_term(term, W::descriptor()->name));
}

// The data object of a handle's slot. Only the data is converted: a module may read objects
// that another module wrapped with its own instance of the template for the same data class.
template <class W>
typename W::basic_type *HeapGetFromTerm(long term) {
    Collectable *c = gapic_heap_get_kind_from_term(term, W::descriptor()->name);
    if (c == nullptr) {
        gapic_report_term_lookup_failed();
        return nullptr;
    }
    return static_cast<typename W::basic_type *>(c->data);
}

// Read-only form of HeapGetFromTerm, without its closing line.
template <class W>
typename W::basic_type *HeapReadFromTerm(long term) {
    Collectable *c = gapic_heap_get_kind_from_term(term, W::descriptor()->name);
    return c == nullptr ? nullptr : static_cast<typename W::basic_type *>(c->data);
}
