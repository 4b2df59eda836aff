/*
 * Builds the JSON text of a four-page word lesson and runs it on a fixture for tests to drive.
 * WordScene takes the parsed result template, appends the shared objects and then the four pages,
 * and returns the dumped text. WordLesson writes that text as scene "t", opens a fixture on the
 * same directory, lets the caller prepare the stored settings and then starts the scene. Its
 * lookups go by object path, so the names built into the scene and the paths used afterwards have
 * to agree.
 */
#include "tests/activities/words/word_scene.h"

#include "engine/media/audio_source.h"
#include "tests/scoring/result_scene.h"

namespace alefba::test_support {

namespace {
using nlohmann::json;

json Plain(const std::string& name, bool active = true) {
  return {{"name", name}, {"active", active}};
}

json Clip(const std::string& name) {
  return {{"name", name}, {"length", 1}, {"tracks", json::array()}};
}

json Sound(const std::string& name) {
  return {{"name", name},
          {"components", {{{"type", "AudioSource"}, {"clip", "sounds/click.ogg"}}}}};
}

// The paths with the prefix p stay inside this page, while "ChangeAnim" and "Mascot" are top-level
// objects that the pages share. The page number also becomes part of a field name: page 2 gets
// "move2": true.
json Page(int n, const WordPage& page, bool active) {
  std::string p = "Part" + std::to_string(n) + "/";
  json manager = {{"type", "GameManager"},
                  {"Timer", "Timer"},
                  {"lastPart", "Part" + std::to_string(n)},
                  {"ChangePartAnim", "ChangeAnim"},
                  {"move" + std::to_string(n), true},
                  {"PuzzleCount", page.puzzles},
                  {"heart", page.hearts},
                  {"word", p + "Word"},
                  {"BackSnd", p + "BackSnd"},
                  {"FadeHeart", p + "FadeHeart"},
                  {"FadeHeartCounter", p + "FadeHeartCounter"},
                  {"LoseSound", p + "LoseSound"},
                  {"ReplayButton", p + "ReplayButton"},
                  {"BackTopart", p + "BackTopart"},
                  {"kamrang", p + "Kamrang"},
                  {"mivowinVoice", p + "Cheer"},
                  {"FloatingWord", p + "Floating"},
                  {"kalame", p + "Kalame"},
                  {"maani", p + "Maani"},
                  {"jomle", p + "Jomle"},
                  {"maaniJomle", p + "MaaniJomle"},
                  {"replay", p + "Replay"},
                  {"winAnimation", "Mascot"}};
  // Page 3 names "Part4" as its successor; page 4 gets no "newPart", since there is no fifth page.
  if (n < 4) manager["newPart"] = "Part" + std::to_string(n + 1);
  // The spec's fields go in last, so they replace defaults of the same name: a "heart" given here
  // wins over page.hearts. This has to come before holder is built, because holder takes a copy of
  // manager.
  for (auto& [k, v] : page.manager.items()) manager[k] = v;
  json text = {{"type", "Text"}, {"fontSize", 0.5}};
  json holder = {{"name", "GameManager"}, {"components", {manager}}};
  if (page.textOnChild)
    holder["children"] = {{{"name", "Hearts"}, {"position", {0.5, 0.5}}, {"components", {text}}}};
  else
    holder["components"].push_back(text);
  // The objects made with false start hidden, so a test that finds one active knows that something
  // switched it on.
  json children = json::array({holder,
                               Plain("Word"),
                               Plain("Kalame", false),
                               Plain("Maani", false),
                               Plain("Jomle", false),
                               Plain("MaaniJomle", false),
                               Plain("Floating"),
                               Plain("Kamrang"),
                               Plain("BackSnd", false),
                               Plain("LoseSound", false),
                               Plain("ReplayButton", false),
                               Plain("BackTopart", false),
                               Plain("FadeHeart"),
                               Plain("FadeHeartCounter"),
                               Plain("Cheer", false),
                               {{"name", "Replay"},
                                {"components",
                                 {{{"type", "Animator"},
                                   {"states", {{{"name", "still"}}}},
                                   {"parameters", {{{"name", "anim"}, {"type", "bool"}}}}}}}}});
  for (auto& c : page.children) children.push_back(c);
  return {{"name", "Part" + std::to_string(n)},
          {"active", active},
          {"position", {1, 2}},
          {"children", children}};
}
}  // namespace

std::string WordScene(const WordSceneSpec& spec) {
  json scene = json::parse(ResultScene(LevelKeys{}));
  // This is a reference into scene, so what is pushed here ends up in the dumped text; a copy
  // would lose it.
  json& objects = scene["objects"];
  json anims = json::array();
  for (const char* a : {"idle", "normal", "win", "sad", "happy"}) anims.push_back(Clip(a));
  objects.push_back(
      {{"name", "Mascot"},
       {"components", {{{"type", "Skeleton"}, {"animation", "normal"}, {"animations", anims}}}}});
  json params = json::array();
  for (const char* a : {"anim1", "anim2", "anim3"})
    params.push_back({{"name", a}, {"type", "bool"}});
  objects.push_back(
      {{"name", "ChangeAnim"},
       {"components",
        {{{"type", "Animator"}, {"states", {{{"name", "still"}}}}, {"parameters", params}}}}});
  objects.push_back(
      {{"name", "Sounds"}, {"children", {Sound("Win"), Sound("Lose"), Sound("Voice")}}});
  // Pages count from 1 and the array from 0, so "Part1" comes from pages[0]. A firstPage outside 1
  // to 4 leaves the four pages inactive.
  for (int n = 1; n <= 4; ++n) objects.push_back(Page(n, spec.pages[n - 1], n == spec.firstPage));
  return scene.dump();
}

WordLesson::WordLesson(const WordSceneSpec& spec,
                       const std::function<void(PreferenceStore&)>& before) {
  // The order matters: the scene file is there before the fixture opens the directory, and
  // `before` needs the fixture's preferences but has to run ahead of Start for the scene to begin
  // with them.
  content.WriteScene("t", WordScene(spec));
  game = std::make_unique<GameFixture>(content.Dir());
  if (before) before(*game->prefs);
  ok = game->Start("t");
  if (ok) game->Frame();
}

// Needs a started scene and n from 1 to 4, as the lookup is dereferenced directly.
GameManager& WordLesson::Page(int n) const {
  return *game->Object("Part" + std::to_string(n) + "/GameManager")->Get<GameManager>();
}

// A missing object also gives false, so a false answer does not prove that the path exists.
bool WordLesson::Active(const std::string& path) const {
  GameObject* o = game->Object(path);
  return o && o->ActiveInHierarchy();
}

int WordLesson::Coins() const { return game->prefs->GetInt("coins"); }

// Gives -1 when the object or its AudioSource is missing, which keeps a wrong path apart from a
// sound with 0 plays.
int WordLesson::Plays(const std::string& path) const {
  GameObject* o = game->Object(path);
  AudioSource* a = o ? o->Get<AudioSource>() : nullptr;
  return a ? a->PlayCount() : -1;
}

}  // namespace alefba::test_support
