/*
 * Writes scene "t", a camera followed by the caller's objects, and an empty scene "other" into a
 * temporary content folder, then starts a game on "t". The `before` hook runs once the game exists
 * but ahead of Start, so what it stores is there when the components start.
 */
#include "tests/scoring/star_scene.h"

namespace alefba::test_support {

ScoringScene::ScoringScene(const nlohmann::json& objects,
                           const std::function<void(GameFixture&)>& before,
                           const nlohmann::json& templates) {
  nlohmann::json all = nlohmann::json::array();
  all.push_back({{"name", "Main Camera"},
                 {"tag", "MainCamera"},
                 {"components", {{{"type", "Camera"}, {"orthographicSize", 4.5}}}}});
  for (auto& o : objects) all.push_back(o);
  nlohmann::json scene = {{"objects", all}};
  if (!templates.empty()) scene["templates"] = templates;
  content.WriteScene("t", scene.dump());
  content.WriteScene("other", nlohmann::json{{"objects", nlohmann::json::array()}}.dump());
  game = std::make_unique<GameFixture>(content.Dir());
  if (before) before(*game);
  ok = game->Start("t");
}

bool ScoringScene::Active(const std::string& path) const {
  GameObject* o = game->Object(path);
  // A path that names no object counts as not active.
  return o && o->ActiveInHierarchy();
}

}  // namespace alefba::test_support
