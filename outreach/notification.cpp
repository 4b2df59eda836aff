/*
 * Replaces the pending reminders at each start with two new ones, unless the preferences switch
 * them off. Start cancels first, schedules the one-day reminder at once and leaves the three-day
 * one to a delayed call. Both go through ScheduleDrawn, which draws the phrase and the id.
 */
#include "outreach/notification.h"

#include "outreach/parents_settings.h"
#include "platform/reminders.h"

namespace alefba {

namespace {
struct Phrase {
  const char* title;
  const char* message;
};
// The spaces before each line break belong to the texts.
const Phrase kFirst[5] = {
    {"کجایی عزیزم؟", "بیا با هم بازی کنیم و یاد بگیریم  \n🥳🥳"},
    {"بیا با هم بازی کنیم", "نمیای پیشم ؟"},
    {"بسته رو بردار و بیا",
     "قول میدم کلی چیز با هم یاد بگیریم \n🥳🥳"},
    {"بسته deriro رو باز کن",
     "هرروز یه چیزی باهم تمرین میکنیم \n🥳🥳"},
    {"کجایی عزیزم ؟", "امروز کلمه جدید یاد گرفتی؟ \n🥳🥳"},
};
const Phrase kSecond[5] = {
    {"کجایی عزیزم؟", "امروز چه کلمه ای یاد گرفتی  \n😍😍"},
    {"کجایی خوشگلم؟", "دلم برات تنگ شده \n😍😍"},
    {"دلم برات تنگ شده", "خیلی وقته نیومدی پیشم"},
    {"چی یاد گرفتی از رنگ ها؟", "بیا چنتا کلمه باهم تمرین کنیم"},
    {"کلورا منتظرته", "کدوم حروف رو بلدی بنویسی \n😍😍"},
};
}  // namespace

void notification::Declare(Declarer<notification>& d) {
  d.Op("notification1", &notification::notification1);
}
ALEFBA_COMPONENT(notification, "notification")

void notification::Start() {
  if (Reminders* r = engine().GetServices().reminders) r->CancelAll();
  // The parents turned reminders off on their page: the earlier ones are withdrawn, no new ones.
  if (Prefs().GetInt(kRemindersOffKey) == 1) return;
  // The second delay counts from this later call, so that reminder falls due 259203 seconds after
  // Start, not 259200.
  Invoke("notification1", 3.0);
  ScheduleDrawn(0, 86400);
}

void notification::notification1() { ScheduleDrawn(1, 259200); }

void notification::ScheduleDrawn(int table, double delaySeconds) {
  // Table 0 is kFirst, any other number kSecond. The draw from 0 to 4 matches the five entries of
  // both, so a table of another length needs this range changed.
  const Phrase& p = (table == 0 ? kFirst : kSecond)[std::uniform_int_distribution<int>(0, 4)(rng_)];
  titleNotif = p.title;
  notif = p.message;
  Reminder r;
  // Ids are never negative, and a visit's two reminders get the same one only by a chance of 1 in
  // 2147483647.
  r.id = std::uniform_int_distribution<int32_t>(0, 2147483646)(rng_);
  r.delaySeconds = delaySeconds;
  r.title = titleNotif;
  r.message = notif;
  if (Reminders* s = engine().GetServices().reminders) s->Schedule(r);
}

}  // namespace alefba
