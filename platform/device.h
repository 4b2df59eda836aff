// Facts about the device the game runs on.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace alefba {

enum class Reachability { None, CarrierData, LocalNetwork };

class DeviceFacts {
 public:
  virtual ~DeviceFacts() = default;
  virtual Reachability NetworkReachability() const = 0;
  virtual int LocalHour() const = 0;  // 0..23
  virtual std::string OperatingSystem() const = 0;
  // A per-app identifier derived from the machine id, never the raw id.
  virtual std::string DeviceId() const = 0;
  // What kind of device this is, e.g. "Linux x86_64" (system and architecture); sent to the
  // backend, so never a name that could point at a person (no hostname, no user name).
  virtual std::string DeviceName() const = 0;
  virtual std::string SystemLanguage() const = 0;
  // The installed game's version text, e.g. "1.0.0".
  virtual std::string AppVersion() const = 0;
  // The first IPv4 address of the device's own host entry; "" when it has none.
  virtual std::string LocalIPv4Address() const = 0;
};

// The real, monotonic clock. Game time is simulated and never reads it; only pacing does (a
// headless frame waiting for a load, the window holding its frame rate).
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual double Seconds() const = 0;  // from an arbitrary start
  virtual void Sleep(double seconds) = 0;
};

// The machine's monotonic clock.
WallClock& SteadyClock();

// A clock that moves only when slept on.
class FakeClock : public WallClock {
 public:
  double now = 0;
  double slept = 0;  // sum of all sleeps
  double Seconds() const override { return now; }
  void Sleep(double seconds) override {
    if (seconds <= 0) return;
    now += seconds;
    slept += seconds;
  }
};

struct DeviceOverrides {
  bool offline = false;
  bool online = false;  // reports a local network whatever the interfaces say
  std::optional<int> hour;
  std::optional<std::string> os;
};

// The desktop device: reachability from the network interfaces, the local clock, uname.
std::unique_ptr<DeviceFacts> MakeDesktopDevice(DeviceOverrides overrides);

// A device whose every fact is set by the test.
class FakeDevice : public DeviceFacts {
 public:
  Reachability reachability = Reachability::LocalNetwork;
  int hour = 10;
  std::string os = "Linux test";
  std::string deviceId = "test-device";
  std::string deviceName = "test";
  std::string language = "Persian";
  std::string appVersion = "1.0.0";
  std::string localIPv4 = "192.168.1.20";
  Reachability NetworkReachability() const override { return reachability; }
  int LocalHour() const override { return hour; }
  std::string OperatingSystem() const override { return os; }
  std::string DeviceId() const override { return deviceId; }
  std::string DeviceName() const override { return deviceName; }
  std::string SystemLanguage() const override { return language; }
  std::string AppVersion() const override { return appVersion; }
  std::string LocalIPv4Address() const override { return localIPv4; }
};

}  // namespace alefba
