/*
 * Runs the contact panel: folding it in and out, opening outside links, and asking for four drawn
 * characters before the support or user button appears. A button number reaches Btns, which either
 * opens a stored link or has createBox draw a question; checkAnswer then compares the typed text
 * with the drawn one. `usedID` carries the choice of box from Btns to checkAnswer, and `answer`
 * carries the expected text from createBox. The animator's bools are set by changeStatus and
 * cleared by a delayed booOff.
 */
#include "outreach/contact_us_manager.h"

#include "outreach/outward.h"
#include "platform/device.h"

namespace alefba {

void contactUs_Manager::Declare(Declarer<contactUs_Manager>& d) {
  d.Field("changebtn1", &contactUs_Manager::changebtn1)
      .Field("changebtn2", &contactUs_Manager::changebtn2)
      .Field("guid", &contactUs_Manager::guid)
      .Field("saye", &contactUs_Manager::saye)
      .Field("boxCaptcha", &contactUs_Manager::boxCaptcha)
      .Field("boxuser", &contactUs_Manager::boxuser)
      .Field("boxmatn", &contactUs_Manager::boxmatn)
      .Field("btncheck", &contactUs_Manager::btncheck)
      .Field("btnWhats", &contactUs_Manager::btnWhats)
      .Field("btnUser", &contactUs_Manager::btnUser)
      .Field("panel", &contactUs_Manager::panel)
      .Field("uitext", &contactUs_Manager::uitext)
      .Field("alphabet", &contactUs_Manager::alphabet)
      .Field("UserAnswer", &contactUs_Manager::UserAnswer)
      .Field("userName", &contactUs_Manager::userName)
      .Field("titr", &contactUs_Manager::titr)
      .Field("id", &contactUs_Manager::id)
      .Op("changeStatus", &contactUs_Manager::changeStatus)
      .Op("booOff", &contactUs_Manager::booOff)
      .Op("Btns", &contactUs_Manager::Btns)
      .Op("createBox", &contactUs_Manager::createBox)
      .Op("checkAnswer", &contactUs_Manager::checkAnswer);
}
ALEFBA_COMPONENT(contactUs_Manager, "contactUs_Manager")

namespace {
// Written in reading order: the game's text engine shapes and orders right-to-left text itself,
// so texts kept in shaped visual order would come out backwards.
const char* kNewQuestion = "جهت ارتباط متن زیر را وارد نمایید";
const char* kUserLabel = "نام کاربری: ";
const char* kClientLabel = "شناسه کاربری:\n";
const char* kUserRight = "موفقیت آمیز بود\nبرای تغییر شماره تماس دکمه زیر را بزنید";
const char* kChatRight = "موفقیت آمیز بود، از طریق دکمه زیر\nمشکل خود را با پشتیبان مطرح کنید";
const char* kTryAgain = "مجددا تلاش نمایید";
// Tolerates an unset reference, which matters for changebtn1, changebtn2, guid and saye:
// CheckFields does not ask for those four.
void Show(const ObjectRef& r, bool on) {
  if (GameObject* o = r.Get()) o->SetActive(on);
}
}  // namespace

// Returns the first problem found, or an empty text when there is none. The methods below use
// these references without testing them, so a new field they rely on belongs here too.
std::string contactUs_Manager::CheckFields() const {
  for (auto [name, o] : {std::pair{"boxCaptcha", boxCaptcha},
                         {"boxuser", boxuser},
                         {"boxmatn", boxmatn},
                         {"btncheck", btncheck},
                         {"btnWhats", btnWhats},
                         {"btnUser", btnUser}})
    if (!o) return std::string("set \"") + name + "\" to its object of the contact panel";
  if (!panel) return "set \"panel\" to the fold-out panel's object with an Animator";
  if (uitext.size() != 4) return "\"uitext\" lists the 4 Texts of the question's characters";
  for (const Ref<Text>& t : uitext)
    if (!t) return "every entry of \"uitext\" names an object with a Text";
  // createBox draws the indexes 0 to 19, so 20 is the least that keeps it in range; characters
  // after the twentieth are never drawn.
  if (alphabet.size() < 20) return "\"alphabet\" needs at least 20 characters to draw from";
  if (!UserAnswer) return "set \"UserAnswer\" to the answer's InputField";
  if (!userName || !titr) return "set \"userName\" and \"titr\" to the box's Texts";
  return "";
}

// Seeds the generator before the first question is drawn. The product is cut to 32 bits; frame 0
// gives the seed 11.
void contactUs_Manager::Awake() { rng_.seed(uint32_t(engine().FrameCount() * 2246822519u + 11)); }

// `change` is 1 while the panel is open. It starts at 0, so the first call opens the panel.
void contactUs_Manager::changeStatus() {
  if (change == 1) {
    change = 0;
    Show(changebtn1, false);
    Show(changebtn2, true);
    panel->SetBool("bool2", true);
    Show(saye, false);
  } else {
    change = 1;
    Show(changebtn2, false);
    Show(changebtn1, true);
    Show(guid, false);
    // The first opening sets "bool1" and later ones "bool3", because `anim` stays 1 from then on.
    if (anim == 1) {
      panel->SetBool("bool3", true);
    } else {
      panel->SetBool("bool1", true);
      anim = 1;
    }
    Show(saye, true);
  }
  // Drops a pending call first. With presses at 0 s and 0.5 s, the first call would otherwise
  // clear the bools at 0.9 s, only 0.4 s after the second press.
  CancelInvoke("booOff");
  Invoke("booOff", 0.9);
}

// Makes the bools act as pulses: with all three false again, the next toggle sets just the one it
// needs.
void contactUs_Manager::booOff() {
  panel->SetBool("bool1", false);
  panel->SetBool("bool2", false);
  panel->SetBool("bool3", false);
}

// 1, 2 and 4 open a stored link, 3 and 5 open the question box, and other numbers do nothing. An
// empty link still logs its event, but OpenAddress then opens nothing.
void contactUs_Manager::Btns(int which) {
  switch (which) {
    case 1:
      LogOutreachEvent(engine(), "contact_us", "instagram");
      OpenAddress(engine(), Prefs().GetString("linkinsta"));
      usedID = 0;
      break;
    case 2:
      LogOutreachEvent(engine(), "contact_us", "telegram");
      OpenAddress(engine(), Prefs().GetString("linktelegram"));
      usedID = 0;
      break;
    case 3:
      createBox(3);
      boxuser->SetActive(false);
      boxCaptcha->SetActive(true);
      usedID = 0;
      break;
    case 4:
      usedID = 0;
      LogOutreachEvent(engine(), "contact_us", "whatsapp");
      OpenAddress(engine(), Prefs().GetString("linkWhatsapp"));
      break;
    case 5:
      // Remembered until the answer is checked: 5 leads to btnUser, while the 0 set by the other
      // cases leads to btnWhats.
      usedID = 5;
      boxuser->SetActive(true);
      // The question's box serves the user box too.
      boxCaptcha->SetActive(true);
      createBox(5);
      break;
    default:
      break;
  }
}

void contactUs_Manager::createBox(int which) {
  // Hides both result buttons, so one earned by an earlier answer is gone until the new question
  // is answered.
  btnUser->SetActive(false);
  btnWhats->SetActive(false);
  boxmatn->SetActive(true);
  btncheck->SetActive(true);
  std::string phone = Prefs().GetString("phoneNumber");
  if (which != 5) {
    titr->SetText(kNewQuestion);
    // The inner brackets are needed: two C strings can't be added, so "user_" has to join the
    // std::string first.
    userName->SetText(kUserLabel + ("user_" + phone));
  } else {
    userName->SetText(kUserLabel + phone);
    // "client_id" and "time" are looked up by name and skipped when the scene has no such object
    // or it has no Text.
    if (GameObject* o = Find("client_id"))
      if (Text* t = o->Get<Text>()) t->SetText(kClientLabel + Prefs().GetString("m_sarial"));
    if (GameObject* o = Find("time"))
      if (Text* t = o->Get<Text>()) {
        DeviceFacts* device = engine().GetServices().device;
        t->SetText("version : " + (device ? device->AppVersion() : std::string()));
      }
  }
  // Emptied first because the loop appends: the expected answer is the four drawn entries joined
  // in the order of `uitext`.
  answer.clear();
  for (const Ref<Text>& t : uitext) {
    t->SetText(alphabet[size_t(std::uniform_int_distribution<int>(0, 19)(rng_))]);
    answer += t->text;
  }
  UserAnswer->SetText("");
}

void contactUs_Manager::checkAnswer() {
  // Compared byte for byte, so an extra space or another letter case counts as wrong.
  if (UserAnswer->text == answer) {
    boxmatn->SetActive(false);
    btncheck->SetActive(false);
    if (usedID == 5) {
      titr->SetText(kUserRight);
      btnUser->SetActive(true);
    } else {
      titr->SetText(kChatRight);
      btnWhats->SetActive(true);
    }
    return;
  }
  // Each wrong try draws new characters. `usedID` is left alone, so a right answer later still
  // shows the button of the box first opened.
  createBox(id);
  // Comes after createBox, which may set the title to the question's text and would overwrite this
  // one.
  titr->SetText(kTryAgain);
}

}  // namespace alefba
