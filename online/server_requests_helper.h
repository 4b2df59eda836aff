// The one-time install report, sent at the first start with a network connection.
#pragma once

#include "engine/core/behaviour.h"

namespace alefba {

class ServerRequestsHelper : public Behaviour {
 public:
  static void Declare(Declarer<ServerRequestsHelper>& d);
  std::string m_sendPhoneNumberPath;  // empty: the service host's /service/addPhone.php
  std::string serverdevise;           // the device kind sent as `device`
  std::string whereFrom;              // the install source sent as `where`
  std::string phoneNumber;
  int sendeAmar = 0;

  void Start() override;

 private:
  Routine SendPhoneNumberRequest();
};

}  // namespace alefba
