// List builders and the term-reference pool. Every builder makes sure of heap room first and
// reports false (after a message) when the heap has none left.
#include "gapic/term_access.h"

GapicListCons::GapicListCons() {
    head = gapic_push_ref();
    list = gapic_push_ref();
}

bool GapicListCons::addHeadToList() {
    if (!gapic_heap_room(2)) return false;
    gapic_ref(list) = gapic_build_pair(gapic_ref(head), gapic_ref(list));
    return true;
}

GapicListConsB::GapicListConsB() {
    open_tail = gapic_push_ref();
    current_tail = gapic_push_ref();
}

bool GapicListConsB::addListToList(long L) {
    if (!is_list(gapic_value(L))) return true;
    term_cell tail;
    const long elements = gapic_list_pairs(gapic_value(L), &tail);
    if (!gapic_heap_room(2 * elements)) return false;
    const term_cell first = gapic_value(L);  // read after the room is made: terms may have moved
    // The copy is laid out as consecutive pairs, each tail pointing at the next pair; the last
    // one ends in the list built so far.
    term_cell *copy = gapic_global_machine->H;
    gapic_global_machine->H += 2 * elements;
    term_cell c = first;
    for (long i = 0; i < elements; ++i, c = deref(list_pair(c)[1])) {
        copy[2 * i] = deref(list_pair(c)[0]);
        copy[2 * i + 1] = i + 1 < elements ? make_list(copy + 2 * (i + 1)) : gapic_ref(list);
    }
    gapic_ref(current_tail) = make_ref(copy + 2 * elements - 1);
    gapic_ref(list) = make_list(copy);
    return true;
}

GapicListConsC::GapicListConsC() {
    const long v = gapic_new_var();
    gapic_ref(list) = gapic_ref(v);
    open_tail = gapic_push_ref(gapic_ref(v));
}

bool GapicListConsC::addHeadToList() {
    if (!gapic_heap_room(2)) return false;
    term_cell *pair = gapic_global_machine->H;
    const term_cell cell = gapic_build_pair(gapic_ref(head), 0);
    make_unbound(pair + 1);
    if (!gapic_unify(gapic_ref(open_tail), cell)) return false;
    gapic_ref(open_tail) = make_ref(pair + 1);
    return true;
}

bool GapicListConsC::finishList() {
    const term_cell tail = gapic_value(open_tail);
    if (is_unbound(tail)) return gapic_bind_cell(open_tail, nil_atom);
    return true;
}

long GapicTermTable::get(int i) {
    if (i < 0) i = 0;
    while (static_cast<int>(references.size()) <= i) references.push_back(gapic_push_ref());
    return references[static_cast<size_t>(i)];
}
