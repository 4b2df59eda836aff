// The shipped word lessons played from their scene data: every lesson finishes under the
// automatic player with three stars, its gate opened, a coin award per won part and the heart
// scores of a faultless play, and speaks one voice at a time; played with wrong answers first, a
// lesson loses hearts, shows the loss display and still comes to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "activities/autoplay.h"
#include "activities/words/game_manager.h"
#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/media/audio_source.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_game.h"

namespace alefba {
namespace {
using test_support::GameFixture;

struct WordLevel {
  int number;
  std::string scene, word, part3, starKey, gateKey;
  int gateNumber;
};

void PrintTo(const WordLevel& l, std::ostream* os) {
  *os << "level " << l.number << " (" << l.part3 << ")";
}

std::vector<WordLevel> WordLevels() {
  std::ifstream cin(GameFixture::GameContentDir() / "curriculum.json");
  auto curriculum = nlohmann::json::parse(cin);
  std::ifstream win(GameFixture::GameContentDir() / "words.json");
  auto words = nlohmann::json::parse(win);
  std::vector<WordLevel> out;
  for (auto& l : curriculum["levels"]) {
    if (l["kind"] != "word") continue;
    WordLevel w{l["number"], l["scene"], "", "", l["star_key"], l["gate_key"], l["gate_number"]};
    for (auto& e : words["lessons"])
      if (e["level"] == w.number) w.word = e["kalame"], w.part3 = e["part3"];
    out.push_back(w);
  }
  return out;
}

GameManager* Page(GameFixture& game, int part) {
  GameObject* o = game.Object("Pages/Part" + std::to_string(part) + "/GameManager");
  return o ? o->Get<GameManager>() : nullptr;
}

struct Played {
  bool finished = false;
  double stoppedAt = 0;
  std::vector<int> coinSteps;  // each rise of "coins", in order
};

// Plays the current scene until the level timer has rated the play (4 s after it stopped).
Played Autoplay(GameFixture& game, bool mistakes, double limit = 120,
                const std::function<void()>& afterFrame = {}) {
  Autoplayer player(*game.engine, mistakes);
  Played out;
  int coins = game.prefs->GetInt("coins");
  double end = game.engine->Time() + limit;
  while (game.engine->Time() < end) {
    player.BeforeFrame();
    game.Frame();
    if (afterFrame) afterFrame();
    int now = game.prefs->GetInt("coins");
    if (now != coins) out.coinSteps.push_back(now - coins), coins = now;
    if (!out.finished && game.FirstEvent("log", "timer stop")) {
      out.finished = true;
      out.stoppedAt = game.engine->SceneTime();
      end = std::min(end, game.engine->Time() + 5);  // the rating, and part 4's coins
    }
  }
  return out;
}

class EveryWordLevel : public ::testing::TestWithParam<WordLevel> {};

TEST_P(EveryWordLevel, FinishesUnderTheAutomaticPlayer) {
  const WordLevel& level = GetParam();
  GameFixture game;
  ASSERT_TRUE(game.Start(level.scene)) << "level " << level.number;
  Played play = Autoplay(game, false);
  ASSERT_TRUE(play.finished) << "level " << level.number << " (" << level.word
                             << ") did not finish";
  EXPECT_EQ(game.prefs->GetInt(level.starKey), 3) << level.starKey;
  EXPECT_EQ(game.prefs->GetInt(level.gateKey), level.gateNumber) << level.gateKey;
  // One award of 1 or 2 coins for each of the four parts.
  ASSERT_EQ(play.coinSteps.size(), 4u) << ::testing::PrintToString(play.coinSteps);
  for (int step : play.coinSteps) EXPECT_TRUE(step == 1 || step == 2) << step;
  // No heart lost: parts 1 and 3 score 500, parts 2 and 4 write nothing for three hearts.
  EXPECT_EQ(game.prefs->GetInt("heartsScore1"), 500);
  EXPECT_FALSE(game.prefs->HasKey("heartsScore2"));
  EXPECT_EQ(game.prefs->GetInt("heartsScore3"), 500);
  EXPECT_FALSE(game.prefs->HasKey("heartsScore4"));
  // The result panel shows the coins the last part paid too.
  GameObject* won = game.Object("ResultPanel/YouWin");
  ASSERT_NE(won, nullptr);
  EXPECT_TRUE(won->ActiveInHierarchy());
  // Played at a child's pace, well inside the three-star time.
  EXPECT_LT(play.stoppedAt, 55) << "level " << level.number;
  for (auto& e : game.EventsOf("error")) ADD_FAILURE() << e.text;
}

// The clips the narration makes (its own list), whatever the scenes call them.
const std::set<std::string>& NarrationClips() {
  static const std::set<std::string> clips = [] {
    std::set<std::string> out;
    auto r =
        test_support::RunCommand(std::string(ALEFBA_SOURCE_DIR) + "/scripts/make_narration --list");
    std::istringstream in(r.out);
    for (std::string name; std::getline(in, name);)
      if (!name.empty()) out.insert("sounds/" + name);
    return out;
  }();
  return clips;
}

// The scene's sources of narration clips.
std::vector<AudioSource*> Voices(GameFixture& game) {
  std::vector<AudioSource*> out;
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    for (auto& c : o.Components())
      if (auto* a = dynamic_cast<AudioSource*>(c.get()); a && a->clip)
        if (NarrationClips().count(a->clip->name)) out.push_back(a);
    for (auto& child : o.Children()) walk(*child);
  };
  walk(game.engine->ActiveScene()->Root());
  return out;
}

// Two voices never speak at once: at no frame do two narration clips play (the engine keeps
// each clip's time from its file's length, headless too), and none is lost by waiting.
TEST_P(EveryWordLevel, SpeaksOneVoiceAtATime) {
  const WordLevel& level = GetParam();
  ASSERT_GT(NarrationClips().size(), 20u) << "scripts/make_narration --list";
  GameFixture game;
  ASSERT_TRUE(game.Start(level.scene));
  std::vector<AudioSource*> voices = Voices(game);
  ASSERT_GE(voices.size(), 6u) << "the word's lines, the picture's word and the letter";
  int overlaps = 0;
  bool speaking = false;
  auto check = [&] {
    std::vector<AudioSource*> on;
    for (AudioSource* v : voices)
      if (v->IsPlaying()) on.push_back(v);
    speaking = !on.empty() || std::any_of(voices.begin(), voices.end(),
                                          [](AudioSource* v) { return v->IsWaiting(); });
    if (on.size() > 1 && ++overlaps <= 3)
      ADD_FAILURE() << "at " << game.engine->SceneTime() << " s " << on[0]->clip->name << " and "
                    << on[1]->clip->name << " speak at once";
  };
  ASSERT_TRUE(Autoplay(game, false, 120, check).finished);
  // A guided lesson's sentence comes late; and a voice may still be waiting its turn.
  game.RunUntil(
      [&] {
        check();
        return game.Object("Texts/Jomle")->ActiveSelf() && !speaking;
      },
      30);
  for (const char* line : {"kalame", "maani", "jomle", "maaniJomle"}) {
    std::string clip = "sounds/word" + std::to_string(level.number) + "_" + line + ".ogg";
    EXPECT_NE(game.FirstEvent("sound", clip), nullptr) << clip << " was never heard";
  }
  for (auto& e : game.EventsOf("error")) ADD_FAILURE() << e.text;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryWordLevel, ::testing::ValuesIn(WordLevels()),
                         [](const auto& info) {
                           return "level" + std::to_string(info.param.number);
                         });

// One lesson of each part-3 kind, played with wrong answers first on every page.
class WordLevelWithMistakes : public ::testing::TestWithParam<WordLevel> {};

TEST_P(WordLevelWithMistakes, LosesHeartsShowsTheLossAndStillEnds) {
  const WordLevel& level = GetParam();
  GameFixture game;
  ASSERT_TRUE(game.Start(level.scene));
  Played play = Autoplay(game, true);
  ASSERT_TRUE(play.finished) << "level " << level.number << " did not finish after its mistakes";
  // Three wrong pictures take part 2's three hearts: its score is 0 and its loss display shows.
  ASSERT_TRUE(game.prefs->HasKey("heartsScore2"));
  EXPECT_EQ(game.prefs->GetInt("heartsScore2"), 0);
  EXPECT_TRUE(game.Object("Pages/Part2/LoseSound")->ActiveSelf());
  Animator* replay = game.Object("Hud/Replay")->Get<Animator>();
  ASSERT_NE(replay, nullptr);
  EXPECT_TRUE(replay->GetBool("anim"));
  // Wrong releases cost part 1 hearts; wrong strokes cost part 4 its hearts.
  EXPECT_LT(game.prefs->GetInt("heartsScore1"), 500);
  ASSERT_TRUE(game.prefs->HasKey("heartsScore4"));
  EXPECT_EQ(game.prefs->GetInt("heartsScore4"), 0);
  if (level.part3 == "find") EXPECT_EQ(game.prefs->GetInt("heartsScore3"), 0);
  // Every won part still pays.
  EXPECT_EQ(play.coinSteps.size(), 4u);
  for (auto& e : game.EventsOf("error")) ADD_FAILURE() << e.text;
}

std::vector<WordLevel> OneOfEachKind() {
  std::vector<WordLevel> out;
  for (auto& l : WordLevels())
    if (std::none_of(out.begin(), out.end(), [&](auto& o) { return o.part3 == l.part3; }))
      out.push_back(l);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, WordLevelWithMistakes, ::testing::ValuesIn(OneOfEachKind()),
                         [](const auto& info) {
                           return "level" + std::to_string(info.param.number) + "_" +
                                  info.param.part3;
                         });

// The command line's way in: both flags play a word lesson to its end; the mistakes cost hearts.
TEST(WordLessons, CommandLinePlaysALessonWithAndWithoutMistakes) {
  for (const char* flag : {"--autoplay", "--autoplay-mistakes"}) {
    auto data = std::filesystem::temp_directory_path() / "alefba-word-autoplay";
    std::filesystem::remove_all(data);
    auto r = test_support::RunGame(std::string("--headless --offline --seconds 40 --scene 8 ") +
                                   flag + " --data " + data.string());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("log timer stop"), std::string::npos) << flag << "\n" << r.out;
    bool mistakes = std::string(flag) == "--autoplay-mistakes";
    auto dump = test_support::RunGame("prefs --data " + data.string() + " dump");
    EXPECT_EQ(dump.out.find("heartsScore2\tint\t0") != std::string::npos, mistakes)
        << flag << ": " << dump.out;
    std::filesystem::remove_all(data);
  }
}

}  // namespace
}  // namespace alefba
