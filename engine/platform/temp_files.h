// Files written beside their final place and renamed into it once whole, so that a reader never
// sees half of one and two processes writing the same file do not mix their bytes; and scratch
// files, which a compile writes and reads back and which have no name in any folder.
#pragma once

#include <string>

// Creates a new, empty file for writing beside `beside`: its name is `beside` followed by a
// unique suffix ".PID-RANDOM.part" (the part of `beside` after its last "/" cut short when the
// whole would not fit in a file name), created exclusively (an existing file or link of that
// name is never opened) and locked while it exists. Returns its descriptor, or -1 with errno
// set; `name` gets its name. The file is removed when the process ends, normally or by a
// signal that a handler can see, unless it was taken away before (rename_temporary_file,
// remove_temporary_file). Before the first one in a folder, the temporary files that processes
// which no longer run left in that folder are removed (see remove_dead_temporaries).
int create_temporary_file(const std::string &beside, std::string &name);

// Renames a temporary file onto the file it was created beside, in the folder it was created in
// (also when that folder was renamed meanwhile), replacing a file or link of that name; false
// with errno set when it cannot, the temporary file staying as it was.
bool rename_temporary_file(const std::string &name);

// Removes a temporary file now.
void remove_temporary_file(const std::string &name);

// Whether the name is that of a temporary file this process created and still has.
bool is_temporary_file(const std::string &name);

// Removes, from the folder, the temporary files (names ending ".PID-RANDOM.part") of this user
// that a process which no longer runs left behind: regular files only (never a link), whose
// process PID does not exist and which no process holds locked. Those of a process that runs
// (or of a PID that another process now has) stay.
void remove_dead_temporaries(const std::string &folder);

// Creates a scratch file in the folder of `beside`: a file without a name (or whose name goes at
// once), so that nothing of it stays behind however the process ends and nothing done to the
// folder meanwhile reaches it. Returns a descriptor for writing, or -1 with errno set; `name`
// gets what names it for read_scratch_file and drop_scratch_file (no file has that name).
int create_scratch_file(const std::string &beside, std::string &name);

// Everything written to the scratch file so far, also after its descriptor was closed; false
// when there is no such scratch file or it cannot be read.
bool read_scratch_file(const std::string &name, std::string &text);

// Gives the scratch file's space back.
void drop_scratch_file(const std::string &name);

// Whether the name is that of a scratch file this process has.
bool is_scratch_file(const std::string &name);
