// The standard operators: the operator table the engine starts with (its reader, its writer and
// current_op/3 see these and no others until op/3 changes them), and the table preproc starts
// from before it adds its own operators. Both read this one list, so that a clause cannot read
// one way in the engine and another way in preproc. Plain data: no code of the engine comes
// with it.
//
// The stage-0 compiler host reads the rows of this file as text (engine/pl/toc_host_swi.pl):
// keep one row per line, written {priority, "type", "name"}, names in C string syntax.
#pragma once

namespace logicore {

struct standard_operator {
    int priority;
    const char* type;  // fx, fy, xfx, xfy, yfx, xf or yf
    const char* name;
};

// A name with a prefix and an infix type has a row for each.
inline constexpr standard_operator standard_operators[] = {
    {1200, "xfx", ":-"},
    {1200, "xfx", "-->"},
    {1200, "fx", ":-"},
    {1200, "fx", "?-"},
    {1150, "fx", "mode"},
    {1150, "fx", "dynamic"},
    {1150, "fx", "meta_predicate"},
    {1150, "fx", "multifile"},
    {1150, "fx", "discontiguous"},
    {1150, "fx", "initialization"},
    {1100, "xfy", ";"},
    {1050, "xfy", "->"},
    {1050, "xfy", "*->"},
    {1000, "xfy", ","},
    {900, "fy", "\\+"},
    {700, "xfx", "="},
    {700, "xfx", "\\="},
    {700, "xfx", "=>"},
    {700, "xfx", "=="},
    {700, "xfx", "\\=="},
    {700, "xfx", "@<"},
    {700, "xfx", "@=<"},
    {700, "xfx", "@>"},
    {700, "xfx", "@>="},
    {700, "xfx", "=.."},
    {700, "xfx", "is"},
    {700, "xfx", "=:="},
    {700, "xfx", "=\\="},
    {700, "xfx", "<"},
    {700, "xfx", "=<"},
    {700, "xfx", ">"},
    {700, "xfx", ">="},
    {550, "xfy", ":"},
    {500, "yfx", "+"},
    {500, "yfx", "-"},
    {500, "yfx", "/\\"},
    {500, "yfx", "\\/"},
    {500, "yfx", "xor"},
    {400, "yfx", "*"},
    {400, "yfx", "/"},
    {400, "yfx", "//"},
    {400, "yfx", "rem"},
    {400, "yfx", "mod"},
    {400, "yfx", "div"},
    {400, "yfx", "<<"},
    {400, "yfx", ">>"},
    {200, "xfx", "**"},
    {200, "xfy", "^"},
    {200, "fy", "-"},
    {200, "fy", "+"},
    {200, "fy", "\\"},
    {100, "xfy", "@"},
    {950, "yf", "&"},
};

}  // namespace logicore
