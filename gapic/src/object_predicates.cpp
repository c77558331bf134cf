// The generic object predicates and the bridge's small service predicates.
#include "gapic/object_predicates.h"

#include <iostream>

#include "gapic/bridge_predicates.h"
#include "gapic/collectable.h"
#include "gapic/module_init.h"
#include "gapic/predicate_table.h"
#include "gapic/prolog_array.h"

namespace gapic_objects {

using gapic::Call;
using gapic::Int;
using gapic::Term;

GAPIC_DECLARE_BODIES(GAPIC_OBJECT_PREDICATES)

namespace {

// Creates an object of the type named by the atom in `type_ref` through `create` and unifies
// `handle_ref` with its handle. `who` prefixes the messages.
template <class Create>
bool create_object(const char *who, long type_ref, long handle_ref, Create create) {
    term_cell type_atom;
    // A non-atom type is rejected before any symbol slot is taken.
    if (!is_atom(gapic_value(type_ref))) {
        std::cerr << who << " : arg 1 (type) should be an atom\n";
        return false;
    }
    type_atom = gapic_value(type_ref);
    // The atom is placed in a temporary slot because the registry is searched by slot. The slot is
    // released whether or not the type is found, and the name is read afterwards from the atom
    // cell itself.
    int *name_slot = gapic_take_symbol();  // the look-up's temporary slot
    gapic_global_machine->symbol_slots[*name_slot] = type_atom;
    const gapic_type *type = gapic_find_registered_type(name_slot);
    gapic_release_symbol(name_slot);
    const char *name = atom_cell_name(type_atom);
    if (type == nullptr) {
        std::cerr << who << " : arg 1 (type) : " << name << " is not a registered type\n";
        return false;
    }
    // Room is made before the object is created, so a lack of room leaves nothing registered.
    if (!gapic_heap_room(2)) return false;
    int id = -1;
    if (!create(type, &id, name)) return false;
    if (gapic_unify(gapic_ref(IntToPrologID(id)), gapic_ref(handle_ref))) return true;
    // Withdraw frees the slot without advancing its generation. The id may be handed out again,
    // because no term ever saw it.
    the_gapic_heap.Withdraw(id);  // no term holds the handle: the object would be lost in the heap
    return false;
}

// The id of a handle argument, or -1 after `message` when it is no handle.
bool read_handle(long t, int *id, const char *message) {
    // PrologIDToInt reports success with 1; any other result prints the message and fails.
    if (PrologIDToInt(t, id) == 1) return true;
    std::cerr << message;
    return false;
}

// Handle argument of print_c_object/1 and print_c_object_file/2: the live object, or null.
Collectable *printable_object(long t) {
    int id;
    if (!read_handle(t, &id, "print_c_object/1 : arg 1 should be c object ID\n")) return nullptr;
    // live() gives null for an id that was deleted or never issued.
    Collectable *c = the_gapic_heap.live(id);
    if (c == nullptr) std::cerr << "print_c_object/1 : invalid c object ID " << id << std::endl;
    return c;
}

// Shared body of the two persistence predicates.
bool change_persistence(const char *who, int id, bool increment) {
    Collectable *c = the_gapic_heap.live(id);
    if (c == nullptr) {
        std::cerr << who << " : invalid ID\n";
        return false;
    }
    // A zero result from either count change is treated as failure, and both directions print the
    // same "can not be made persistent" message.
    if ((increment ? c->IncRefCount() : c->DecRefCount()) == 0) {
        std::cerr << who << " : c object " << id << " can not be made persistent\n";
        return false;
    }
    return true;
}

// One array is shared by both test predicates for the whole session.
CPrologArray test_parray;

}  // namespace

namespace body {

bool new_c_object(Call &call) {
    return create_object(call.row.name, call.ref(1), call.ref(2), [](const gapic_type *t, int *id, const char *) {
        // RegisterDefault creates the object with default contents; a failure is printed on
        // stdout, not stderr.
        if (t->RegisterDefault(id)) return true;
        std::cout << "new_c_object/2 fails\n";
        return false;
    });
}

bool register_c_object(Call &call) {
    const long init = call.ref(2);
    // The init term is captured by value and passed unchanged to RegisterInit.
    return create_object(call.row.name, call.ref(1), call.ref(3), [init](const gapic_type *t, int *id, const char *name) {
        if (t->RegisterInit(id, init)) return true;
        std::cout << "register_c_object/3 (type) : " << name << " fails\n";
        return false;
    });
}

bool delete_c_object(Call &call) {
    int id;
    if (!read_handle(call.ref(1), &id, "delete_c_object/1 : arg 1 should be c object ID\n")) return false;
    // Del would silently ignore an invalid id; checking here lets the predicate report it and
    // fail. After Del the slot moves to its next generation, so this handle never becomes valid
    // again.
    if (the_gapic_heap.live(id) == nullptr) {  // deleted already, or never made
        std::cerr << "delete_c_object/1 : invalid ID " << id << std::endl;
        return false;
    }
    the_gapic_heap.Del(id);
    return true;
}

bool copy_c_object(Call &call) {
    // Argument 1 is the destination and argument 2 the source, both read as plain integers. The
    // source is checked first, so a call where both ids are bad names only argument 2.
    const int dest = call.integer(1), src = call.integer(2);
    Collectable *s = the_gapic_heap.live(src);
    if (s == nullptr) {
        std::cerr << "copy_c_object/2 : arg 2 : invalid c object id " << src << std::endl;
        return false;
    }
    Collectable *d = the_gapic_heap.live(dest);
    if (d == nullptr) {
        std::cerr << "copy_c_object/2 : arg 1 : invalid c object id " << dest << std::endl;
        return false;
    }
    if (d->type_id() != s->type_id()) {
        std::cerr << "copy_c_object/2 : args have different types (" << dest << ":" << d->type_name() << "=" << src
                  << ":" << s->type_name() << ")" << std::endl;
        return false;
    }
    // Copy must return exactly 1; any other value fails the predicate.
    return d->Copy(src) == 1;
}

bool print_c_object(Call &call) {
    Collectable *c = printable_object(call.ref(1));
    if (c == nullptr) return false;
    c->Print(std::cout);
    // Flushing makes the printout appear before any output the engine writes next.
    std::cout.flush();
    return true;
}

bool print_c_object_file(Call &call) { return printable_object(call.ref(1)) != nullptr; }

bool make_c_object_persistent(Call &call) { return change_persistence(call.row.name, call.integer(1), true); }

bool unmake_c_object_persistent(Call &call) { return change_persistence(call.row.name, call.integer(1), false); }

bool gapic_list_heap(Call &) {
    const Gapic_Heap &heap = the_gapic_heap;
    // Only live slots are listed, in index order, as "id: type".
    for (int index = 0; index < heap.count; ++index)
        if (Collectable *c = heap.live_at(index)) std::cout << heap.id_at(index) << ": " << c->type_name() << std::endl;
    return true;
}

bool gapic_get_heap(Call &call) {
    if (_gapic_functor_colon_2 == nullptr) return call.fail("the bridge's start-up has not run");
    // Per object: gapicgc(Id) (2 cells), Handle:Type (3 cells), a list pair (2 cells). With
    // all the room made here, the handle builders below never collect, so `list` stays valid.
    if (!gapic_heap_room(7L * the_gapic_heap.LiveCount())) return false;
    const term_cell colon = gapic_symbol_cell(_gapic_functor_colon_2);
    // The two refs are reused for every object. Each pair stores the value read from handle, so
    // refilling it on the next pass leaves earlier pairs intact.
    const long handle = gapic_push_ref();
    const long argument = gapic_push_ref();
    term_cell list = nil_atom;
    // Walking down from the highest index and consing onto the front yields ascending order. For
    // example, with live objects at 0 and 3, index 3 is consed first and index 0 then goes in
    // front, giving [Id0:T0, Id3:T3].
    for (int index = the_gapic_heap.count - 1; index >= 0; --index) {
        Collectable *c = the_gapic_heap.live_at(index);
        if (c == nullptr) continue;
        IntToPrologID(the_gapic_heap.id_at(index), handle, argument);
        const term_cell pair = gapic_build_struct(colon);
        term_cell *p = cell_ptr(pair);
        p[1] = gapic_ref(handle);
        // A null type name is replaced by the empty string rather than passed to atom_cell.
        p[2] = atom_cell(0, c->type_name() != nullptr ? c->type_name() : "");
        list = gapic_build_pair(pair, list);
    }
    return gapic_unify(list, gapic_ref(call.ref(1)));
}

bool gapic_heap_clear(Call &) {
    // ClearAll deletes every slot holding data, including persistent or marked ones.
    the_gapic_heap.ClearAll();
    return true;
}

bool gapic_list_types(Call &) {
    const auto &registry = the_gapic_type_registry;
    std::cout << "#types:" << registry.size() << std::endl;
    for (size_t i = 0; i < registry.size(); ++i) std::cout << i << " " << registry[i]->name << std::endl;
    return true;
}

// count is the number of slots ever handed out, free ones included, not the number of live
// objects.
bool gapic_get_heapsize(Call &call) { return gapic_bind_int(call.ref(1), the_gapic_heap.count); }

bool gapic_set_ctalking(Call &call) {
    _gapic_talking = call.integer(1);
    return true;
}

// The engine measures terms in bytes; the predicate answers in cells. A cyclic term has no size.
bool gapic_term_size(Call &call) {
    const term_cell t = gapic_ref(call.ref(1));
    // A cyclic term raises a type error instead of failing.
    if (!is_acyclic_term(t)) throw gapic_error::type_error("acyclic_term", call.ref(1));
    // Dividing by 4 turns bytes into cells, so a term of 40 bytes is answered as 10.
    return gapic_bind_int(call.ref(2), term_size(t) / 4);
}

bool gapic_test_parray_create(Call &call) {
    const long root = test_parray.create();
    // Succeeds only when create() yields a structure that unifies with argument 1.
    return is_structure(gapic_ref(root)) && gapic_unify_refs(root, call.ref(1));
}

bool gapic_test_parray_add(Call &call) {
    const unsigned added = test_parray.add(call.ref(2), gapic_push_ref(), call.ref(1));
    // The sentinel AddFailed makes the predicate fail; any other count is bound to argument 3.
    return added != CPrologArray::AddFailed && gapic_bind_int(call.ref(3), added);
}

}  // namespace body

GAPIC_PREDICATE_TABLE(GAPIC_OBJECT_PREDICATES)

}  // namespace gapic_objects
