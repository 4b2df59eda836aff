// Where the game's content is (scenes, art, sounds, fonts, settings.json).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace alefba {

// The folders looked at, in order: `flag` (--content) alone when given; else `content` beside
// the binary (a build folder), then the install prefix's share/alefba beside its bin/.
std::vector<std::filesystem::path> ContentDirCandidates(const std::filesystem::path& flag,
                                                        const std::filesystem::path& binary);

// The first candidate holding settings.json; empty with *error naming every place looked at.
std::filesystem::path FindContentDir(const std::filesystem::path& flag, std::string* error);

}  // namespace alefba
