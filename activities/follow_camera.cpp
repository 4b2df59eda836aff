#include "activities/follow_camera.h"

#include "engine/render/camera.h"

namespace alefba {

void FollowCamera::Declare(Declarer<FollowCamera>& d) { d.Field("_dis", &FollowCamera::_dis); }
ALEFBA_COMPONENT(FollowCamera, "FollowCamera")

void FollowCamera::Update() {
  Camera* cam = engine().MainCamera();
  if (!cam) return;
  Vec2 p = cam->ScreenToWorldPoint(engine().GetInput().PointerPosition());
  gameObject()->SetWorldPosition(p);
  // The camera sits at depth 0 looking along +z, so `_dis` along its ray is that depth.
  gameObject()->transform.z = _dis;
}

}  // namespace alefba
