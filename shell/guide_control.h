// A pointing-hand hint for first-time users, on the main menu, inside a lesson or on one of the
// first four levels. A tap on it records the hint as seen, so that it is not shown again; the
// level-4 hint ends every hint for good.
//
//   {"name": "Guide", "position": [-4, -1], "components": [{"type": "Collider", "size": [2, 2]},
//     {"type": "GuideControl", "hand": "Guide/Hand", "Level2": true}]}
//
// One role flag per hint: "isMain", "Level1" to "Level4" or "isdakheli". When several are set,
// Level1..Level4 come first, then isdakheli.
//
// With `targets` (buttons in order of preference) the hand is put on the first one whose level
// gate is open, `handOffset` away from it, each time it is shown; when every target is locked
// the hand stays hidden, so it never points at a button that does not open.
#pragma once

#include <array>
#include <vector>

#include "engine/core/behaviour.h"

namespace alefba {

class GuideControl : public Behaviour {
 public:
  static void Declare(Declarer<GuideControl>& d);

  ObjectRef hand;
  std::vector<ObjectRef> targets;
  Vec2 handOffset;  // world units from the chosen target
  bool isMain = false, Level1 = false, Level2 = false, Level3 = false, Level4 = false,
       isdakheli = false;
  // The stored hint keys as read at start.
  std::string guidemain, guidedakheli;
  std::array<std::string, 4> GuideDakheli_part{};  // parts 1 to 4

  void Start() override;
  void OnPointerDown() override;
  std::string CheckFields() const override;

  void handindakheli();
  void handinmain();
  void showhands();
  // The first target that opens, or null (also when there are no targets).
  GameObject* OpenTarget() const;

 private:
  // Shows the hand on the open target; false (hand hidden) when every target is locked.
  bool ShowHand();
};

}  // namespace alefba
