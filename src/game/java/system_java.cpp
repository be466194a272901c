/*
 * Picks the Java command to run: bin/java under JAVA_HOME when that is a regular file, otherwise
 * the bare name "java".
 */
#include "game/java/system_java.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fernwick::game::java {

std::string default_java_executable() {
  if (const char* home = std::getenv("JAVA_HOME"); home != nullptr && *home != '\0') {
    const std::filesystem::path java = std::filesystem::path(home) / "bin" / "java";
    // A failed look-up counts as no file instead of throwing.
    if (std::error_code error; std::filesystem::is_regular_file(java, error)) return java.string();
  }
  return "java";
}

}  // namespace fernwick::game::java
