/*
 * Tests the global symbol tables. These cover atoms and functors interned by module, name and
 * arity, cached mappings between atom and functor numbers, and the well-known symbol blocks whose
 * positions native code reads. They also cover the exact hash values, growth of atom segments,
 * functor tables, modules and the name pool, mapping a code address back to its functor, exits on
 * numbers too large for a cell, and fixed names interned once. Every fixture test starts from
 * freshly initialised tables and resets them afterwards, so growth forced in one test does not
 * carry into the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/interned_symbols.h"
#include "core/name_cache.h"
#include "logicore/logicore.h"

namespace {

class Symbols : public testing::Test {
protected:
    void SetUp() override { init_symbol_tables(); }
    void TearDown() override { reset_core_state(); }
};

TEST_F(Symbols, InterningIsStablePerModuleAndArity) {
    const int32_t a = atom_lookup(0, "apple");
    EXPECT_EQ(atom_lookup(0, "apple"), a);
    // The same name in another module is a distinct atom, and the module number is kept in its
    // entry.
    EXPECT_NE(atom_lookup(1, "apple"), a);
    EXPECT_EQ(atom_entry_of(atom_lookup(1, "apple"))->module, 1);
    EXPECT_STREQ(atom_name(a), "apple");
    const int32_t f2 = func_lookup(0, 2, "pair");
    EXPECT_EQ(func_lookup(0, 2, "pair"), f2);
    EXPECT_NE(func_lookup(0, 3, "pair"), f2);
    EXPECT_NE(func_lookup(1, 2, "pair"), f2);
    EXPECT_EQ(functab[f2].arity, 2);
    EXPECT_STREQ(functab[f2].name, "pair");
    EXPECT_EQ(functab[f2].flags, 0);
    // A new functor has no predicate yet: its entries word is 0, and the predicate lookup also
    // answers 0.
    EXPECT_EQ(entries[f2], 0u);
    EXPECT_EQ(pred_entry_lookup(0, 2, "pair"), 0u);
}

// The cached name mappings agree with the lookups by name for more symbols than the caches
// hold, so that a slot taken over by another symbol never answers for the old one.
TEST_F(Symbols, NameMappingsAgreeWithLookupsPastTheCacheSize) {
    std::vector<int32_t> names;
    for (int i = 0; i < 10000; ++i) names.push_back(atom_lookup(i % 3, ("cached_" + std::to_string(i)).c_str()));
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < names.size(); ++i) {
            const atom_entry *a = atom_entry_of(names[i]);
            const int32_t arity = static_cast<int32_t>(i % 4);
            // In the second round, the cache slots filled in the first round have since been taken
            // over by later symbols, so a stale slot would show up as a mismatch here.
            const int32_t f = functor_of_atom(names[i], arity);
            ASSERT_EQ(f, func_lookup(a->module, arity, a->name)) << a->name << "/" << arity;
            ASSERT_EQ(name_atom_of_functor(f), names[i]) << a->name;
        }
    }
}

// Native modules read the blocks by position: each name must read its own symbol, and the
// positions plug-ins already use stay where they are.
TEST_F(Symbols, WellKnownNamesReadTheirSymbols) {
    // The WK_ names are positions in used_atoms and used_functors. Some used_atoms positions hold
    // functor numbers, read through functab, and one holds a whole atom cell.
    intern_well_known_symbols();
    EXPECT_STREQ(atom_name(used_atoms[WK_halt]), "halt");
    EXPECT_EQ(WK_halt, 42);
    EXPECT_EQ(used_atoms[WK_nil], atom_number_of(nil_atom));
    EXPECT_EQ(used_atoms[WK_default_key], static_cast<int32_t>(atom_cell(0, "$default")));
    EXPECT_EQ(used_functors_tagged, functor_header_cell(0, 1, "$$cf_code"));
    struct { int32_t functor; const char *name; int32_t arity; } functors[] = {
        {used_atoms[WK_comma_2], ",", 2},          {used_atoms[WK_dot_2], ".", 2},
        {used_atoms[WK_minus_1], "-", 1},          {used_atoms[WK_bit_and_2], "/\\", 2},
        {used_atoms[WK_deal_with_sigint_1], "deal_with_sigint", 1},
        {used_functors[WK_deal_with_wakeup_2], "deal_with_wakeup", 2},
        {used_functors[WK_true_0], "true", 0},     {used_atoms[WK_jit_compile_1], "jit_compile", 1},
    };
    for (const auto &f : functors) {
        EXPECT_STREQ(functab[f.functor].name, f.name);
        EXPECT_EQ(functab[f.functor].arity, f.arity);
    }
}

// The empty list is nil_atom, or an atom named [] of another module; nothing else.
TEST_F(Symbols, NilIsTheAtomNamedEmptyList) {
    intern_well_known_symbols();
    EXPECT_TRUE(is_nil(nil_atom));
    EXPECT_TRUE(is_nil(atom_cell(3, "[]")));
    // Near misses of the name, and an integer, are not nil.
    for (term_cell c : {atom_cell(0, "[ ]"), atom_cell(0, "[]x"), atom_cell(0, "["), make_int(0)})
        EXPECT_FALSE(is_nil(c));
}

TEST_F(Symbols, HashValues) {
    // The expected values fix the hash exactly, so any change to atom_hash shows here; the module
    // takes part, since ab hashes 3 higher in module 3 than in module 0.
    struct { const char *text; int32_t module, expected; } atoms[] = {
        {"abcd", 0, 16962}, {"ab", 0, 24930}, {"ab", 3, 24933},
        {"\x80", 0, 33209},     // a trailing byte of 128 or more counts as negative
        {"\x80" "abc", 0, 75168},  // inside a four-byte group it counts as positive
        {"abc\x80", 0, 12794},
    };
    for (const auto &c : atoms)
        EXPECT_EQ(atom_hash(c.text, static_cast<int32_t>(std::strlen(c.text)), c.module), c.expected) << c.text;
    EXPECT_EQ(functor_hash("f", 1, 2, 0), 614);
    // The arity's top 8 bits fall off the shift.
    EXPECT_EQ(functor_hash("f", 1, 1 << 24, 0), functor_hash("f", 1, 0, 0));
}

// Fresh atoms are interned until one's number falls in the next segment. Entry 0 of each segment
// keeps that segment's capacity in its module field, and numbering inside a segment starts at 1.
// The new segment doubles the old capacity up to ATOM_SEGMENT_SPAN.
TEST_F(Symbols, AtomSegmentsDoubleAndNumberFromOne) {
    testing::internal::CaptureStderr();
    quiet_flag = 0;
    const int32_t before = atom_lookup(0, "segment_probe_start");
    int32_t previous = before, next = before;
    for (int i = 0; (next >> ATOM_SEGMENT_SHIFT) == (before >> ATOM_SEGMENT_SHIFT); ++i) {
        previous = next;
        next = atom_lookup(0, ("segment_probe_" + std::to_string(i)).c_str());
    }
    const std::string noise = testing::internal::GetCapturedStderr();
    const int32_t segment = next >> ATOM_SEGMENT_SHIFT;
    const int32_t old_capacity = atomi1tab[segment - 1][0].module;
    EXPECT_EQ(previous & (ATOM_SEGMENT_SPAN - 1), old_capacity - 1);  // the old one is full
    EXPECT_EQ(next, segment * ATOM_SEGMENT_SPAN + 1);
    EXPECT_EQ(atomi1tab[segment][0].module, std::min(2 * old_capacity, ATOM_SEGMENT_SPAN));
    if (segment == 1) {
        EXPECT_EQ(old_capacity, 4096);
    }
    // With quiet_flag cleared, the expansion is reported on stderr, naming twice the old capacity.
    EXPECT_NE(noise.find("\n Decided to expand atom table with " + std::to_string(2 * old_capacity) +
                         " atoms!!!!! \n"),
              std::string::npos);
    // Every atom is still found after the hash table grew on the way.
    EXPECT_EQ(atom_lookup(0, "segment_probe_start"), before);
    EXPECT_EQ(atom_lookup(0, "segment_probe_17"), atom_lookup(0, "segment_probe_17"));
    EXPECT_GT(atom_hash_buckets(), 2048u);
}

// The table is filled to one below capacity, so the next new functor forces growth by
// FUNCTOR_TABLE_STEP. That functor still receives number capacity - 1. The parallel entries array
// must carry its old words across and start the new ones at zero.
TEST_F(Symbols, FunctorTablesGrowWhenTheCountReachesCapacity) {
    int32_t n = func_lookup(0, 1, "growth_probe");
    int i = 0;
    while (functor_count() < functor_capacity() - 1) n = func_lookup(0, 1, ("growth_probe_" + std::to_string(i++)).c_str());
    const int32_t capacity = functor_capacity();
    entries[n] = 0x1234;  // must survive the move
    quiet_flag = 0;
    testing::internal::CaptureStderr();
    const int32_t last = func_lookup(0, 1, "growth_probe_last");
    const std::string noise = testing::internal::GetCapturedStderr();
    EXPECT_EQ(last, capacity - 1);
    EXPECT_EQ(functor_capacity(), capacity + FUNCTOR_TABLE_STEP);
    // The message names the capacity plus 6000.
    EXPECT_EQ(noise, "extending functor-related tables: current size " + std::to_string(capacity + 6000) + "\n");
    EXPECT_STREQ(functab[last].name, "growth_probe_last");
    EXPECT_EQ(entries[n], 0x1234u);
    EXPECT_EQ(entries[last], 0u);
    if (capacity == 6000) {
        EXPECT_EQ(last, 5999);
    }
    // Every 97th functor made before the growth is still found under its own name.
    for (int k = 0; k < i; k += 97)
        EXPECT_STREQ(functab[func_lookup(0, 1, ("growth_probe_" + std::to_string(k)).c_str())].name,
                     ("growth_probe_" + std::to_string(k)).c_str());
}

TEST_F(Symbols, HighAritiesLiveInTheFunctorTable) {
    // The arity field of a header holds at most 127. From 128 on, the field reads 0 and
    // structure_arity takes the arity from the functor table instead.
    const term_cell h127 = functor_header_cell(0, 127, "wide");
    const term_cell h128 = functor_header_cell(0, 128, "wide");
    EXPECT_EQ(header_arity_field(h127), 127u);
    EXPECT_EQ(header_arity_field(h128), 0u);
    EXPECT_EQ(structure_arity(h127), 127u);
    EXPECT_EQ(structure_arity(h128), 128u);
}

TEST_F(Symbols, ModulesAreNumberedInCreationOrderAndSurviveGrowth) {
    // Repeated lookups of a module name give the same index, and new modules are numbered one
    // after another. Creating 40 of them makes the module hash table grow past 4 buckets without
    // losing any of them.
    const int32_t user = module_index(atom_lookup(0, "user"));
    EXPECT_EQ(module_index(atom_lookup(0, "user")), user);
    std::vector<int32_t> made;
    for (int i = 0; i < 40; ++i) made.push_back(module_index(atom_lookup(0, ("mod_" + std::to_string(i)).c_str())));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(module_index(atom_lookup(0, ("mod_" + std::to_string(i)).c_str())), made[i]);
        EXPECT_EQ(module_name_atom(made[i]), atom_lookup(0, ("mod_" + std::to_string(i)).c_str()));
        if (i > 0) {
            EXPECT_EQ(made[i], made[i - 1] + 1);
        }
    }
    EXPECT_GT(module_hash_buckets(), 4u);
}

TEST_F(Symbols, PoolKeepsLongNamesAndNeverMovesThem) {
    // A name too long for a pool block is still stored whole, and names already in the pool stay
    // at their addresses as more are added.
    const std::string long_name(120000, 'x');  // larger than a pool block
    const char *first = atom_name(atom_lookup(0, "pool_probe"));
    const int32_t big = atom_lookup(0, long_name.c_str());
    EXPECT_EQ(atom_name(big), long_name);
    for (int i = 0; i < 5000; ++i) atom_lookup(0, ("pool_filler_" + std::to_string(i)).c_str());
    EXPECT_EQ(atom_name(atom_lookup(0, "pool_probe")), first);
    EXPECT_STREQ(first, "pool_probe");
}

TEST_F(Symbols, CodeOwnerIsTheHighestEntryAtOrBelowTheAddress) {
    // code_owner_name_arity takes the functor with the highest entries address at or below the
    // given address. 0x10001ffc lies below q's entry, so p owns it, while 0x10002000 equals q's
    // entry, so q owns it.
    const int32_t p = func_lookup(0, 2, "owner_p"), q = func_lookup(0, 3, "owner_q");
    entries[p] = 0x10001000;
    entries[q] = 0x10002000;
    term_cell name, arity;
    code_owner_name_arity(0x10001ffc, &name, &arity);
    EXPECT_STREQ(atom_cell_name(name), "owner_p");
    EXPECT_EQ(arity, make_int(2));
    code_owner_name_arity(0x10002000, &name, &arity);
    EXPECT_STREQ(atom_cell_name(name), "owner_q");
    code_owner_name_arity(0x100, &name, &arity);  // below every entry: functor 0
    EXPECT_STREQ(atom_cell_name(name), functab[0].name);
    EXPECT_EQ(arity, make_int(functab[0].arity));
    entries[p] = entries[q] = 0;
}

TEST_F(Symbols, WellKnownSymbolsLandAtTheirPositions) {
    // The positions are set to -1 first, so that the loops at the end can tell a position left
    // unfilled.
    std::fill(std::begin(used_atoms), std::end(used_atoms), -1);
    std::fill(std::begin(used_functors), std::end(used_functors), -1);
    intern_well_known_symbols();
    EXPECT_STREQ(atom_name(used_atoms[42]), "halt");
    EXPECT_STREQ(atom_name(used_atoms[38]), "[]");
    // nil_atom is the atom cell made from the number at position 38.
    EXPECT_EQ(nil_atom, make_atom(used_atoms[38]));
    EXPECT_STREQ(functab[used_atoms[54]].name, ",");
    EXPECT_EQ(functab[used_atoms[54]].arity, 2);
    EXPECT_STREQ(functab[used_atoms[18]].name, "\\");
    // Position 53 holds an atom cell and position 51 a functor header cell, rather than plain
    // numbers.
    EXPECT_EQ(static_cast<term_cell>(used_atoms[53]), atom_cell(0, "$default"));
    EXPECT_EQ(static_cast<term_cell>(used_atoms[51]), functor_header_cell(0, 1, "$VAR"));
    EXPECT_EQ(used_functors_tagged, functor_header_cell(0, 1, "$$cf_code"));
    EXPECT_STREQ(functab[used_functors[1]].name, "deal_with_wakeup");
    EXPECT_EQ(functab[used_functors[2]].arity, 0);
    EXPECT_STREQ(functab[used_atoms[60]].name, "jit_compile");
    EXPECT_EQ(yes_atom_cell, atom_cell(0, "yes"));
    for (int32_t v : used_atoms) EXPECT_NE(v, -1);  // every position filled
    for (int32_t v : used_functors) EXPECT_NE(v, -1);
}

TEST(SymbolsDeathTest, NumbersTooLargeForACellEndTheProcess) {
    EXPECT_EXIT(checked_atom_cell(1 << 27), testing::ExitedWithCode(1),
                "Exiting because \\.\\.\\. atom number 134217728 does not fit in a term cell");
    EXPECT_EXIT(checked_functor_header(1 << 20), testing::ExitedWithCode(1), "does not fit in a term cell");
}

TEST_F(Symbols, FixedNamesAreInternedOnceAndKept) {
    EXPECT_STREQ(atom_name(interned_atom(interned_atom_id::curly_braces)), "{}");
    EXPECT_EQ(interned_atom_cell(interned_atom_id::nil), atom_cell(0, "[]"));
    EXPECT_EQ(interned_functor(interned_functor_id::deal_with_cut_1), func_lookup(0, 1, "$deal_with_cut"));
    // Even the arity past ERROR_BUILTIN_MAX_ARITY must give the same functor on a second call. The
    // counts checked below show that no repeated call interns a new atom or functor.
    const int32_t arities[] = {3, 34, ERROR_BUILTIN_MAX_ARITY + 1};  // the last one is not kept
    std::vector<int32_t> first;
    for (int32_t arity : arities) {
        const int32_t f = error_builtin_functor(arity);
        EXPECT_STREQ(functab[f].name, "error_builtin");
        EXPECT_EQ(functab[f].arity, arity);
        first.push_back(f);
    }
    const int32_t atoms = atom_count(), functors = functor_count();
    for (size_t k = 0; k < first.size(); ++k) EXPECT_EQ(error_builtin_functor(arities[k]), first[k]);
    EXPECT_EQ(interned_functor(interned_functor_id::deal_with_cut_1), func_lookup(0, 1, "$deal_with_cut"));
    EXPECT_EQ(atom_count(), atoms);
    EXPECT_EQ(functor_count(), functors);
}

}  // namespace
