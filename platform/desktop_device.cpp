// Device facts of a desktop Linux machine.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/device.h"

namespace alefba {

namespace {
class DesktopDevice : public DeviceFacts {
 public:
  explicit DesktopDevice(DeviceOverrides o) : overrides_(std::move(o)) {}

  Reachability NetworkReachability() const override {
    if (overrides_.offline) return Reachability::None;
    if (overrides_.online) return Reachability::LocalNetwork;
    // Any interface that is up, running and not loopback counts as a local network.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return Reachability::None;
    bool found = false;
    for (ifaddrs* a = list; a; a = a->ifa_next)
      if (a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) &&
          !(a->ifa_flags & IFF_LOOPBACK))
        found = true;
    freeifaddrs(list);
    return found ? Reachability::LocalNetwork : Reachability::None;
  }

  int LocalHour() const override {
    if (overrides_.hour) return *overrides_.hour;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour;
  }

  std::string OperatingSystem() const override {
    if (overrides_.os) return *overrides_.os;
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
  }

  std::string DeviceId() const override {
    // Derived from the machine id, never the raw id: a hash keyed with the app's name.
    std::ifstream in("/etc/machine-id");
    std::string id;
    std::getline(in, id);
    if (id.empty()) id = HostName();
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char c : "alefba:" + id) h = (h ^ uint8_t(c)) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
  }

  // Leaves the machine: the kind of device only. A hostname often carries its owner's name.
  std::string DeviceName() const override {
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.machine;
  }

  std::string SystemLanguage() const override {
    const char* lang = std::getenv("LANG");
    std::string l = lang ? lang : "";
    if (l.rfind("fa", 0) == 0) return "Persian";
    if (l.rfind("ar", 0) == 0) return "Arabic";
    return "English";
  }

  std::string AppVersion() const override { return ALEFBA_VERSION; }

  std::string LocalIPv4Address() const override {
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) != 0) return "";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return "";
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
              sizeof text);
    freeaddrinfo(found);
    return text;
  }

 private:
  // Only for what stays on the machine (the hashed id's input, the local address lookup).
  static std::string HostName() {
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) != 0) return "";
    return host;
  }

  DeviceOverrides overrides_;
};
}  // namespace

WallClock& SteadyClock() {
  struct Steady : WallClock {
    double Seconds() const override {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    }
    void Sleep(double seconds) override {
      if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
  };
  static Steady clock;
  return clock;
}

std::unique_ptr<DeviceFacts> MakeDesktopDevice(DeviceOverrides overrides) {
  return std::make_unique<DesktopDevice>(std::move(overrides));
}

}  // namespace alefba
