// Files written beside their final place and renamed into it once whole, so that a reader never
// sees half of one and two processes writing the same file do not mix their bytes.
#pragma once

#include <string>

// Creates a new, empty file for writing beside `beside`: its name is `beside` followed by a
// unique suffix ending in ".part", created exclusively (an existing file or link of that name is
// never opened). Returns its descriptor, or -1 with errno set; `name` gets its name. The file is
// removed when the process ends, unless it was taken away before (rename_temporary_file,
// remove_temporary_file).
int create_temporary_file(const std::string &beside, std::string &name);

// Renames a temporary file onto `target` (replacing a file or link of that name); false with
// errno set when it cannot, the temporary file staying as it was.
bool rename_temporary_file(const std::string &name, const std::string &target);

// Removes a temporary file now.
void remove_temporary_file(const std::string &name);

// Whether the name is that of a temporary file this process created and still has.
bool is_temporary_file(const std::string &name);
