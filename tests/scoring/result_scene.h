// Lesson-like scenes for the scoring tests: the shipped result template filled for one level,
// under a camera, as the lesson generator does it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace alefba::test_support {

struct LevelKeys {
  std::string star = "c7", time = "t7", gate = "g8";
  int gateNumber = 8;
  std::string scene = "t", next = "next", menu = "menu";
};

// The objects of content/templates/level_result.json with the placeholders filled.
nlohmann::json ResultObjects(const LevelKeys& keys);

// A scene file: a camera, the filled template and `extra` objects.
std::string ResultScene(const LevelKeys& keys,
                        const nlohmann::json& extra = nlohmann::json::array());

// A scene with a camera and nothing else, to leave a lesson for.
std::string PlainScene();

}  // namespace alefba::test_support
