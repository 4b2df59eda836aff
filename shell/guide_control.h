// A pointing-hand hint for first-time users, on the main menu, inside a lesson or on one of the
// first four levels. A tap on it records the hint as seen, so that it is not shown again; the
// level-4 hint ends every hint for good.
//
//   {"name": "Guide", "position": [-4, -1], "components": [{"type": "Collider", "size": [2, 2]},
//     {"type": "GuideControl", "hand": "Guide/Hand", "Level2": true}]}
//
// One role flag per hint: "isMain", "Level1" to "Level4" or "isdakheli". When several are set,
// Level1..Level4 come first, then isdakheli.
#pragma once

#include <array>

#include "engine/core/behaviour.h"

namespace alefba {

class GuideControl : public Behaviour {
 public:
  static void Declare(Declarer<GuideControl>& d);

  GameObject* hand = nullptr;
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
};

}  // namespace alefba
