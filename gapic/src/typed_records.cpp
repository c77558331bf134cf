// Typed records: type declarations, their definitions, records and the registry of type classes.
#include "gapic/typed_records.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "gapic/module_init.h"

// Descriptor of handles that wrap a GapicDbType; gapic_db_type_of accepts a live heap object only
// when it is a kind of this descriptor's name, and gapic_db_initialize registers it.
gapic_type GapicDbTypeType("gapic_db_type", nullptr, InitCreateCollectable<GapicDbTypeCollectable>,
                           gapic_type::QueueLater, PtrCreateCollectable<GapicDbTypeCollectable>);
// Descriptor of handles that wrap a GapicDbObject record, registered together with the type
// descriptor in gapic_db_initialize.
gapic_type GapicDbObjectType("gapic_db_object", nullptr, InitCreateCollectable<GapicDbObjectCollectable>,
                             gapic_type::QueueLater, PtrCreateCollectable<GapicDbObjectCollectable>);

namespace {

// Keyword symbols.
int *kw_forward = nullptr;
int *kw_int = nullptr;
int *kw_float = nullptr;
int *kw_atom = nullptr;
// The digit suffix is the arity the symbol is made with in gapic_db_initialize, so struct/1,
// array/3, vector/2 and object/2 match only terms with that many arguments; the unsuffixed
// keywords have arity 0.
int *kw_struct_1 = nullptr;
int *kw_array_3 = nullptr;
int *kw_vector_2 = nullptr;
int *kw_object_2 = nullptr;

using definition_builder = GapicDbTypeDef *(*)(long def, const std::string &type_name);

// Pairs a keyword symbol with the function that builds a definition for it; GapicDbType's
// constructor runs the builder of the entry whose symbol equals the definition term's main symbol.
struct type_class {
    int *symbol;
    definition_builder build;
};

std::vector<type_class> &type_classes() {
    // Allocated on first use and never destroyed, so references to the table stay valid even
    // during static destruction.
    static auto *classes = new std::vector<type_class>();
    return *classes;
}

// One int, one float and one atom definition, created once in gapic_db_initialize and returned by
// the builders for every type of those classes; GapicDbType's destructor skips definitions whose
// isShared is true.
GapicDbTypeDefInt *shared_int = nullptr;
GapicDbTypeDefFloat *shared_float = nullptr;
GapicDbTypeDefAtom *shared_atom = nullptr;

// Never returns, so callers use it in place of a failing return; the message becomes the text of a
// GapicObjectCreationError.
[[noreturn]] void creation_error(const std::string &text) { throw GapicObjectCreationError(text.c_str()); }

term_cell sym(const int *record) { return gapic_symbol_cell(record); }

// The symbol is created only while the record is still null, so a repeated call keeps the first
// symbol.
void make_symbol(int *&record, const char *name, int arity) {
    if (record != nullptr) return;
    record = gapic_take_symbol();
    gapic_set_symbol_functor(record, name, arity);
}

// Struct fields and array elements are addressed with this, from their recorded offsets or from
// the index times the element size.
unsigned char *at(void *data, long offset) { return static_cast<unsigned char *>(data) + offset; }

// The main symbol of an atom or structure (0 for anything else).
term_cell main_symbol(term_cell c) {
    if (is_atom(c)) return c;
    // A structure's first cell is its functor symbol, so atoms and structures both yield a cell
    // comparable with gapic_symbol_cell.
    if (is_structure(c)) return *cell_ptr(c);
    return 0;
}

// Argument n of a structure in a new reference.
long argument(term_cell c, int n) { return gapic_push_ref(deref(cell_ptr(c)[n])); }

// The type a definition argument names: a handle of a type, or a message in an exception.
GapicDbType *type_argument(long t, const char *not_a_type, const char *incomplete) {
    GapicDbType *type = gapic_db_type_of(t);
    if (type == nullptr) creation_error(not_a_type);
    // Passing null for incomplete skips the completeness check; the vector builder does this so
    // its element type need not be complete yet.
    if (incomplete != nullptr && !type->isComplete()) creation_error(incomplete);
    return type;
}

int read_slot(void *data) {
    // Struct offsets are plain sums of field sizes and need not be aligned, so the 32-bit slot
    // index is copied out rather than read through a cast.
    int32_t index;
    std::memcpy(&index, data, sizeof index);
    return index;
}

// The int, float and atom builders ignore the definition term and return the shared instance.
GapicDbTypeDef *build_int(long, const std::string &) { return shared_int; }
GapicDbTypeDef *build_float(long, const std::string &) { return shared_float; }
GapicDbTypeDef *build_atom(long, const std::string &) { return shared_atom; }

GapicDbTypeDef *build_struct(long def, const std::string &name) {
    // The struct builder passes on only the definition's first argument, the field list, while the
    // array and vector builders parse the whole definition themselves.
    return new GapicDbTypeDefStruct(argument(gapic_ref(def), 1), name);
}

GapicDbTypeDef *build_array(long def, const std::string &name) { return new GapicDbTypeDefArray(def, name); }

GapicDbTypeDef *build_vector(long def, const std::string &name) { return new GapicDbTypeDefVector(def, name); }

// Printed to stderr just before the unknown-class error, so the known name/arity pairs can be
// compared with the failing definition.
void list_type_classes() {
    const auto &classes = type_classes();
    std::cerr << "Registered type classes:\n#=" << classes.size() << "\n";
    for (const type_class &k : classes) {
        const term_cell c = sym(k.symbol);
        std::cerr << gapic_symbol_name(c) << "/" << gapic_symbol_arity(c) << "\n";
    }
}

}  // namespace

void gapic_db_initialize() {
    // Both descriptors register on every call; the symbols, shared definitions and class table are
    // built only on the first call, guarded by kw_forward.
    GapicDbTypeType.RegisterYourself();
    GapicDbObjectType.RegisterYourself();
    if (kw_forward != nullptr) return;
    make_symbol(kw_forward, "forward", 0);
    make_symbol(kw_int, "int", 0);
    make_symbol(kw_float, "float", 0);
    make_symbol(kw_atom, "atom", 0);
    make_symbol(kw_struct_1, "struct", 1);
    make_symbol(kw_array_3, "array", 3);
    make_symbol(kw_vector_2, "vector", 2);
    make_symbol(kw_object_2, "object", 2);
    shared_int = new GapicDbTypeDefInt();
    shared_float = new GapicDbTypeDefFloat();
    shared_atom = new GapicDbTypeDefAtom();
    // Assignment replaces the whole table, so only these six classes are known to GapicDbType;
    // forward is handled in its constructor and object/2 is used by GapicDbObject instead.
    type_classes() = {{kw_int, build_int},           {kw_float, build_float},       {kw_atom, build_atom},
                      {kw_struct_1, build_struct},   {kw_array_3, build_array},     {kw_vector_2, build_vector}};
}

GapicDbType *gapic_db_type_of(long handle) {
    int id;
    // A term that does not convert to an id, an id with no live object, or a live object of
    // another kind each give null rather than an error.
    if (PrologIDToInt(handle, &id) != 1) return nullptr;
    Collectable *c = the_gapic_heap.live(id);
    if (c == nullptr || !c->is_kind_of(GapicDbTypeType.name)) return nullptr;
    return static_cast<GapicDbType *>(c->data);
}

// ---- Definitions -------------------------------------------------------------------------------

GapicDbTypeDef::~GapicDbTypeDef() = default;

// The base does nothing; vector values rely on their zeroed buffer reading as a null element list
// instead.
void GapicDbTypeDef::initValue(void *) {}

GapicDbTypeDefInt::GapicDbTypeDefInt() {
    // Sizes are byte counts from which struct offsets and array strides are built; an int value
    // takes 4 bytes and is read and written as int32_t.
    size = 4;
    name = "int";
}

void GapicDbTypeDefInt::printType(std::ostream &os) { os << "int"; }

void GapicDbTypeDefInt::printValue(std::ostream &os, void *data) {
    int32_t v;
    std::memcpy(&v, data, sizeof v);
    os << v;
}

int GapicDbTypeDefInt::termToValue(long term, void *data) {
    const term_cell c = gapic_value(term);
    // Only integer terms convert; on refusal the buffer is untouched and 0 is returned.
    if (!is_int(c)) return 0;
    const int32_t v = int_value(c);
    std::memcpy(data, &v, sizeof v);
    return 1;
}

GapicDbTypeDefFloat::GapicDbTypeDefFloat() {
    size = 8;
    name = "float";
}

void GapicDbTypeDefFloat::printType(std::ostream &os) { os << "float"; }

void GapicDbTypeDefFloat::printValue(std::ostream &os, void *data) {
    double v;
    std::memcpy(&v, data, sizeof v);
    os << v;
}

int GapicDbTypeDefFloat::termToValue(long term, void *data) {
    const term_cell c = gapic_value(term);
    // Integer terms are refused, so a float field needs a float term such as 3.0 rather than 3.
    if (!is_float_term(c)) return 0;
    const double v = float_at(cell_ptr(c));
    std::memcpy(data, &v, sizeof v);
    return 1;
}

GapicDbTypeDefAtom::GapicDbTypeDefAtom() {
    size = 4;
    name = "atom";
}

void GapicDbTypeDefAtom::initValue(void *data) {
    // Each atom value reserves a symbol slot of its own; only the slot index goes into the 4-byte
    // buffer.
    int *record = gapic_take_symbol();
    const int32_t index = *record;
    delete record;  // the value keeps the slot by its index
    std::memcpy(data, &index, sizeof index);
}

void GapicDbTypeDefAtom::releaseValue(void *data) {
    // The slot is handed back through a record rebuilt from the stored index, and -1 then marks
    // the value as released, so printValue prints nothing and termToValue refuses it.
    gapic_release_symbol(new int(read_slot(data)));
    const int32_t none = -1;
    std::memcpy(data, &none, sizeof none);
}

void GapicDbTypeDefAtom::printType(std::ostream &os) { os << "atom"; }

void GapicDbTypeDefAtom::printValue(std::ostream &os, void *data) {
    const int index = read_slot(data);
    if (index >= 0) os << gapic_symbol_name(gapic_global_machine->symbol_slots[index]);
}

int GapicDbTypeDefAtom::termToValue(long term, void *data) {
    const term_cell c = gapic_value(term);
    const int index = read_slot(data);
    if (!is_atom(c) || index < 0) return 0;
    // The atom is stored in the machine's slot table at this value's index, so the buffer itself
    // does not change.
    gapic_global_machine->symbol_slots[index] = c;
    return 1;
}

// ---- struct ------------------------------------------------------------------------------------

GapicDbTypeDefStruct::GapicDbTypeDefStruct(long fieldList, const std::string &typeName)
    : record_functor(nullptr) {
    name = typeName;
    // The field list must be a list of (Name,Type) terms, each Type a handle of a complete type.
    term_cell list = gapic_value(fieldList);
    if (!is_list(list)) creation_error("GapicDbTypeDefStruct::Init: arg 1: should be list");
    std::cerr << "size=" << fields.size() << "\n";
    try {
        addFields(list);
    } catch (...) {
        for (auto &f : fields) f.second->release();
        throw;
    }
    // The record functor has the type's name and one argument per field, so a type named point
    // with fields x and y accepts terms point(X,Y).
    record_functor = gapic_take_symbol();
    gapic_set_symbol_functor(record_functor, typeName.c_str(), static_cast<int>(fields.size()));
}

void GapicDbTypeDefStruct::addFields(term_cell list) {
    int64_t total = 0;
    term_cell tail;
    // gapic_list_pairs gives the number of pairs and the loop walks exactly that many; the tail it
    // reports is not used.
    for (int n = gapic_list_pairs(list, &tail); n > 0; --n, list = deref(list_pair(list)[1])) {
        const term_cell element = deref(list_pair(list)[0]);
        if (!is_structure(element) || *cell_ptr(element) != gapic_symbol_cell(_gapic_functor_conj_2))
            creation_error("GapicDbTypeDefStruct::Init: arg 1: list has element should have functor ','/2");
        GAPIC_atom field_name;
        field_name.mustReadFrom(argument(element, 1));
        GapicDbType *type =
            type_argument(argument(element, 2), "GapicDbTypeDefStruct::Init: arg 1: list has element arg 2 that is not a gapicdbtype",
                          "GapicDbTypeDefStruct::Init: arg 1: list has element arg 2 that is not a completely defined gapicdbtype");
        type->addRef();
        fields.emplace_back(field_name.name(), type);
        // Each field starts where the previous one ends, without padding: fields int, float and
        // atom get offsets 0, 4 and 12 and a size of 16.
        offsets.push_back(static_cast<int>(total));
        total += type->def->size;
        // The limit is checked after each field with a 64-bit running total, so the sum is caught
        // before it can overflow the int size.
        if (total > GAPIC_DB_MAX_VALUE_SIZE) creation_error("GapicDbTypeDefStruct::Init: record too large");
    }
    size = static_cast<int>(total);
}

GapicDbTypeDefStruct::~GapicDbTypeDefStruct() {
    for (auto &f : fields) f.second->release();
    gapic_release_symbol(record_functor);
}

// Complete only when every field type is; a struct with no fields is complete.
int GapicDbTypeDefStruct::isComplete() {
    for (auto &f : fields)
        if (!f.second->isComplete()) return 0;
    return 1;
}

void GapicDbTypeDefStruct::initValue(void *data) {
    // Fields are set up in declaration order at their recorded offsets; releaseValue walks them
    // the same way.
    for (size_t i = 0; i < fields.size(); ++i) fields[i].second->def->initValue(at(data, offsets[i]));
}

void GapicDbTypeDefStruct::releaseValue(void *data) {
    for (size_t i = 0; i < fields.size(); ++i) fields[i].second->def->releaseValue(at(data, offsets[i]));
}

void GapicDbTypeDefStruct::printType(std::ostream &os) {
    os << "struct[" << name << "]{";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) os << ",";
        os << fields[i].first << ":(";
        fields[i].second->def->printType(os);
        os << "\n)";
    }
    os << "}";
}

void GapicDbTypeDefStruct::printValue(std::ostream &os, void *data) {
    os << "{";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) os << ",";
        os << fields[i].first << "=";
        fields[i].second->def->printValue(os, at(data, offsets[i]));
        os << "\n";
    }
    os << "}";
}

int GapicDbTypeDefStruct::termToValue(long term, void *data) {
    std::cerr << "Struct::TermToVal:memsize=" << size << "\n";
    std::cerr << "Struct::TermToVal:data=" << data << "\n";
    const term_cell c = gapic_value(term);
    if (!is_atom(c) && !is_structure(c)) {
        std::cerr << "Term is not an atom nor a structure\n";
        return 0;
    }
    // Name and arity must both match the record functor; a struct with no fields has an arity-0
    // functor, matched by the bare atom.
    if (main_symbol(c) != gapic_symbol_cell(record_functor)) return 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const long arg = argument(c, static_cast<int>(i) + 1);
        std::cerr << "Struct::TermToVal:v=";
        print_term(std::cerr, arg) << "\n";
        // Arguments are paired with fields by position: argument i+1 fills field i at offsets[i].
        fields[i].second->def->termToValue(arg, at(data, offsets[i]));
    }
    return 1;
}

// ---- containers --------------------------------------------------------------------------------

GapicDbTypeDefContainer::~GapicDbTypeDefContainer() {
    // Only a set element holds the reference taken by addRef in a container constructor.
    if (element != nullptr) element->release();
}

int GapicDbTypeDefContainer::isComplete() { return element->isComplete(); }

void GapicDbTypeDefContainer::printElementType(std::ostream &os) {
    // An element type without a definition, such as a forward declaration, is shown by its name.
    if (element->def != nullptr)
        element->def->printType(os);
    else
        os << element->name;
}

GapicDbTypeDefArray::GapicDbTypeDefArray(long def, const std::string &typeName) {
    name = typeName;
    const term_cell c = gapic_value(def);
    int bounds[2];
    // Arguments 1 and 2 are the low and high bounds, argument 3 the element type, which must be
    // complete.
    for (int i = 0; i < 2; ++i)
        if (!gapic_get_int(argument(c, i + 1), &bounds[i]))
            creation_error("GapicDbTypeDefArray::Init: low and high must be integers");
    low = bounds[0];
    high = bounds[1];
    if (high < low) creation_error("GapicDbTypeDefArray::Init: high is below low");
    element = type_argument(argument(c, 3), "GapicDbTypeDefStruct::Init: arg 3: should be a gapicdbtype",
                            "GapicDbTypeDefStruct::Init: arg 3: gapicdbtype is not complete");
    element->addRef();
    // Computed in 64 bits so wide bounds cannot overflow; array(1,4,T) with an int element gives
    // count 3 and size 12, and printValue labels the elements 1, 2 and 3.
    const int64_t n = static_cast<int64_t>(high) - low;
    if (n * element->def->size > GAPIC_DB_MAX_VALUE_SIZE) creation_error("GapicDbTypeDefArray::Init: array too large");
    count = static_cast<int>(n);
    size = static_cast<int>(n * element->def->size);
}

void GapicDbTypeDefArray::initValue(void *data) {
    for (int i = 0; i < count; ++i) element->def->initValue(at(data, static_cast<long>(i) * element->def->size));
}

void GapicDbTypeDefArray::releaseValue(void *data) {
    for (int i = 0; i < count; ++i) element->def->releaseValue(at(data, static_cast<long>(i) * element->def->size));
}

void GapicDbTypeDefArray::printType(std::ostream &os) {
    os << name << ":array[" << low << "," << high << ",";
    printElementType(os);
    os << "\n]";
}

void GapicDbTypeDefArray::printValue(std::ostream &os, void *data) {
    os << "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) os << ",";
        os << low + i << ":";
        element->def->printValue(os, at(data, static_cast<long>(i) * element->def->size));
        os << "\n";
    }
    os << "]";
}

int GapicDbTypeDefArray::termToValue(long term, void *data) {
    std::cerr << "s=" << size << ",bt=" << element->def->size << "\n";
    term_cell list = gapic_value(term);
    // Walks the list for count elements: a shorter list fails after the earlier elements are
    // written, and elements past count are ignored.
    for (int i = 0; i < count; ++i, list = deref(list_pair(list)[1])) {
        if (!is_list(list)) return 0;
        element->def->termToValue(gapic_push_ref(deref(list_pair(list)[0])),
                                  at(data, static_cast<long>(i) * element->def->size));
    }
    return 1;
}

GapicDbTypeDefVector::GapicDbTypeDefVector(long def, const std::string &typeName) {
    name = typeName;
    // The buffer holds only a pointer to a heap vector of element buffers; it starts zeroed, and a
    // null pointer means no elements.
    size = 12;
    element = type_argument(argument(gapic_value(def), 1),
                            "GapicDbTypeDefExpandableContainer::Init: arg 1: should be a gapicdbtype", nullptr);
    element->addRef();
}

std::vector<void *> *GapicDbTypeDefVector::elements(void *data) {
    std::vector<void *> *v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

int GapicDbTypeDefVector::elementCount(void *data) {
    const std::vector<void *> *v = elements(data);
    return v == nullptr ? 0 : static_cast<int>(v->size());
}

void GapicDbTypeDefVector::pushElement(void *data, long term) {
    GapicDbTypeDef *d = element->def;
    if (d == nullptr) creation_error("GapicDbTypeDefVector::pushElement: element type has no definition");
    std::vector<void *> *v = elements(data);
    // The element list is created on the first push and its pointer written back into the buffer.
    if (v == nullptr) {
        v = new std::vector<void *>();
        std::memcpy(data, &v, sizeof v);
    }
    void *value = std::calloc(1, static_cast<size_t>(d->size > 0 ? d->size : 1));
    if (value == nullptr) throw std::bad_alloc();
    d->initValue(value);
    // The element is pushed before conversion, so a later releaseValue covers it whatever the
    // conversion does.
    v->push_back(value);
    d->termToValue(term, value);
}

void GapicDbTypeDefVector::releaseValue(void *data) {
    std::vector<void *> *v = elements(data);
    if (v == nullptr) return;
    for (void *value : *v) {
        element->def->releaseValue(value);
        std::free(value);
    }
    delete v;
    // Writing null back lets releaseValue run twice and leaves a value that pushElement can grow
    // again.
    v = nullptr;
    std::memcpy(data, &v, sizeof v);
}

void GapicDbTypeDefVector::printType(std::ostream &os) {
    os << "vector[";
    printElementType(os);
    os << "\n]";
}

void GapicDbTypeDefVector::printValue(std::ostream &os, void *data) {
    os << "[";
    const std::vector<void *> *v = elements(data);
    for (size_t i = 0; v != nullptr && i < v->size(); ++i) {
        if (i > 0) os << ",";
        element->def->printValue(os, (*v)[i]);
        os << "\n";
    }
    os << "]";
}

int GapicDbTypeDefVector::termToValue(long term, void *data) {
    term_cell list = gapic_value(term), tail;
    int n = gapic_list_pairs(list, &tail);  // a cyclic list is refused before anything changes
    // Old elements are released first, so the list replaces the vector's content rather than
    // adding to it.
    releaseValue(data);
    for (; n > 0; --n, list = deref(list_pair(list)[1]))
        pushElement(data, gapic_push_ref(deref(list_pair(list)[0])));
    return 1;
}

// ---- Types -------------------------------------------------------------------------------------

GapicDbType::GapicDbType(long term) {
    const term_cell c = gapic_value(term);
    // Only a warning is printed here; the check below rejects anything but a ','/2 structure.
    if (!is_atom(c) && !is_structure(c)) std::cerr << "Term is not an atom nor a structure\n";
    if (!is_structure(c) || *cell_ptr(c) != gapic_symbol_cell(_gapic_functor_conj_2))
        creation_error("GapicDbType::GapicDbType: arg 1 should have main functor ','/2");
    // The type term is (Name,Def): Name is an atom or an unbound variable, Def the definition.
    const term_cell type_name = deref(cell_ptr(c)[1]);
    if (is_unbound(type_name))
        name = "<unnamed>";
    else if (is_atom(type_name))
        name = atom_cell_name(type_name);
    else
        creation_error("GapicDbType::GapicDbType: arg 1,1 should be atom or var");
    const long def_ref = argument(c, 2);
    const term_cell d = gapic_ref(def_ref);
    // A forward definition builds nothing, so other types can refer to this one by name while it
    // has no definition.
    if (d == sym(kw_forward)) return;
    const term_cell symbol = main_symbol(d);
    std::cerr << "mainfunctor=";
    if (symbol != 0)
        std::cerr << gapic_symbol_name(symbol) << "/" << gapic_symbol_arity(symbol);
    else
        print_term(std::cerr, d) << "/0";
    std::cerr << "\n";
    print_term(std::cerr, d) << "\n";
    print_term(std::cerr, c) << "\n";
    for (const type_class &k : type_classes()) {
        // Only an atom or structure has a main symbol; a definition with none skips every entry
        // and reaches the unknown-class error.
        if (symbol == 0 || sym(k.symbol) != symbol) continue;
        def = k.build(def_ref, name);
        if (def == nullptr) creation_error("GapicDbType::GapicDbType: type constr failed");
        return;
    }
    list_type_classes();
    creation_error("GapicDbType::GapicDbType: arg 1,2 unknown type class");
}

GapicDbType::~GapicDbType() {
    // Shared int, float and atom definitions stay alive for the other types using them.
    if (def != nullptr && !def->isShared()) delete def;
}

void GapicDbType::release() {
    // The last release deletes the type; struct fields, container elements, records and the handle
    // each hold one reference.
    if (--refs == 0) delete this;
}

void GapicDbType::Print(std::ostream &os) const {
    if (def != nullptr)
        def->printType(os);
    else
        os << name;
    os << "\n";
}

void GapicDbTypeCollectable::do_free() {
    if (data == nullptr) return;
    GapicDbType *t = object();
    // Data is cleared before release, so a second call, such as the destructor's after an explicit
    // free, returns at once.
    data = nullptr;
    gapic_persistence_forget(t);
    t->release();
}

// The qualified call runs this class's do_free directly, without virtual dispatch, while the
// object is being destroyed.
GapicDbTypeCollectable::~GapicDbTypeCollectable() { GapicDbTypeCollectable::do_free(); }

// ---- Records -----------------------------------------------------------------------------------

GapicDbObject::GapicDbObject(long term) {
    const term_cell c = gapic_value(term);
    // A record term is object(TypeHandle, Value); the type must have a definition, but its
    // completeness is not checked here.
    if (!is_structure(c) || *cell_ptr(c) != sym(kw_object_2))
        creation_error("GapicDbObject::GapicDbObject: arg 1: should have object/2 functor");
    GapicDbType *t = gapic_db_type_of(argument(c, 1));
    if (t == nullptr) creation_error("GapicDbObject::GapicDbObject: arg 1,1: should be a gapicdbtype");
    if (t->def == nullptr) creation_error("GapicDbObject::GapicDbObject: arg 1,1: gapicdbtype has no definition");
    GapicDbTypeDef *d = t->def;
    // calloc zeroes the buffer, which vector values read as empty; a size of 0 still gets one byte
    // so the pointer is not null.
    data = std::calloc(1, static_cast<size_t>(d->size > 0 ? d->size : 1));
    if (data == nullptr) throw std::bad_alloc();
    d->initValue(data);
    // The type and its reference are set before conversion, so destroy can release the values and
    // the reference if conversion throws.
    type = t;
    t->addRef();
    try {
        d->termToValue(argument(c, 2), data);
    } catch (...) {
        destroy();
        throw;
    }
}

GapicDbObject::~GapicDbObject() { destroy(); }

void GapicDbObject::destroy() {
    // Each part is cleared after it is released, so destroy may run more than once.
    if (data != nullptr) {
        type->def->releaseValue(data);
        std::free(data);
        data = nullptr;
    }
    if (type != nullptr) {
        type->release();
        type = nullptr;
    }
}

void GapicDbObject::Print(std::ostream &os) const {
    type->def->printValue(os, data);
    os << "\n";
}
