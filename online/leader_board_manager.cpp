/*
 * Sends the stored profile and coins to the scores address and spreads the answer over text slots,
 * state flags and the stored coin total. InitUserData fetches and decodes, then passes the result
 * to Apply; processJsonData feeds Apply from a body it is given. Apply leaves flags such as
 * showThisUser, mySelfLevel and showBox for menuManager, which runs beside the request on fixed
 * waits and reads each flag when its step comes. In data-only mode Start skips that reveal and
 * Apply touches nothing but the coins. The profile has to be in the preferences before a request
 * starts, since InitUserData reads it from there.
 */
#include "online/leader_board_manager.h"

#include "menu/check_mobile_number.h"
#include "menu/lock_levels_manager.h"
#include "online/server_text.h"
#include "online/web_address.h"
#include "online/web_requests.h"
#include "platform/json_record.h"
#include "platform/preference_store.h"
#include "shell/stored_keys.h"

namespace alefba {

namespace {

// Carries its own space at both ends, so Joined adds none between age and city.
const char* const kAgeCityJoint = " ساله از ";
const char* const kProfilePrompt = "اطلاعات کاربری را تکمیل کنید";
const char* const kOfflineNotice = "برای دیدن رتبه خود در نفرات برتر اینترنت خود را روشن کنید";

// One entry of "interData": the child's rank as text, the dated message and the switches for the
// two boxes. Apply uses an entry only when its status is the text "200".
struct LeaderList {
  std::string status, mySelf, message, date, ImageUrl;
  bool showBox = false, showImageBox = false;
  int messageFont = 0;
  static void Fields(JsonFields<LeaderList>& f) {
    f.Field("status", &LeaderList::status);
    f.Field("mySelf", &LeaderList::mySelf);
    f.Field("showBox", &LeaderList::showBox);
    f.Field("message", &LeaderList::message);
    f.Field("date", &LeaderList::date);
    f.Field("messageFont", &LeaderList::messageFont);
    f.Field("showImageBox", &LeaderList::showImageBox);
    f.Field("ImageUrl", &LeaderList::ImageUrl);
  }
};
// The child's own row. The score arrives as text, so Apply converts it with WholeNumber before
// comparing it with the stored coins.
struct MyUserLeaderBoardList {
  std::string name, age, city, score;
  static void Fields(JsonFields<MyUserLeaderBoardList>& f) {
    f.Field("name", &MyUserLeaderBoardList::name);
    f.Field("age", &MyUserLeaderBoardList::age);
    f.Field("city", &MyUserLeaderBoardList::city);
    f.Field("score", &MyUserLeaderBoardList::score);
  }
};
// One row of the top places. num is the place itself, and Apply derives the row's two text slots
// from it.
struct LeaderBoardList {
  int num = 0;
  std::string name, age, city, score;
  static void Fields(JsonFields<LeaderBoardList>& f) {
    f.Field("num", &LeaderBoardList::num);
    f.Field("name", &LeaderBoardList::name);
    f.Field("age", &LeaderBoardList::age);
    f.Field("city", &LeaderBoardList::city);
    f.Field("score", &LeaderBoardList::score);
  }
};

}  // namespace

// The three lists of a scores answer, read in one parse.
struct LeaderboardAnswer {
  // Declared outside the unnamed namespaces because the header forward-declares this type for
  // Apply; inside one it would be a different type.
  std::vector<LeaderList> interData;
  std::vector<MyUserLeaderBoardList> user;
  std::vector<LeaderBoardList> data;
  static void Fields(JsonFields<LeaderboardAnswer>& f) {
    f.Field("interData", &LeaderboardAnswer::interData);
    f.Field("user", &LeaderboardAnswer::user);
    f.Field("data", &LeaderboardAnswer::data);
  }
};

namespace {

// A whole number of coins as the server writes it; nullopt for anything else.
std::optional<int> WholeNumber(const std::string& s) {
  // Nine digits at most keeps the sum within an int: the largest result is 999999999. Signs,
  // spaces and an empty text give nullopt, while leading zeros pass, so "007" gives 7.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// A row's label; other children's details are the server's too, so bounded like its texts.
std::string Joined(const std::string& name, const std::string& age, const std::string& city) {
  // The cap applies to the finished label, so an overlong name can push age and city out of it.
  return CapServerText(name + " " + age + kAgeCityJoint + city, 512);
}

}  // namespace

void leaderBoardManager::Declare(Declarer<leaderBoardManager>& d) {
  d.Field("applicationID", &leaderBoardManager::applicationID)
      .Field("menuName", &leaderBoardManager::menuName)
      .Field("justSetData", &leaderBoardManager::justSetData)
      .Field("menuUI", &leaderBoardManager::menuUI)
      .Field("noor", &leaderBoardManager::noor)
      .Field("thisUser", &leaderBoardManager::thisUser)
      .Field("littleBox", &leaderBoardManager::littleBox)
      .Field("userLevels", &leaderBoardManager::userLevels)
      .Field("users", &leaderBoardManager::users)
      .Field("scoreUI", &leaderBoardManager::scoreUI)
      .Field("info", &leaderBoardManager::info)
      .Field("giftImage", &leaderBoardManager::giftImage)
      .Op("processJsonData", &leaderBoardManager::processJsonData)
      .Op("openLeaderBoard", &leaderBoardManager::openLeaderBoard)
      .Op("OpenLeaderBoard", &leaderBoardManager::OpenLeaderBoard)
      .Op("toast", &leaderBoardManager::toast)
      .Op("again", &leaderBoardManager::again)
      .Op("getCityName", &leaderBoardManager::getCityName)
      .Op("SetData", &leaderBoardManager::SetData)
      .Op("GoHome", &leaderBoardManager::GoHome)
      .Op("openCoinBox", &leaderBoardManager::openCoinBox)
      .Op("OnLoadImage", &leaderBoardManager::OnLoadImage)
      .Op("OnBlankImageButtonClick", &leaderBoardManager::OnBlankImageButtonClick);
}
ALEFBA_COMPONENT(leaderBoardManager, "leaderBoardManager")

std::string leaderBoardManager::CheckFields() const {
  // Both modes need the id, because InitUserData sends it either way. The slot and row lists are
  // checked in screen mode only, as data-only mode writes to neither.
  if (applicationID.empty())
    return "set \"applicationID\" (the app's id on the leaderboard server)";
  if (justSetData) return "";
  // Slots 0 to 5 hold label and score of the first three places in pairs, 6 the child's rank, 7
  // its label, 8 its score, 9 the month and year, 10 the message. Apply and menuManager use these
  // numbers directly, so a new order has to change in both.
  if (users.size() != 11) return "\"users\" lists the 11 text slots of the board";
  for (const Ref<Text>& t : users)
    if (!t) return "every entry of \"users\" names an object with a Text";
  if (userLevels.size() != 4)
    return "\"userLevels\" lists 4 rows: first, second, third place and the child's own";
  for (const ObjectRef& o : userLevels)
    if (!o || !o->Get<Animator>()) return "every row of \"userLevels\" needs an Animator";
  return "";
}

// Steps down as the label grows: 15 characters give 30, 16 give 22, 30 give 20, and 45 or more
// give 13. The count is of characters, not bytes, since a Persian letter takes two bytes in UTF-8.
float leaderBoardManager::TopLabelSize(size_t n) {
  return n < 16 ? 30 : n < 30 ? 22 : n < 45 ? 20 : 13;
}
float leaderBoardManager::OwnLabelSize(size_t n) {
  return n < 16 ? 35 : n < 30 ? 30 : n < 45 ? 22 : 15;
}

std::string leaderBoardManager::MonthName(const std::string& date) {
  static const char* const kMonths[12] = {"فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
                                          "مهر",     "آبان",     "آذر",   "دی",  "بهمن",  "اسفند"};
  // "1402-11-01": the month is the "-NN" right after the four-digit year, never a search.
  if (date.size() < 7 || date[4] != '-') return "";
  // "1402-11-01" gives "11", and so the entry at index 10. "1402-1-01" gives "1-", which is no
  // whole number, and the result is "".
  auto m = WholeNumber(date.substr(5, 2));
  if (!m || *m < 1 || *m > 12) return "";
  return kMonths[*m - 1];
}

// A slot outside the list or without a Text is skipped, so callers need no check of their own.
void leaderBoardManager::SetSlot(size_t i, const std::string& text) {
  if (Text* t = Slot(i)) t->SetText(text);
}

void leaderBoardManager::Start() {
  // Without a stored city there is no profile to send, so no request starts here; in screen mode
  // menuManager then shows the prompt to complete it.
  if (!Read(Prefs(), keys::kCity).empty()) StartRoutine(InitUserData());
  if (justSetData) {
    openCoinBox();
    return;
  }
  StartRoutine(menuManager());
  // A width of 2300 still takes the 1920 layout; 2301 takes the 2400 one.
  if (menuUI)
    menuUI->Play(engine().ScreenWidth() <= 2300 ? "leader menu 1920" : "leader menu 2400");
}

Routine leaderBoardManager::InitUserData() {
  std::string mobile = Read(Prefs(), keys::kLeaderPhone);
  std::string url = BuildAddress(engine().GetServices().Setting("account_host"), "/api/scores",
                                 {{"mobile", mobile},
                                  {"name", Read(Prefs(), keys::kChildName)},
                                  {"age", Read(Prefs(), keys::kChildAge)},
                                  {"city", Read(Prefs(), keys::kCity)},
                                  {"score", std::to_string(Read(Prefs(), keys::kCoins))},
                                  {"application_id", applicationID},
                                  // Names this child apart from siblings who share the phone.
                                  {"client_id", Read(Prefs(), keys::kSerial)},
                                  {"child", std::to_string(Read(Prefs(), keys::kCurrentChild))}});
  struct Decoded {
    bool ok = false;
    LeaderboardAnswer answer;
  };
  // Decoded off the frame; shared with the decoding thread, which may outlive this routine.
  auto decoded = std::make_shared<Decoded>();
  auto request =
      StartRequest(engine(), url, RequestKind::Buffered, [decoded](const std::string& body) {
        decoded->ok = DecodeJsonRecord(body, decoded->answer);
      });
  co_await RequestDone(request);
  const WebResponse& r = request->Response();
  // The answer holds other children's names and cities: its size goes to the log, not its text.
  Log("scores answer: status " + std::to_string(r.status) + ", " + std::to_string(r.body.size()) +
      " bytes");
  // Only 200 to 299 without a transport error goes on. Any other outcome leaves slots, flags and
  // stored coins untouched.
  if (!r.error.empty() || r.status < 200 || r.status >= 300) co_return;
  // Without a phone number the server has no row of this child: its coins are not ours.
  if (decoded->ok) Apply(decoded->answer, !mobile.empty());
}

// Takes the JSON body itself, despite the parameter's name, and lets it raise the stored coins.
void leaderBoardManager::processJsonData(const std::string& _url) {
  LeaderboardAnswer answer;
  if (DecodeJsonRecord(_url, answer)) Apply(answer, true);
}

// Shared end of both answer paths. `coins` says whether the user row may change the stored total;
// with false its texts are still shown in screen mode.
void leaderBoardManager::Apply(const LeaderboardAnswer& answer, bool coins) {
  if (!justSetData) {
    for (const LeaderList& e : answer.interData) {
      if (e.status != "200") continue;
      SetSlot(6, CapServerText(e.mySelf, 64));
      // A child among the first three is highlighted in that place's row instead of its own: rank
      // "2" clears showThisUser, and menuManager later plays "GoToGreen2" on row 1.
      if (e.mySelf == "1" || e.mySelf == "2" || e.mySelf == "3") {
        showThisUser = false;
        mySelfLevel = e.mySelf;
      }
      if (e.date.size() < 4) return;
      year = e.date.substr(0, 4);
      Log("date : " + e.date);
      // A date without a readable month keeps the month found earlier.
      if (std::string m = MonthName(e.date); !m.empty()) mounth = m;
      SetSlot(9, mounth + " " + year);
      if (std::string note = ServerTextCutNote("leaderboard message", e.message); !note.empty())
        Log(note);
      SetSlot(10, CapServerText(e.message));
      // A missing or absurd size keeps the scene's, where a size of 0 would hide the message.
      if (Text* t = Slot(10); t && e.messageFont >= 6 && e.messageFont <= 200)
        t->fontSize = float(e.messageFont);
      showBox = e.showBox;
      showimageBox = e.showImageBox;
      if (e.showImageBox) {
        // Has to be set before the call, because OnLoadImage takes the address from this member.
        imageURL = e.ImageUrl;
        OnLoadImage();
      }
    }
  }
  for (const MyUserLeaderBoardList& u : answer.user) {
    if (!justSetData) {
      SetSlot(7, Joined(u.name, u.age, u.city));
      SetSlot(8, CapServerText(u.score, 64));
    }
    auto value = WholeNumber(u.score);
    if (!value) return;
    if (!coins) continue;
    // The server may add coins (its awards) but never take the child's own: a buggy or hostile
    // answer of fewer coins than stored is refused.
    const int stored = Read(Prefs(), keys::kCoins);
    // With 120 coins stored, an answer of 150 is written, while 90 is logged and refused.
    if (*value < stored) {
      Log("scores answer: the server's " + std::to_string(*value) + " coins are fewer than the " +
          std::to_string(stored) + " the child has; kept " + std::to_string(stored));
      continue;
    }
    Write(Prefs(), keys::kCoins, *value);
  }
  if (justSetData) return;
  for (const LeaderBoardList& e : answer.data) {
    // Places outside 1 to 3 have no slots. The check also keeps the subtraction below from going
    // negative before it becomes a size_t.
    if (e.num < 1 || e.num > 3) continue;
    // Place 2 gives (2 - 1) * 2 = 2: its label goes to slot 2 and its score to slot 3.
    size_t label = size_t(e.num - 1) * 2;
    SetSlot(label + 1, CapServerText(e.score, 64));
    std::string text = Joined(e.name, e.age, e.city);
    SetSlot(label, text);
    // Measured on the joined and capped text, which is what the slot really shows.
    if (Text* t = Slot(label)) t->fontSize = TopLabelSize(CharacterCount(text));
  }
}

// Timed reveal in three steps, at about 1.2, 2.7 and 4.2 seconds after the start. It does not wait
// for the scores answer; each step works with whatever Apply has set by then.
Routine leaderBoardManager::menuManager() {
  co_await WaitSeconds(1.2);
  if (GameObject* o = noor.Get()) o->SetActive(true);
  co_await WaitSeconds(1.5);
  if (showThisUser)
    if (GameObject* o = thisUser.Get()) o->SetActive(true);
  // No request was started by Start in this case, so the child's slots get zeros and the profile
  // prompt here, and the button under its row is switched on.
  if (Read(Prefs(), keys::kCity).empty()) {
    SetSlot(6, "0");
    SetSlot(8, "0");
    SetSlot(7, kProfilePrompt);
    if (GameObject* o = thisUser.Get())
      if (auto* b = o->GetInChildren<Button>()) b->gameObject()->SetActive(true);
    Write(Prefs(), keys::kFromLeaderBoard, 1);
  } else if (Text* t = Slot(7)) {
    // Sized only now, from the text the slot holds at this step, because Apply sets that label
    // without choosing a size.
    t->fontSize = OwnLabelSize(CharacterCount(t->text));
  }
  co_await WaitSeconds(1.5);
  auto play = [&](size_t row, const char* state) {
    if (row < userLevels.size() && userLevels[row])
      if (auto* a = userLevels[row]->Get<Animator>()) a->Play(state);
  };
  // Row 3 is the child's own. It is highlighted only while showThisUser holds, so a child in the
  // first three gets just one highlighted row.
  if (showThisUser) play(3, "GoToGreen4");
  if (mySelfLevel == "1") play(0, "GoToGreen1");
  if (mySelfLevel == "2") play(1, "GoToGreen2");
  if (mySelfLevel == "3") play(2, "GoToGreen3");
  if (showBox)
    if (GameObject* o = littleBox.Get()) o->SetActive(true);
  if (showimageBox && giftImage) giftImage->gameObject()->SetActive(true);
}

// Restarts the counter from 0 towards the stored coins. Larger totals get a shorter wait per coin:
// 99 coins use 0.002 s, 100 use 0.0001 s, and 500 or more use 0.00005 s. With no coins the label
// stays at "0" and no routine starts.
void leaderBoardManager::openCoinBox() {
  score = Read(Prefs(), keys::kCoins);
  scoreTimer = score < 100 ? 0.002f : score < 500 ? 0.0001f : 0.00005f;
  displayScore = 0;
  if (scoreUI) scoreUI->SetText("0");
  if (score >= 1) StartRoutine(ScoreUpdater());
}

Routine leaderBoardManager::ScoreUpdater() {
  // Copied once, so this routine counts to the total it was started with.
  const int target = score;
  for (;;) {
    if (displayScore < target) {
      ++displayScore;
      if (scoreUI) scoreUI->SetText(std::to_string(displayScore));
    }
    co_await WaitSeconds(scoreTimer);
  }
}

void leaderBoardManager::openLeaderBoard() {
  // The probe result does not decide whether the scene opens; offline only adds the notice.
  StartRoutine(checkInternetConnection(engine(), [this](bool online) {
    engine().LoadScene("leader board");
    if (!online) toast();
  }));
}

void leaderBoardManager::OpenLeaderBoard() {
  // Unlike openLeaderBoard this makes no probe but asks for a profile: without a stored city it
  // calls "userBtn" on the menu, if there is one, and stays in the scene.
  if (Read(Prefs(), keys::kCity).empty()) {
    if (LockLevelsManager* menu = LockLevelsManager::instance) menu->Call("userBtn");
    return;
  }
  engine().LoadScene("leader board");
}

void leaderBoardManager::toast() { _ShowAndroidToastMessage(engine(), kOfflineNotice); }

void leaderBoardManager::again() {
  if (LockLevelsManager* menu = LockLevelsManager::instance) menu->openLeaderBox();
}

void leaderBoardManager::getCityName() {
  static const char* const kKeys[3] = {keys::kChildName.name, keys::kChildAge.name,
                                       keys::kCity.name};
  // `info` has to list name, age and city in this order, matching kKeys. A shorter list or an
  // unset entry leaves the stored value alone. The texts are saved before InitUserData starts,
  // because it builds its query from them.
  for (size_t i = 0; i < 3 && i < info.size(); ++i)
    if (info[i]) Prefs().SetString(kKeys[i], info[i]->text);
  if (LockLevelsManager* menu = LockLevelsManager::instance) menu->CloseLeaderBox();
  StartRoutine(InitUserData());
}

void leaderBoardManager::SetData() { StartRoutine(InitUserData()); }
void leaderBoardManager::GoHome() { engine().LoadScene(menuName); }

void leaderBoardManager::OnLoadImage() {
  Log("image url : " + imageURL);
  StartRoutine(FetchImage(engine(), imageURL, [this](ImageRef image) {
    if (!giftImage || !image) return;
    giftImage->image = image;
    // The picture's own pixel size: canvas units on the screen layer, 100 pixels a unit in the
    // world.
    GameObject* o = giftImage->gameObject();
    // A picture of 256 by 128 pixels becomes 256 by 128 on a canvas and 2.56 by 1.28 in the world.
    if (o->InCanvas())
      o->rect.size = {float(image->width), float(image->height)};
    else
      giftImage->size = {float(image->width) / 100.f, float(image->height) / 100.f};
  }));
}

// Drops only the picture; the object that carries it stays active.
void leaderBoardManager::OnBlankImageButtonClick() {
  if (giftImage) giftImage->image = nullptr;
}

}  // namespace alefba
