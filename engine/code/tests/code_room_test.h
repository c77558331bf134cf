// The fixture of the code room's tests: each test starts on an empty code zone (no predicate
// has code, nothing released, no compiled-in-place blocks) with the code settings as at
// start-up, whatever the tests before it in the same process loaded or set.
#pragma once

#include "code/code_state.h"
#include "code/code_zone.h"
#include "emulator/tests/engine_harness.h"

class code_room_test : public engine_test {
protected:
    void SetUp() override
    {
        engine_test::SetUp();
        reset_code_zone(1 << 20);
        reset_code_state();
    }
};
