// `alefba check-content`: checks every letter file and lesson scene an author may have broken,
// and `--show` draws a letter with its strokes' regions as text for authoring.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace alefba {

class TextShaper;

// Problems found in one letter file (empty when it is sound). `file` names it in messages.
std::vector<std::string> CheckLetterFile(const std::filesystem::path& file, TextShaper& shaper);

// Runs the command; `args` are the words after "check-content". Returns the exit code.
int RunCheckContent(const std::vector<std::string>& args, const std::filesystem::path& contentDir,
                    std::ostream& out, std::ostream& err);

}  // namespace alefba
