// The render step of a frame: cameras over the world by depth, then canvases, then toasts.
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/render/render.h"
#include "engine/text/text_shaper.h"

namespace alefba {

namespace {
struct Drawable {
  Component* component;
  int order;
  size_t sequence;  // scene order breaks ties, so later objects draw on top
};

// An object that is inactive, dying or invisible takes its whole subtree with it. A canvas's
// subtree is left out even when the canvas is disabled.
void CollectWorld(GameObject& o, std::vector<Drawable>& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf() || c->PendingDestroy() || !c->visible) continue;
    if (c->Get<Canvas>()) continue;  // drawn in the screen layer
    // The sequence is the list's length so far. Both scenes fill one list, so at equal order
    // persistent objects draw over the scene's.
    for (auto& comp : c->Components())
      if (comp->enabled() && comp->Draws()) out.push_back({comp.get(), c->order, out.size()});
    CollectWorld(*c, out);
  }
}

void CollectCanvases(GameObject& o, std::vector<Canvas*>& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf() || c->PendingDestroy() || !c->visible) continue;
    if (auto* cv = c->Get<Canvas>(); cv && cv->enabled()) {
      out.push_back(cv);
      // Canvases nested in an enabled one are not collected: DrawUiTree reaches their children
      // with the outer canvas's transform.
      continue;
    }
    CollectCanvases(*c, out);
  }
}

void DrawUiTree(GameObject& o, RenderContext& ctx) {
  for (auto& comp : o.Components())
    if (comp->enabled() && comp->Draws() && !comp->gameObject()->Get<Canvas>()) comp->Draw(ctx);
  for (auto& c : o.Children())
    if (c->ActiveSelf() && !c->PendingDestroy() && c->visible) DrawUiTree(*c, ctx);
}

// Unlike the other walks this ignores `visible`, so a camera on a hidden object still draws.
void CollectCameras(GameObject& o, std::vector<Camera*>& out) {
  for (auto& c : o.Children()) {
    if (!c->ActiveSelf() || c->PendingDestroy()) continue;
    if (auto* cam = c->Get<Camera>(); cam && cam->enabled()) out.push_back(cam);
    CollectCameras(*c, out);
  }
}
}  // namespace

void Engine::Draw(Renderer& renderer) {
  // Must come first: camera and canvas areas are worked out from the engine's screen size.
  SetScreenSize(renderer.Width(), renderer.Height());
  renderer.BeginFrame();
  std::vector<Camera*> cameras;
  CollectCameras(scene_->Root(), cameras);
  CollectCameras(persistentScene_->Root(), cameras);
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](Camera* a, Camera* b) { return a->depth < b->depth; });
  // Only the camera of lowest depth gives the background; later cameras draw over what is there.
  renderer.Clear(cameras.empty() ? Color{0.05f, 0.05f, 0.1f, 1} : cameras.front()->background);

  std::vector<Canvas*> canvases;
  CollectCanvases(scene_->Root(), canvases);
  CollectCanvases(persistentScene_->Root(), canvases);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  auto drawCanvases = [&](bool behind) {
    for (Canvas* cv : canvases) {
      if ((cv->sortOrder < 0) != behind) continue;
      RenderContext ctx{renderer, cv->ToScreen(), cv->Scale()};
      DrawUiTree(*cv->gameObject(), ctx);
    }
  };
  drawCanvases(true);

  std::vector<Drawable> world;
  CollectWorld(scene_->Root(), world);
  CollectWorld(persistentScene_->Root(), world);
  std::stable_sort(world.begin(), world.end(), [](const Drawable& a, const Drawable& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
  });
  for (Camera* cam : cameras) {
    PixelRect area = cam->ScreenArea();
    Rect clip{std::round(area.x), std::round(area.y), std::round(area.w), std::round(area.h)};
    // Keeps each camera's objects out of the bars and of other viewports. The clip is lifted after
    // the loop, or the canvases above the world and the toast would be cut too.
    renderer.SetClip(&clip);
    RenderContext ctx{renderer, cam->WorldToScreen(), cam->PixelsPerUnit()};
    for (auto& d : world)
      if (cam->Sees(*d.component->gameObject())) d.component->Draw(ctx);
  }
  renderer.SetClip(nullptr);

  drawCanvases(false);

  // Toasts: a dark rounded strip near the bottom, as a phone shows them.
  if (!toasts_.empty()) {
    // On a stage 1080 pixels high s is 1.5, so the strip is 96 pixels high and centred 165 above
    // the screen's bottom.
    float s = StageOf(ScreenWidth(), ScreenHeight()).h / 720.f;  // as the canvases scale
    TextStyle style;
    style.pixelSize = 30 * s;
    // Only the last toast in the list is shown.
    const std::string& text = toasts_.back().text;
    float w = renderer.Text() ? renderer.Text()->MeasureWidth(text, style) + 60 * s : 400 * s;
    float h = 64 * s;
    Affine screen{1, 0, 0, 1, ScreenWidth() / 2.f, ScreenHeight() - 110 * s};
    renderer.DrawImage(screen, {-w / 2, -h / 2, w, h}, nullptr, {0.15f, 0.15f, 0.18f, 0.88f});
    // Text is laid out with y up, so it needs a flipped y to stand upright on the screen; the
    // plain strip looks the same either way.
    Affine flip{1, 0, 0, -1, ScreenWidth() / 2.f, ScreenHeight() - 110 * s};
    renderer.DrawText(flip, text, style, 1.f, {1, 1, 1, 1});
  }
  // The calls above only gathered commands; here the renderer compares them with the last frame's
  // and draws what changed.
  renderer.EndFrame();
}

}  // namespace alefba
