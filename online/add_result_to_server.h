// Uploads the child's coin total each time its scene starts.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class addResultToServer : public Behaviour {
 public:
  static void Declare(Declarer<addResultToServer>& d);
  std::string url;  // empty: the service host's /service/addresult.php
  std::string clientID;
  std::string FinalResult;

  void Start() override;
  void OnSendNumberButtonPressed();
  void SendPhoneNumber(const std::string& clientId);

 private:
  Routine SendPhoneNumberRequest(std::string clientId);
};

}  // namespace alefba
