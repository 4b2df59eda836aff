// An endless scrolling background, on the camera: each layer is laid out as a row of tiles
// wide enough for the screen, the camera eases to the right every frame, and the tile that
// falls behind is moved ahead of the row.
#pragma once

#include <limits>

#include "engine/core/behaviour.h"
#include "engine/render/camera.h"

namespace alefba {

class backgroundLoop : public Behaviour {
 public:
  static void Declare(Declarer<backgroundLoop>& d);
  std::vector<ObjectRef> levels;  // one per layer; each has a Sprite showing one tile
  float scrollSpeed = 0;          // world units added to the camera's target x each frame
  float choke = 0;                // world units trimmed from a tile's width so tiles overlap
  Ref<Camera> mainCamera;         // the camera on this object, taken at start
  Vec2 screenBounds;              // world point of the screen's top-right corner at start

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  std::string CheckFields() const override;

 private:
  void loadChildObjects(GameObject* layer);
  void repositionChildObjects(GameObject* layer);
  float exactX_ = 0;                                        // where the creep has got to
  float shownX_ = std::numeric_limits<float>::quiet_NaN();  // where the camera was put
};

// The width of a sprite object's picture in world units (its size times the world x scale).
float SpriteWorldWidth(const GameObject& obj);

}  // namespace alefba
