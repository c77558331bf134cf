// Scratch files of the table store's tests: one name per process and test, since CTest runs the
// tests of one program side by side.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tablestore_test {

inline std::vector<std::string>& scratchFiles() {
    static std::vector<std::string> files;
    return files;
}

inline std::string scratchPath(const std::string& name) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = ::testing::TempDir() + "tablestore_" + std::to_string(getpid()) + "_" +
                             (test ? test->name() : "") + "_" + name;
    scratchFiles().push_back(path);
    return path;
}

// Called when a test ends.
inline void removeScratchFiles() {
    for (const std::string& path : scratchFiles()) std::remove(path.c_str());
    scratchFiles().clear();
}

}  // namespace tablestore_test
