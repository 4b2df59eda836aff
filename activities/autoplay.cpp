/*
 * Plays the active scene by queueing timed pointer events and feeding them to the engine's input.
 * BeforeFrame plans when the queue is empty, trying tracing pages, then word pages, then
 * dot-to-dot pages, and afterwards sends the events that have come due. The planners append
 * through Add, which moves a shared cursor forward, so plan_ stays sorted by time and its front is
 * the next event. A planning pass must therefore set cursor_ to the engine's time before its first
 * Add. Positions are kept in world units and become screen points when an event is sent.
 */
#include "activities/autoplay.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "activities/draw_manager.h"
#include "activities/my_shape_manager.h"
#include "activities/path.h"
#include "activities/point_to_point.h"
#include "activities/shape.h"
#include "activities/words/game_manager.h"
#include "activities/words/touch_animated_game.h"
#include "activities/words/touch_game.h"
#include "activities/writing/tracing_part.h"
#include "activities/writing/writing_handler.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"

namespace alefba {

namespace {
// Walks depth first, a parent before its children. `o` itself is not examined, and an inactive
// object hides its whole subtree. The dynamic_cast also accepts classes derived from T.
template <class T>
void Collect(GameObject& o, std::vector<T*>& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf()) continue;
    for (auto& comp : c->Components())
      if (auto* t = dynamic_cast<T*>(comp.get()); t && t->enabled()) out.push_back(t);
    Collect(*c, out);
  }
}
constexpr float kPi = 3.14159265358979f;

// Components of a kind, found by the kind's scene-file name, active and enabled, below `o`
// (the drag pieces are known by name so the player needs none of their internals).
void CollectKind(GameObject& o, std::string_view kind, std::vector<Component*>& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf()) continue;
    for (auto& comp : c->Components())
      if (comp->type().name == kind && comp->enabled()) out.push_back(comp.get());
    CollectKind(*c, kind, out);
  }
}

// The word planner also reads the opposite answer: a piece that cannot be picked may already rest
// on its place.
bool Pickable(GameObject& o) {
  Collider* c = o.Get<Collider>();
  return c && c->enabled() && o.ActiveInHierarchy();
}

// Objects named `name` below `o` with an enabled collider that are not pieces themselves.
void CollectPlaces(GameObject& o, const std::string& name, std::string_view pieceKind,
                   std::vector<GameObject*>& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf()) continue;
    bool piece = false;
    // A piece shares its name with its place, so an object carrying a `pieceKind` component,
    // enabled or not, is ruled out as a destination. Its children are still searched.
    for (auto& comp : c->Components()) piece |= comp->type().name == pieceKind;
    if (!piece && c->name == name && Pickable(*c)) out.push_back(c.get());
    CollectPlaces(*c, name, pieceKind, out);
  }
}

// Unlike Collect, this takes inactive objects and disabled components too, so a letter's tracing
// points are found whatever their current state.
template <class T>
void CollectAll(GameObject& o, std::vector<T*>& out) {
  for (auto& c : o.Children()) {
    for (auto& comp : c->Components())
      if (auto* t = dynamic_cast<T*>(comp.get())) out.push_back(t);
    CollectAll(*c, out);
  }
}

// Nominal frame length that times the gestures on word pages; tracing and dot pages use the
// engine's own delta time.
constexpr double kFrame = 1.0 / 60;
}  // namespace

void Autoplayer::Add(Step::Kind kind, Vec2 world, double dt, GameObject* follow) {
  cursor_ += dt;
  plan_.push_back({cursor_, kind, world, ObjectRef(follow)});
}

// The press follows the piece, which may move before the press is due. The moves start from where
// the piece stood at planning time.
void Autoplayer::PlanDrag(GameObject* piece, Vec2 to, double seconds) {
  Vec2 from = piece->WorldPosition();
  Add(Step::Kind::Down, from, 0.3, piece);
  // A move takes two frames, so 0.6 seconds gives about 0.6 / (2 / 60) = 18 moves. At least four
  // are made however short the drag.
  int n = std::max(4, int(seconds / (2 * kFrame)));
  for (int i = 1; i <= n; ++i)
    Add(Step::Kind::Move, from + (to - from) * (float(i) / n), 2 * kFrame);
  Add(Step::Kind::Up, to, 2 * kFrame);
}

// Press and release both follow the target, so the tap stays on it if it moves in the three frames
// between them.
void Autoplayer::PlanTap(GameObject* target, double wait) {
  Add(Step::Kind::Down, target->WorldPosition(), wait, target);
  Add(Step::Kind::Up, target->WorldPosition(), 3 * kFrame, target);
}

// A `single` stroke is a tap on its first point; otherwise the pen is drawn through the points in
// straight segments. The early return for an empty list keeps points[0] and back() valid.
void Autoplayer::PlanStroke(const std::vector<Vec2>& points, bool single) {
  if (points.empty()) return;
  Add(Step::Kind::Down, points[0], 0.35);
  if (!single)
    for (size_t i = 1; i < points.size(); ++i) {
      // A segment 0.5 units long gives ceil(0.5 / 0.12) = 5 moves of 0.1, one per frame.
      Vec2 a = points[i - 1], b = points[i];
      // Samples closer than a finger's step, so every point on the way is passed.
      int n = std::max(2, int(std::ceil((b - a).Length() / 0.12f)));
      for (int k = 1; k <= n; ++k) Add(Step::Kind::Move, a + (b - a) * (float(k) / n), kFrame);
    }
  Add(Step::Kind::Up, single ? points[0] : points.back(), 3 * kFrame);
}

// Answers with the page once two calls in a row find it in the same spot, so the first call for a
// page returns null and just records its position. The test on x keeps out a page that rests to
// the side of the camera's centre.
GameObject* Autoplayer::SettledPage(GameManager& gm) {
  // When lastPart resolves to nothing, the manager's parent object stands for the page.
  GameObject* page = gm.lastPart.Get();
  if (!page) page = gm.gameObject()->Parent();
  if (!page || !page->ActiveInHierarchy()) return nullptr;
  Vec2 at = page->WorldPosition();
  Camera* cam = engine_.MainCamera();
  Vec2 centre = cam ? cam->gameObject()->WorldPosition() : Vec2{0, 0};
  auto last = lastPagePos_.find(page);
  bool still = last != lastPagePos_.end() && (last->second - at).Length() < 1e-4f;
  lastPagePos_[page] = at;
  return still && std::fabs(at.x - centre.x) < 0.05f ? page : nullptr;
}

// Plans one whole attempt: drags, picture, letters and writing in turn, each part adding nothing
// when the page has no such components. A page that is still moving or already decided returns
// false without using up a try.
bool Autoplayer::PlanWordPage(GameManager& gm) {
  GameObject* page = SettledPage(gm);
  if (!page) return false;
  int part = gm.Part();
  bool decided = gm.win || (part == 2 && gm.change2to3);
  if (decided || tries_[gm.id()] >= kTriesPerPage) return false;
  // operator[] creates the count at zero, so the first try alone plays the mistakes and the later
  // ones play right from the start.
  bool first = tries_[gm.id()]++ == 0;
  bool wrong = mistakes_ && first;
  cursor_ = engine_.Time();
  Add(Step::Kind::Move, page->WorldPosition(), 0.4);  // a child looks before touching

  // Build the word / catch: each piece onto the place of its own name.
  for (std::string_view kind : {"DragMain", "DrageQollab"}) {
    std::vector<Component*> pieces;
    CollectKind(*page, kind, pieces);
    // Places already spoken for. Without this set, two pieces of the same name would both be
    // carried to the first matching place.
    std::set<GameObject*> taken;
    // A place a piece already rests on is filled (a word may repeat a letter).
    std::vector<Component*> everyPiece;
    CollectKind(*page, kind, everyPiece);
    for (Component* c : everyPiece) {
      // A piece that can no longer be picked marks a matching place within 0.05 units of it as
      // filled.
      if (Pickable(*c->gameObject())) continue;
      std::vector<GameObject*> places;
      CollectPlaces(*page, c->gameObject()->name, kind, places);
      for (GameObject* p : places)
        if ((p->WorldPosition() - c->gameObject()->WorldPosition()).Length() < 0.05f)
          taken.insert(p);
    }
    bool falls = kind == "DrageQollab";
    // The count is shared by all pieces of the kind, and the first pickable piece uses it up
    // before it is carried to its own place.
    int misses = wrong ? (falls ? 1 : kMistakesPerPage) : 0;
    for (Component* c : pieces) {
      GameObject* piece = c->gameObject();
      if (!Pickable(*piece)) continue;
      // A wrong release: lifted and let go where there is no place.
      // A falling one is let go over the ground at the left, away from every basket.
      for (; misses > 0; --misses) {
        Vec2 at = piece->WorldPosition();
        PlanDrag(piece, falls ? Vec2{page->WorldPosition().x - 5.6f, at.y} : at + Vec2{0.4f, 0.9f},
                 0.3);
        if (falls) Add(Step::Kind::Move, at, 3.0);  // let it land
      }
      std::vector<GameObject*> places;
      CollectPlaces(*page, piece->name, kind, places);
      GameObject* place = nullptr;
      for (GameObject* p : places)
        if (!taken.count(p)) {
          place = p;
          break;
        }
      // With no free place of its name left, the piece stays where it is and the next one is
      // tried.
      if (!place) continue;
      taken.insert(place);
      PlanDrag(piece, place->WorldPosition(), 0.6);
      Add(Step::Kind::Move, place->WorldPosition(), falls ? 0.6 : 0.3);
    }
  }

  // Find the picture.
  std::vector<TouchGame*> pictures;
  Collect(*page, pictures);
  if (!pictures.empty()) {
    std::vector<TouchGame*> wrongOnes;
    for (auto* t : pictures)
      if (!t->trueChoice) wrongOnes.push_back(t);
    // The index wraps around, so two wrong pictures are touched as first, second, first.
    for (int k = 0; wrong && !wrongOnes.empty() && k < kMistakesPerPage; ++k)
      PlanTap(wrongOnes[size_t(k) % wrongOnes.size()]->gameObject(), 0.5);
    for (auto* t : pictures)
      if (t->trueChoice) {
        PlanTap(t->gameObject(), 0.5);
        break;
      }
  }

  // Find the letter: the wrong ones go away for a while, the real ones for good.
  std::vector<TouchAnimatedGame*> letters;
  Collect(*page, letters);
  if (!letters.empty()) {
    int misses = wrong ? kMistakesPerPage : 0;
    // A wrong letter is touched at most once, so a page with fewer than three of them gives fewer
    // misses.
    for (auto* t : letters)
      if (!t->realLetter && misses > 0 && Pickable(*t->gameObject())) {
        PlanTap(t->gameObject(), 0.5);
        --misses;
      }
    for (auto* t : letters)
      if (t->realLetter && Pickable(*t->gameObject())) PlanTap(t->gameObject(), 0.6);
  }

  // Write the letter through its tracing points, pen stroke by pen stroke in priority order.
  std::vector<WritingHandler*> writers;
  Collect(*page, writers);
  for (WritingHandler* w : writers) {
    GameObject* letter = w->CurrentLetter();
    if (!letter || w->letterDone) continue;
    // Strokes name their points by index, hence the map. If an index occurs twice, the point found
    // later replaces the earlier one.
    std::map<int, GameObject*> points;
    std::vector<TracingPoint*> all;
    CollectAll(*letter, all);
    for (auto* p : all) points[p->index] = p->gameObject();
    std::vector<TracingPart*> parts = w->CurrentParts();
    // Parts of equal priority keep the order CurrentParts gave them. The joining below looks at
    // neighbours in this list, so it has to run after the sort.
    std::stable_sort(parts.begin(), parts.end(),
                     [](auto* a, auto* b) { return a->priority < b->priority; });
    // Indexes without a tracing point are skipped, so the result may be shorter than `order`, or
    // empty.
    auto way = [&](const std::vector<int>& order) {
      std::vector<Vec2> out;
      for (int i : order)
        if (points.count(i)) out.push_back(points[i]->WorldPosition());
      return out;
    };
    auto single = [&](const TracingPart& p) {
      return p.order.size() == 1 && points.count(p.order[0]) &&
             points[p.order[0]]->Get<TracingPoint>()->single_touch;
    };
    // A stroke of one point or with equal ends would begin at the same point when reversed, so the
    // first stroke with different ends is used.
    if (wrong)
      for (auto* p : parts)
        if (p->order.size() > 1 && p->order.front() != p->order.back()) {
          // The stroke the wrong way round: its points in reverse order match no stroke.
          std::vector<int> back(p->order.rbegin(), p->order.rend());
          for (int k = 0; k < kMistakesPerPage; ++k) PlanStroke(way(back), false);
          break;
        }
    // Strokes that touch end to start are written in one motion, as a pen writes them.
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i]->succeded) continue;
      std::vector<Vec2> motion = way(parts[i]->order);
      bool one = single(*parts[i]);
      // `i` moves past each part that is joined on, so the outer loop does not write it again. If
      // parts 0 and 1 join and part 2 does not, the motions are 0 with 1, then 2 alone. A tap is
      // not extended.
      while (!one && i + 1 < parts.size() && !parts[i + 1]->succeded &&
             w->Joins(*parts[i], *parts[i + 1])) {
        ++i;
        std::vector<Vec2> more = way(parts[i]->order);
        motion.insert(motion.end(), more.begin(), more.end());
      }
      PlanStroke(motion, one);
    }
  }
  // Time for the page to judge the last answer before the player looks again.
  if (plan_.size() > 1) Add(Step::Kind::Move, plan_.back().world, 2.0);
  // A page with nothing to answer leaves just the opening look in the queue, which counts as no
  // plan. The try has been counted all the same.
  return plan_.size() > 2;
}

// Queues the whole shape at once, in the order of its paths. While the shape is missing or
// inactive it returns false, and BeforeFrame asks again on a later frame.
bool Autoplayer::PlanTracing(MyShapeManager& m) {
  Shape* shape = m.shape.Get();
  if (!shape || !shape->gameObject()->ActiveInHierarchy()) return false;
  const double frame = engine_.DeltaTime();
  bool down = false;  // still pressed from the last stroke: one pen motion goes on
  for (size_t index = 0; index < shape->paths.size(); ++index) {
    Path* p = shape->paths[index].Get();
    if (!p) continue;
    if (p->HasInk() && p->fillMethod != FillMethod::Point) {
      // Along the ink's centre line at a child's pace, as the hand shows it.
      std::vector<Vec2> ink = p->WorldInk();
      if (!down) Add(Step::Kind::Down, ink.front(), 0.35);
      for (size_t i = 1; i < ink.size(); ++i) {
        Vec2 a = ink[i - 1], b = ink[i];
        // At 60 frames a second, a segment of 1 unit takes 1 / 3.5 = 0.286 seconds, which at two
        // frames a move rounds up to 9 moves.
        int n = std::max(1, int(std::ceil((b - a).Length() / kUnitsPerSecond / (frame * 2))));
        for (int k = 1; k <= n; ++k) Add(Step::Kind::Move, a + (b - a) * (float(k) / n), frame * 2);
      }
      Path* next = index + 1 < shape->paths.size() ? shape->paths[index + 1].Get() : nullptr;
      // The pen stays down when the next inked path begins within half its own ink width of this
      // one's end. Just the next entry is looked at, so an empty one or a tap in between makes the
      // pen lift.
      down = next && next->HasInk() && next->fillMethod != FillMethod::Point &&
             (next->WorldInk().front() - ink.back()).Length() < next->WorldInkWidth() * 0.5f;
      if (!down) Add(Step::Kind::Up, plan_.back().world, frame * 2);
      continue;
    }
    down = false;
    Collider* start = p->StartCollider();
    Vec2 s = start ? start->gameObject()->WorldPosition() : p->gameObject()->WorldPosition();
    Add(Step::Kind::Down, s, 0.35);
    if (p->fillMethod == FillMethod::Radial) {
      Sprite* fill = p->FillImage();
      float sign = fill && !fill->fillClockwise ? -1.f : 1.f;
      FillSpec::Origin origin = fill ? fill->fillOrigin : FillSpec::Origin::Bottom;
      // Angles are counted from the fill's origin in the direction it turns. For a clockwise fill
      // from the right, d = (1, 0) gives -90 + 90 = 0 and d = (0, -1) gives 0 + 90 = 90.
      float offset = origin == FillSpec::Origin::Right  ? 90 * sign
                     : origin == FillSpec::Origin::Top  ? -180
                     : origin == FillSpec::Origin::Left ? -90 * sign
                                                        : 0;
      Vec2 c = p->gameObject()->WorldPosition(), d = s - c;
      float r = std::max(0.05f, d.Length());
      float a0 = std::atan2(-sign * d.x, -d.y) * 180 / kPi + offset;
      // The arctangent is at least -180 and the lowest offset is -180, so adding one turn is
      // enough.
      if (a0 < 0) a0 += 360;
      // The sweep goes 6 degrees past the completing angle but stops short of a full turn: a
      // completeOffset of 0.9 with no radial offset ends at 330, and 1.0 is cut from 366 to 359.
      float a1 = std::min(359.f, p->completeOffset * 360 + p->radialAngleOffset + 6);
      float step = kDegreesPerSecond * float(frame) * 2;
      // The loop runs up to one step beyond a1 while the angle used is held at a1, so the last
      // move lands on the end whatever the step.
      for (float a = a0; a < a1 + step; a += step) {
        // Undoes the shift and the conversion made for a0, turning the fill angle back into a
        // direction from the centre.
        float b = (std::min(a, a1) - offset) * kPi / 180;
        Add(Step::Kind::Move, c + Vec2{-sign * std::sin(b), -std::cos(b)} * r, frame * 2);
      }
    } else if (p->fillMethod == FillMethod::Linear) {
      auto [a, b] = p->LinearEnds();
      Vec2 from = p->flip ? b : a, to = p->flip ? a : b;
      // Goes 4 % of the line's length past its end: a line from x = 0 to x = 2 is drawn on to
      // 2.08.
      Vec2 end = to + (to - from) * 0.04f;
      float length = (end - s).Length();
      int n = std::max(2, int(std::ceil(length / kUnitsPerSecond / (frame * 2))));
      for (int i = 1; i <= n; ++i) Add(Step::Kind::Move, s + (end - s) * (float(i) / n), frame * 2);
    }
    // The last queued event is a move, or for a Point path the press itself, which makes that path
    // a tap.
    Add(Step::Kind::Up, plan_.back().world, frame * 2);
  }
  return true;
}

// Searches the whole scene, inactive objects included, for the dots whose DM is this manager, and
// draws them by rising `button`. Without dots nothing is queued, so the page can be asked again
// later.
bool Autoplayer::PlanDots(DrawManager& m) {
  std::vector<PointTopoint*> dots;
  std::function<void(GameObject&)> all = [&](GameObject& o) {
    for (auto& c : o.Children()) {
      if (auto* d = c->Get<PointTopoint>(); d && d->DM == &m) dots.push_back(d);
      all(*c);
    }
  };
  all(engine_.ActiveScene()->Root());
  std::sort(dots.begin(), dots.end(), [](auto* a, auto* b) { return a->button < b->button; });
  if (dots.empty()) return false;
  const double frame = engine_.DeltaTime();
  // One motion, as a child draws it: down on dot 1, through each dot in turn, up on the last.
  Vec2 at = dots[0]->gameObject()->WorldPosition();
  Add(Step::Kind::Down, at, 0.4);
  for (size_t i = 1; i < dots.size(); ++i) {
    Vec2 from = at;
    at = dots[i]->gameObject()->WorldPosition();
    int n = std::max(2, int(std::ceil((at - from).Length() / kUnitsPerSecond / (frame * 2))));
    for (int k = 1; k <= n; ++k)
      Add(Step::Kind::Move, from + (at - from) * (float(k) / n), frame * 2);
  }
  Add(Step::Kind::Up, at, frame * 2);
  return true;
}

void Autoplayer::BeforeFrame() {
  Scene* scene = engine_.ActiveScene();
  if (!scene) return;
  // The ids, tries and page positions belong to the scene that has gone, and so do the events
  // still queued; none of them may steer the new scene.
  if (engine_.ActiveSceneName() != scene_) {
    scene_ = engine_.ActiveSceneName();
    plan_.clear();
    played_.clear();
    tries_.clear();
    lastPagePos_.clear();
  }
  if (plan_.empty()) {
    cursor_ = engine_.Time();
    std::vector<MyShapeManager*> managers;
    Collect(scene->Root(), managers);
    // A traced page is marked as played once it has been planned. One whose shape is not ready yet
    // stays unmarked and is tried again.
    for (auto* m : managers)
      if (!played_.count(m->id()) && PlanTracing(*m)) {
        played_.insert(m->id());
        break;
      }
    if (plan_.empty()) {
      std::vector<GameManager*> games;
      Collect(scene->Root(), games);
      // Word pages are not entered in played_, as a page may need another attempt; tries_ limits
      // them instead.
      for (auto* gm : games)
        if (PlanWordPage(*gm)) break;
      // Two events or fewer hold no answer. Dropping them leaves the queue empty, so the dot pages
      // below get their turn.
      if (plan_.size() <= 2) plan_.clear();
    }
    if (plan_.empty()) {
      std::vector<DrawManager*> pages;
      Collect(scene->Root(), pages);
      for (auto* m : pages)
        if (!played_.count(m->id()) && PlanDots(*m)) {
          played_.insert(m->id());
          break;
        }
    }
  }
  Camera* cam = engine_.MainCamera();
  Input& in = engine_.GetInput();
  // The tiny margin lets an event due exactly now pass despite rounding in the summed times.
  // Without a camera no screen point can be worked out, so the events wait. Moves that are due
  // together all go out in the same frame.
  while (cam && !plan_.empty() && plan_.front().at <= engine_.Time() + 1e-9) {
    const Step& s = plan_.front();
    GameObject* follow = s.follow.Get();
    Vec2 screen = cam->WorldToScreenPoint(follow ? follow->WorldPosition() : s.world);
    const Step::Kind kind = s.kind;  // `s` is gone once popped
    if (kind == Step::Kind::Down)
      in.PointerDown(screen);
    else if (kind == Step::Kind::Move)
      in.PointerMove(screen);
    else
      in.PointerUp(screen);
    plan_.pop_front();
    // One event of a kind per frame keeps a press and its release in separate frames.
    if (kind != Step::Kind::Move) break;
  }
}

}  // namespace alefba
