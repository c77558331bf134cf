// The services room's settings and what its built-ins keep between calls. Start-up options and
// flag built-ins set them; tests put them back with the reset.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct line_editor;

struct services_room_state {
    // Depth beyond which terms are written as " ... "; -1 means no limit.
    int write_depth_limit = -1;
    // Whether standard input is read through the line editor when it is a terminal.
    bool line_editor_enabled = true;
    // The editor that standard-input refills use, while start-up keeps one.
    line_editor *active_line_editor = nullptr;
    // Whether the prompt is shown before reading from a terminal, and its text.
    bool prompting_enabled = true;
    std::string prompt_text;
    // True when the last read of an interactive standard input was cut short by an interrupt: the
    // read saw an end of input that is none (it is not kept in the buffer), and the interrupt is
    // served at the next heap test. Cleared when the next term read starts.
    bool input_interrupted = false;
    // --batch: nobody is there to answer, so a file of the command line that cannot be
    // consulted ends the run with status 1.
    bool batch_mode = false;
    // While set, the reader reports no syntax error (the read still fails): listing/0,1 reads
    // the loaded sources again without repeating what their consult said about them.
    bool silent_syntax_errors = false;
    // What the last load of a user's file gave (statistics/2 reports it).
    int last_user_load_result = 0;
    // What the reader makes of double-quoted text.
    enum class quoted_text : uint8_t { codes, chars, atom };
    quoted_text double_quotes = quoted_text::codes;
    // The reader's character conversion: applied to the characters outside quoted text while
    // `char_conversion_on`; every character maps to itself until char_conversion/2 says else.
    bool char_conversion_on = false;
    std::array<uint8_t, 256> char_conversion = identity_conversion();

    static constexpr std::array<uint8_t, 256> identity_conversion() {
        std::array<uint8_t, 256> table{};
        for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
        return table;
    }
};
extern services_room_state services_state;
// Puts the settings back as they are at start-up.
void reset_services_state();
