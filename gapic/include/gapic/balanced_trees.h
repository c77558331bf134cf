// Height-balanced binary search trees whose nodes are engine terms, keyed by the standard order
// of terms. Balance = height(Right) - height(Left).
//
// CAssoc is persistent: the empty tree is the atom assoc, a node assoc(K, V, B, L, R); an update
// builds new nodes and binds a new tree, leaving the old one intact.
//
// CAvl is destructive: every tree, also an empty one, is a node avl(K, V, B, L, R), the empty
// one avl(nokey, notree, 0, noleft, noright) (all five fields); updates rewrite the nodes in
// place with non-backtrackable stores, so a tree keeps its identity and its contents survive
// backtracking.
//
// Arguments are term references. Operations return 1 on success, 0 on failure; a result that
// does not unify is undone and gives 0. A tree deeper than 128 levels, a node of the wrong shape
// or a balance that is no integer makes the tree invalid: a message, and 0. Deletes unify the
// removed entry with their arguments before they change anything.
#pragma once

#include "gapic/term_access.h"

// The deepest tree walked; deeper ones are invalid.
constexpr int GAPIC_TREE_MAX_DEPTH = 128;

// Creates the symbols of both trees (once).
void gapic_balanced_trees_initialize();

class CAssoc {
public:
    static int empty_assoc(long tree);
    static int get_assoc(long key, long tree, long value);
    static int put_assoc(long key, long tree, long value, long newTree);
    static int pui_assoc(long tree, long key, long value, long newTree, int *grew);
    static int del_assoc(long key, long tree, long value, long newTree);
    static int del_assoc(long tree, long key, long value, long newTree, int *shrank);
    static int del_max_assoc(long tree, long key, long value, long newTree);
    static int del_max_assoc(long tree, long key, long value, long newTree, int *shrank);
    static int valid_assoc(long tree);
};

class CAvl {
public:
    static int get_avl(long key, long tree, long value);
    // Inserts or, unless noReplace, replaces the value of an existing key.
    static int insert_avl(long tree, long key, long value, int *grew, int noReplace);
    static int put_avl(long key, long tree, long value);
    static int put_new_avl(long key, long tree, long value);
    static int replace_avl(long key, long tree, long oldValue, long newValue);
    static int del_avl(long key, long tree, long value);
    static int del_avl(long tree, long key, long value, int *shrank);
    static int del_min_avl(long tree, long key, long value);
    static int del_min_avl(long tree, long key, long value, int *shrank);
    static int del_max_avl(long tree, long key, long value);
    static int del_max_avl(long tree, long key, long value, int *shrank);
    static int min_avl(long tree, long key, long value);
    static int max_avl(long tree, long key, long value);
    static int valid_avl(long tree);
    static int height_avl(long tree);
};
