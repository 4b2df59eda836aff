// Plays the current lesson as a child would, from the scene's data alone.
// Tracing: for each stroke in order it presses the start point, sweeps around the centre or
// along the line at a child's pace and lifts; on a dot-to-dot page it presses dot 1 and draws
// through the others in turn without lifting.
// Word lessons, page by page once a page has slid into view: drags each letter onto the place
// of the same name, touches the true picture, carries each falling letter to its basket or
// touches the real letters, and writes the letter through its tracing points in stroke order.
// With `mistakes` it first answers wrongly on every page (wrong releases, wrong pictures and
// letters, a stroke the wrong way round), enough to lose a page's hearts, then plays right.
// It never looks at fills, counters or completion flags to choose a move, so a level it
// finishes can be finished by hand.
#pragma once

#include <deque>
#include <map>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace alefba {

class MyShapeManager;
class DrawManager;
class GameManager;

class Autoplayer {
 public:
  explicit Autoplayer(Engine& engine, bool mistakes = false)
      : engine_(engine), mistakes_(mistakes) {}
  // Call before each frame's Input::BeginFrame: feeds the pointer events that are due.
  void BeforeFrame();
  // Whether a page is being played.
  bool Busy() const { return !plan_.empty(); }

  // A child's pace.
  static constexpr float kDegreesPerSecond = 220;
  static constexpr float kUnitsPerSecond = 3.5f;
  // Wrong answers on each word page in the mistakes mode: the three hearts a page starts with.
  static constexpr int kMistakesPerPage = 3;
  // Tries of one word page before the player gives it up (a piece it cannot place).
  static constexpr int kTriesPerPage = 3;

 private:
  struct Step {
    double at;
    enum class Kind { Down, Move, Up } kind;
    Vec2 world;
    ObjectRef follow;  // when set, the event goes to this object's position at its time
  };
  bool PlanTracing(MyShapeManager& m);
  bool PlanDots(DrawManager& m);
  bool PlanWordPage(GameManager& gm);
  void PlanDrag(GameObject* piece, Vec2 to, double seconds);
  void PlanTap(GameObject* target, double wait);
  void PlanStroke(const std::vector<Vec2>& points, bool single);
  void Add(Step::Kind kind, Vec2 world, double dt, GameObject* follow = nullptr);
  // The page a word game's manager runs, once it stands still in view.
  GameObject* SettledPage(GameManager& gm);

  Engine& engine_;
  bool mistakes_;
  std::deque<Step> plan_;
  std::set<uint64_t> played_;
  std::map<uint64_t, int> tries_;                  // word pages: plans made
  std::map<const GameObject*, Vec2> lastPagePos_;  // word pages: where they stood last frame
  double cursor_ = 0;
  std::string scene_;
};

}  // namespace alefba
