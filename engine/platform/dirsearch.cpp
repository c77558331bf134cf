// Directory listing through opendir/readdir.
#include "platform/dirsearch.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

std::vector<directory_entry> list_directory(const std::string& directory,
                                            const std::string& pattern) {
    std::vector<directory_entry> found;
    // An empty directory name stands for the current one. A directory that cannot be opened yields
    // the empty list.
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // With no flags, wildcards also match names that begin with a dot.
        if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
        struct stat info {};
        const std::string path = (directory.empty() ? std::string(".") : directory) + "/" + name;
        // stat follows links, so a link to a directory counts as a directory. An entry that cannot
        // be examined counts as no directory.
        const bool is_dir = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        found.push_back({name, is_dir});
    }
    closedir(dir);
    return found;
}
