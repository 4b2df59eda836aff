// Step routines: C++20 coroutines that a behaviour spreads over frames.
//
//   Routine Blink() {
//     co_await WaitSeconds(0.5);
//     lamp->SetActive(false);
//     co_await Until([&] { return request->IsDone(); });
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait, then the engine resumes it in the routine phase
// of a later frame (end-of-frame waits: after drawing). It belongs to the behaviour that started
// it: it ends when that behaviour is destroyed, its object is deactivated, or the scene changes.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace alefba {

struct RoutineWait {
  enum class Kind { None, Seconds, NextFrame, EndOfFrame, Until, Child };
  Kind kind = Kind::None;
  double seconds = 0;           // Seconds: length of the wait
  std::function<bool()> until;  // Until: resume once this is true
  void* child = nullptr;        // Child: coroutine handle address of a routine awaited in place
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }
  bool Valid() const { return bool(h_); }

  // Awaiting another routine runs it in place; the caller resumes when it ends.
  bool await_ready() const noexcept { return !h_; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> caller) {
    caller.promise().wait = {RoutineWait::Kind::Child, 0, {}, Release().address()};
  }
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes once `seconds` of game time have passed (in the first frame at or after that time).
inline detail::WaitAwaiter WaitSeconds(double seconds) {
  return {{RoutineWait::Kind::Seconds, seconds, {}, nullptr}};
}
// Resumes in the next frame.
inline detail::WaitAwaiter NextFrame() { return {{RoutineWait::Kind::NextFrame, 0, {}, nullptr}}; }
// Resumes after this frame has been drawn.
inline detail::WaitAwaiter EndOfFrame() {
  return {{RoutineWait::Kind::EndOfFrame, 0, {}, nullptr}};
}
// Resumes in the first frame (from the next on) in which `condition` holds.
inline detail::WaitAwaiter Until(std::function<bool()> condition) {
  return {{RoutineWait::Kind::Until, 0, std::move(condition), nullptr}};
}

}  // namespace alefba
