// Reminders for a child who does not come back: each visit withdraws the earlier ones and
// schedules two, a day and three days ahead, with a title and message drawn from Persian phrases.
#pragma once

#include <random>

#include "engine/core/behaviour.h"

namespace alefba {

class notification : public Behaviour {
 public:
  static void Declare(Declarer<notification>& d);
  std::string titleNotif, notif;

  void Start() override;
  void notification1();

 private:
  void ScheduleDrawn(int table, double delaySeconds);
  std::mt19937 rng_{std::random_device{}()};
};

}  // namespace alefba
