/*
 * Thin wrapper over dlopen and dlsym: open() yields the handle that symbol() searches, and no
 * dlclose follows.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace fernwick::platform {

std::expected<SharedLibrary, std::string> SharedLibrary::open(const char* file_name,
                                                              Binding binding) {
  void* handle =
      ::dlopen(file_name, (binding == Binding::kNow ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message as it returns it, so one call is made and its result kept.
    const char* why = ::dlerror();
    return std::unexpected(std::string(why != nullptr ? why : "cannot be loaded"));
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace fernwick::platform
