// Who is playing: on "main", when a device has more than one child, their names and pictures to
// pick from; on the menus, the profile box's way to add a child. Picking and adding a child go
// through the parents' gate (the scene wires them behind one).
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/text/text.h"

namespace alefba {

class ChildPicker : public Behaviour {
 public:
  static void Declare(Declarer<ChildPicker>& d);
  ObjectRef panel;                 // shown when there is more than one child
  std::vector<ObjectRef> buttons;  // one per child, in child order (three)
  std::vector<Ref<Text>> names;    // their labels
  std::vector<ObjectRef> marks;    // the mark of the child playing, one per button
  ObjectRef adder;                 // the add-a-child button, shown while there is room
  float spacing = 0;               // between the cards' centres, 0..1 of the panel's width
  Reactions onPicked;              // after a switch, e.g. a reload of a screen showing progress

  void Start() override;
  // Makes child n the one playing (stars, coins and profile are that child's from now on).
  void Pick(int n);
  // Adds a child with an empty profile and makes it the one playing.
  void AddChild();
  void Refresh();
};

}  // namespace alefba
