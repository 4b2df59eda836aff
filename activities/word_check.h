// Checks content/words.json against the curriculum: each word lesson's word, texts, picture,
// letter and part sizes, and above all that a word uses only letters traced before its lesson
// and holds the letter its lesson teaches.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace alefba {

// The 32 letters of the Persian alphabet, in teaching order's alphabet (UTF-8 each).
const std::vector<std::string>& PersianLetters();

// Problems found in `doc` (the parsed words file, named `file` in messages) for `curriculum`
// (the parsed curriculum.json). `pictures` is the folder of the word pictures; empty skips
// the test that each picture exists. Every message names the file, the lesson, the field and
// the fix.
std::vector<std::string> CheckWords(const nlohmann::json& doc, const nlohmann::json& curriculum,
                                    const std::string& file,
                                    const std::filesystem::path& pictures = {});

// Reads and checks a words file.
std::vector<std::string> CheckWordsFile(const std::filesystem::path& file,
                                        const nlohmann::json& curriculum,
                                        const std::filesystem::path& pictures = {});

}  // namespace alefba
