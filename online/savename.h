// Keeps a typed name or number in the stored settings and shows it, or a placeholder, in a label.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/text/text.h"
#include "engine/ui/ui_controls.h"

namespace alefba {

class savename : public Behaviour {
 public:
  static void Declare(Declarer<savename>& d);
  Ref<InputField> username;    // where the text is typed
  Ref<Text> nameOfuser;        // shows the saved text or the placeholder
  std::string nameOfText;      // stored key of the text
  std::string classSave;       // stored key of the marker (2: a text was saved)
  bool isphonenumber = false;  // placeholder "no number" instead of "no name"
  int first = 0;

  void Start() override;
  void SaveUsername();
  void Clear();
  std::string CheckFields() const override;
};

}  // namespace alefba
