// Typed records: logic programs declare record types by terms ("gapic_db_type" objects) and
// create native records of those types ("gapic_db_object" objects) whose values live in one
// flat, zero-filled block laid out by the type. Scalars are copied in and out byte-wise; an atom
// position owns a symbol slot (holding [] until set) from the moment the value is made until it
// is released; a vector value is 12 bytes: an owning pointer to its element list and four zero
// bytes.
//
// Types are reference counted: the heap slot, every definition that uses a type and every
// record of it hold one reference each; the type goes when the last one does.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "gapic/collectable.h"
#include "gapic/term_access.h"

// The largest value a type may describe, in bytes (which also bounds the symbol slots that the
// atom positions of one value take).
constexpr int64_t GAPIC_DB_MAX_VALUE_SIZE = 1 << 26;

class GapicDbType;

class GapicDbTypeDef {
public:
    int size = 0;  // bytes a value occupies
    std::string name;

    virtual int isComplete() = 0;
    // Owned by the registry, not deleted with a type.
    virtual int isShared() = 0;
    virtual void releaseValue(void *data) = 0;
    virtual void printType(std::ostream &os) = 0;
    virtual void printValue(std::ostream &os, void *data) = 0;
    // 1 when the term fits; a term of another kind leaves the bytes as they were and gives 0.
    virtual int termToValue(long term, void *data) = 0;
    virtual ~GapicDbTypeDef();
    // Readies a zero-filled value: atom positions take their slots.
    virtual void initValue(void *data);
};

class GapicDbTypeDefScalar : public GapicDbTypeDef {};

class GapicDbTypeDefSystemScalar : public GapicDbTypeDefScalar {
public:
    int isComplete() override { return 1; }
    int isShared() override { return 1; }
    void releaseValue(void *) override {}
};

class GapicDbTypeDefInt : public GapicDbTypeDefSystemScalar {
public:
    GapicDbTypeDefInt();
    void printType(std::ostream &os) override;
    void printValue(std::ostream &os, void *data) override;
    int termToValue(long term, void *data) override;
};

class GapicDbTypeDefFloat : public GapicDbTypeDefSystemScalar {
public:
    GapicDbTypeDefFloat();
    void printType(std::ostream &os) override;
    void printValue(std::ostream &os, void *data) override;
    int termToValue(long term, void *data) override;
};

class GapicDbTypeDefAtom : public GapicDbTypeDefSystemScalar {
public:
    GapicDbTypeDefAtom();
    void releaseValue(void *data) override;
    void printType(std::ostream &os) override;
    void printValue(std::ostream &os, void *data) override;
    int termToValue(long term, void *data) override;
    void initValue(void *data) override;
};

class GapicDbTypeDefStruct : public GapicDbTypeDef {
public:
    std::vector<std::pair<std::string, GapicDbType *>> fields;
    std::vector<int> offsets;
    int *record_functor;  // symbol slot: type-name/number-of-fields

    // From the field list of struct(Fields); throws GapicObjectCreationError.
    GapicDbTypeDefStruct(long fieldList, const std::string &typeName);
    ~GapicDbTypeDefStruct() override;
    int isComplete() override;
    int isShared() override { return 0; }
    void releaseValue(void *data) override;
    void printType(std::ostream &os) override;
    void printValue(std::ostream &os, void *data) override;
    int termToValue(long term, void *data) override;
    void initValue(void *data) override;

private:
    void addFields(term_cell list);
};

class GapicDbTypeDefContainer : public GapicDbTypeDef {
public:
    GapicDbType *element = nullptr;  // one counted reference
    ~GapicDbTypeDefContainer() override;
    int isComplete() override;
    int isShared() override { return 0; }

protected:
    void printElementType(std::ostream &os);
};

class GapicDbTypeDefArray : public GapicDbTypeDefContainer {
public:
    int low = 0;
    int high = 0;
    int count = 0;

    // From array(Low, High, ElementType); throws GapicObjectCreationError.
    GapicDbTypeDefArray(long def, const std::string &typeName);
    void releaseValue(void *data) override;
    void printType(std::ostream &os) override;
    void printValue(std::ostream &os, void *data) override;
    int termToValue(long term, void *data) override;
    void initValue(void *data) override;
};

class GapicDbTypeDefExpandableContainer : public GapicDbTypeDefContainer {};

class GapicDbTypeDefVector : public GapicDbTypeDefExpandableContainer {
public:
    // From vector(ElementType, _); throws GapicObjectCreationError.
    GapicDbTypeDefVector(long def, const std::string &typeName);
    void releaseValue(void *data) override;
    void printType(std::ostream &os) override;
    void printValue(std::ostream &os, void *data) override;
    int termToValue(long term, void *data) override;
    int elementCount(void *data);
    // Appends a new element made from the term; throws GapicObjectCreationError when the
    // element type has no definition.
    void pushElement(void *data, long term);

private:
    static std::vector<void *> *elements(void *data);
};

class GapicDbType {
public:
    int refs = 1;  // the heap slot that holds it
    GapicDbTypeDef *def = nullptr;  // null for a forward declaration
    std::string name;

    // From ','(Name, Def); throws GapicObjectCreationError.
    explicit GapicDbType(long term);
    ~GapicDbType();
    GapicDbType(const GapicDbType &) = delete;
    GapicDbType &operator=(const GapicDbType &) = delete;

    void addRef() { ++refs; }
    // Drops one reference; the last one deletes the type.
    void release();
    int isComplete() const { return def != nullptr && def->isComplete(); }
    void Print(std::ostream &os) const;
};

class GapicDbObject {
public:
    void *data = nullptr;
    GapicDbType *type = nullptr;

    // From object(Type, Value); throws GapicObjectCreationError.
    explicit GapicDbObject(long term);
    ~GapicDbObject();
    GapicDbObject(const GapicDbObject &) = delete;
    GapicDbObject &operator=(const GapicDbObject &) = delete;
    void Print(std::ostream &os) const;

private:
    void destroy();
};

extern gapic_type GapicDbTypeType;
extern gapic_type GapicDbObjectType;

// The heap slot of a type holds a reference rather than the type itself.
class GapicDbTypeCollectable : public GapicCollectable<GapicDbType, &GapicDbTypeType> {
public:
    using GapicCollectable::GapicCollectable;
    void do_free() override;
    ~GapicDbTypeCollectable() override;
};
using GapicDbObjectCollectable = GapicCollectable<GapicDbObject, &GapicDbObjectType>;

// The type a handle term names, or null (silently).
GapicDbType *gapic_db_type_of(long handle);

// Queues the two descriptors and creates the keyword symbols, the shared scalar definitions
// and the registry of type classes (once).
void gapic_db_initialize();
