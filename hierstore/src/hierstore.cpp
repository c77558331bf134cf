// The node tree and its subsets.
#include "hierstore/hierstore.h"

#include <cstring>
#include <iostream>
#include <unordered_map>
#include <unordered_set>

#include "gapic/term_access.h"

gapic_type HierstoreImplType("hierstore_impl", nullptr, nullptr);

namespace {

// Words used in the kind-mismatch messages of canRead and canWrite; None prints as "none", which
// those messages never reach, since a missing column takes its own message.
const char *kindName(HierstoreAttrKind k) {
    switch (k) {
    case HierstoreAttrKind::Int: return "int";
    case HierstoreAttrKind::Double: return "double";
    case HierstoreAttrKind::IntVector: return "int vector";
    default: return "none";
    }
}

// Returns a new column type for the kind, or null for None; rebuildWithColumn stores the pointer
// in the table header, and its callers only reach it with a kind other than None.
AttributeType *newColumn(HierstoreAttrKind kind, const std::string &name) {
    switch (kind) {
    case HierstoreAttrKind::Int: return new IntAttributeType(name);
    case HierstoreAttrKind::Double: return new DoubleAttributeType(name);
    case HierstoreAttrKind::IntVector: return new VectorAttributeType(name);
    default: return nullptr;
    }
}

// Maps the type word that defineAttribute takes; the vector kind is spelled "int_vector" here
// although the messages print "int vector". Any other word gives None, which defineAttribute
// reports before changing anything.
HierstoreAttrKind kindOfWord(const char *type) {
    if (std::strcmp(type, "int") == 0) return HierstoreAttrKind::Int;
    if (std::strcmp(type, "double") == 0) return HierstoreAttrKind::Double;
    if (std::strcmp(type, "int_vector") == 0) return HierstoreAttrKind::IntVector;
    return HierstoreAttrKind::None;
}

// A function-local static, so getIntVectorAttribute can hand back a reference for a cell that
// holds no vector.
const std::vector<int> &emptyVector() {
    static const std::vector<int> empty;
    return empty;
}

// The cell that names a compound term (a structure's header, a list pair), null for the rest.
const term_cell *compoundCell(term_cell d) {
    // For a list the pair's cells (head at [0], tail at [1]); for a structure the header cell
    // followed by its arguments at [1] .. [arity]. Both walkers below index the result this way.
    if (is_list(d)) return list_pair(d);
    if (is_structure(d)) return cell_ptr(d);
    return nullptr;
}

// Heap cells that resolvedCopy needs for the term: every distinct compound once.
long resolvedCopyCells(term_cell t) {
    // Walks with an explicit stack rather than recursion, so a long list does not deepen the C++
    // stack. `seen` keys on the compound's cell address, which counts a shared subterm once and
    // ends the walk on a cycle. Example: f(X, X) with X bound to g(1) needs 3 cells for f and 2
    // for g, 5 in all.
    long cells = 0;
    std::unordered_set<const term_cell *> seen;
    std::vector<term_cell> pending{t};
    while (!pending.empty()) {
        // Dereferenced first, so a bound variable is counted as the term it is bound to.
        const term_cell d = deref(pending.back());
        pending.pop_back();
        const term_cell *c = compoundCell(d);
        if (c == nullptr || !seen.insert(c).second) continue;
        if (is_list(d)) {
            cells += 2;
            pending.push_back(c[0]);
            pending.push_back(c[1]);
        } else {
            // A header cell plus one cell per argument: p(X) takes 2 cells, a list pair always 2.
            const uint32_t arity = structure_arity(c[0]);
            cells += arity + 1;
            for (uint32_t i = 1; i <= arity; ++i) pending.push_back(c[i]);
        }
    }
    return cells;
}

// The term in reference t, replaced by a copy of its compound terms in which every bound
// variable stands as its value; unbound variables, floats and atomic terms are shared. Bindings
// that backtracking later undoes then leave the copy as it was. Shared and cyclic subterms are
// copied once. False when the heap has no room.
bool resolvedCopy(long t) {
    // An atomic term or an unbound variable has nothing to copy; the reference already holds it,
    // and the heap is not touched.
    if (compoundCell(gapic_value(t)) == nullptr) return true;
    // Room for the whole copy is checked once up front, because the builds in the loop below are
    // not checked one by one.
    if (!gapic_heap_room(resolvedCopyCells(gapic_value(t)))) return false;
    // Source compound cell to its copy. The entry is made before the compound's arguments are
    // filled, so a cycle's back edge or a second occurrence points at the one copy.
    std::unordered_map<const term_cell *, term_cell> copies;
    // Cells of the copy still to be filled, each with the source term it takes.
    std::vector<std::pair<term_cell *, term_cell>> pending;
    // The copy's root is built in a fresh reference, and is written into t only after every cell
    // is filled.
    const long top = gapic_push_ref();
    pending.emplace_back(&gapic_ref(top), gapic_value(t));
    while (!pending.empty()) {
        // The pair is copied out before pop_back removes it from the vector.
        const auto [into, source] = pending.back();
        pending.pop_back();
        // Dereferencing writes a currently bound variable as its value; that is why undoing the
        // binding later leaves the copy as it was.
        const term_cell d = deref(source);
        const term_cell *c = compoundCell(d);
        // Atoms, numbers and unbound variables are stored as they are, so unbound variables stay
        // shared with the source term.
        if (c == nullptr) {
            *into = d;
            continue;
        }
        if (const auto known = copies.find(c); known != copies.end()) {
            *into = known->second;
            continue;
        }
        term_cell made;
        if (is_list(d)) {
            // The pair is built with [] in both cells; the two pending entries overwrite them when
            // they are popped.
            made = gapic_build_pair(nil_atom, nil_atom);
            pending.emplace_back(list_pair(made) + 1, c[1]);
            pending.emplace_back(list_pair(made), c[0]);
        } else {
            // Arguments are pushed from the last down to the first, so argument 1 is popped and
            // filled first.
            made = gapic_build_struct(c[0]);
            for (uint32_t i = structure_arity(c[0]); i >= 1; --i) pending.emplace_back(cell_ptr(made) + i, c[i]);
        }
        copies.emplace(c, made);
        *into = made;
    }
    gapic_ref(t) = gapic_ref(top);
    return true;
}

}  // namespace

// ---- Subsets -----------------------------------------------------------------------------------

HierstoreNodeSubset::HierstoreNodeSubset(std::string n, bool autoCols)
    : name(std::move(n)), autoColumns(autoCols), table(std::make_unique<BINTable>()) {
    table->createFromEmpty();
}

// Gives the copy its own table. Vector cells hold pointers, so each gets a new vector rather than
// sharing the source's; the other cells are copied as raw bytes.
HierstoreNodeSubset::HierstoreNodeSubset(const HierstoreNodeSubset &other)
    : name(other.name), autoColumns(other.autoColumns), table(std::make_unique<BINTable>()),
      rowPlusOne(other.rowPlusOne), members(other.members) {
    const BINTable &from = *other.table;
    table->createFrom(from.header.get());
    // Without a layout there are no cells to copy; members and rowPlusOne are already copied.
    if (!table->hasLayout()) return;
    table->createTable(from.rowCount);
    for (int c = 0; c < table->layoutColumns(); ++c) {
        const int size = table->columnType(c)->size;
        for (int r = 0; r < from.rowCount; ++r) {
            if (table->typeCode(c) == VectorCode) {
                const std::vector<int> *v = from.getIntVectorAttribute(r, c);
                // A null cell, one never appended to, stays null and reads back as an empty
                // vector.
                writeCell<std::vector<int> *>(table->cell(r, c), v ? new std::vector<int>(*v) : nullptr);
            } else if (size > 0) {
                std::memcpy(table->cell(r, c), from.cell(r, c), static_cast<size_t>(size));
            }
        }
    }
}

HierstoreAttrKind HierstoreNodeSubset::attributeKind(unsigned index) const {
    // An index past the last column gives None, the kind that lets canWrite of subset 0 add that
    // column.
    if (static_cast<int>(index) >= table->layoutColumns()) return HierstoreAttrKind::None;
    switch (table->typeCode(static_cast<int>(index))) {
    case IntCode: return HierstoreAttrKind::Int;
    case DoubleCode: return HierstoreAttrKind::Double;
    case VectorCode: return HierstoreAttrKind::IntVector;
    default: return HierstoreAttrKind::None;
    }
}

// Builds a header from the old columns, pads it with filler columns up to index, puts type at
// index, and moves the cells of every other column row by row into a table sized for all members.
// Example: columns [double] with index 2 give [double, filler, int vector].
void HierstoreNodeSubset::rebuildWithColumn(AttributeType *type, unsigned index) {
    auto *header = new TableHeader;
    const TableHeader *old = table->header.get();
    // The old header's name is kept when there is one; a first column takes the subset's name.
    header->name = old ? old->name : name;
    if (old) header->columns = old->columns;
    while (header->columns.size() <= index) header->columns.emplace_back(new DummyAttributeType);
    header->columns[index] = type;

    auto rebuilt = std::make_unique<BINTable>();
    rebuilt->createFrom(header);
    // Sized by memberCount(), so nodes that joined before any column existed get their rows here.
    rebuilt->createTable(memberCount());
    for (int c = 0; c < table->layoutColumns(); ++c) {
        // A column already at index is replaced, and its old values are not carried over.
        if (c == static_cast<int>(index)) continue;
        const int size = table->columnType(c)->size;
        if (size == 0) continue;
        for (int r = 0; r < table->rowCount; ++r) {
            std::memcpy(rebuilt->cell(r, c), table->cell(r, c), static_cast<size_t>(size));
            // The rebuilt table now owns what a vector cell points to.
            if (table->typeCode(c) == VectorCode) writeCell<std::vector<int> *>(table->cell(r, c), nullptr);
        }
    }
    // The old table's vector cells were nulled above, so they no longer point at vectors the
    // rebuilt table holds.
    table = std::move(rebuilt);
}

// The word is checked before any rebuild, so an unknown type leaves the table as it was.
bool HierstoreNodeSubset::defineAttribute(const char *attrName, const char *type, unsigned index) {
    const HierstoreAttrKind kind = kindOfWord(type);
    if (kind == HierstoreAttrKind::None) {
        std::cerr << "Hierstore::defineAttribute: " << attrName << " has unknown type: " << type << std::endl;
        return false;
    }
    rebuildWithColumn(newColumn(kind, attrName), index);
    return true;
}

// A negative id or one past rowPlusOne gives 0. rowPlusOne only grows as far as the highest
// member, so any node beyond it is a non-member.
int HierstoreNodeSubset::getAttributeRowExpand(int node) const {
    if (node < 0 || node >= static_cast<int>(rowPlusOne.size())) return 0;
    return rowPlusOne[static_cast<size_t>(node)];
}

void HierstoreNodeSubset::growRows() {
    // Until the table has a layout no rows are added, and members exist only in members and
    // rowPlusOne; rebuildWithColumn later makes their rows.
    if (table->hasLayout()) table->expandRows(memberCount());
}

void HierstoreNodeSubset::addMember(int node) {
    // A negative id is ignored, and a second add of a member changes nothing, so each node has at
    // most one row.
    if (node < 0 || isMember(node)) return;
    if (static_cast<int>(rowPlusOne.size()) <= node) rowPlusOne.resize(static_cast<size_t>(node) + 1, 0);
    members.push_back(node);
    // The new count is the new row + 1: the first member gets 1, the second 2.
    rowPlusOne[static_cast<size_t>(node)] = memberCount();
    growRows();
}

// A non-member fails without a message; only a missing column or one of another kind is reported.
// No column is ever made here, even for subset 0.
bool HierstoreNodeSubset::canRead(int node, unsigned attr, HierstoreAttrKind kind, const char *who) const {
    if (!isMember(node)) return false;
    const HierstoreAttrKind has = attributeKind(attr);
    if (has == kind) return true;
    if (has == HierstoreAttrKind::None) {
        std::cerr << who << ": subset " << name << " has no attribute " << attr << std::endl;
    } else {
        std::cerr << who << ": attribute " << attr << " of subset " << name << " holds " << kindName(has)
                  << " values, not " << kindName(kind) << std::endl;
    }
    return false;
}

// Membership is not checked here; the Expand operations add the node afterwards. Subset 0 names a
// column it makes "attr" followed by the index, e.g. "attr2"; a column of another kind is refused
// in every subset.
bool HierstoreNodeSubset::canWrite(unsigned attr, HierstoreAttrKind kind, const char *who) {
    const HierstoreAttrKind has = attributeKind(attr);
    if (has == kind) return true;
    if (has == HierstoreAttrKind::None && autoColumns) {
        rebuildWithColumn(newColumn(kind, "attr" + std::to_string(attr)), attr);
        return true;
    }
    if (has == HierstoreAttrKind::None) {
        std::cerr << who << ": subset " << name << " has no attribute " << attr << std::endl;
    } else {
        std::cerr << who << ": attribute " << attr << " of subset " << name << " holds " << kindName(has)
                  << " values, not " << kindName(kind) << std::endl;
    }
    return false;
}

// Expects a member (callers check through canRead); for a non-member the row passed to the table
// is -1.
int HierstoreNodeSubset::getIntAttribute(unsigned node, unsigned attr) const {
    return table->getIntAttribute(getAttributeRowExpand(static_cast<int>(node)) - 1, static_cast<int>(attr));
}

void HierstoreNodeSubset::setIntAttribute(unsigned node, unsigned attr, int v) {
    table->setIntAttribute(getAttributeRowExpand(static_cast<int>(node)) - 1, static_cast<int>(attr), v);
}

double HierstoreNodeSubset::getDoubleAttribute(unsigned node, unsigned attr) const {
    return table->getDoubleAttribute(getAttributeRowExpand(static_cast<int>(node)) - 1, static_cast<int>(attr));
}

// A cell that was never appended to reads as an empty vector.
const std::vector<int> &HierstoreNodeSubset::getIntVectorAttribute(unsigned node, unsigned attr) const {
    const std::vector<int> *v =
        table->getIntVectorAttribute(getAttributeRowExpand(static_cast<int>(node)) - 1, static_cast<int>(attr));
    return v ? *v : emptyVector();
}

bool HierstoreNodeSubset::addDoubleAttributeExpand(int node, unsigned attr, double v) {
    if (!canWrite(attr, HierstoreAttrKind::Double, "Hierstore::addDoubleAttributeExpand")) return false;
    // canWrite comes first, so a refused call adds no member; addMember may then grow the rows
    // before the row is looked up.
    addMember(node);
    table->addDoubleAttribute(getAttributeRowExpand(node) - 1, static_cast<int>(attr), v);
    return true;
}

bool HierstoreNodeSubset::addIntVectorAttributeExpand(int node, unsigned attr, int v) {
    if (!canWrite(attr, HierstoreAttrKind::IntVector, "Hierstore::addIntVectorAttributeExpand")) return false;
    addMember(node);
    const int row = getAttributeRowExpand(node) - 1;
    // The vector is created on the first append and reused afterwards: appending 7 and then 9
    // gives {7, 9}.
    if (table->getIntVectorAttribute(row, static_cast<int>(attr)) == nullptr) table->init(row, static_cast<int>(attr));
    table->addIntVectorAttribute(row, static_cast<int>(attr), v);
    return true;
}

void HierstoreNodeSubset::removeAllElements(CPrologArray *) {
    // Every row's attributes are released before the table is replaced by an empty one built from
    // the same header, so the columns survive emptying.
    for (int r = 0; r < table->rowCount; ++r) table->deleteAttributes(r);
    auto emptied = std::make_unique<BINTable>();
    emptied->createFrom(table->header.get());
    table = std::move(emptied);
    members.clear();
    rowPlusOne.clear();
}

// One line per member in row order; columns of size 0 print nothing.
void HierstoreNodeSubset::Print(std::ostream &os) const {
    os << "subset " << name << " (" << memberCount() << " members)\n";
    std::string text;
    for (int r = 0; r < memberCount(); ++r) {
        os << "  node " << members[static_cast<size_t>(r)] << ':';
        for (int c = 0; c < table->layoutColumns(); ++c) {
            if (table->columnType(c)->size == 0) continue;
            table->getStringValue(r, c, text);
            os << ' ' << text;
        }
        os << '\n';
    }
}

// ---- The tree ----------------------------------------------------------------------------------

HierstoreImpl::HierstoreImpl() {
    // Node 0 is the root. Subset 0 is "Default" with automatic columns; this constructor needs no
    // store, which is how the tests build trees without one.
    nodes.emplace_back();
    subsets.push_back(std::make_unique<HierstoreNodeSubset>("Default", true));
}

// Delegates first, so the root and the Default subset exist. `||` evaluates in order, so the
// structure is only read after is_structure holds, and a bad term throws before anything is bound.
HierstoreImpl::HierstoreImpl(long init) : HierstoreImpl() {
    long var = -1;
    const term_cell t = gapic_value(init);
    if (!is_structure(t) || std::strcmp(gapic_symbol_name(*cell_ptr(t)), "store") != 0 ||
        gapic_symbol_arity(*cell_ptr(t)) != 1 || !gapic_get_arg(init, 1, &var) || !is_unbound(gapic_value(var)))
        throw GapicObjectCreationError("Hierstore: the initialisation term must be store(S) with S unbound");
    // The term array's root reference is what S is bound to; later calls pass it back as `store`.
    const long root = terms.create();
    if (!gapic_unify_refs(var, root)) throw GapicObjectCreationError("Hierstore: the store could not be bound");
}

HierstoreImpl::HierstoreImpl(const HierstoreImpl &other)
    : GapicIDObject(), terms(other.terms), nodes(other.nodes) {
    // Each subset is copied through its own copy constructor; null slots stay null.
    for (const auto &s : other.subsets) subsets.push_back(s ? std::make_unique<HierstoreNodeSubset>(*s) : nullptr);
}

// Only the three members are assigned and the base is left alone, so the id stays: u = t, with ids
// 9 and 7, leaves u with 9.
HierstoreImpl &HierstoreImpl::operator=(const HierstoreImpl &other) {
    if (this == &other) return *this;
    terms = other.terms;
    nodes = other.nodes;
    std::vector<std::unique_ptr<HierstoreNodeSubset>> copied;
    for (const auto &s : other.subsets) copied.push_back(s ? std::make_unique<HierstoreNodeSubset>(*s) : nullptr);
    subsets = std::move(copied);
    return *this;
}

HierstoreImpl::~HierstoreImpl() = default;

// Ids below `id` that had no subset become null slots. An existing subset is only renamed, its
// columns and autoColumns kept; a new one gets automatic columns only when it is subset 0.
void HierstoreImpl::defineSubset(const char *name, unsigned id) {
    if (subsets.size() <= id) subsets.resize(static_cast<size_t>(id) + 1);
    if (subsets[id]) {
        subsets[id]->name = name;
    } else {
        subsets[id] = std::make_unique<HierstoreNodeSubset>(name, id == 0);
    }
}

// subset() gives null both past the end and for a null slot; both are reported here.
bool HierstoreImpl::defineAttribute(const char *name, const char *type, unsigned s, unsigned index) {
    HierstoreNodeSubset *sub = subset(s);
    if (sub == nullptr) {
        std::cerr << "Hierstore::defineAttribute: no subset " << s << std::endl;
        return false;
    }
    return sub->defineAttribute(name, type, index);
}

int HierstoreImpl::addChild(int n) {
    const int id = nodeCount();
    HierstoreNode child;
    child.parentPlusOne = n + 1;
    // The parent's current child count is the new child's slot, so children[indexInParent] == id
    // holds after the push below.
    child.indexInParent = getNbChildren(n);
    nodes.push_back(std::move(child));
    // The parent is indexed again after push_back, because push_back may move the node array.
    nodes[static_cast<size_t>(n)].children.push_back(id);
    return id;
}

// The new node takes n's parent and slot, and n becomes its only child at slot 0. Example: root
// children [1, 2, 3] and insertNode(2) give node 4 and root children [1, 4, 3]. Every descendant
// of n is one level deeper.
int HierstoreImpl::insertNode(unsigned n) {
    const int id = nodeCount();
    HierstoreNode inserted;
    inserted.parentPlusOne = nodes[n].parentPlusOne;
    inserted.indexInParent = nodes[n].indexInParent;
    inserted.children.push_back(static_cast<int>(n));
    nodes.push_back(std::move(inserted));
    // The reference is taken after push_back, since push_back may move the array.
    HierstoreNode &moved = nodes[n];
    if (moved.parentPlusOne != 0)
        nodes[static_cast<size_t>(moved.parentPlusOne - 1)].children[static_cast<size_t>(moved.indexInParent)] = id;
    moved.parentPlusOne = id + 1;
    moved.indexInParent = 0;
    return id;
}

unsigned HierstoreImpl::keepTerm(long term, long store, int termPlusOne) {
    // The term is held in a new reference, so resolvedCopy replaces the value there and the
    // caller's reference keeps the original.
    const long kept = gapic_push_ref(gapic_ref(term));
    // A heap failure returns before anything is stored, so setMainTerm leaves the node's index as
    // it was.
    if (!resolvedCopy(kept)) return CPrologArray::AddFailed;
    const long scratch = gapic_push_ref();
    // With no index yet the term is appended; with one, set overwrites that index, so a second
    // list replaces the first and the node keeps its slot.
    if (termPlusOne == 0) return terms.keep(kept, scratch, store);
    const auto index = static_cast<unsigned>(termPlusOne - 1);
    terms.set(index, store, scratch, kept);
    return index;
}

bool HierstoreImpl::setMainTerm(unsigned n, long term, long store) {
    const unsigned index = keepTerm(term, store, nodes[n].termPlusOne);
    if (index == CPrologArray::AddFailed) return false;
    nodes[n].termPlusOne = static_cast<int>(index) + 1;
    return true;
}

void HierstoreImpl::getMainTerm(long store, int n, long out) {
    const int t = nodes[static_cast<size_t>(n)].termPlusOne;
    // A node without a list gives [] by assigning out, not by unifying it.
    if (t == 0) {
        gapic_ref(out) = nil_atom;
        return;
    }
    terms.get(static_cast<unsigned>(t - 1), store, out);
}

int HierstoreImpl::getDepthImpl(unsigned n) const {
    int depth = 0;
    // Counts parent links up to the root: the root has depth 0, its children 1.
    for (int p = nodes[n].parentPlusOne; p != 0; p = nodes[static_cast<size_t>(p - 1)].parentPlusOne) ++depth;
    return depth;
}

void HierstoreImpl::unSelectAll() {
    for (HierstoreNode &n : nodes) n.mark = 0;
}

void HierstoreImpl::selectPath(int n) {
    // n itself is marked 2 even when it was 1; ancestors are only raised from 0 to 1, so an
    // earlier end keeps its 2 under a longer path.
    nodes[static_cast<size_t>(n)].mark = 2;
    for (int p = nodes[static_cast<size_t>(n)].parentPlusOne; p != 0; p = nodes[static_cast<size_t>(p - 1)].parentPlusOne) {
        unsigned char &mark = nodes[static_cast<size_t>(p - 1)].mark;
        if (mark == 0) mark = 1;
    }
}

void HierstoreImpl::selectRoot() {
    // A root already marked 1 or 2 keeps its mark.
    if (nodes[0].mark == 0) nodes[0].mark = 1;
}

int HierstoreImpl::getNbSelectedNodes() const {
    int count = 0;
    // Marks 1 and 2 count alike.
    for (const HierstoreNode &n : nodes) count += n.mark != 0 ? 1 : 0;
    return count;
}

void HierstoreImpl::addToSubset(int n, int s) {
    // A missing subset is ignored without a message; a negative node is ignored by addMember.
    if (HierstoreNodeSubset *sub = subset(s)) sub->addMember(n);
}

void HierstoreImpl::Print(std::ostream &os) const {
    // Depth-first with an explicit stack; children are pushed in reverse so they print in order,
    // indented two spaces per level. "literals -1" means the node has no list.
    std::vector<std::pair<int, int>> stack{{0, 0}};
    while (!stack.empty()) {
        const auto [id, depth] = stack.back();
        stack.pop_back();
        const HierstoreNode &n = nodes[static_cast<size_t>(id)];
        os << std::string(static_cast<size_t>(depth) * 2, ' ') << "node " << id << " mark " << static_cast<int>(n.mark)
           << " literals " << (n.termPlusOne - 1) << '\n';
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    for (const auto &s : subsets)
        if (s) s->Print(os);
}
