/*
 * Stores a typed text under one key and a marker under another, both named by the scene. Start
 * reads the marker to choose between the saved text and a placeholder; SaveUsername writes both.
 */
#include "online/savename.h"

namespace alefba {

void savename::Declare(Declarer<savename>& d) {
  d.Field("username", &savename::username)
      .Field("nameOfuser", &savename::nameOfuser)
      .Field("nameOfText", &savename::nameOfText)
      .Field("classSave", &savename::classSave)
      .Field("isphonenumber", &savename::isphonenumber)
      .Op("SaveUsername", &savename::SaveUsername)
      .Op("Clear", &savename::Clear);
}
ALEFBA_COMPONENT(savename, "savename")

std::string savename::CheckFields() const {
  // Start and SaveUsername use these references without a null test.
  if (!username || !nameOfuser)
    return "set \"username\" (an InputField) and \"nameOfuser\" (a Text)";
  if (nameOfText.empty() || classSave.empty())
    return "set the stored keys \"nameOfText\" and \"classSave\"";
  return "";
}

void savename::Start() {
  nameOfuser->SetText("");
  first = Prefs().GetInt(classSave);
  // 2 is the value SaveUsername writes; other values lead to the placeholder.
  if (first == 2)
    nameOfuser->SetText(Prefs().GetString(nameOfText));
  else
    nameOfuser->SetText(isphonenumber ? "no number" : "no name");
}

void savename::SaveUsername() {
  // The label is not touched here: it shows the new text at the next Start.
  Prefs().SetInt(classSave, 2);
  Prefs().SetString(nameOfText, username->text);
}

void savename::Clear() { Prefs().DeleteKey(nameOfText); }

}  // namespace alefba
