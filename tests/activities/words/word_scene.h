// A small word lesson for the word-game tests: a camera, the shipped result template, a mascot,
// the page-change animator and four pages "Part1".."Part4", each with its GameManager (on
// "PartN/GameManager", which also carries the heart Text) and the page's plain objects, named
// as below. One page starts active.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "activities/words/game_manager.h"
#include "tests/support/game_fixture.h"

namespace alefba::test_support {

struct WordPage {
  int puzzles = 3;
  int hearts = 3;
  nlohmann::json manager = nlohmann::json::object();  // more GameManager fields
  nlohmann::json children = nlohmann::json::array();  // more objects on the page
  bool textOnChild = false;  // the heart Text on a child "Hearts" of the GameManager object instead
};

struct WordSceneSpec {
  WordPage pages[4];
  int firstPage = 1;  // the page that starts active
};

// The page's plain objects: "Word", "Kalame", "Maani", "Jomle", "MaaniJomle", "Floating",
// "Kamrang", "BackSnd", "LoseSound", "ReplayButton", "BackTopart", "FadeHeart",
// "FadeHeartCounter", "Cheer" (mivowinVoice) and "Replay" (an Animator with the bool "anim").
// Top level: "Mascot" (a Skeleton with normal, win, sad, happy, idle), "ChangeAnim" (an
// Animator with "anim1".."anim3"), "Sounds/Win", "Sounds/Lose", "Sounds/Voice".
std::string WordScene(const WordSceneSpec& spec);

// A lesson scene started on a fresh fixture, with its stored settings prepared by `before`.
struct WordLesson {
  explicit WordLesson(const WordSceneSpec& spec = {},
                      const std::function<void(PreferenceStore&)>& before = {});
  GameManager& Page(int n) const;
  GameObject* Obj(const std::string& path) const { return game->Object(path); }
  bool Active(const std::string& path) const;
  int Coins() const;
  // Runs single frames until `done` holds; false after `limit` seconds.
  bool FramesUntil(const std::function<bool()>& done, double limit = 5) {
    return game->RunUntil(done, limit);
  }
  void TapAt(Vec2 world) { game->Tap(game->ScreenOf(world)); }
  int Plays(const std::string& path) const;

  TempContent content;
  std::unique_ptr<GameFixture> game;
  bool ok = false;
};

}  // namespace alefba::test_support
