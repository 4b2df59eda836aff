/*
 * Gives a stroke its working parts: it looks up its fill image, number markers and start collider
 * among its children on each call, and turns its size and ink line into world coordinates.
 * AutoFill and Reset start routines that move the fill image in small timed steps, while Reset
 * also clears the completed flag and shows the markers again. The priority order of the Shape
 * found in Awake decides whether a deselected stroke loses its start point. Children and shape may
 * be missing, and the methods check for null before using them.
 */
#include "activities/path.h"

#include <cmath>

#include "activities/find_by_tag.h"
#include "activities/shape.h"
#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "engine/render/sprite.h"

namespace alefba {

void Path::Declare(Declarer<Path>& d) {
  d.Field("flip", &Path::flip)
      .Field("completed", &Path::completed)
      .Enum("fillMethod", &Path::fillMethod,
            {{"Radial", FillMethod::Radial},
             {"Linear", FillMethod::Linear},
             {"Point", FillMethod::Point}})
      // "type" names the component kind in scene files, so the axis has its own key.
      .Enum("pathType", &Path::type,
            {{"Horizontal", ShapeType::Horizontal}, {"Vertical", ShapeType::Vertical}})
      .Field("offset", &Path::offset)
      .Field("completeOffset", &Path::completeOffset)
      .Field("quarterRestriction", &Path::quarterRestriction)
      .Field("radialAngleOffset", &Path::radialAngleOffset)
      .Field("ink", &Path::ink)
      .Range(-1000, 1000)
      .Doc("world units in the stroke's own space, start to end")
      .Field("inkWidth", &Path::inkWidth)
      .Range(0, 100)
      .Doc("world units in the stroke's own space")
      .Op("AutoFill", &Path::AutoFill)
      .Op("Reset", &Path::Reset);
}
ALEFBA_COMPONENT(Path, "Path")

void Path::Awake() {
  // The walk starts at the object itself, so a Shape there wins over one on an ancestor. With none
  // up the tree, shape stays null.
  for (GameObject* o = gameObject(); o; o = o->Parent())
    if (auto* s = o->Get<Shape>()) {
      shape = s;
      break;
    }
}

Sprite* Path::FillImage() const {
  GameObject* f = FindChildByTag(gameObject(), "Fill");
  return f ? f->Get<Sprite>() : nullptr;
}

Collider* Path::StartCollider() const {
  for (auto& c : gameObject()->Children())
    if (c->name == "Start") return c->Get<Collider>();
  return nullptr;
}

std::vector<GameObject*> Path::Markers() const {
  for (auto& c : gameObject()->Children())
    if (c->name == "Numbers") return FindChildrenByTag(c.get(), "Number");
  return {};
}

std::string Path::PathKey() const {
  std::string key = gameObject()->name, title = shape ? shape->Title() : "";
  // The search resumes behind the inserted title, so a title that itself contains "Path" is not
  // replaced again, which would loop forever. With title "A", "Path1" becomes "A1"; without a
  // shape it becomes "1".
  for (size_t at = key.find("Path"); at != std::string::npos;
       at = key.find("Path", at + title.size()))
    key.replace(at, 4, title);
  return key;
}

std::pair<Vec2, Vec2> Path::LinearEnds() const {
  const GameObject* o = gameObject();
  // With rotation 0 and offset 90, theta is -90 degrees, so a vertical stroke of height 2 gets d =
  // (0, -1): A lies one unit above the centre in y and B one unit below.
  float theta = (o->WorldRotation() - offset) * 3.14159265358979f / 180.f;
  Affine m = o->WorldMatrix();
  // The lengths of the matrix's two axis vectors scale the rect to world size. They carry no sign,
  // so mirroring does not make w or h negative.
  float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
  float w = o->rect.size.x * sx, h = o->rect.size.y * sy;
  Vec2 c = o->WorldPosition();
  Vec2 d = type == ShapeType::Vertical ? Vec2{std::cos(theta), std::sin(theta)} * (h / 2)
                                       : Vec2{std::sin(theta), std::cos(theta)} * (w / 2);
  return {c - d, c + d};
}

std::vector<Vec2> Path::WorldInk() const {
  Affine m = gameObject()->WorldMatrix();
  std::vector<Vec2> out;
  out.reserve(ink.size());
  for (Vec2 p : ink) out.push_back(m.Apply(p));
  return out;
}

float Path::WorldInkWidth() const {
  Affine m = gameObject()->WorldMatrix();
  // The root of the determinant is the geometric mean of the two scales: 1 by 4 doubles the width.
  // fabs keeps a mirrored object's negative determinant out of the root.
  return inkWidth * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

std::string Path::CheckFields() const {
  if (ink.size() > 4096)
    return "\"ink\" has " + std::to_string(ink.size()) + " points; keep it under 4096";
  if (ink.size() == 1) return "\"ink\" needs at least two points (a dot is a Point stroke)";
  if (!ink.empty() && inkWidth <= 0)
    return "\"ink\" is given without \"inkWidth\"; give the ink's width in world units";
  return "";
}

void Path::AutoFill() { StartRoutine(FillUp()); }

void Path::Reset() {
  SetNumbersVisibility(true);
  completed = false;
  // Under priority order the start point and marker look are left as they are, because only one
  // stroke is meant to be open at a time.
  if (shape && !shape->enablePriorityOrder) SetNumbersStatus(true);
  StartRoutine(Drain());
}

Routine Path::FillUp() {
  Sprite* fill = FillImage();
  if (!fill) co_return;
  // From empty this takes about 50 steps of 0.02, with a wait after each one. A partly filled
  // image goes on from its present share.
  while (fill->fillAmount < 1) {
    fill->SetFill(fill->fillAmount + 0.02f);
    co_await WaitSeconds(0.001);
  }
}

Routine Path::Drain() {
  Sprite* fill = FillImage();
  if (!fill) co_return;
  while (fill->fillAmount > 0) {
    fill->SetFill(fill->fillAmount - 0.02f);
    co_await WaitSeconds(0.005);
  }
}

void Path::SetNumbersStatus(bool status) {
  // Without a shape, priority is false and the stroke counts as free order. There, a false status
  // closes the start point of a completed stroke only, so unfinished ones can still be picked up
  // in any order.
  bool priority = shape && shape->enablePriorityOrder;
  // The start point follows the status even for a stroke without markers.
  if (status)
    EnableStartCollider();
  else if (priority || completed)
    DisableStartCollider();
  for (GameObject* marker : Markers()) {
    auto* anim = marker->Get<Animator>();
    auto* image = marker->Get<Sprite>();
    if (status) {
      if (anim) anim->SetBool("Select", true);
      if (image) image->SetColor({1, 1, 1, 1});
    } else if (priority) {
      if (anim) anim->SetBool("Select", false);
      if (image) image->SetColor({1, 1, 1, 0.3f});
    } else if (image) {
      // In free order the markers stay fully opaque and their "Select" state is not touched.
      image->SetColor({1, 1, 1, 1});
    }
  }
}

void Path::SetNumbersVisibility(bool visible) {
  for (GameObject* marker : Markers()) marker->SetActive(visible);
}

void Path::EnableStartCollider() {
  if (auto* c = StartCollider()) c->Enable();
}

void Path::DisableStartCollider() {
  if (auto* c = StartCollider()) c->Disable();
}

}  // namespace alefba
