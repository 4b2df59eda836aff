// A shared library opened the first time it is wanted, on whichever thread wants it first. The
// libraries behind sound and the web pull in some sixty more (TLS, Kerberos, MIDI synthesis, ...);
// linked to the game, mapping and binding them held up its window by 15 to 30 ms.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace alefba {

class LazyLibrary {
 public:
  // `names`: the library's file names, tried in order.
  explicit LazyLibrary(std::vector<std::string> names) : names_(std::move(names)) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // Opens the library once; later calls return at once. False when it cannot be opened.
  bool Open();
  // The function `name`, or nullptr when the library or the function is missing.
  void* Find(const char* name);
  // Why Open failed; empty while it has not.
  const std::string& Error() const { return error_; }
  // Why a table of its functions could not be bound: the open's failure, else that `what` (the
  // library's name) lacks one.
  std::string Missing(const char* what) const {
    return error_.empty() ? std::string(what) + " lacks a function the game uses" : error_;
  }

 private:
  std::vector<std::string> names_;
  std::once_flag once_;
  void* handle_ = nullptr;
  std::string error_;
};

// Sets `*fn` to the function `name` of `lib`; false when it is missing.
template <typename F>
bool Bind(LazyLibrary& lib, const char* name, F* fn) {
  *fn = reinterpret_cast<F>(lib.Find(name));
  return *fn != nullptr;
}

}  // namespace alefba
