/*
 * Shows a card for each child kept in the store and switches between them. Refresh rebuilds the
 * whole view from the store's count, names and current child, so it runs at the start and after
 * each successful switch. AddChild hands the new number to Pick, which means that adding and
 * choosing share one path to the log, the refresh and onPicked.
 */
#include "menu/child_picker.h"

#include "platform/child_stores.h"
#include "shell/parents_gate.h"

namespace alefba {

void ChildPicker::Declare(Declarer<ChildPicker>& d) {
  d.Field("panel", &ChildPicker::panel)
      .Field("buttons", &ChildPicker::buttons)
      .Field("names", &ChildPicker::names)
      .Field("marks", &ChildPicker::marks)
      .Field("adder", &ChildPicker::adder)
      .Field("spacing", &ChildPicker::spacing)
      .Range(0, 1)
      .Doc(
          "distance of two cards, 0..1 of the panel's width; 0 leaves them where the scene put "
          "them")
      .Field("onPicked", &ChildPicker::onPicked)
      .Op("Pick", &ChildPicker::Pick)
      .Op("AddChild", &ChildPicker::AddChild)
      .Op("Refresh", &ChildPicker::Refresh);
}
ALEFBA_COMPONENT(ChildPicker, "ChildPicker")

namespace {
// The preferences may be a store without children; the cast then gives null, which Refresh treats
// as one child and the other methods as nothing to do.
ChildStores* Stores(Engine& engine) {
  return dynamic_cast<ChildStores*>(engine.GetServices().prefs);
}
}  // namespace

void ChildPicker::Start() { Refresh(); }

void ChildPicker::Refresh() {
  ChildStores* stores = Stores(engine());
  int count = stores ? stores->Count() : 1;
  if (GameObject* p = panel.Get()) p->SetActive(count > 1);
  if (GameObject* a = adder.Get()) a->SetActive(stores && count < ChildStores::kMaxChildren);
  // Children are numbered from 1 and the lists from 0. The names and marks lists may be shorter
  // than buttons, so each is checked for length on its own.
  for (size_t i = 0; i < buttons.size(); ++i) {
    int n = int(i) + 1;
    if (GameObject* b = buttons[i].Get()) {
      b->SetActive(n <= count);
      // The cards shown stand in one row about the middle, the first on the right.
      if (b->rect.used && spacing > 0)
        b->rect.anchorMin.x = b->rect.anchorMax.x =
            0.5f + spacing * (0.5f * float(count - 1) - float(i));
    }
    if (i < names.size() && names[i] && stores && n <= count) {
      std::string name = stores->NameOf(n);
      names[i]->SetText(name.empty() ? "کودک " + PersianDigits(std::to_string(n)) : name);
    }
    if (i < marks.size() && marks[i]) marks[i]->SetActive(stores && stores->Current() == n);
  }
}

void ChildPicker::Pick(int n) {
  ChildStores* stores = Stores(engine());
  // The tests run in order, so Switch is tried only for a child other than the current one, and
  // onPicked runs only once it has succeeded.
  if (!stores || n == stores->Current() || !stores->Switch(n)) return;
  Log("child " + std::to_string(n) + " is playing");
  Refresh();
  onPicked.Run(engine());
}

void ChildPicker::AddChild() {
  ChildStores* stores = Stores(engine());
  int n = stores ? stores->Add() : 0;
  // 0 stands for no child added, also when there is no child store.
  if (n == 0) return;
  Pick(n);
}

}  // namespace alefba
