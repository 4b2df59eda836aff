// A drop target on the drag menu page: when the piece of its own name reaches it, the page's
// three lesson buttons and the next target appear; on the first page the drag hint's hand goes
// and "guidemain" is written "done" (only while the store has no such key).
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class maindropController : public Behaviour {
 public:
  static void Declare(Declarer<maindropController>& d);

  ObjectRef btn1, btn2, btn3;  // the page's lesson buttons
  ObjectRef nextTarget;        // the next drop target
  ObjectRef hand;              // the drag hint's hand
  bool fisrtpage = false;      // this is the first page

  void OnTriggerEnter(Collider& other) override { Overlap(other); }
  void OnTriggerStay(Collider& other) override { Overlap(other); }

 private:
  void Overlap(Collider& other);
};

}  // namespace alefba
