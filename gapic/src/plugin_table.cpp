// The entry through which use_plugin/1 reads a plug-in's table.
#include "gapic/plugin_table.h"

#include "gapic/bridge_predicates.h"
#include "gapic/foreign.h"

int gapic_export_table(machine *m, const char *entry, const gapic_export_row *rows, size_t count,
                       const char *start_up) {
    return gapic_foreign_call(m, entry, [=] {
        const long predicates = gapic_arg(1);
        const long init = gapic_arg(2);
        // Each row takes a pair and a Name/Arity structure.
        if (!gapic_heap_room(static_cast<long>(count) * 5)) return false;
        term_cell list = nil_atom;
        for (size_t i = count; i-- > 0;) {
            const term_cell indicator = gapic_build_struct(functor_header_cell(0, 2, "/"));
            cell_ptr(indicator)[1] = atom_cell(0, rows[i].name);
            cell_ptr(indicator)[2] = make_int(rows[i].arity);
            list = gapic_build_pair(indicator, list);
        }
        return gapic_unify(list, gapic_ref(predicates)) &&
               gapic_unify(atom_cell(0, start_up), gapic_ref(init));
    });
}

// The bridge's start-up under use_plugin/1: its symbols and queued types, then the registration
// of the queue, so that its own types are usable before any plug-in is loaded.
extern "C" int gapic_start_bridge(machine *m) {
    return gapic_module_init_gapic_bridgelib(m) && gapic_module_init_gapic_db(m) ? 1 : 0;
}

GAPIC_PLUGIN_ENTRY(bridge, gapic_start_bridge, GAPIC_BRIDGE_PREDICATES)
