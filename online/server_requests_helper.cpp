/*
 * Reports an install to the backend with a single GET and keeps the outcome in the preferences.
 * Start decides whether a report is due and prepares the address and the number, then hands over
 * to a routine that waits for the answer without holding up the frame. An offline start ends
 * before anything is sent, so the report is tried again at a later start.
 */
#include "online/server_requests_helper.h"

#include "online/device_identifier.h"
#include "online/web_address.h"
#include "online/web_requests.h"
#include "platform/device.h"
#include "shell/stored_keys.h"

namespace alefba {

void ServerRequestsHelper::Declare(Declarer<ServerRequestsHelper>& d) {
  d.Field("m_sendPhoneNumberPath", &ServerRequestsHelper::m_sendPhoneNumberPath)
      .Field("serverdevise", &ServerRequestsHelper::serverdevise)
      .Field("whereFrom", &ServerRequestsHelper::whereFrom);
}
ALEFBA_COMPONENT(ServerRequestsHelper, "ServerRequestsHelper")

void ServerRequestsHelper::Start() {
  // Cleared before the early return, so an offline start shows 0 here whatever the preferences
  // hold.
  sendeAmar = 0;
  DeviceFacts* device = engine().GetServices().device;
  if (!device || device->NetworkReachability() == Reachability::None) return;
  sendeAmar = Read(Prefs(), keys::kReportSent);
  if (sendeAmar == 1) return;
  phoneNumber = "0000000000";
  if (m_sendPhoneNumberPath.empty())
    m_sendPhoneNumberPath =
        BuildAddress(engine().GetServices().Setting("service_host"), "/service/addPhone.php", {});
  StartRoutine(SendPhoneNumberRequest());
  // The greeting speaks in the launch that reported the install.
  Write(Prefs(), keys::kGreetAloud, 1);
}

Routine ServerRequestsHelper::SendPhoneNumberRequest() {
  // The field is passed as the base with an empty path, so it must hold a whole address, not just
  // the path its name suggests.
  std::string url = BuildAddress(m_sendPhoneNumberPath, "",
                                 {{"clientid", DeviceIdentifier(engine())},
                                  {"mobile", phoneNumber},
                                  {"device", serverdevise},
                                  {"where", whereFrom}});
  // Logs from the '?' on, which leaves out the host. Without a '?' the start is url.size(), where
  // substr gives an empty string instead of throwing.
  Log("install report: " +
      url.substr(url.find('?') == std::string::npos ? url.size() : url.find('?')));
  auto request = StartRequest(engine(), url, RequestKind::Buffered);
  co_await RequestDone(request);
  const WebResponse& r = request->Response();
  if (!r.error.empty()) {
    Log(r.error);
    co_return;
  }
  Log(r.body);
  // Marked sent only once the server has it: a report that failed goes out again next start.
  if (r.status >= 200 && r.status < 300) Write(Prefs(), keys::kReportSent, 1);
}

}  // namespace alefba
