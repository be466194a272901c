#pragma once

#include <string>
#include <vector>

namespace fernwick::game::process {

/// Hides the secrets of a launch (access tokens) in texts that reach the log or the page.
class SecretMask {
 public:
  static constexpr const char* kMask = "********";

  SecretMask() = default;
  /// Empty texts and texts shorter than four characters are not secrets worth hiding.
  explicit SecretMask(std::vector<std::string> secrets);

  /// `text` with every occurrence of every secret replaced by the mask.
  std::string apply(std::string text) const;

 private:
  std::vector<std::string> secrets_;
};

}  // namespace fernwick::game::process
