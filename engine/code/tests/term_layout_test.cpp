// The check of the terms a user's compiled code builds and matches: cells that agree with the
// arities of their functors, nested terms where the cells pointing at them say.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "code/code_state.h"
#include "code/code_stream.h"
#include "code/library_search.h"
#include "code/loader.h"
#include "code/term_layout.h"
#include "code/tests/code_room_test.h"
#include "core/opcode_table.h"

namespace {

// An instruction as the check sees it: opcode, functor arity, integer operand.
layout_step ins(int op, int64_t arity = 0, int64_t number = 0) { return {op, arity, number}; }
constexpr int OTHER = OP_proceed;  // any instruction that works on no term

// Whether the check takes the whole sequence and ends between runs.
bool sound(const std::vector<layout_step> &code)
{
    term_layout layout;
    reset_term_layout(layout);
    for (const layout_step &s : code)
        if (!term_layout_step(layout, s)) return false;
    return between_term_runs(layout);
}

TEST(term_layout, cells_must_agree_with_the_arities_and_offsets_of_the_code)
{
    const struct {
        const char *what;
        std::vector<layout_step> code;
        bool sound;
    } cases[] = {
        // f(a, g(b, c), [1], 2.5, X) built: argument cells, then the nested terms behind them.
        {"built term",
         {ins(OP_put_structure, 5), ins(OP_build_atom), ins(OP_set_struct, 0, 4), ins(OP_build_list, 0, 6),
          ins(OP_set_float, 0, 7), ins(OP_bldtvar), ins(OP_set_functor, 2), ins(OP_build_atom), ins(OP_build_atom),
          ins(OP_build_int), ins(OP_build_atom), ins(OP_bld_float), ins(OTHER)},
         true},
        {"built term, functor one too wide", {ins(OP_put_structure, 2), ins(OP_build_atom), ins(OTHER)}, false},
        {"built term, functor one too narrow",
         {ins(OP_put_structure, 1), ins(OP_build_atom), ins(OP_set_struct, 0, 1)},
         false},
        {"nested functor wider than its cells",
         {ins(OP_put_structure, 1), ins(OP_set_struct, 0, 1), ins(OP_set_functor, 3), ins(OP_build_atom), ins(OTHER)},
         false},
        {"offset onto an argument cell",
         {ins(OP_put_structure, 2), ins(OP_set_struct, 0, 1), ins(OP_set_functor, 1)},
         false},
        {"offset back", {ins(OP_put_structure, 2), ins(OP_set_struct, 0, -1)}, false},
        {"offset past the term", {ins(OP_put_structure, 1), ins(OP_set_struct, 0, 5), ins(OTHER)}, false},
        {"float where a structure was pointed at",
         {ins(OP_put_structure, 1), ins(OP_set_struct, 0, 1), ins(OP_bld_float)},
         false},
        {"list",
         {ins(OP_putlist), ins(OP_bldtvar), ins(OP_build_list, 0, 1), ins(OP_build_int), ins(OP_build_atom)},
         true},
        {"a fresh variable put alone", {ins(OP_bldtvar), ins(OP_set_void), ins(OTHER)}, true},
        {"nested cell outside a term", {ins(OP_set_struct, 0, 1)}, false},
        {"label inside a term", {ins(OP_put_structure, 1), ins(OP_label)}, false},
        // f(X, g(Y, h(Z))) matched: nested terms at the last argument only.
        {"matched term",
         {ins(OP_get_structure, 2), ins(OP_unitvar), ins(OP_unify_structure, 2), ins(OP_unipvar),
          ins(OP_unify_structure, 1), ins(OP_uni_void), ins(OTHER)},
         true},
        {"matched term, functor of the record widened",
         {ins(OP_get_structure, 200), ins(OP_unitvar), ins(OP_unitvar), ins(OP_unitvar), ins(OTHER)},
         false},
        {"matched term, one argument too many", {ins(OP_get_structure, 1), ins(OP_unitvar), ins(OP_unitvar)}, false},
        {"nested term before the last argument",
         {ins(OP_get_structure, 2), ins(OP_unify_structure, 1), ins(OP_uni_void), ins(OP_uni_void)},
         false},
        {"voids counted", {ins(OP_getlist), ins(OP_uni_void_n, 0, 2), ins(OTHER)}, true},
        {"voids past the term", {ins(OP_getlist), ins(OP_uni_void_n, 0, 3)}, false},
        {"fused head of two arguments", {ins(OP_getstr_tvar_tvar, 2), ins(OTHER)}, true},
        {"fused head of a one-argument functor", {ins(OP_getstr_tvar_tvar, 1)}, false},
        {"argument outside a term", {ins(OP_unitvar)}, false},
        // A float placed in the gap a structure left below its header.
        {"float in its gap",
         {ins(OP_get_structure_untagged, 1, 3), ins(OP_unify_float_untagged, 0, 4), ins(OTHER)},
         true},
        {"gap left unfilled", {ins(OP_get_structure_untagged, 1, 3), ins(OP_unitvar), ins(OTHER)}, false},
        {"float below the gap", {ins(OP_get_structure_untagged, 1, 3), ins(OP_unify_float_untagged, 0, 5)}, false},
        {"matched by match instructions",
         {ins(OP_get_structure_match, 2), ins(OP_match_tvar), ins(OP_match_void), ins(OTHER)},
         true},
        {"match past the term", {ins(OP_get_structure_match, 1), ins(OP_match_tvar), ins(OP_match_void)}, false},
    };
    for (const auto &c : cases) EXPECT_EQ(sound(c.code), c.sound) << c.what;
}

class term_layout_files : public code_room_test {};

// Every built-in image passes the check: the compiler's code is never refused by it.
TEST_F(term_layout_files, the_code_of_every_built_in_image_passes)
{
    code_state.broken_code_recoverable = true;
    for (int i = 0; i < code_image_count(); ++i) {
        const code_image &image = code_image_table()[i];
        SCOPED_TRACE(image.name);
        int format = 0, offset = 0;
        long mode = 0;
        ASSERT_EQ(std::sscanf(image.text, "%d %ld%n", &format, &mode, &offset), 2);
        code_stream stream;
        const auto *body = reinterpret_cast<const unsigned char *>(image.text + offset);
        open_memory_stream(stream, body, static_cast<int>(mode));
        EXPECT_EQ(load_code_body(stream, m), 1);
        close_code_stream(stream);
    }
    code_state.broken_code_recoverable = false;
}

}  // namespace
