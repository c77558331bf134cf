// Settings and debugger flags. Each setting is kept by the part of the engine that uses it; the
// built-ins translate between the atoms of the logic-program side and those values.
#include "services/flag_builtins.h"

#include <cstring>

#include "code/code_zone.h"
#include "code/loader.h"
#include "core/emulator_state.h"
#include "services/builtin_args.h"
#include "services/line_editor.h"
#include "services/stream_slots.h"
#include "services/writer.h"
#include "code/code_state.h"
#include "services/services_state.h"
#include "services/sockets.h"

namespace {

enum : int32_t { FLAG_UNDEFINED = 0, FLAG_QUIET = 1, FLAG_LINE_EDITOR = 2, FLAG_OVERWRITE = 3, FLAG_CODE_GC = 4, FLAG_DEPTH = 5, FLAG_INPUT_INTERRUPTED = 6,
                 FLAG_DOUBLE_QUOTES = 7, FLAG_CHAR_CONVERSION = 8, FLAG_CONVERSION_TABLE = 9,
                 FLAG_TERMINAL_INPUT = 10, FLAG_BATCH = 11, FLAG_SOCKET_FAILURE_CAUSE = 12,
                 FLAG_SOCKET_FAILURE_TEXT = 13, FLAG_SILENT_SYNTAX_ERRORS = 14 };

// Pairs an atom name with the integer that a setting stores. The tables below are searched
// linearly, name to value and value to name.
struct named_value {
    const char *name;
    int value;
};

// No name maps to 2, so for a stored mode of 2, name_of_value gives null and get_flag binds
// nothing.
constexpr named_value UNDEFINED_MODES[] = {{"warn", 0}, {"fail", 1}, {"trace", 3}, {"error", 4}};
constexpr named_value YES_NO[] = {{"yes", 1}, {"no", 0}};
constexpr named_value OVERWRITE_MODES[] = {{"ask", 0}, {"overwrite", 1}, {"exception", 2}};
constexpr named_value QUOTED_TEXT_FORMS[] = {{"codes", 0}, {"chars", 1}, {"atom", 2}};
constexpr named_value ON_OFF[] = {{"on", 1}, {"off", 0}};

// Fails on anything but an atom and leaves *value untouched. Names are compared as text, so the
// first entry with that name wins; for example, fail in UNDEFINED_MODES gives 1.
template <size_t N>
bool value_of_name(const named_value (&table)[N], term_cell atom, int *value) {
    if (!is_atom(atom)) return false;
    for (const named_value &e : table)
        if (std::strcmp(atom_cell_name(atom), e.name) == 0) {
            *value = e.value;
            return true;
        }
    return false;
}

// Returns the first entry holding the value, or null when none does; bind_name turns null into
// "bind nothing".
template <size_t N>
const char *name_of_value(const named_value (&table)[N], int value) {
    for (const named_value &e : table)
        if (e.value == value) return e.name;
    return nullptr;
}

// A code of the conversion table: 1 to 255 (an atom's name cannot hold a NUL).
bool conversion_code(term_cell t, int *code) {
    // Both tests come before *code is written, so on failure the caller's variable is unchanged;
    // for example, 0 and 256 fail and 65 passes.
    if (!is_int(t) || int_value(t) < 1 || int_value(t) > 255) return false;
    *code = int_value(t);
    return true;
}

// Value From-To with two codes: the reader converts From to To from now on.
int set_conversion(term_cell value) {
    // Cell 0 of a structure is its header and its arguments are at 1 and 2. Only the arity is
    // checked, so any binary functor such as 97-98 or f(97,98) is accepted.
    if (!is_structure(value) || structure_arity(*cell_ptr(value)) != 2) return 0;
    int from, to;
    if (!conversion_code(deref(cell_ptr(value)[1]), &from) ||
        !conversion_code(deref(cell_ptr(value)[2]), &to))
        return 0;
    // For 97-98, entry 97 now holds 98 and replaces what was there before.
    services_state.char_conversion[from] = static_cast<uint8_t>(to);
    return 1;
}

// Value From-To with From a code: To is bound to the code the reader converts From to.
int get_conversion(machine *m, term_cell value) {
    // To must be an unbound variable. A To that is already bound fails even when it equals the
    // stored code, because it is never compared.
    if (!is_structure(value) || structure_arity(*cell_ptr(value)) != 2) return 0;
    int from;
    if (!conversion_code(deref(cell_ptr(value)[1]), &from)) return 0;
    const term_cell to = deref(cell_ptr(value)[2]);
    if (!is_unbound(to)) return 0;
    bind_variable(m, cell_ptr(to), make_int(services_state.char_conversion[from]));
    return 1;
}

// Returns 1 only after the value has been checked and stored. It returns 0, storing nothing, when
// the value is not in the flag's table or the flag number has no case here. INPUT_INTERRUPTED,
// TERMINAL_INPUT, BATCH and both socket flags have no case, so they can only be read.
int set_flag(machine *m, int32_t flag, term_cell value) {
    int v;
    switch (flag) {
    case FLAG_UNDEFINED:
        if (!value_of_name(UNDEFINED_MODES, value, &v)) return 0;
        m->undefined_predicate_mode = v;
        return 1;
    case FLAG_QUIET:
        if (!value_of_name(YES_NO, value, &v)) return 0;
        quiet_flag = v;
        return 1;
    case FLAG_LINE_EDITOR:
        if (!value_of_name(YES_NO, value, &v)) return 0;
        services_state.line_editor_enabled = v != 0;
        return 1;
    case FLAG_OVERWRITE:
        if (!value_of_name(OVERWRITE_MODES, value, &v)) return 0;
        code_state.overwrite_option = v;
        return 1;
    case FLAG_CODE_GC:
        if (!value_of_name(YES_NO, value, &v)) return 0;
        code_state.codegc_flag = v;
        return 1;
    case FLAG_DEPTH:
        // Any integer is stored as it is.
        if (!is_int(value)) return 0;
        services_state.write_depth_limit = int_value(value);
        return 1;
    case FLAG_DOUBLE_QUOTES:
        if (!value_of_name(QUOTED_TEXT_FORMS, value, &v)) return 0;
        // The table's values are cast straight to the enum, so their order must match the
        // enumerators of quoted_text.
        services_state.double_quotes = static_cast<services_room_state::quoted_text>(v);
        return 1;
    case FLAG_CHAR_CONVERSION:
        if (!value_of_name(ON_OFF, value, &v)) return 0;
        services_state.char_conversion_on = v != 0;
        return 1;
    // set_conversion does its own checks and returns 0 or 1.
    case FLAG_CONVERSION_TABLE: return set_conversion(value);
    case FLAG_SILENT_SYNTAX_ERRORS:
        if (!value_of_name(YES_NO, value, &v)) return 0;
        services_state.silent_syntax_errors = v != 0;
        return 1;
    default: return 0;
    }
}

// A null name, meaning a stored value without a table entry, binds nothing and still succeeds. The
// caller has already made sure var is unbound.
int bind_name(machine *m, term_cell var, const char *name) {
    if (name != nullptr) bind_variable(m, cell_ptr(var), atom_cell(0, name));
    return 1;
}

// Reads a setting into Value. It binds an unbound variable; for the overwrite flag it can also
// test an atom, and for the conversion table it takes a From-To structure.
int get_flag(machine *m, int32_t flag, term_cell value) {
    // With an atom for the overwrite flag the value is tested, not bound: overwrite succeeds only
    // while overwrite_option is 1.
    if (flag == FLAG_OVERWRITE && is_atom(value)) {
        int v;
        return value_of_name(OVERWRITE_MODES, value, &v) && v == code_state.overwrite_option ? 1 : 0;
    }
    // This case is handled before the unbound test because its value is a From-To structure, not a
    // variable.
    if (flag == FLAG_CONVERSION_TABLE) return get_conversion(m, value);
    // Every other flag needs an unbound variable; a bound value fails even when it names the
    // current setting.
    if (!is_unbound(value)) return 0;
    switch (flag) {
    case FLAG_UNDEFINED: return bind_name(m, value, name_of_value(UNDEFINED_MODES, m->undefined_predicate_mode));
    case FLAG_QUIET: return bind_name(m, value, quiet_flag ? "yes" : "no");
    case FLAG_LINE_EDITOR: return bind_name(m, value, services_state.line_editor_enabled ? "yes" : "no");
    case FLAG_OVERWRITE: return bind_name(m, value, name_of_value(OVERWRITE_MODES, code_state.overwrite_option));
    case FLAG_CODE_GC: return bind_name(m, value, code_state.codegc_flag ? "yes" : "no");
    // The depth is bound as an integer, so it does not go through bind_name.
    case FLAG_DEPTH: bind_variable(m, cell_ptr(value), make_int(services_state.write_depth_limit)); return 1;
    case FLAG_INPUT_INTERRUPTED: return bind_name(m, value, services_state.input_interrupted ? "yes" : "no");
    case FLAG_DOUBLE_QUOTES:
        return bind_name(m, value, name_of_value(QUOTED_TEXT_FORMS, static_cast<int>(services_state.double_quotes)));
    case FLAG_CHAR_CONVERSION: return bind_name(m, value, services_state.char_conversion_on ? "on" : "off");
    case FLAG_TERMINAL_INPUT: return bind_name(m, value, standard_input_is_terminal() ? "yes" : "no");
    case FLAG_BATCH: return bind_name(m, value, services_state.batch_mode ? "yes" : "no");
    case FLAG_SILENT_SYNTAX_ERRORS:
        return bind_name(m, value, services_state.silent_syntax_errors ? "yes" : "no");
    // Why the last socket operation failed; none (and '') when the system refused nothing.
    case FLAG_SOCKET_FAILURE_CAUSE:
        return bind_name(m, value, last_socket_failure() ? last_socket_failure()->cause.c_str() : "none");
    case FLAG_SOCKET_FAILURE_TEXT:
        return bind_name(m, value, last_socket_failure() ? last_socket_failure()->text.c_str() : "");
    default: return 0;
    }
}

// The functor a predicate argument of debug/2 names: an atom Name/0 in its module, a structure's
// own functor; -1 for anything else.
int32_t predicate_functor(term_cell arg) {
    // An atom is looked up as a functor of arity 0, under the module and name kept in its atom
    // entry.
    if (is_atom(arg)) {
        const atom_entry *a = atom_entry_of(atom_number_of(arg));
        return func_lookup(a->module, 0, a->name);
    }
    if (is_structure(arg)) return header_functor(*cell_ptr(arg));
    return -1;
}

// Op 6 clears and op 7 sets the FUNCTOR_SPIED bit and then succeeds. Op 17 returns
// lacks_debug_entry. Any other op, such as 16 from b_debug_2, succeeds only when the bit is set.
// flags refers directly into functab, so the change is seen by every user of that functor.
int spy_operation(int32_t op, term_cell arg) {
    const int32_t f = predicate_functor(arg);
    // An unrecognised argument fails before functab is indexed.
    if (f < 0) return 0;
    unsigned char &flags = functab[f].flags;
    if (op == 6) flags &= static_cast<unsigned char>(~FUNCTOR_SPIED);
    else if (op == 7) flags |= FUNCTOR_SPIED;
    else if (op == 17) return lacks_debug_entry(f);
    else return (flags & FUNCTOR_SPIED) != 0;
    return 1;
}

}  // namespace

// Mode and Flag must be integers, and Value is dereferenced only after that check. For example,
// $prolog_flag(0, 5, 20) sets the write depth to 20, and $prolog_flag(1, 1, Q) binds Q to yes or
// no.
int b_dollar_prolog_flag_3(machine *m) {
    const term_cell mode = builtin_deref(m, 1), flag = builtin_deref(m, 2);
    if (!is_int(mode) || !is_int(flag)) return 0;
    const term_cell value = builtin_deref(m, 3);
    switch (int_value(mode)) {
    case 0: return set_flag(m, int_value(flag), value);
    case 1: return get_flag(m, int_value(flag), value);
    default: return 0;
    }
}

// Op must be an integer. Setting debug_debug_flag, debug_leap_flag or debug_skip_flag to 1 also
// clears debug_trace_flag, and setting the trace flag clears the debug flag. Ops 14 and 15 are
// tests that succeed when their setting is nonzero. Any other unknown op, such as 12, changes
// nothing and succeeds.
int b_debug_2(machine *m) {
    const term_cell op = builtin_deref(m, 1);
    if (!is_int(op)) return 0;
    switch (int_value(op)) {
    case 0: emulator_state.debug_debug_flag = 0; break;
    case 1: emulator_state.debug_debug_flag = 1; emulator_state.debug_trace_flag = 0; break;
    case 2: emulator_state.debug_trace_flag = 0; break;
    case 3: emulator_state.debug_trace_flag = 1; emulator_state.debug_debug_flag = 0; break;
    case 4: code_state.debug_code_setting = 0; break;
    case 5: code_state.debug_code_setting = 1; break;
    case 6:
    case 7:
    case 16:
    // Only these ops read argument 2; all other ops ignore it.
    case 17: return spy_operation(int_value(op), builtin_deref(m, 2));
    case 8: emulator_state.debug_leap_flag = 0; break;
    case 9: emulator_state.debug_leap_flag = 1; emulator_state.debug_trace_flag = 0; break;
    case 10: emulator_state.debug_skip_flag = 0; break;
    case 11: emulator_state.debug_skip_flag = 1; emulator_state.debug_trace_flag = 0; break;
    case 13: emulator_state.debug_trace_flag = 0; break;
    case 14: return code_state.debug_code_setting != 0;
    case 15: return emulator_state.debug_leap_flag != 0;
    default: break;
    }
    return 1;
}

// --- binding to the built-in instructions -----------------------------------------------------
