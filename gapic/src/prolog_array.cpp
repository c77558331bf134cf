// Term arrays (CPrologArray) and term vectors (CPrologVector): trees of f(...) nodes on the
// engine heap. An index is written in base `branch` with `depth` digits, most significant
// first; digit k selects argument digit+1 of the level-k node.
//
// Entries added to fresh indices are bound through trailed unification, so backtracking undoes
// them; entries written destructively (set, reused indices) raise the heap floor so that their
// cells survive backtracking.
#include "gapic/prolog_array.h"
#include "gapic/term_store.h"

#include <iostream>

// These are set by the start-up; while null, nodeHeader and empty_marker build their cells by name
// instead.
int *gapic_functor_parray_node = nullptr;
int *gapic_atom_empty_vector_element = nullptr;

namespace {

uint64_t power(unsigned base, unsigned exponent) {
    uint64_t p = 1;
    // Multiplication stops once p passes UINT32_MAX, so a large exponent cannot overflow 64 bits.
    // For example, 255^4 = 4228250625 is computed fully, 255^5 passes the limit on its last step,
    // and 255^6 stops there.
    for (unsigned i = 0; i < exponent && p <= UINT32_MAX; ++i) p *= base;
    return p;
}

// The marker of an empty vector position (interned here too, should the start-up not have run).
term_cell empty_marker() {
    return gapic_atom_empty_vector_element != nullptr
               ? gapic_symbol_cell(gapic_atom_empty_vector_element)
               : atom_cell(0, "empty_vector_element");
}

void report_illegal_store() { std::cerr << "Illegal argument for setarg/3\n"; }

// Argument `arg` (from 1) of a node, or null after the descent message when the node is no
// structure or too short.
term_cell *node_argument(term_cell node, unsigned arg) {
    // Reports and returns null for a non-structure or an argument outside 1..arity.
    if (!is_structure(node)) {
        gapic_report_invalid_type();
        return nullptr;
    }
    term_cell *s = cell_ptr(node);
    if (arg < 1 || arg > structure_arity(s[0])) {
        std::cerr << "Not that many arguments in functor\n";
        return nullptr;
    }
    return s + arg;
}

}  // namespace

// Writes in place without trailing. A structure takes arguments 1..arity, and a list cell takes 1
// (head) or 2 (tail). Any other target gets the setarg/3 message and fails.
bool destructive_store(term_cell node, unsigned arg, term_cell value) {
    term_cell *target = nullptr;
    if (is_structure(node)) {
        term_cell *s = cell_ptr(node);
        if (arg >= 1 && arg <= structure_arity(s[0])) target = s + arg;
    } else if (is_list(node) && (arg == 1 || arg == 2)) {
        target = list_pair(node) + (arg - 1);
    }
    if (target == nullptr) {
        report_illegal_store();
        return false;
    }
    const term_cell v = deref(value);
    // Only values that are neither atoms nor integers raise the heap floor, so the cells they
    // reach survive backtracking.
    if (!is_atom(v) && !is_int(v)) raise_heap_floor(gapic_global_machine);
    *target = v;
    return true;
}

// ---- CPrologArray ------------------------------------------------------------------------------

uint64_t CPrologArray::capacity() const {
    // branch^depth, or 0 when either is not positive. After create this is 255^4 = 4228250625.
    return branch > 0 && depth > 0 ? power(static_cast<unsigned>(branch), static_cast<unsigned>(depth)) : 0;
}

term_cell CPrologArray::nodeHeader() const {
    // The interned node functor is used only for branch 255; any other branch, or a start-up that
    // has not run, builds f/branch.
    if (branch == 255 && gapic_functor_parray_node != nullptr)
        return gapic_symbol_cell(gapic_functor_parray_node);
    return functor_header_cell(0, branch, "f");
}

unsigned CPrologArray::digit(unsigned index, int k) const {
    // Digit k of index in base branch, most significant first. With branch 255, depth 4 and index
    // 1000, the digits are 0, 0, 3 and 235 (1000 = 3·255 + 235), so the path takes arguments 1, 1,
    // 4 and 236.
    const uint64_t scale = power(static_cast<unsigned>(branch), static_cast<unsigned>(depth - 1 - k));
    return static_cast<unsigned>((index / scale) % static_cast<unsigned>(branch));
}

// Resets to an empty 255-way tree of depth 4. The root node needs branch+1 cells; without that
// room, the reference from gapic_push_ref is returned unbuilt.
long CPrologArray::create() {
    size = 0;
    branch = 255;
    depth = 4;
    freeList.clear();  // indices of an earlier tree mean nothing in the new one
    const long root = gapic_push_ref();
    if (gapic_heap_room(branch + 1)) gapic_ref(root) = gapic_build_struct(nodeHeader());
    return root;
}

// Walks depth-1 levels and leaves the last-level node in scratch. When a level is missing, one
// more invalid-type message is written for each level below it, then the walk fails.
bool CPrologArray::descendToLeaf(unsigned index, long array, long scratch) const {
    term_cell node = gapic_value(array);
    for (int k = 0; k < depth - 1; ++k) {
        const term_cell *arg = node_argument(node, digit(index, k) + 1);
        if (arg == nullptr) {
            for (int rest = k + 1; rest < depth; ++rest) gapic_report_invalid_type();
            return false;
        }
        node = deref(*arg);
    }
    if (!is_structure(node)) {
        gapic_report_invalid_type();
        return false;
    }
    gapic_ref(scratch) = node;
    return true;
}

bool CPrologArray::validIndex(unsigned index, const char *who) const {
    // Freed indices still pass, since only the bound size is checked.
    if (index < size) return true;
    std::cerr << "CPrologArray::" << who << ": illegal id: " << index << std::endl;
    return false;
}

// add binds fresh slots by trailed unification; keep stores into unbound slots destructively.
unsigned CPrologArray::add(long value, long scratch, long array) { return store(value, scratch, array, false); }

unsigned CPrologArray::keep(long value, long scratch, long array) { return store(value, scratch, array, true); }

// Binds `slot`, argument arg of node, to v: by trailed unification, or, when `kept` (slot
// unbound), by the destructive store so that the binding survives backtracking.
static bool bind_slot(term_cell node, unsigned arg, term_cell slot, term_cell v, bool kept) {
    return kept ? destructive_store(node, arg, v) : gapic_unify(slot, v);
}

unsigned CPrologArray::store(long value, long scratch, long array, bool kept) {
    // A freed index is reused first, the most recently freed one first, and its store is always
    // destructive whatever kept says. It leaves the free list only once the store has succeeded.
    if (!freeList.empty()) {
        const unsigned index = freeList.back();
        if (!descendToLeaf(index, array, scratch) ||
            !destructive_store(gapic_ref(scratch), digit(index, depth - 1) + 1, gapic_ref(value)))
            return AddFailed;
        freeList.pop_back();
        return index;
    }
    if (size >= capacity()) {
        std::cerr << "Prolog array size exceeded (branch = " << branch << ", depth = " << depth
                  << ", size = " << size << ")" << std::endl;
        return AddFailed;
    }
    // Room for the most this walk can build: depth-1 new nodes of branch+1 cells each.
    if (!gapic_heap_room(static_cast<long>(depth - 1) * (branch + 1))) return AddFailed;
    const unsigned index = size;
    term_cell node = gapic_value(array);
    for (int k = 0; k <= depth - 1; ++k) {
        const unsigned arg = digit(index, k) + 1;
        term_cell *cell = node_argument(node, arg);
        if (cell == nullptr) return AddFailed;
        term_cell child = deref(*cell);
        if (k == depth - 1) {
            // The destructive store is used only for an unbound slot; a slot that is already bound
            // is unified with the value instead.
            if (!bind_slot(node, arg, child, gapic_ref(value), kept && is_unbound(child))) return AddFailed;
            break;
        }
        // A node that does not exist yet (or was undone by backtracking) is made now.
        if (is_unbound(child)) {
            const term_cell fresh = gapic_build_struct(nodeHeader());
            if (!bind_slot(node, arg, child, fresh, kept)) return AddFailed;
            child = fresh;
        }
        node = child;
    }
    // As on reuse, scratch ends holding the last-level node; size++ returns the new index and then
    // counts it.
    gapic_ref(scratch) = node;
    return size++;
}

void CPrologArray::get(unsigned index, long array, long out) {
    // No size check here: any path that cannot be walked leaves out holding a fresh unbound
    // variable.
    if (!descendToLeaf(index, array, out)) {
        const long fresh = gapic_new_var();
        gapic_ref(out) = gapic_ref(fresh);
        return;
    }
    const term_cell *arg = node_argument(gapic_ref(out), digit(index, depth - 1) + 1);
    gapic_ref(out) = arg != nullptr ? deref(*arg) : gapic_ref(gapic_new_var());
}

void CPrologArray::set(unsigned index, long array, long scratch, long value) {
    // Apart from the messages, an invalid index or a broken path makes this do nothing.
    if (!validIndex(index, "set") || !descendToLeaf(index, array, scratch)) return;
    destructive_store(gapic_ref(scratch), digit(index, depth - 1) + 1, gapic_ref(value));
}

void CPrologArray::remove(unsigned index) {
    if (!validIndex(index, "remove")) return;
    // The linear scan refuses a second removal of the same index.
    for (unsigned freed : freeList) {
        if (freed == index) {
            std::cerr << "CPrologArray::remove: id already removed: " << index << std::endl;
            return;
        }
    }
    freeList.push_back(index);
}

void CPrologArray::removePut(unsigned index, long array, long *refs) {
    // refs[0] is the scratch reference and refs[1] the value reference.
    removePut(index, array, refs[0], refs[1]);
}

void CPrologArray::removePut(unsigned index, long array, long scratch, long value) {
    const size_t before = freeList.size();
    remove(index);
    // Only when the index was really freed just now are the value reference and the stored slot
    // both set to nil.
    if (freeList.size() == before) return;
    gapic_ref(value) = nil_atom;
    if (descendToLeaf(index, array, scratch))
        destructive_store(gapic_ref(scratch), digit(index, depth - 1) + 1, nil_atom);
}

void CPrologArray::printSizeInfo(std::ostream &os) const {
    os << size << " (free list " << freeList.size() << ")" << std::endl;
}

// ---- CPrologVector -----------------------------------------------------------------------------

CPrologVector::CPrologVector(long term, unsigned branch, unsigned depth)
    : branch(branch), depth(depth), node_functor(gapic_take_symbol()), size(0) {
    // Each vector owns its own f/branch symbol, released by the destructor. If the root cannot be
    // built, term is left unbound.
    gapic_set_symbol_functor(node_functor, "f", static_cast<int>(branch));
    term_cell root;
    if (buildNode(&root)) gapic_unify(gapic_ref(term), root);
}

CPrologVector::~CPrologVector() { gapic_release_symbol(node_functor); }

uint64_t CPrologVector::capacity() const { return branch > 0 ? power(branch, depth) : 0; }

term_cell CPrologVector::nodeHeader() const { return gapic_symbol_cell(node_functor); }

bool CPrologVector::buildNode(term_cell *out) {
    if (branch == 0 || !gapic_heap_room(branch + 1)) return false;
    *out = gapic_build_struct(nodeHeader());
    return true;
}

long CPrologVector::navigate(long term, unsigned index, unsigned *low) {
    // The index splits into a last-level node number and a position in it. With branch 10, depth 3
    // and index 347, node 34 is reached by arguments 4 then 5, and low is 7 (argument 8).
    if (branch == 0 || index >= capacity()) {
        std::cerr << "CPrologVector::navigate: position out of range: " << index << std::endl;
        return -1;
    }
    const unsigned node_number = index / branch;
    *low = index % branch;
    term_cell node = gapic_value(term);
    for (unsigned k = 0; k + 1 < depth; ++k) {
        const term_cell *arg = node_argument(node, nodeDigit(node_number, k) + 1);
        if (arg == nullptr) return -1;
        node = deref(*arg);
    }
    if (!is_structure(node)) {
        gapic_report_invalid_type();
        return -1;
    }
    return gapic_push_ref(node);
}

long CPrologVector::get(long term, unsigned index) {
    unsigned low;
    const long node = navigate(term, index, &low);
    // On a failed navigation, a reference pushed with no value is returned.
    if (node < 0) return gapic_push_ref();
    return gapic_push_ref(deref(cell_ptr(gapic_ref(node))[low + 1]));
}

bool CPrologVector::isEmpty(long term, unsigned index) {
    // A position holds the marker once it has been emptied or cut off by shrinking.
    return gapic_ref(get(term, index)) == empty_marker();
}

long CPrologVector::getIfFilled(long term, unsigned index, int *filled) {
    const long t = get(term, index);
    *filled = gapic_ref(t) == empty_marker() ? 0 : 1;
    return t;
}

// unifyAt binds by trailed unification; setAt and empty overwrite destructively.
bool CPrologVector::unifyAt(long term, unsigned index, long value) {
    unsigned low;
    const long node = navigate(term, index, &low);
    if (node < 0) return false;
    return gapic_unify(cell_ptr(gapic_ref(node))[low + 1], gapic_ref(value));
}

bool CPrologVector::setAt(long term, unsigned index, long value) {
    unsigned low;
    const long node = navigate(term, index, &low);
    return node >= 0 && destructive_store(gapic_ref(node), low + 1, gapic_ref(value));
}

bool CPrologVector::empty(long term, unsigned index) {
    unsigned low;
    const long node = navigate(term, index, &low);
    return node >= 0 &&
           destructive_store(gapic_ref(node), low + 1,
                             empty_marker());
}

// n may be anything up to the capacity, and size changes only if the grow or shrink succeeds; n
// equal to size goes through growTo.
bool CPrologVector::resize(long term, unsigned n) {
    if (n > capacity()) {
        std::cerr << "CPrologVector::resize: size out of range: " << n << std::endl;
        return false;
    }
    if (!(n >= size ? growTo(term, n) : shrinkTo(term, n))) return false;
    size = n;
    return true;
}

unsigned CPrologVector::nodeDigit(unsigned node_number, unsigned level) const {
    // The exponent is depth-2-level because the last level is indexed by low, not by the node
    // number.
    return static_cast<unsigned>(node_number / power(branch, depth - 2 - level) % branch);
}

// Every missing node on the path to each needed last-level node is made and fastened into its
// parent destructively.
bool CPrologVector::growTo(long term, unsigned n) {
    const term_cell marker = empty_marker();
    // The number of last-level nodes needed, rounded up: n = 25 with branch 10 needs 3.
    const unsigned nodes = (n + branch - 1) / branch;
    const long path_cells = static_cast<long>(depth - 1) * (branch + 1);
    for (unsigned q = 0; q < nodes; ++q) {
        // Room for the whole path first: the walk below holds raw cells, which a collection
        // inside buildNode would leave pointing at the old places.
        if (!gapic_heap_room(path_cells)) return false;
        term_cell node = gapic_value(term);
        for (unsigned k = 0; k + 1 < depth; ++k) {
            const unsigned d = nodeDigit(q, k);
            const term_cell *arg = node_argument(node, d + 1);
            if (arg == nullptr) return false;
            term_cell child = deref(*arg);
            // A marker counts as missing, so a branch cut off by shrinkTo is rebuilt here.
            if (is_unbound(child) || child == marker) {
                if (!buildNode(&child) || !destructive_store(node, d + 1, child)) return false;
            }
            node = child;
        }
    }
    return true;
}

// Along the path to position n-1, everything to its right becomes the marker; with n = 0 the
// root's arguments all do.
bool CPrologVector::shrinkTo(long term, unsigned n) {
    const term_cell marker = empty_marker();
    // With branch 10, depth 2 and n = 25: last = 24, the root's arguments 4 to 10 become the
    // marker, then the walk descends argument 3, whose arguments 6 to 10 are cleared, keeping
    // positions 0 to 24.
    const unsigned last = n == 0 ? 0 : n - 1;
    term_cell node = gapic_value(term);
    for (unsigned k = 0; k < depth; ++k) {
        const bool leaf = k + 1 == depth;
        const unsigned d = leaf ? last % branch : nodeDigit(last / branch, k);
        const unsigned first_cleared = n == 0 ? 1 : d + 2;
        for (unsigned a = first_cleared; a <= branch; ++a)
            if (!destructive_store(node, a, marker)) return false;
        // With n = 0 only the root is cleared; otherwise the walk stops after clearing the last
        // level.
        if (n == 0 || leaf) return true;
        const term_cell *arg = node_argument(node, d + 1);
        if (arg == nullptr) return false;
        node = deref(*arg);
    }
    return true;
}
