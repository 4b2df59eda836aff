#include "shell/survivors.h"

namespace alefba {

void DontDestroy::Declare(Declarer<DontDestroy>&) {}
ALEFBA_COMPONENT(DontDestroy, "DontDestroy")

void DontDestroy::Awake() { engine().DontDestroyOnLoad(gameObject()); }

General* General::instance = nullptr;

void General::Declare(Declarer<General>&) {}
ALEFBA_COMPONENT(General, "General")

// The remembered instance never outlives its object (an engine that ends takes it along).
General::~General() {
  if (instance == this) instance = nullptr;
}

void General::Start() {
  if (instance) {
    gameObject()->Destroy();
    return;
  }
  instance = this;
  engine().DontDestroyOnLoad(gameObject());
}

}  // namespace alefba
