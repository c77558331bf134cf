// The persistent (CAssoc) and the destructive (CAvl) balanced trees.
//
// Every operation first makes room on the heap for the most it can build (a few nodes per level
// of a tree at most 128 deep), and only then reads its arguments: nothing it holds can move
// while it works.
#include "gapic/balanced_trees.h"

#include <algorithm>
#include <iostream>

#include "gapic/module_init.h"
#include "gapic/term_store.h"

namespace {

// These symbol records stay null until gapic_balanced_trees_initialize fills them. sym() reads
// them in every tree operation, so that call must come first.
int *atom_nokey = nullptr;
int *atom_assoc = nullptr;
int *atom_notree = nullptr;
int *atom_noleft = nullptr;
int *atom_noright = nullptr;
int *functor_assoc_5 = nullptr;
int *functor_avl_5 = nullptr;

// A tree node is one functor cell followed by its five arguments.
constexpr int NodeCells = 6;
// Up to three new nodes per level (a double rotation), and two fresh empty CAvl nodes.
constexpr long RoomCells = 3L * NodeCells * (GAPIC_TREE_MAX_DEPTH + 2) + 2 * NodeCells;

// A record that is already set is kept, so calling the initializer twice creates nothing new.
void make_symbol(int *&record, const char *name, int arity) {
    if (record != nullptr) return;
    record = gapic_take_symbol();
    gapic_set_symbol_functor(record, name, arity);
}

term_cell sym(const int *record) { return gapic_symbol_cell(record); }

// The fields are dereferenced copies of a node's arguments. balance is the right subtree's height
// minus the left's, as valid_walk checks.
struct Node {
    term_cell key, value;
    int balance;
    term_cell left, right;
};

enum class Shape { empty, node, invalid };

// One kind of tree: how its nodes and its empty tree look, and its messages.
struct TreeKind {
    // This points at the record variable rather than the record, because the records are still
    // null when these constants are built; each use reads the current value.
    const int *const *functor;
    const char *balance_message;
    const char *rebalance_message;
    bool equal_keys_valid;  // the CAvl validity check lets equal neighbours pass
    // An empty CAssoc is the atom assoc. An empty CAvl is an avl/5 node holding only placeholder
    // fields.
    bool (*is_empty)(term_cell t);
};

bool assoc_empty(term_cell t) { return t == sym(atom_assoc); }

bool avl_empty(term_cell t) {
    if (!is_structure(t)) return false;
    const term_cell *s = cell_ptr(t);
    // All five placeholders must match, so a node holding a real entry is never taken as empty
    // even though it has the same functor.
    return s[0] == sym(functor_avl_5) && deref(s[1]) == sym(atom_nokey) && deref(s[2]) == sym(atom_notree) &&
           deref(s[3]) == make_int(0) && deref(s[4]) == sym(atom_noleft) && deref(s[5]) == sym(atom_noright);
}

const TreeKind AssocKind{&functor_assoc_5, "CAssoc :: get_assoc_B :: arg 3 of assoc is not integer\n",
                         "CAssoc::rebalance : invalid balance value ", false, assoc_empty};
const TreeKind AvlKind{&functor_avl_5, "CAvl :: get_avl_B :: arg 3 of avl is not integer\n",
                       "CAvl::rebalance : invalid balance ", true, avl_empty};

// Reads t as a tree of this kind. A balance that is no integer is reported here.
Shape read_node(const TreeKind &kind, term_cell t, Node *n) {
    t = deref(t);
    // Emptiness is tested before the functor, because an empty CAvl also carries avl/5 and would
    // otherwise be read as a node.
    if (kind.is_empty(t)) return Shape::empty;
    if (!is_structure(t) || *cell_ptr(t) != sym(*kind.functor)) return Shape::invalid;
    const term_cell *s = cell_ptr(t);
    const term_cell b = deref(s[3]);
    if (!is_int(b)) {
        std::cerr << kind.balance_message;
        return Shape::invalid;
    }
    *n = Node{deref(s[1]), deref(s[2]), int_value(b), deref(s[4]), deref(s[5])};
    return Shape::node;
}

// Unifies two pairs of values; on failure both are undone.
bool unify_two(term_cell a1, term_cell b1, term_cell a2, term_cell b2) {
    // The trail position and woken-goal count are recorded first, so when the second unification
    // fails, the bindings from the first are undone too. For example, if X = k succeeds and the
    // values then clash, X is unbound again.
    machine *m = gapic_global_machine;
    const long mark = m->TR - m->trail_start;
    const int32_t woken = m->woken_count;
    if (gapic_unify(a1, b1) && gapic_unify(a2, b2)) return true;
    untrail_to(m, m->trail_start + mark);
    m->woken_count = woken;
    return false;
}

// The heap top before an operation: a failed persistent update gives back what it built.
struct HeapMark {
    // H is captured at construction. result(0) lowers the heap top back to it, dropping every node
    // built since, while a nonzero result keeps them.
    term_cell *h = gapic_global_machine->H;
    int result(int r) {
        if (r == 0) gapic_global_machine->H = h;
        return r;
    }
};

// ---- Validity ----------------------------------------------------------------------------------

struct Bound {
    bool set;
    term_cell key;
};

// Rotations act only on a child whose stored balance is in range; otherwise the rebalance fails.
bool balance_ok(const Node &n) { return n.balance >= -1 && n.balance <= 1; }

// Checks order and balance below t; "no bound" is a flag, so any term can be a key.
bool valid_walk(const TreeKind &kind, term_cell t, Bound lower, int depth, int *height, Bound *greatest) {
    // lower is the key of the in-order predecessor, passed down from above. greatest returns the
    // subtree's greatest key, or lower when the subtree is empty. Comparing gl with n.key
    // therefore checks each node against its in-order predecessor, so the leftmost node of a right
    // subtree is compared with the ancestor key passed as lower. A walk deeper than the limit
    // counts as invalid.
    if (depth > GAPIC_TREE_MAX_DEPTH) return false;
    Node n;
    switch (read_node(kind, t, &n)) {
        case Shape::empty:
            *height = 0;
            *greatest = lower;
            return true;
        case Shape::invalid:
            return false;
        case Shape::node:
            break;
    }
    int hl, hr;
    Bound gl, gr;
    if (!valid_walk(kind, n.left, lower, depth + 1, &hl, &gl)) return false;
    if (gl.set) {
        const int c = compare_terms(gl.key, n.key);
        // CAssoc needs strictly increasing keys, while CAvl lets a node's predecessor have an
        // equal key.
        if (c > 0 || (c == 0 && !kind.equal_keys_valid)) return false;
    }
    if (!valid_walk(kind, n.right, Bound{true, n.key}, depth + 1, &hr, &gr)) return false;
    // The stored balance must equal the measured height difference. A node with an empty left and
    // a one-node right has hl 0 and hr 1, so it must store 1.
    if (n.balance != hr - hl || n.balance < -1 || n.balance > 1) return false;
    *height = 1 + std::max(hl, hr);
    *greatest = gr;
    return true;
}

int tree_height(const TreeKind &kind, term_cell t) {
    int h;
    Bound g;
    // The result is -1 for any invalid tree and 0 for an empty one.
    return valid_walk(kind, t, Bound{false, 0}, 0, &h, &g) ? h : -1;
}

// ---- CAssoc ------------------------------------------------------------------------------------

term_cell assoc_node(term_cell k, term_cell v, int b, term_cell l, term_cell r) {
    // This builds a fresh node on the heap and relies on room the caller reserved.
    const term_cell t = gapic_build_struct(sym(functor_assoc_5));
    term_cell *s = cell_ptr(t);
    s[1] = k;
    s[2] = v;
    s[3] = make_int(b);
    s[4] = l;
    s[5] = r;
    return t;
}

// The subtree for node (k, v) with new balance b over l and r; its balance in *nb.
bool assoc_rebalance(int b, term_cell k, term_cell v, term_cell l, term_cell r, term_cell *out, int *nb) {
    // b is the node's balance after one subtree changed height by one. At -1..1 the node is simply
    // rebuilt; at -2 or 2 the heavy child is rotated up. *nb tells the caller whether the height
    // dropped (0) or stayed the same (±1).
    Node n1, n2;
    if (b >= -1 && b <= 1) {
        *out = assoc_node(k, v, b, l, r);
        *nb = b;
        return true;
    }
    // Left-heavy by two, with three cases. A child leaning left takes a single rotation with all
    // balances 0. A child leaning right takes a double rotation. A balanced child arises only
    // after a deletion, and its single rotation keeps the height, shown by *nb being 1.
    if (b == -2 && read_node(AssocKind, l, &n1) == Shape::node && balance_ok(n1)) {
        // In the double rotation, the left child's right child n2 becomes the root, and n2's old
        // balance decides the balances of the two new children.
        if (n1.balance == 1) {
            if (read_node(AssocKind, n1.right, &n2) != Shape::node) return false;
            *out = assoc_node(n2.key, n2.value, 0,
                              assoc_node(n1.key, n1.value, n2.balance == 1 ? -1 : 0, n1.left, n2.left),
                              assoc_node(k, v, n2.balance == -1 ? 1 : 0, n2.right, r));
            *nb = 0;
        } else if (n1.balance == -1) {
            *out = assoc_node(n1.key, n1.value, 0, n1.left, assoc_node(k, v, 0, n1.right, r));
            *nb = 0;
        } else {
            *out = assoc_node(n1.key, n1.value, 1, n1.left, assoc_node(k, v, -1, n1.right, r));
            *nb = 1;
        }
        return true;
    }
    // Example: inserting 1, 2, 3 in order brings node 1 to b = 2 with right child 2 at balance 1.
    // The single rotation makes 2 the root over 1 and 3, with all balances 0.
    if (b == 2 && read_node(AssocKind, r, &n1) == Shape::node && balance_ok(n1)) {
        if (n1.balance == -1) {
            if (read_node(AssocKind, n1.left, &n2) != Shape::node) return false;
            *out = assoc_node(n2.key, n2.value, 0, assoc_node(k, v, n2.balance == 1 ? -1 : 0, l, n2.left),
                              assoc_node(n1.key, n1.value, n2.balance == -1 ? 1 : 0, n2.right, n1.right));
            *nb = 0;
        } else if (n1.balance == 1) {
            *out = assoc_node(n1.key, n1.value, 0, assoc_node(k, v, 0, l, n1.left), n1.right);
            *nb = 0;
        } else {
            *out = assoc_node(n1.key, n1.value, -1, assoc_node(k, v, 1, l, n1.left), n1.right);
            *nb = -1;
        }
        return true;
    }
    // Balances outside -2..2 are reported. A ±2 over a missing or malformed child fails without a
    // message.
    if (b < -2 || b > 2) std::cerr << AssocKind.rebalance_message << b << std::endl;
    return false;
}

bool assoc_put(term_cell t, term_cell k, term_cell v, int depth, term_cell *out, int *grew) {
    Node n;
    // The update is persistent: new nodes are built along the search path, the original tree stays
    // untouched, and the subtrees off the path are shared.
    const Shape shape = depth > GAPIC_TREE_MAX_DEPTH ? Shape::invalid : read_node(AssocKind, t, &n);
    if (shape == Shape::invalid) {
        std::cerr << "CAssoc::pui_assoc: arg 1 is not a valid assoc\n";
        return false;
    }
    const term_cell empty = sym(atom_assoc);
    if (shape == Shape::empty) {
        *out = assoc_node(k, v, 0, empty, empty);
        *grew = 1;
        return true;
    }
    const int c = compare_terms(k, n.key);
    // An equal key keeps the stored key, the balance and both subtrees, and replaces only the
    // value, so the height is unchanged.
    if (c == 0) {
        *out = assoc_node(n.key, v, n.balance, n.left, n.right);
        *grew = 0;
        return true;
    }
    term_cell sub;
    int g, nb;
    // The node's balance moves by -g for a left insert and +g for a right one, where g is 1 when
    // that subtree grew.
    if (!assoc_put(c < 0 ? n.left : n.right, k, v, depth + 1, &sub, &g)) return false;
    const bool ok = c < 0 ? assoc_rebalance(n.balance - g, n.key, n.value, sub, n.right, out, &nb)
                          : assoc_rebalance(n.balance + g, n.key, n.value, n.left, sub, out, &nb);
    *grew = g == 1 && n.balance == 0 ? 1 : 0;
    return ok;
}

// Removes the greatest entry below t, first unifying it with (key, value) when those are given.
bool assoc_del_max(term_cell t, int depth, const long *entry, term_cell *out, int *shrank, term_cell *kg,
                   term_cell *vg) {
    Node n;
    // The walk follows the right spine, and the rightmost node is replaced by its left subtree.
    if (depth > GAPIC_TREE_MAX_DEPTH || read_node(AssocKind, t, &n) != Shape::node) return false;
    Node r;
    const Shape right = read_node(AssocKind, n.right, &r);
    if (right == Shape::invalid) return false;
    if (right == Shape::empty) {
        // The caller's key and value must match the greatest entry before anything is removed;
        // unify_two leaves no bindings when they do not.
        if (entry != nullptr && !unify_two(gapic_ref(entry[0]), n.key, gapic_ref(entry[1]), n.value)) return false;
        *kg = n.key;
        *vg = n.value;
        *out = n.left;
        *shrank = 1;
        return true;
    }
    term_cell sub;
    int s, nb;
    if (!assoc_del_max(n.right, depth + 1, entry, &sub, &s, kg, vg)) return false;
    if (!assoc_rebalance(n.balance - s, n.key, n.value, n.left, sub, out, &nb)) return false;
    *shrank = s == 1 && nb == 0 ? 1 : 0;
    return true;
}

bool assoc_del(term_cell t, term_cell k, long value, int depth, term_cell *out, int *shrank) {
    Node n;
    // A key that is not present ends at an empty subtree, which is not a node, so the whole
    // deletion fails.
    if (depth > GAPIC_TREE_MAX_DEPTH || read_node(AssocKind, t, &n) != Shape::node) return false;
    const int c = compare_terms(k, n.key);
    term_cell sub;
    int s, nb;
    if (c < 0) {
        if (!assoc_del(n.left, k, value, depth + 1, &sub, &s) ||
            !assoc_rebalance(n.balance + s, n.key, n.value, sub, n.right, out, &nb))
            return false;
    } else if (c > 0) {
        if (!assoc_del(n.right, k, value, depth + 1, &sub, &s) ||
            !assoc_rebalance(n.balance - s, n.key, n.value, n.left, sub, out, &nb))
            return false;
    } else {
        // The entry is removed only if the caller's value unifies with the stored one.
        if (!gapic_unify(gapic_ref(value), n.value)) return false;
        Node child;
        if (read_node(AssocKind, n.left, &child) == Shape::empty) {
            *out = n.right;
            *shrank = 1;
            return true;
        }
        if (read_node(AssocKind, n.right, &child) == Shape::empty) {
            *out = n.left;
            *shrank = 1;
            return true;
        }
        // With two children, the greatest entry of the left subtree takes this node's place.
        // Because the left side shrinks, the balance moves by +s.
        term_cell kg, vg;
        if (!assoc_del_max(n.left, depth + 1, nullptr, &sub, &s, &kg, &vg) ||
            !assoc_rebalance(n.balance + s, kg, vg, sub, n.right, out, &nb))
            return false;
    }
    *shrank = s == 1 && nb == 0 ? 1 : 0;
    return true;
}

// ---- CAvl --------------------------------------------------------------------------------------

term_cell avl_empty_node() {
    // Each call builds a distinct empty node, because insertion later rewrites an empty node in
    // place; two leaves sharing one would both change.
    const term_cell t = gapic_build_struct(sym(functor_avl_5));
    term_cell *s = cell_ptr(t);
    s[1] = sym(atom_nokey);
    s[2] = sym(atom_notree);
    s[3] = make_int(0);
    s[4] = sym(atom_noleft);
    s[5] = sym(atom_noright);
    return t;
}

term_cell avl_node(term_cell k, term_cell v, int b, term_cell l, term_cell r) {
    const term_cell t = gapic_build_struct(sym(functor_avl_5));
    term_cell *s = cell_ptr(t);
    s[1] = k;
    s[2] = v;
    s[3] = make_int(b);
    s[4] = l;
    s[5] = r;
    return t;
}

// Rewrites node t in place with five new fields; the compound ones are built before this, so
// one raised heap floor keeps them all.
void avl_store(term_cell t, term_cell k, term_cell v, int b, term_cell l, term_cell r) {
    destructive_store(t, 1, k);
    destructive_store(t, 2, v);
    destructive_store(t, 3, make_int(b));
    destructive_store(t, 4, l);
    destructive_store(t, 5, r);
}

// This overwrites t with from's five fields, so the term held by t's parent now stands for from's
// subtree. Copying an empty node makes t empty, which is how a leaf is removed.
void avl_copy_into(term_cell t, term_cell from) {
    const term_cell *s = cell_ptr(deref(from));
    const term_cell k = deref(s[1]), v = deref(s[2]), b = deref(s[3]), l = deref(s[4]), r = deref(s[5]);
    avl_store(t, k, v, int_value(b), l, r);
}

// Node t gets the new balance b, rotating in place when b is -2 or 2; its balance in *nb.
bool avl_rebalance(term_cell t, int b, int *nb) {
    // The node keeps its identity as t. A rotation rewrites t with the new top entry and builds
    // fresh nodes for the children that moved, so t is still the root of this subtree afterwards.
    Node n, n1, n2;
    if (read_node(AvlKind, t, &n) != Shape::node) return false;
    if (b >= -1 && b <= 1) {
        destructive_store(t, 3, make_int(b));
        *nb = b;
        return true;
    }
    if (b == -2 && read_node(AvlKind, n.left, &n1) == Shape::node && balance_ok(n1)) {
        if (n1.balance == 1) {
            if (read_node(AvlKind, n1.right, &n2) != Shape::node) return false;
            const term_cell l = avl_node(n1.key, n1.value, n2.balance == 1 ? -1 : 0, n1.left, n2.left);
            const term_cell r = avl_node(n.key, n.value, n2.balance == -1 ? 1 : 0, n2.right, n.right);
            avl_store(t, n2.key, n2.value, 0, l, r);
            *nb = 0;
        } else {
            // top is 0 when the left child leaned left, as after an insertion, and 1 when it was
            // balanced, which happens only after a deletion. The old root moves down with balance
            // -top.
            const int top = n1.balance == -1 ? 0 : 1;
            const term_cell r = avl_node(n.key, n.value, -top, n1.right, n.right);
            avl_store(t, n1.key, n1.value, top, n1.left, r);
            *nb = top;
        }
        return true;
    }
    if (b == 2 && read_node(AvlKind, n.right, &n1) == Shape::node && balance_ok(n1)) {
        if (n1.balance == -1) {
            if (read_node(AvlKind, n1.left, &n2) != Shape::node) return false;
            const term_cell l = avl_node(n.key, n.value, n2.balance == 1 ? -1 : 0, n.left, n2.left);
            const term_cell r = avl_node(n1.key, n1.value, n2.balance == -1 ? 1 : 0, n2.right, n1.right);
            avl_store(t, n2.key, n2.value, 0, l, r);
            *nb = 0;
        } else {
            // This mirrors the left case: a right-leaning child gives top 0, and a balanced one
            // gives top -1.
            const int top = n1.balance == 1 ? 0 : -1;
            const term_cell l = avl_node(n.key, n.value, -top, n.left, n1.left);
            avl_store(t, n1.key, n1.value, top, l, n1.right);
            *nb = top;
        }
        return true;
    }
    if (b < -2 || b > 2) std::cerr << AvlKind.rebalance_message << b << std::endl;
    return false;
}

enum class Insert { done, exists, invalid };

Insert avl_insert(term_cell t, term_cell k, term_cell v, int depth, int no_replace, int *grew) {
    Node n;
    const Shape shape = depth > GAPIC_TREE_MAX_DEPTH ? Shape::invalid : read_node(AvlKind, t, &n);
    if (shape == Shape::invalid) return Insert::invalid;
    // The empty node is filled in place with the entry and two fresh empty leaves, so the
    // reference the parent already holds now sees the new node.
    if (shape == Shape::empty) {
        const term_cell l = avl_empty_node();
        const term_cell r = avl_empty_node();
        avl_store(deref(t), k, v, 0, l, r);
        *grew = 1;
        return Insert::done;
    }
    const int c = compare_terms(k, n.key);
    if (c == 0) {
        // With noReplace set, an existing key stops the insert with the tree unchanged; otherwise
        // the value is overwritten in place.
        if (no_replace != 0) return Insert::exists;
        destructive_store(deref(t), 2, v);
        *grew = 0;
        return Insert::done;
    }
    int g, nb;
    const Insert r = avl_insert(c < 0 ? n.left : n.right, k, v, depth + 1, no_replace, &g);
    if (r != Insert::done) return r;
    // The rebalance rewrites this node in place after its subtree has been updated.
    if (!avl_rebalance(deref(t), c < 0 ? n.balance - g : n.balance + g, &nb)) return Insert::invalid;
    *grew = g == 1 && n.balance == 0 ? 1 : 0;
    return Insert::done;
}

// The leftmost (toward_left) or rightmost entry below t, or false for an empty or invalid tree.
bool avl_extreme(term_cell t, bool toward_left, Node *out) {
    Node n;
    if (read_node(AvlKind, t, &n) != Shape::node) return false;
    // The walk is bounded by the depth limit, and a deeper tree gives false.
    for (int depth = 0; depth <= GAPIC_TREE_MAX_DEPTH; ++depth) {
        Node next;
        const Shape s = read_node(AvlKind, toward_left ? n.left : n.right, &next);
        if (s == Shape::invalid) return false;
        if (s == Shape::empty) {
            *out = n;
            return true;
        }
        n = next;
    }
    return false;
}

// Removes the leftmost or rightmost node below t in place; its entry in *removed.
bool avl_del_extreme(term_cell t, bool toward_left, int depth, int *shrank, Node *removed) {
    Node n, child;
    if (depth > GAPIC_TREE_MAX_DEPTH || read_node(AvlKind, t, &n) != Shape::node) return false;
    const term_cell near = toward_left ? n.left : n.right;
    const Shape s = read_node(AvlKind, near, &child);
    if (s == Shape::invalid) return false;
    // The nearest child is empty, so this node is replaced by its other child. n was read before
    // the overwrite, so *removed still holds the removed entry.
    if (s == Shape::empty) {
        *removed = n;
        avl_copy_into(deref(t), toward_left ? n.right : n.left);
        *shrank = 1;
        return true;
    }
    int sub, nb;
    if (!avl_del_extreme(near, toward_left, depth + 1, &sub, removed) ||
        !avl_rebalance(deref(t), toward_left ? n.balance + sub : n.balance - sub, &nb))
        return false;
    *shrank = sub == 1 && nb == 0 ? 1 : 0;
    return true;
}

bool avl_del(term_cell t, term_cell k, long value, int depth, int *shrank) {
    Node n;
    if (depth > GAPIC_TREE_MAX_DEPTH || read_node(AvlKind, t, &n) != Shape::node) return false;
    const int c = compare_terms(k, n.key);
    int s, nb;
    if (c != 0) {
        if (!avl_del(c < 0 ? n.left : n.right, k, value, depth + 1, &s) ||
            !avl_rebalance(deref(t), c < 0 ? n.balance + s : n.balance - s, &nb))
            return false;
    } else {
        if (!gapic_unify(gapic_ref(value), n.value)) return false;
        Node child;
        // Only the two shapes are used; the node read into child is ignored.
        const Shape left = read_node(AvlKind, n.left, &child);
        const Shape right = read_node(AvlKind, n.right, &child);
        if (left == Shape::invalid || right == Shape::invalid) return false;
        if (left == Shape::empty || right == Shape::empty) {
            avl_copy_into(deref(t), left == Shape::empty ? n.right : n.left);
            *shrank = 1;
            return true;
        }
        Node greatest;
        // With two children, the rightmost entry of the left subtree is removed and its key and
        // value are written into t before rebalancing. avl_rebalance rereads t, so any rotated
        // nodes it builds carry the new entry.
        if (!avl_del_extreme(n.left, false, depth + 1, &s, &greatest)) return false;
        destructive_store(deref(t), 1, greatest.key);
        destructive_store(deref(t), 2, greatest.value);
        if (!avl_rebalance(deref(t), n.balance + s, &nb)) return false;
    }
    *shrank = s == 1 && nb == 0 ? 1 : 0;
    return true;
}

// The found node's value for key, or null after a walk that did not find it.
bool avl_find(term_cell t, term_cell k, Node *found, term_cell *node) {
    // The search returns false on a missing key, an invalid node or a walk past the depth limit.
    // *node is the found structure, which replace_avl rewrites.
    for (int depth = 0; depth <= GAPIC_TREE_MAX_DEPTH; ++depth) {
        Node n;
        if (read_node(AvlKind, t, &n) != Shape::node) return false;
        const int c = compare_terms(k, n.key);
        if (c == 0) {
            *found = n;
            *node = deref(t);
            return true;
        }
        t = c < 0 ? n.left : n.right;
    }
    return false;
}

// This reserves heap for the largest single update, RoomCells cells.
bool room() { return gapic_heap_room(RoomCells); }

}  // namespace

// The atom assoc and the functor assoc/5 share a name but are separate records.
void gapic_balanced_trees_initialize() {
    make_symbol(atom_nokey, "nokey", 0);
    make_symbol(atom_assoc, "assoc", 0);
    make_symbol(atom_notree, "notree", 0);
    make_symbol(atom_noleft, "noleft", 0);
    make_symbol(atom_noright, "noright", 0);
    make_symbol(functor_assoc_5, "assoc", 5);
    make_symbol(functor_avl_5, "avl", 5);
}

// ---- CAssoc ------------------------------------------------------------------------------------

int CAssoc::empty_assoc(long tree) { return gapic_value(tree) == sym(atom_assoc) ? 1 : 0; }

// The search runs without a full validity check. Reaching the empty atom fails quietly, while a
// malformed node or a walk past the depth limit is reported.
int CAssoc::get_assoc(long key, long tree, long value) {
    term_cell t = gapic_value(tree);
    const term_cell k = gapic_value(key);
    for (int depth = 0; depth <= GAPIC_TREE_MAX_DEPTH; ++depth) {
        if (t == sym(atom_assoc)) return 0;
        if (!is_structure(t) || *cell_ptr(t) != sym(functor_assoc_5)) break;
        const term_cell *s = cell_ptr(t);
        const int c = compare_terms(k, deref(s[1]));
        // A found key succeeds only if its stored value unifies with value.
        if (c == 0) return gapic_unify(deref(s[2]), gapic_ref(value)) ? 1 : 0;
        t = deref(c < 0 ? s[4] : s[5]);
    }
    std::cerr << "CAssoc::get_assoc : arg 2 is not a valid assoc\n";
    return 0;
}

int CAssoc::put_assoc(long key, long tree, long value, long newTree) {
    int grew;
    // The public order is key, tree, while pui_assoc takes tree, key; the growth flag is
    // discarded.
    return pui_assoc(tree, key, value, newTree, &grew);
}

int CAssoc::pui_assoc(long tree, long key, long value, long newTree, int *grew) {
    // Room is made before any argument is read, and the heap mark is taken afterwards, so a
    // failure rolls back to the top as it stood after room.
    if (!room()) return 0;
    HeapMark mark;
    term_cell out;
    int g = 0;
    if (!assoc_put(gapic_value(tree), gapic_value(key), gapic_value(value), 0, &out, &g) ||
        !gapic_unify(out, gapic_ref(newTree)))
        return mark.result(0);
    *grew = g;
    return 1;
}

int CAssoc::del_assoc(long key, long tree, long value, long newTree) {
    int shrank;
    return del_assoc(tree, key, value, newTree, &shrank);
}

int CAssoc::del_assoc(long tree, long key, long value, long newTree, int *shrank) {
    if (!room()) return 0;
    HeapMark mark;
    const machine *m = gapic_global_machine;
    // The trail mark lets a failure undo the bindings made since, including the value match inside
    // assoc_del, before the heap top is lowered.
    const long trail_mark = m->TR - m->trail_start;
    term_cell out;
    int s = 0;
    if (!assoc_del(gapic_value(tree), gapic_value(key), value, 0, &out, &s) ||
        !gapic_unify(out, gapic_ref(newTree))) {
        untrail_to(gapic_global_machine, gapic_global_machine->trail_start + trail_mark);
        return mark.result(0);
    }
    *shrank = s;
    return 1;
}

int CAssoc::del_max_assoc(long tree, long key, long value, long newTree) {
    int shrank;
    return del_max_assoc(tree, key, value, newTree, &shrank);
}

int CAssoc::del_max_assoc(long tree, long key, long value, long newTree, int *shrank) {
    if (!room()) return 0;
    HeapMark mark;
    const machine *m = gapic_global_machine;
    const long trail_mark = m->TR - m->trail_start;
    // The two handles are passed down so assoc_del_max can match them against the greatest entry
    // at the bottom of its walk.
    const long entry[2] = {key, value};
    term_cell out, kg, vg;
    int s = 0;
    if (!assoc_del_max(gapic_value(tree), 0, entry, &out, &s, &kg, &vg) || !gapic_unify(out, gapic_ref(newTree))) {
        untrail_to(gapic_global_machine, gapic_global_machine->trail_start + trail_mark);
        return mark.result(0);
    }
    *shrank = s;
    return 1;
}

// The result is nonzero for an empty assoc as well as for any ordered, balanced one.
int CAssoc::valid_assoc(long tree) { return tree_height(AssocKind, gapic_value(tree)) >= 0 ? 1 : 0; }

// ---- CAvl --------------------------------------------------------------------------------------

int CAvl::get_avl(long key, long tree, long value) {
    Node n;
    term_cell node;
    // A missing key or an invalid tree simply fails. No room is reserved because nothing is built.
    if (!avl_find(gapic_value(tree), gapic_value(key), &n, &node)) return 0;
    return gapic_unify(n.value, gapic_ref(value)) ? 1 : 0;
}

int CAvl::insert_avl(long tree, long key, long value, int *grew, int noReplace) {
    if (!room()) return 0;
    int g = 0;
    // Unlike CAssoc, the tree is changed in place, so no heap mark is kept.
    switch (avl_insert(gapic_value(tree), gapic_value(key), gapic_value(value), 0, noReplace, &g)) {
        case Insert::done:
            *grew = g;
            return 1;
        // An existing key under noReplace fails without a message; only an invalid tree is
        // reported.
        case Insert::exists:
            return 0;
        case Insert::invalid:
            break;
    }
    std::cerr << "CAvl::insert : arg 1 is not a valid avl\n";
    return 0;
}

int CAvl::put_avl(long key, long tree, long value) {
    int grew;
    return insert_avl(tree, key, value, &grew, 0);
}

int CAvl::put_new_avl(long key, long tree, long value) {
    int grew;
    return insert_avl(tree, key, value, &grew, 1);
}

int CAvl::replace_avl(long key, long tree, long oldValue, long newValue) {
    Node n;
    term_cell node;
    // The old value must unify with the stored one before the new value is written into the found
    // node.
    if (!avl_find(gapic_value(tree), gapic_value(key), &n, &node)) return 0;
    if (!gapic_unify(n.value, gapic_ref(oldValue))) return 0;
    destructive_store(node, 2, gapic_value(newValue));
    return 1;
}

int CAvl::del_avl(long key, long tree, long value) {
    int shrank;
    return del_avl(tree, key, value, &shrank);
}

int CAvl::del_avl(long tree, long key, long value, int *shrank) {
    if (!room()) return 0;
    int s = 0;
    // A missing key, a value that does not match or an invalid tree makes this fail; otherwise the
    // tree is rewritten in place.
    if (!avl_del(gapic_value(tree), gapic_value(key), value, 0, &s)) return 0;
    *shrank = s;
    return 1;
}

namespace {

// Unifies the extreme entry with (key, value), then removes it.
int avl_del_extreme_entry(long tree, long key, long value, bool toward_left, int *shrank) {
    // The extreme entry is matched before anything is removed, so a key or value that does not
    // unify leaves the tree unchanged.
    if (!room()) return 0;
    Node n;
    const term_cell t = gapic_value(tree);
    if (!avl_extreme(t, toward_left, &n) || !unify_two(n.key, gapic_ref(key), n.value, gapic_ref(value)))
        return 0;
    Node removed;
    int s = 0;
    if (!avl_del_extreme(t, toward_left, 0, &s, &removed)) return 0;
    *shrank = s;
    return 1;
}

int avl_extreme_entry(long tree, long key, long value, bool toward_left) {
    // This only reads the tree, so no heap room is reserved.
    Node n;
    return avl_extreme(gapic_value(tree), toward_left, &n) &&
                   unify_two(n.key, gapic_ref(key), n.value, gapic_ref(value))
               ? 1
               : 0;
}

}  // namespace

int CAvl::del_min_avl(long tree, long key, long value) {
    int shrank;
    return del_min_avl(tree, key, value, &shrank);
}

int CAvl::del_min_avl(long tree, long key, long value, int *shrank) {
    // The minimum is the leftmost entry, hence toward_left is true.
    return avl_del_extreme_entry(tree, key, value, true, shrank);
}

int CAvl::del_max_avl(long tree, long key, long value) {
    int shrank;
    return del_max_avl(tree, key, value, &shrank);
}

int CAvl::del_max_avl(long tree, long key, long value, int *shrank) {
    return avl_del_extreme_entry(tree, key, value, false, shrank);
}

int CAvl::min_avl(long tree, long key, long value) { return avl_extreme_entry(tree, key, value, true); }

int CAvl::max_avl(long tree, long key, long value) { return avl_extreme_entry(tree, key, value, false); }

int CAvl::valid_avl(long tree) { return tree_height(AvlKind, gapic_value(tree)) >= 0 ? 1 : 0; }

// An invalid tree gives 0, the same as an empty one; valid_avl tells the two apart.
int CAvl::height_avl(long tree) { return std::max(tree_height(AvlKind, gapic_value(tree)), 0); }
