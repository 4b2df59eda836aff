// Every scene the game ships loads without a mistake, and names only scenes that exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/scene.h"
#include "tests/support/game_fixture.h"

namespace alefba {
namespace {

using test_support::GameFixture;

std::vector<std::string> GameScenes() {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(GameFixture::GameContentDir() / "scenes"))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  // Directory order is unspecified; sorting makes failures come in the same order on every
  // machine.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GameScenes, EachLoadsCleanly) {
  GameFixture game;
  auto names = GameScenes();
  // Without this an empty or misplaced directory would pass, since the loop would have nothing to
  // check.
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) {
    std::string error;
    auto scene = game.engine->BuildScene(name, &error);
    // EXPECT lets the loop go on, so one run reports every scene that fails to build.
    EXPECT_NE(scene, nullptr) << name << ": " << error;
  }
}

TEST(GameScenes, SceneNamesInThemExist) {
  // Fields that name a scene to open, and the build's first scene.
  std::regex field(R"re("(sceneIndex|SceneName|scene|nextScene)"\s*:\s*"([^"]+)")re");
  auto names = GameScenes();
  for (const auto& name : names) {
    std::ifstream in(GameFixture::GameContentDir() / "scenes" / (name + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // The iterator points into `s`, so the text must be a named string that outlives the loop.
    for (std::sregex_iterator it(s.begin(), s.end(), field), end; it != end; ++it) {
      std::string target = (*it)[2];
      EXPECT_NE(std::find(names.begin(), names.end(), target), names.end())
          << name << " names a scene \"" << target << "\" that does not exist";
    }
  }
  std::ifstream settings(GameFixture::GameContentDir() / "settings.json");
  // value() supplies a fallback when the key is missing, so the mistake shows as a failed check
  // instead of an exception.
  std::string start = nlohmann::json::parse(settings).value("start_scene", "");
  EXPECT_NE(std::find(names.begin(), names.end(), start), names.end()) << "start_scene " << start;
}

}  // namespace
}  // namespace alefba
