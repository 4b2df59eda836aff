// A one-scene fixture for the scoring tests: a camera, the test's objects and templates, and
// stored settings prepared before the scene starts.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/game_fixture.h"

namespace alefba::test_support {

struct ScoringScene {
  ScoringScene(const nlohmann::json& objects, const std::function<void(GameFixture&)>& before = {},
               const nlohmann::json& templates = nlohmann::json::object());
  bool Active(const std::string& path) const;
  PreferenceStore& prefs() const { return *game->prefs; }
  TempContent content;
  std::unique_ptr<GameFixture> game;
  bool ok = false;
};

}  // namespace alefba::test_support
