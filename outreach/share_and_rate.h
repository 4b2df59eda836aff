// Sharing the game with friends and the rate button. On the desktop the share sheet is the
// game's own panel: it shows the invitation, copies it to the clipboard or opens a mail.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/text/text.h"

namespace alefba {

class ShareAndRate : public Behaviour {
 public:
  static void Declare(Declarer<ShareAndRate>& d);
  std::string subject;  // the share subject and first line
  std::string body;     // the store web page of the app (after 4 s)
  ObjectRef sheet;      // the share panel, hidden in the scene
  Ref<Text> sheetText;  // shows the invitation on the panel
  std::string copiedNotice = "متن دعوت کپی شد";

  std::string CheckFields() const override;
  void Awake() override;
  void setBtn();
  void OnAndroidTextSharingClick();
  void OniOSTextSharingClick() {}
  void RateUs();
  // The panel's buttons.
  void CopyInvitation();
  void MailInvitation();
  void CloseSheet();
  std::string Invitation() const;
  // The invitation as the panel draws it: our fonts have no emoji, so they are left out and the
  // panel shows them as pictures on their line; the copied and mailed text keeps them.
  std::string PanelInvitation() const;

 private:
  Routine ShareBody();
};

}  // namespace alefba
