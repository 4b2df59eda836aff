// Message settings from the backend, stored as the in-app message (title, text, time value).
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

struct InAppMessage;

class ReadJsonFile : public Behaviour {
 public:
  static void Declare(Declarer<ReadJsonFile>& d);
  std::string MyJsonUrl;  // the address of the message settings

  void Start() override;
  // Applies a message-settings answer; an answer that is not one changes nothing.
  void processJsonData(const std::string& _url);

 private:
  Routine getData();
  void Apply(const InAppMessage& message);
};

}  // namespace alefba
