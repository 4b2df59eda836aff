// A child's name, the parent's phone and what the child did are the family's own: the files and
// folders the game makes for them are readable by their owner alone, whatever the umask.
#pragma once

#include <filesystem>

namespace alefba {

// Makes the folders of `dir` that do not exist yet, each readable and writable by its owner
// only; folders that exist keep their modes (a folder given on the command line is the user's).
void MakeOwnersFolders(const std::filesystem::path& dir);

// Gives a file the game has just made (it did not exist before it was opened) to its owner alone;
// SQLite gives its -wal and -shm files the database's mode.
void OwnersFileIfNew(const std::filesystem::path& file, bool existedBefore);

}  // namespace alefba
