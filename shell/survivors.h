// Objects that outlive their scene. `DontDestroy` keeps every copy; `General` keeps only the
// first one, so a scene that is opened again does not add another.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class DontDestroy : public Behaviour {
 public:
  static void Declare(Declarer<DontDestroy>& d);
  void Awake() override;
};

class General : public Behaviour {
 public:
  static void Declare(Declarer<General>& d);
  ~General() override;
  // The living instance for the whole process; none at first.
  static General* instance;

  void Start() override;
};

}  // namespace alefba
