#include "shell/background_loop.h"

#include <cmath>

#include "engine/core/smooth_damp.h"
#include "engine/render/sprite.h"

namespace alefba {

namespace {

constexpr float kSmoothTime = 0.3f;

float WorldScaleX(const GameObject& obj) {
  Affine m = obj.WorldMatrix();
  return std::sqrt(m.a * m.a + m.b * m.b);
}

float WorldZ(const GameObject& obj) {
  float z = 0;
  for (const GameObject* o = &obj; o; o = o->Parent()) z += o->transform.z;
  return z;
}

// Places `obj` at a world point and depth, whatever its parent.
void PlaceAt(GameObject& obj, Vec2 world, float worldZ) {
  obj.SetWorldPosition(world);
  obj.transform.z = worldZ - (obj.Parent() ? WorldZ(*obj.Parent()) : 0);
}

// The object and its active descendants, depth first, the object itself first.
void Hierarchy(GameObject& obj, std::vector<GameObject*>& out) {
  out.push_back(&obj);
  for (auto& c : obj.Children())
    if (c->ActiveSelf() && !c->PendingDestroy()) Hierarchy(*c, out);
}

}  // namespace

float SpriteWorldWidth(const GameObject& obj) {
  const Sprite* sprite = obj.Get<Sprite>();
  return sprite ? sprite->DrawRect().w * WorldScaleX(obj) : 0;
}

void backgroundLoop::Declare(Declarer<backgroundLoop>& d) {
  d.Field("levels", &backgroundLoop::levels)
      .Field("scrollSpeed", &backgroundLoop::scrollSpeed)
      .Field("choke", &backgroundLoop::choke);
}
ALEFBA_COMPONENT(backgroundLoop, "backgroundLoop")

std::string backgroundLoop::CheckFields() const {
  if (!gameObject()->Get<Camera>())
    return "put backgroundLoop on the object that has the scrolling Camera";
  for (size_t i = 0; i < levels.size(); ++i) {
    const GameObject* layer = levels[i].Get();
    std::string which = "\"levels\"[" + std::to_string(i) + "]";
    if (!layer) return which + " is empty; point it at a background layer";
    if (!layer->Get<Sprite>())
      return which + " (\"" + layer->Path() + "\") needs a Sprite showing its tile";
  }
  return "";
}

void backgroundLoop::Start() {
  mainCamera = gameObject()->Get<Camera>();
  screenBounds = mainCamera->ScreenToWorldPoint({float(engine().ScreenWidth()), 0});
  for (const ObjectRef& layer : levels)
    if (layer) loadChildObjects(layer.Get());
}

void backgroundLoop::loadChildObjects(GameObject* layer) {
  float width = SpriteWorldWidth(*layer) - choke;
  // Sizes are only known once the whole scene is read, so this mistake is caught here.
  if (width <= 0) {
    LogError("backgroundLoop: the tile of \"" + layer->Path() + "\" is no wider than \"choke\" (" +
             std::to_string(choke) + "); give its Sprite a size or lower choke");
    return;
  }
  int needed = int(std::ceil(screenBounds.x * 2 / width));
  Vec2 at = layer->WorldPosition();
  float z = WorldZ(*layer);
  GameObject* clone = engine().Instantiate(*layer);
  if (!clone) return;
  for (int i = 0; i <= needed; ++i) {
    GameObject* tile = engine().Instantiate(*clone, layer);
    if (!tile) break;
    // Under the layer a tile keeps the layer's look: no extra turn or scale of its own.
    tile->transform.rotation = 0;
    tile->transform.scale = {1, 1};
    PlaceAt(*tile, {width * float(i), at.y}, z);
    tile->name = layer->name + std::to_string(i);
  }
  clone->Destroy();
  // Only the tiles show the picture.
  if (auto* sprite = layer->Get<Sprite>()) sprite->SetEnabled(false);
}

void backgroundLoop::Update() {
  GameObject* self = gameObject();
  Vec2 p = self->WorldPosition();
  // Moved by someone else since the last frame: the creep goes on from there.
  if (p.x != shownX_) exactX_ = p.x;
  // The velocity starts from rest every frame, so the camera creeps at a steady pace.
  float velocity = 0;
  exactX_ = SmoothDamp(exactX_, exactX_ + scrollSpeed, velocity, kSmoothTime,
                       float(engine().DeltaTime()));
  // Shown at whole screen pixels: every tile moves in the same frames, by one pixel, and the
  // frames between steps are not drawn again.
  float ppu = mainCamera ? mainCamera->PixelsPerUnit() : 0;
  shownX_ = ppu > 0 ? std::round(exactX_ * ppu) / ppu : exactX_;
  self->SetWorldPosition({shownX_, p.y});
}

void backgroundLoop::LateUpdate() {
  for (const ObjectRef& layer : levels)
    if (layer && !layer->PendingDestroy()) repositionChildObjects(layer.Get());
}

void backgroundLoop::repositionChildObjects(GameObject* layer) {
  std::vector<GameObject*> tiles;
  Hierarchy(*layer, tiles);
  if (tiles.size() < 2) return;
  GameObject* first = tiles[1];
  GameObject* last = tiles.back();
  float half = SpriteWorldWidth(*last) / 2 - choke;
  float camX = gameObject()->WorldPosition().x;
  Vec2 lastAt = last->WorldPosition(), firstAt = first->WorldPosition();
  if (camX + screenBounds.x > lastAt.x + half) {
    first->SetAsLastSibling();
    PlaceAt(*first, {lastAt.x + half * 2, lastAt.y}, WorldZ(*last));
  } else if (camX - screenBounds.x < firstAt.x - half) {
    last->SetAsFirstSibling();
    PlaceAt(*last, {firstAt.x - half * 2, firstAt.y}, WorldZ(*first));
  }
}

}  // namespace alefba
