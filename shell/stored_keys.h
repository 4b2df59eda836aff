// Every key the game keeps in the stored settings, with its type and the value it reads as
// until it is first written. Code names keys only through these; scene files name the level
// gates' keys themselves (LevelGate's LockName).
#pragma once

#include <cstdint>
#include <string>

#include "platform/preference_store.h"

namespace alefba {

struct IntKey {
  const char* name;
  int32_t byDefault = 0;
};
struct StringKey {
  const char* name;
  const char* byDefault = "";
};

inline int32_t Read(const PreferenceStore& p, const IntKey& k) {
  return p.HasKey(k.name) ? p.GetInt(k.name) : k.byDefault;
}
inline std::string Read(const PreferenceStore& p, const StringKey& k) {
  return p.HasKey(k.name) ? p.GetString(k.name) : k.byDefault;
}
inline void Write(PreferenceStore& p, const IntKey& k, int32_t v) { p.SetInt(k.name, v); }
inline void Write(PreferenceStore& p, const StringKey& k, const std::string& v) {
  p.SetString(k.name, v);
}
inline bool Stored(const PreferenceStore& p, const IntKey& k) { return p.HasKey(k.name); }
inline bool Stored(const PreferenceStore& p, const StringKey& k) { return p.HasKey(k.name); }

namespace keys {
// Launch and greeting.
inline constexpr IntKey kSaidHello{"Issayhello"};  // 1 once the greeting was shown this launch
inline constexpr IntKey kGreetAloud{
    "phoneee"};  // 1: the greeting fades in, spoken; the intro clears it while no number is stored
inline constexpr StringKey kPhoneNumber{"savenumber"};  // the parent's number, once given
inline constexpr IntKey kInGame{"he is in game"};       // 1 while the way in from the intro runs
inline constexpr StringKey kTimeOfDay{"timeofday"};     // the look last chosen for the hour
// Menu hints and the guide hand.
inline constexpr IntKey kFirstLessonOpen{"unlock1"};
inline constexpr IntKey kMenuVisits{"counterrr"};  // visits of the main menu, up to 3
inline constexpr StringKey kGuideMain{"guidemain"};
inline constexpr StringKey kGuideInside{"guidedakheli"};
inline constexpr StringKey kGuideInsidePart[4] = {
    {"GuideDakheli_part1"}, {"GuideDakheli_part2"}, {"GuideDakheli_part3"}, {"GuideDakheli_part4"}};
// The store this build was installed from and the device's serial.
inline constexpr IntKey kStore{"store"};  // 0: not detected yet
inline constexpr StringKey kStoreText{"M_store"};
inline constexpr StringKey kSerial{"m_sarial"};
inline constexpr StringKey kAddress{"ipaddress"};
// What the start-up configuration answer stored.
inline constexpr IntKey kForceUpdate{"forceupdate"};  // 1-5; 4 holds the child on the update box
inline constexpr IntKey kReportSent{"send"};          // 0 asks for the install report again
inline constexpr StringKey kLinkInstagram{"linkinsta"};
inline constexpr StringKey kLinkWhatsapp{"linkWhatsapp"};
inline constexpr StringKey kLinkTelegram{"linktelegram"};
inline constexpr StringKey kShowGift{"show_gift"};
inline constexpr StringKey kShowButtonInGift{"show_button_in_gift"};
inline constexpr StringKey kGiftText{"gift_text"};
inline constexpr StringKey kGiftLink{"gift_link"};
inline constexpr StringKey kShowVideo{"show_video"};
inline constexpr StringKey kVideoLink{"video_link"};
inline constexpr StringKey kInAppMessage{"inappmessage"};
inline constexpr StringKey kInAppMessageTitle{"titleinappmessage"};
inline constexpr IntKey kInAppMessageTime{"inappmessageTime"};
// The child's entry on the leaderboard.
inline constexpr IntKey kCoins{"coins"};
inline constexpr StringKey kChildName{"childName"};
inline constexpr StringKey kChildAge{"childAge"};
inline constexpr StringKey kCity{"city"};  // empty until the child's details are given
inline constexpr StringKey kLeaderPhone{"phoneNumber"};
inline constexpr IntKey kPhoneGiven{"init phone"};  // 1 once the parent confirmed a number
inline constexpr IntKey kFromLeaderBoard{"comeFromLeaderBoard"};
// The word lessons: each part's heart score when it is decided (0, 100, 300 or 500); never read
// back.
inline constexpr IntKey kHeartsScore[4] = {
    {"heartsScore1"}, {"heartsScore2"}, {"heartsScore3"}, {"heartsScore4"}};
// Several children on one device (kept by platform/child_stores).
inline constexpr IntKey kChildrenCount{"children count", 1};
inline constexpr IntKey kCurrentChild{"current child", 1};  // 1 to 3: whose progress the game shows
}  // namespace keys

}  // namespace alefba
