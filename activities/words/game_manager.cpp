#include "activities/words/game_manager.h"

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "scoring/timer.h"

namespace alefba {

void GameManager::Declare(Declarer<GameManager>& d) {
  d.Field("Timer", &GameManager::Timer)
      .Field("lastPart", &GameManager::lastPart)
      .Field("newPart", &GameManager::newPart)
      .Field("ChangePartAnim", &GameManager::ChangePartAnim)
      .Field("move1", &GameManager::move1)
      .Field("move2", &GameManager::move2)
      .Field("move3", &GameManager::move3)
      .Field("move4", &GameManager::move4)
      .Field("change2to3", &GameManager::change2to3)
      .Field("change3to4", &GameManager::change3to4)
      .Field("changeJustOnce2to3", &GameManager::changeJustOnce2to3)
      .Field("changeJustOnce3to4", &GameManager::changeJustOnce3to4)
      .Field("PuzzleCount", &GameManager::PuzzleCount)
      .Field("CurPuzzleCount", &GameManager::CurPuzzleCount)
      .Field("heart", &GameManager::heart)
      .Field("word", &GameManager::word)
      .Field("BackSnd", &GameManager::BackSnd)
      .Field("FadeHeart", &GameManager::FadeHeart)
      .Field("FadeHeartCounter", &GameManager::FadeHeartCounter)
      .Field("LoseSound", &GameManager::LoseSound)
      .Field("ReplayButton", &GameManager::ReplayButton)
      .Field("BackTopart", &GameManager::BackTopart)
      .Field("kamrang", &GameManager::kamrang)
      .Field("mivowinVoice", &GameManager::mivowinVoice)
      .Field("FloatingWord", &GameManager::FloatingWord)
      .Field("kalame", &GameManager::kalame)
      .Field("maani", &GameManager::maani)
      .Field("jomle", &GameManager::jomle)
      .Field("maaniJomle", &GameManager::maaniJomle)
      .Field("replay", &GameManager::replay)
      .Field("winAnimation", &GameManager::winAnimation)
      .Field("isGuide", &GameManager::isGuide)
      .Field("MyText", &GameManager::MyText)
      .Op("playkalame", &GameManager::playkalame)
      .Op("playjomle", &GameManager::playjomle)
      .Op("playmaani", &GameManager::playmaani)
      .Op("wins", &GameManager::wins)
      .Op("AnimationOfChange", &GameManager::AnimationOfChange)
      .Op("nextPart", &GameManager::nextPart);
}
ALEFBA_COMPONENT(GameManager, "GameManager")

// The page logic comes next; until then a page only counts.
void GameManager::OnEnable() { win = false; }
void GameManager::Start() { win = false; }
void GameManager::FixedUpdate() {}
std::string GameManager::CheckFields() const { return ""; }
void GameManager::playkalame() {}
void GameManager::playjomle() {}
void GameManager::playmaani() {}
void GameManager::wins() {}
void GameManager::AnimationOfChange() {}
void GameManager::nextPart() {}

int GameManager::Part() const {
  return move1 ? 1 : move2 ? 2 : move3 ? 3 : move4 ? 4 : 0;
}

}  // namespace alefba
