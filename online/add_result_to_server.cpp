/*
 * Sends the coin total to the service host as a GET-style address with its values in the query.
 * Start prepares the address, client id and total and sends once; the two other public methods
 * send again with the values held in the object. The outcome is just logged.
 */
#include "online/add_result_to_server.h"

#include "online/device_identifier.h"
#include "online/web_address.h"
#include "online/web_requests.h"
#include "shell/stored_keys.h"

namespace alefba {

void addResultToServer::Declare(Declarer<addResultToServer>& d) {
  d.Field("url", &addResultToServer::url)
      .Op("OnSendNumberButtonPressed", &addResultToServer::OnSendNumberButtonPressed)
      .Op("SendPhoneNumber", &addResultToServer::SendPhoneNumber);
}
ALEFBA_COMPONENT(addResultToServer, "addResultToServer")

void addResultToServer::Start() {
  // An address set on the component takes precedence over the service host.
  if (url.empty())
    url =
        BuildAddress(engine().GetServices().Setting("service_host"), "/service/addresult.php", {});
  clientID = DeviceIdentifier(engine());
  // The total is read once here, so later sends from this object repeat it even if the coins have
  // changed.
  FinalResult = std::to_string(Read(Prefs(), keys::kCoins));
  StartRoutine(SendPhoneNumberRequest(clientID));
}

void addResultToServer::OnSendNumberButtonPressed() {
  StartRoutine(SendPhoneNumberRequest(clientID));
}
void addResultToServer::SendPhoneNumber(const std::string& clientId) {
  StartRoutine(SendPhoneNumberRequest(clientId));
}

// The id is taken by value because the routine outlives the call that starts it.
Routine addResultToServer::SendPhoneNumberRequest(std::string clientId) {
  std::string address =
      BuildAddress(url, "", {{"clientid", clientId}, {"result", FinalResult}, {"phone", ""}});
  // Logs from the question mark on, leaving out the host; an address without one logs an empty
  // text.
  Log("result upload: " +
      address.substr(address.find('?') == std::string::npos ? address.size() : address.find('?')));
  auto request = StartRequest(engine(), address, RequestKind::Buffered);
  co_await RequestDone(request);
  Log(request->Response().error.empty() ? request->Response().body : request->Response().error);
}

}  // namespace alefba
