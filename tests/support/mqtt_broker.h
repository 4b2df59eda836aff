// A throw-away MQTT broker (Debian's mosquitto) on 127.0.0.1 and a publisher for it.
#pragma once

#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/free_port.h"

namespace alefba::test_support {

inline std::string MosquittoBinary() {
  for (const char* p : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// Writes a configuration into its own temporary folder, starts mosquitto as a child process and
// waits until its port accepts connections. The destructor stops the child and removes the folder.
// Started() is false when no binary was found or the port never answered.
class ThrowAwayBroker {
 public:
  // On `port` (a free one when 0); `anonymous` false takes no client without a password.
  explicit ThrowAwayBroker(int port = 0, bool anonymous = true) {
    std::string binary = MosquittoBinary();
    // Leaves `pid_` at -1 and `dir_` empty, so the destructor has nothing to stop or remove.
    if (binary.empty()) return;
    port_ = port ? port : FreePort();
    // Process id and port together keep test processes running side by side, and brokers on
    // different ports in one process, out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("alefba-mqtt-" + std::to_string(getpid()) + "-" + std::to_string(port_));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "mosquitto.conf") << "listener " << port_ << " 127.0.0.1\n"
                                           << "allow_anonymous " << (anonymous ? "true" : "false")
                                           << "\npersistence false\nlog_dest none\n";
    pid_ = fork();
    if (pid_ == 0) {
      std::string conf = (dir_ / "mosquitto.conf").string();
      execl(binary.c_str(), "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit ends the child without running the test program's
      // exit handlers or flushing its copied buffers.
      _exit(127);
    }
    // Up to 250 tries 20 ms apart, so about 5 seconds before giving up.
    for (int i = 0; i < 250 && !started_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      started_ = Accepts();
    }
  }
  ~ThrowAwayBroker() {
    // The check matters: kill() with -1 would signal every process the user may signal. waitpid
    // then reaps the child, so the broker is gone before its folder is removed.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool Started() const { return started_; }
  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // A completed TCP connection is enough; no MQTT is spoken.
  bool Accepts() const {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool started_ = false;
};

// Publishes one message (QoS 1) and waits until the broker has taken it; false on failure.
inline bool PublishMqtt(int port, const std::string& topic, const std::string& payload) {
  mosquitto_lib_init();
  mosquitto* m = mosquitto_new(nullptr, true, nullptr);
  if (!m) return false;
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool acked = false;
  } done;
  mosquitto_user_data_set(m, &done);
  // Runs on the library's network thread, hence the mutex. For QoS 1 it is called once the broker
  // has acknowledged the message.
  mosquitto_publish_callback_set(m, [](mosquitto*, void* d, int) {
    auto* done = static_cast<Done*>(d);
    std::lock_guard lock(done->mutex);
    done->acked = true;
    done->cv.notify_all();
  });
  bool ok = mosquitto_connect(m, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS &&
            mosquitto_loop_start(m) == MOSQ_ERR_SUCCESS;
  if (ok) {
    ok = mosquitto_publish(m, nullptr, topic.c_str(), int(payload.size()), payload.data(), 1,
                           false) == MOSQ_ERR_SUCCESS;
    std::unique_lock lock(done.mutex);
    // The predicate also covers an acknowledgement that came before the wait began. After 10
    // seconds without one the result is false.
    ok = ok && done.cv.wait_for(lock, std::chrono::seconds(10), [&] { return done.acked; });
  }
  mosquitto_disconnect(m);
  // Without force, this waits for the network thread to end, which it does after the disconnect
  // above. `done` lives on this stack and the callback uses it, so the thread must be gone before
  // returning.
  mosquitto_loop_stop(m, false);
  mosquitto_destroy(m);
  return ok;
}

}  // namespace alefba::test_support
