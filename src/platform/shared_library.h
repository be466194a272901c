#pragma once

#include <expected>
#include <string>

namespace fernwick::platform {

/// A shared library loaded while the program runs rather than when it starts: for one that only
/// some runs need, so that the others spend neither the time nor the memory of loading it and
/// everything it needs. Once loaded it stays for the rest of the process.
class SharedLibrary {
 public:
  /// When the library's calls are bound to what they call.
  enum class Binding {
    kNow,   ///< while it loads: a function that is not there fails the load
    kLazy,  ///< at each one's first call: a large library and all it needs load sooner
  };

  /// The library with that file name (found the way the dynamic loader finds libraries) or at
  /// that path (a name with a slash), or the dynamic loader's text of why it (or one it needs)
  /// cannot be loaded.
  static std::expected<SharedLibrary, std::string> open(const char* file_name,
                                                        Binding binding = Binding::kNow);

  /// The address of the function or object `name` in the library or in one it needs, or null.
  void* symbol(const char* name) const;

  /// The function `name` as a pointer of the type `F` (declared by the library's own header,
  /// `decltype(&function)`), or null.
  template <class F>
  F function(const char* name) const {
    return reinterpret_cast<F>(symbol(name));
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace fernwick::platform
