// Predicates of the query-pack bookkeeping.
#include "predicate_table.h"

namespace nodemetrics {
namespace body {

bool packs_info_add_pack(Call &call) { return call.as<PacksInfo>(1)->add_pack(call.integer(2), call.integer(3)); }

bool packs_info_get_size(Call &call) { return gapic_bind_int(call.ref(2), call.as<PacksInfo>(1)->size); }

bool packs_info_get_cr_nb_queries(Call &call) { return gapic_bind_int(call.ref(2), call.as<PacksInfo>(1)->cr_nb_queries); }

bool packs_info_get_statistics(Call &call) {
    const PacksInfo *p = call.as<PacksInfo>(1);
    // The bindings run in order and stop at the first that fails, so later arguments then stay
    // unbound.
    return gapic_bind_int(call.ref(2), p->total_queries) && gapic_bind_int(call.ref(3), p->nb_packs) &&
           gapic_bind_int(call.ref(4), p->total_second) && gapic_bind_int(call.ref(5), p->total_products);
}

bool packs_info_set_allow_reuse(Call &call) {
    call.as<PacksInfo>(1)->allow_reuse = call.integer(2);
    return true;
}

bool packs_info_set_reuse_enable(Call &call) {
    // Unlike allow_reuse, the enable flag is set through set_reuse_enable rather than by a direct
    // field write.
    call.as<PacksInfo>(1)->set_reuse_enable(call.integer(2));
    return true;
}

// These two succeed or fail rather than bind: any nonzero flag counts as set.
bool packs_info_is_reuse_allowed(Call &call) { return call.as<PacksInfo>(1)->allow_reuse != 0; }

bool packs_info_is_reuse_enabled(Call &call) { return call.as<PacksInfo>(1)->reuse_enabled != 0; }

}  // namespace body
}  // namespace nodemetrics
