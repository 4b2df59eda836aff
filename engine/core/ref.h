// References to scene objects and components that cannot dangle.
//
//   ObjectRef panel;          // an object
//   Ref<Animator> door;       // a component on some object
//   if (panel) panel->SetActive(true);
//
// A reference reads null (Get() is nullptr, `if (ref)` is false) once what it names is gone.
// `->` and `*` on a reference that names nothing throw MissingReference; the engine catches it
// around every call into a component and logs one line naming the component and what is gone,
// so a behaviour that forgets to check costs an error line, never freed memory.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace alefba {

class GameObject;
class Component;

// Shared between a thing and the references to it; the thing marks it when it ends.
struct Lifeline {
  bool alive = true;
  std::string name;  // what ended, for messages (set when it ends)
};

// Thrown by `->` and `*` on a reference to something that is gone or was never set.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Owned by things that can be referred to; hands out one lifeline, made on first use.
class Referable {
 public:
  Referable() = default;
  Referable(const Referable&) = delete;
  Referable& operator=(const Referable&) = delete;
  const std::shared_ptr<Lifeline>& LifelineOf() const {
    if (!life_) life_ = std::make_shared<Lifeline>();
    return life_;
  }

 protected:
  ~Referable() { EndLife(""); }
  bool Referred() const { return life_ != nullptr; }
  // Marks every reference null; `name` says what ended, for their messages.
  void EndLife(const std::string& name) {
    if (life_ && life_->alive) {
      life_->alive = false;
      life_->name = name;
    }
  }

 private:
  mutable std::shared_ptr<Lifeline> life_;
};

namespace detail {
[[noreturn]] void ThrowMissing(const Lifeline* life, const char* kind);
const char* RefKindName(const GameObject*);
const char* RefKindName(const Component*);
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // From a live object or component (null gives an empty reference).
  Ref(T* p) : ptr_(p) {
    if (p) life_ = p->LifelineOf();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  // Named something once, whether or not it is still there.
  bool WasSet() const { return life_ != nullptr; }
  // What a reference to something that ended names, for messages ("" while it lives).
  std::string GoneName() const { return life_ && !life_->alive ? life_->name : ""; }
  void Reset() { *this = Ref(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  T* Checked() const {
    if (T* p = Get()) return p;
    detail::ThrowMissing(life_.get(), detail::RefKindName(static_cast<const T*>(nullptr)));
  }
  T* ptr_ = nullptr;
  std::shared_ptr<const Lifeline> life_;
};

using ObjectRef = Ref<GameObject>;

}  // namespace alefba
