#include "engine/core/lazy_library.h"

#include <dlfcn.h>

namespace alefba {

bool LazyLibrary::Open() {
  std::call_once(once_, [this] {
    for (const std::string& name : names_) {
      // Local: its symbols do not join the scope other libraries are bound from.
      handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle_) return;
      const char* why = dlerror();
      error_ = why ? why : name + " cannot be opened";
    }
  });
  return handle_ != nullptr;
}

void* LazyLibrary::Find(const char* name) {
  if (!Open()) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace alefba
