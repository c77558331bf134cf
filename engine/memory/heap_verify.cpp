// The heap verifier: a linear walk of the heap and a check of every root that a collection
// rewrites. A collector fault shows here, right after the collection, instead of as a crash
// long after it.
#include <string>

#include "logicore/heap_gc.h"
#include "code/code_zone.h"
#include "code/pack_tables.h"
#include "core/opcode_table.h"
#include "logicore/symbols.h"
#include "memory/heap_roots.h"

namespace {

class heap_checker {
public:
    explicit heap_checker(const machine *m)
        : m_(m), low_(addr_to_word(m->heap_start)), top_(addr_to_word(m->H)) {}

    std::string run(int live_registers);

private:
    // Words are byte addresses of 4-byte cells, so the object must end at or below H: a two-cell
    // pair at w needs top_ - w >= 8.
    bool in_heap(uint32_t w, uint32_t cells = 1) const { return w >= low_ && w < top_ && top_ - w >= 4 * cells; }
    // Only the first fault is kept, so the report names the earliest failing check and later
    // checks can run without masking it.
    void fault(const std::string &what, uint32_t value) {
        if (fault_.empty()) fault_ = what + " (word " + std::to_string(value) + ")";
    }
    // A word that stands for a term: immediate, or a pointer to heap cells.
    void check_term_word(const std::string &where, term_cell w) {
        if (is_atom(w) || is_int(w)) return;
        if (is_ref(w) && in_heap(w)) return;
        // A list pointer carries a tag in bit 1; clearing it gives the pair's address, and both
        // cells of the pair must lie below H.
        if (is_list(w) && in_heap(w & ~2u, 2)) return;
        fault(where + " holds a word that is no term", w);
    }
    void check_bounds();
    // Cells of a block of code compiled in place starting at p ('$$cf_code'/1 header, its
    // length, the code, end_clauses with the same length), or 0.
    int64_t code_block_cells(const term_cell *p) const {
        // The layout is header, length in bytes, code, end_clauses, length again; for example, a
        // length of 8 gives 2 code cells and 8 / 4 + 4 = 6 cells in all.
        if (*p != used_functors_tagged || m_->H - p < 4 || p[1] % 4 != 0) return 0;
        const int64_t cells = p[1] / 4 + 4;
        // The block's full extent is checked against H before its last two cells are read.
        if (m_->H - p < cells) return 0;
        if (p[cells - 2] != opcode_handler(OP_end_clauses) || p[cells - 1] != p[1]) return 0;
        return cells;
    }
    void walk_heap();
    void check_trail();
    void check_choicepoints();
    void check_roots(int live_registers);

    const machine *m_;
    uint32_t low_;
    uint32_t top_;
    std::string fault_;
};

void heap_checker::check_bounds() {
    if (m_->heap_start > m_->H || m_->H > m_->heap_end) fault("H outside the heap", top_);
    if (m_->HB < m_->heap_start || m_->HB > m_->H) fault("HB outside [heap start, H]", addr_to_word(m_->HB));
    if (m_->heap_limit != heap_limit_of(m_)) fault("heap limit moved", addr_to_word(m_->heap_limit));
    if (m_->heap_floor != nullptr && (m_->heap_floor < m_->heap_start || m_->heap_floor > m_->H))
        fault("heap floor outside [heap start, H]", addr_to_word(m_->heap_floor));
}

// Every cell in use, object by object: headers with their arguments, floats with their data.
void heap_checker::walk_heap() {
    // The walk steps from object to object, so a length read wrongly shifts every later cell into
    // a fault or into a misread.
    const term_cell *p = m_->heap_start;
    while (p < m_->H && fault_.empty()) {
        const term_cell w = *p;
        const std::string at = "heap cell " + std::to_string(p - m_->heap_start);
        // A code block is skipped whole, since its words would fail as terms.
        if (const int64_t cells = code_block_cells(p); cells > 0) {  // code words are no terms
            p += cells;
            continue;
        }
        if (is_float_header(w)) {
            if (m_->H - p < 3) fault(at + ": float cut short", w);
            // A float is a header plus two data cells, none of which is a term word.
            p += 3;
            continue;
        }
        if (is_functor_header(w)) {
            const int32_t f = header_functor(w);
            if (f < 0 || f >= functor_count()) fault(at + ": unknown functor", w);
            else if (m_->H - p <= static_cast<int64_t>(structure_arity(w))) fault(at + ": structure cut short", w);
            // Only the header is passed; its arguments are then checked one by one as ordinary
            // term words on the following iterations.
            ++p;
            continue;
        }
        // The attributed-variable header is passed alone, and the cell after it is checked as a
        // term.
        if (is_attvar_header(w)) {
            if (m_->H - p < 2) fault(at + ": attributed variable cut short", w);
            ++p;
            continue;
        }
        check_term_word(at, w);
        ++p;
    }
}

void heap_checker::check_trail() {
    if (m_->TR < m_->trail_start || m_->TR > m_->trail_end) return fault("TR outside the trail", 0);
    // Entries are read from TR down; a word with bit 0 set ends a two-word entry whose top word
    // holds the address plus one and whose lower word holds the old value.
    for (const uint32_t *t = m_->TR; t > m_->trail_start && fault_.empty();) {
        const bool value_entry = (t[-1] & 1u) != 0;
        t -= value_entry ? 2 : 1;
        const uint32_t address = value_entry ? t[1] - 1 : t[0];
        // Only addresses inside the heap area are held to H; other trailed cells are not checked
        // here.
        const bool heap_address = address >= low_ && address < addr_to_word(m_->heap_end);
        if (heap_address && !in_heap(address)) fault("trail entry for a cell above H", address);
        // An old value of 0 or TAG_ATTVAR is no term word and is skipped.
        if (value_entry && heap_address && t[0] != TAG_ATTVAR && t[0] != 0) check_term_word("trail old value", t[0]);
    }
}

void heap_checker::check_choicepoints() {
    // Going from newest to oldest, each saved H and TR may only stay equal or fall, starting from
    // the current H and TR.
    uint32_t newer_h = top_;
    const uint32_t *newer_tr = m_->TR;
    for (const uint32_t *q = m_->B; q > m_->choicepoint_start && fault_.empty(); q = frame_ptr(q, CHP_PREVIOUS_B)) {
        if (q >= m_->choicepoint_end) return fault("choicepoint outside its stack", addr_to_word(q));
        const uint32_t h = q[CHP_H];
        if (h < low_ || h > newer_h) fault("choicepoint saved H out of order", h);
        const uint32_t *tr = frame_ptr(q, CHP_TR);
        if (tr < m_->trail_start || tr > newer_tr) fault("choicepoint saved TR out of order", q[CHP_TR]);
        const uint32_t *e = frame_ptr(q, CHP_E);
        if (e < m_->local_start || e > m_->local_end) fault("choicepoint saved E outside the local stack", q[CHP_E]);
        const uint32_t *previous = frame_ptr(q, CHP_PREVIOUS_B);
        // Outside adpack choicepoints, the words from the end of the older frame's header up to q
        // are checked as term words.
        if (!is_adpack_choicepoint(q))
            for (const uint32_t *w = previous + CHP_HEADER_WORDS; w < q; ++w) check_term_word("saved argument", *w);
        newer_h = h;
        newer_tr = tr;
    }
}

void heap_checker::check_roots(int live_registers) {
    // Registers are counted from 1; only the first live_registers of them hold terms.
    for (int k = 1; k <= live_registers; ++k) check_term_word("A" + std::to_string(k), m_->A[k]);
    for (int32_t i = 0; i < m_->woken_count; ++i) check_term_word("woken goal word", m_->woken[i]);
    for (int32_t i = 0; i < m_->term_ref_count; ++i) check_term_word("term reference", m_->term_refs[i]);
    // The registry's walkers take a non-const machine.
    auto *m = const_cast<machine *>(m_);  // the walkers only read their words here
    visit_registered_heap_roots_named(
        m,
        [](const char *name, term_cell *word, void *c) {
            static_cast<heap_checker *>(c)->check_term_word(name, *word);
        },
        this);
}

std::string heap_checker::run(int live_registers) {
    // The heap walk needs sane bounds, so it is skipped after a bounds fault; the other checks
    // still run, but only the first fault is reported.
    check_bounds();
    if (fault_.empty()) walk_heap();
    check_trail();
    check_choicepoints();
    check_roots(live_registers);
    return fault_;
}

}  // namespace

// Returns an empty string when every check passes, else the first fault found.
std::string heap_verify(const machine *m, int live_registers) {
    return heap_checker(m).run(live_registers);
}
