#pragma once

#include <stdexcept>
#include <string>

namespace fernwick {

/// Base of every error the launcher raises. The message is the text a user sees: command
/// frames answer it verbatim as a JSON string, so it must read as a finished sentence such as
/// "Failed to open installation directory: permission denied".
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  explicit Error(const char* message) : std::runtime_error(message) {}
};

}  // namespace fernwick
