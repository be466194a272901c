/*
 * Finds test data under a folder fixed at build time unless an environment variable names another,
 * and answers nothing when the folder or file is missing.
 */
#include "support/shared_fixtures.h"

#include <cstdlib>
#include <system_error>

namespace fernwick::test {

std::optional<std::filesystem::path> shared_fixtures_dir() {
  std::filesystem::path dir = FERNWICK_SHARED_FIXTURES;
  if (const char* overridden = std::getenv("FERNWICK_SHARED_FIXTURES_DIR");
      overridden && *overridden)
    dir = overridden;
  // With an error_code, a lookup that fails counts as absent instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> shared_fixture(std::string_view relative) {
  auto dir = shared_fixtures_dir();
  if (!dir) return std::nullopt;
  auto path = *dir / relative;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  return path;
}

}  // namespace fernwick::test
