/*
 * Finds the content folder by building a short ordered list of places and testing each on disk.
 * FindContentDir asks Linux's /proc for the running binary, and ContentDirCandidates turns that
 * path into folders without touching the disk itself.
 */
#include "app/content_dir.h"

#include <system_error>

#ifndef ALEFBA_CONTENT_FROM_BIN
#define ALEFBA_CONTENT_FROM_BIN "../share/alefba"
#endif

namespace alefba {

std::vector<std::filesystem::path> ContentDirCandidates(const std::filesystem::path& flag,
                                                        const std::filesystem::path& binary) {
  if (!flag.empty()) return {flag};
  if (binary.empty()) return {};
  std::filesystem::path bin = binary.parent_path();
  // Normalising is purely textual: a binary in /usr/bin gives /usr/share/alefba with the default
  // macro.
  return {bin / "content", (bin / ALEFBA_CONTENT_FROM_BIN).lexically_normal()};
}

std::filesystem::path FindContentDir(const std::filesystem::path& flag, std::string* error) {
  std::error_code ec;
  std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", ec);
  // With neither binary nor flag the list is empty, and the error then says "no folder".
  if (ec) binary.clear();
  std::string looked;
  for (const auto& dir : ContentDirCandidates(flag, binary)) {
    // Passing ec makes a folder that cannot be examined count as a miss instead of throwing.
    if (std::filesystem::is_regular_file(dir / "settings.json", ec)) return dir;
    looked += (looked.empty() ? "" : ", ") + dir.string();
  }
  if (error) {
    if (!flag.empty())
      *error = "--content " + flag.string() +
               ": no settings.json there (give the game's content folder)";
    else
      *error = "no game content found (looked in " +
               (looked.empty() ? std::string("no folder") : looked) +
               "); build it with cmake --build, or give --content DIR";
  }
  return {};
}

}  // namespace alefba
