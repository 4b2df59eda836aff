/*
 * Parses the result template afresh at each call, replaces its placeholders with one level's keys
 * and returns the outcome as scene JSON. ResultScene puts the camera first, then the filled
 * objects from ResultObjects, then the caller's extra ones; PlainScene is a fixed text with the
 * same camera and reads no file.
 */
#include "tests/scoring/result_scene.h"

#include <fstream>
#include <functional>

#include "tests/support/game_fixture.h"

namespace alefba::test_support {

nlohmann::json ResultObjects(const LevelKeys& keys) {
  std::ifstream in(GameFixture::GameContentDir() / "templates" / "level_result.json");
  nlohmann::json doc = nlohmann::json::parse(in);
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"{star_key}", keys.star}, {"{time_key}", keys.time},   {"{gate_key}", keys.gate},
      {"{scene}", keys.scene},   {"{next_scene}", keys.next}, {"{menu}", keys.menu}};
  // A std::function rather than auto, so that the lambda can call itself for nested values.
  std::function<void(nlohmann::json&)> fill = [&](nlohmann::json& j) {
    if (j.is_string()) {
      // A string that is exactly this placeholder becomes a JSON number, 8 and not "8".
      if (j.get<std::string>() == "{gate_number}")
        j = keys.gateNumber;
      else
        j = Substitute(j.get<std::string>(), texts);
    } else if (j.is_structured()) {
      for (auto& v : j) fill(v);
    }
  };
  nlohmann::json objects = doc.at("objects");
  fill(objects);
  return objects;
}

std::string ResultScene(const LevelKeys& keys, const nlohmann::json& extra) {
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back({{"name", "Main Camera"},
                     {"tag", "MainCamera"},
                     {"components", {{{"type", "Camera"}, {"orthographicSize", 4.5}}}}});
  for (auto& o : ResultObjects(keys)) objects.push_back(o);
  for (auto& o : extra) objects.push_back(o);
  return nlohmann::json{{"objects", objects}}.dump();
}

std::string PlainScene() {
  return R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "components": [
      {"type": "Camera", "orthographicSize": 4.5}]}]})";
}

}  // namespace alefba::test_support
