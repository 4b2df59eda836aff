// The phone step's check: the confirm button is offered only for a whole Iranian mobile number
// while the device is online, with a wrong-number and a no-connection notice.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/ui/ui_controls.h"

namespace alefba {

// Persian (۰-۹) and Arabic-Indic (٠-٩) digits as Latin ones; everything else as it is.
std::string LatinDigits(const std::string& text);
// ^(\+98|0)?9\d{9}$ on the text with its digits made Latin.
bool IsMobileNumber(const std::string& text);
// Characters (code points), not bytes: "۰۹" is 2.
size_t CharacterCount(const std::string& utf8);

class CheckMobileNumber : public Behaviour {
 public:
  static void Declare(Declarer<CheckMobileNumber>& d);
  Ref<InputField> m_MyInputField;  // the phone field
  ObjectRef m_MyButton;            // the confirm button
  ObjectRef m_MyTextAlarm;         // the wrong-number notice
  ObjectRef m_MyNetAlarm;          // the no-connection notice
  std::string m_MyString;
  bool show = false;

  std::string CheckFields() const override;
  void Update() override;
};

}  // namespace alefba
