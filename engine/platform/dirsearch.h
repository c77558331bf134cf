// Directory listing (file-name completion, settings-file search).
#pragma once

#include <string>
#include <vector>

struct directory_entry {
    std::string name;
    bool is_directory;
};

// The entries of `directory` whose names match the shell pattern `pattern` ("*" for all),
// without "." and "..". Empty when the directory cannot be read.
std::vector<directory_entry> list_directory(const std::string& directory,
                                            const std::string& pattern = "*");
