/*
 * Passes `myUrl` unchanged to the platform service when the "OpenURL" operation runs, and does
 * nothing if that service is absent.
 */
#include "shell/openurl.h"

#include "platform/os_actions.h"

namespace alefba {

void Openurl::Declare(Declarer<Openurl>& d) {
  d.Field("myUrl", &Openurl::myUrl).Op("OpenURL", &Openurl::OpenURL);
}
ALEFBA_COMPONENT(Openurl, "Openurl")

std::string Openurl::CheckFields() const {
  if (myUrl.empty()) return "set \"myUrl\" to the address the control opens";
  return "";
}

void Openurl::OpenURL() {
  if (OsActions* os = engine().GetServices().os) os->OpenUrl(myUrl);
}

}  // namespace alefba
