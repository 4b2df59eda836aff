// `alefba check-content`: checks every letter file and lesson scene an author may have broken,
// and `--show` draws a letter with its strokes' regions as text for authoring.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace alefba {

class Scene;
class TextShaper;

// Problems found in one letter file (empty when it is sound). `file` names it in messages. Its
// dots are checked against the letter's ink centre lines in ../writing/ink_paths.json beside it,
// when that file is there.
std::vector<std::string> CheckLetterFile(const std::filesystem::path& file, TextShaper& shaper);

// Dots of a built lesson's dot-to-dot page that stand closer than two touch radii, each named with
// `letterFile`, where their places come from.
std::vector<std::string> CheckDotSpacing(Scene& scene, const std::string& letterFile);

// Runs the command; `args` are the words after "check-content". Returns the exit code.
int RunCheckContent(const std::vector<std::string>& args, const std::filesystem::path& contentDir,
                    std::ostream& out, std::ostream& err);

}  // namespace alefba
