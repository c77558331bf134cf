// Text tests that work on files: each test gets a fresh temporary folder, and the streams it left
// open are closed and the folder removed afterwards.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "services/stream_builtins.h"
#include "text_fixture.h"

class file_text_test : public text_test {
protected:
    std::string dir;

    void SetUp() override {
        text_test::SetUp();
        char pattern[] = "/tmp/textio_files_XXXXXX";
        dir = mkdtemp(pattern);
    }

    void TearDown() override {
        for (int i = 3; i < STREAM_SLOTS; ++i)
            if (m->slots[i].kind != STREAM_FREE) call(b_dollar_close_1, {make_int(i)});
        text_test::TearDown();
        std::system(("rm -rf " + dir).c_str());
    }

    term_cell file(const std::string& name) { return atom((dir + "/" + name).c_str()); }

    // The bytes of the file, unchanged.
    std::string contents(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};
