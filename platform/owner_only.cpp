/*
 * Makes folders and files private to their owner through std::filesystem, passing an error_code to
 * the calls so that a failure there is ignored rather than thrown.
 */
#include "platform/owner_only.h"

#include <system_error>
#include <vector>

namespace alefba {

namespace fs = std::filesystem;

void MakeOwnersFolders(const fs::path& dir) {
  std::error_code ec;
  // Gathered before create_directories runs, because afterwards new folders look like old ones.
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir, ec);
  for (const fs::path& p : missing) fs::permissions(p, fs::perms::owner_all, ec);
}

void OwnersFileIfNew(const fs::path& file, bool existedBefore) {
  if (existedBefore) return;
  std::error_code ec;
  if (fs::exists(file, ec))
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
}

}  // namespace alefba
