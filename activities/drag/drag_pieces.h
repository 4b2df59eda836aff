// What the drag behaviours share: the pointer's world point, which objects are places, and
// animations set without restarting one that already plays.
#pragma once

#include <string>

#include "engine/core/math.h"

namespace alefba {

class Engine;
class GameObject;
class Skeleton;

// The world point under the pointer, through the main camera (the pointer's screen point when
// there is none).
Vec2 PointerWorldPoint(Engine& engine);

// Moves `piece` to the world point `p`, at depth 0.
void PlaceAt(GameObject& piece, Vec2 p);

// Whether `o` is itself a dragged piece (it carries a piece behaviour) rather than a place.
bool IsPiece(const GameObject& o);

// Whether some piece other than `self` has already been put on `place`.
bool PlaceTaken(const GameObject& place, const GameObject& self);

// Plays `name` unless it already plays with the same loop flag, so a call made every frame
// does not hold the animation at its first frame.
void KeepAnimation(Skeleton* skeleton, const std::string& name, bool loop);

}  // namespace alefba
