// One copying walk for the places that copy a term cell by cell: findall into and out of its
// chunks, and copy/2 on the heap. An explicit stack keeps deep terms off the C stack.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/cycle_guard.h"
#include "core/interned_symbols.h"
#include "core/work_stack.h"
#include "logicore/logicore.h"

// What the copy of an attributed variable keeps:
//   attributes    all its attributes (findall, the global variables);
//   frozen_goal   its frozen goal alone, the variables of the goal copied with the rest, so that
//                 a frozen variable met only in another one's goal keeps its goal (copy_term/2);
//                 one with no frozen goal becomes a plain variable;
//   plain         nothing: it becomes a plain variable.
// Each attributed variable is copied once per walk: its occurrences share the copy.
enum class attvar_copy { attributes, frozen_goal, plain };

// The cell of the goal frozen on the attributed variable whose header is at p, or null.
inline term_cell *frozen_goal_cell(term_cell *p) {
    const term_cell freeze = interned_atom_cell(interned_atom_id::freeze);
    for (term_cell l = deref(p[1]); is_list(l);) {
        term_cell *module = list_pair(l);
        const term_cell rest = deref(module[1]);
        if (!is_list(rest)) return nullptr;
        term_cell *value = list_pair(rest);
        if (deref(module[0]) == freeze) return value;
        l = deref(value[1]);
    }
    return nullptr;
}

struct term_copy_item {
    term_cell source;
    term_cell *destination;
};

// Copies src into *dest and returns the number of cells taken, or -1 when src holds a header
// cell that is never built. Attributed variables are copied as attvars says; the variables of
// what is kept of their attributes are renamed with the rest.
//   take(cells)   gives room for that many contiguous cells of the copy;
//   renames(var)  says whether the unbound variable var gets a fresh copy; when it does, the
//                 callee has recorded var so that the caller can unbind it afterwards. The walk
//                 then binds var to its copy, so later occurrences share it.
//   shared        when given and true, every compound is copied once and the copy keeps the
//                 source's sharing (and cycles). Without it the walk copies a tree, and turns
//                 to the sharing form itself once it meets a cycle or has taken more steps
//                 than a term without cycles could need, setting *shared when given.
template <typename Take, typename Renames>
int64_t copy_term_walk(term_cell src, term_cell *dest, Take &&take, Renames &&renames, bool *shared = nullptr,
                       attvar_copy attvars = attvar_copy::attributes) {
    int64_t count = 0;
    work_stack<term_copy_item> pending;
    pending.push({src, dest});
    cycle_budget budget;
    std::unique_ptr<std::unordered_map<const term_cell *, term_cell>> copies;
    if (shared && *shared) copies = std::make_unique<std::unordered_map<const term_cell *, term_cell>>();
    // In the sharing form, a compound copied before gives its copy; otherwise the new copy is
    // remembered.
    auto copied_before = [&copies](const term_cell *source, term_cell *destination) {
        if (!copies) return false;
        auto found = copies->find(source);
        if (found == copies->end()) return false;
        *destination = found->second;
        return true;
    };
    auto remember = [&copies](const term_cell *source, term_cell copy) {
        if (copies) copies->emplace(source, copy);
    };
    // The copies of the attributed variables met so far: the source is not bound to its copy,
    // since that would be a binding that wakes its goals.
    std::unique_ptr<std::unordered_map<const term_cell *, term_cell>> attvar_copies;
    while (!pending.empty()) {
        const term_copy_item item = pending.pop();
        const term_cell d = deref(item.source);
        // At a compound: past a cycle or the bound, the copy goes on in the sharing form.
        const auto entering = [&](const term_cell *compound) {
            const size_t low = pending.size();
            if (copies || !budget.spent(compound, low, low)) return;
            copies = std::make_unique<std::unordered_map<const term_cell *, term_cell>>();
            if (shared) *shared = true;
        };
        if (is_list(d)) {
            const term_cell *pair = list_pair(d);
            entering(pair);
            if (copied_before(pair, item.destination)) continue;
            term_cell *copy = take(2);
            *item.destination = make_list(copy);
            remember(pair, *item.destination);
            count += 2;
            pending.push({pair[1], copy + 1});
            pending.push({pair[0], copy});
            continue;
        }
        if (!is_ref(d)) {
            *item.destination = d;
            continue;
        }
        term_cell *p = cell_ptr(d);
        if (*p == d) {
            if (renames(p)) {
                *p = make_ref(item.destination);
                make_unbound(item.destination);
            } else {
                *item.destination = d;
            }
            continue;
        }
        if (is_float_header(*p)) {
            term_cell *copy = take(3);
            copy[0] = p[0];
            copy[1] = p[1];
            copy[2] = p[2];
            *item.destination = make_ref(copy);
            count += 3;
            continue;
        }
        if (is_attvar_header(*p)) {
            if (!attvar_copies) attvar_copies = std::make_unique<std::unordered_map<const term_cell *, term_cell>>();
            auto found = attvar_copies->find(p);
            if (found != attvar_copies->end()) {
                *item.destination = found->second;
                continue;
            }
            term_cell *goal = attvars == attvar_copy::frozen_goal ? frozen_goal_cell(p) : nullptr;
            if (attvars != attvar_copy::attributes && goal == nullptr) {
                term_cell *copy = take(1);
                make_unbound(copy);
                *item.destination = make_ref(copy);
                attvar_copies->emplace(p, *item.destination);
                count += 1;
                continue;
            }
            term_cell *copy = take(goal == nullptr ? 2 : 6);
            copy[0] = TAG_ATTVAR;
            *item.destination = make_ref(copy);
            attvar_copies->emplace(p, *item.destination);
            if (goal == nullptr) {
                count += 2;
                pending.push({p[1], copy + 1});
                continue;
            }
            // The attribute list [freeze, Goal] follows the two cells of the variable.
            copy[1] = make_list(copy + 2);
            copy[2] = interned_atom_cell(interned_atom_id::freeze);
            copy[3] = make_list(copy + 4);
            copy[5] = nil_atom;
            count += 6;
            pending.push({*goal, copy + 4});
            continue;
        }
        if (!is_functor_header(*p)) return -1;
        entering(p);
        if (copied_before(p, item.destination)) continue;
        const uint32_t arity = structure_arity(*p);
        term_cell *copy = take(1 + static_cast<int64_t>(arity));
        copy[0] = *p;
        *item.destination = make_ref(copy);
        remember(p, *item.destination);
        count += 1 + arity;
        for (uint32_t i = arity; i >= 1; --i) pending.push({p[i], copy + i});
    }
    return count;
}
