#include "game/process/secret_mask.h"

#include <algorithm>

namespace fernwick::game::process {

SecretMask::SecretMask(std::vector<std::string> secrets) {
  for (auto& secret : secrets) {
    if (secret.size() >= 4) secrets_.push_back(std::move(secret));
  }
  // The longest first, so a secret that contains another is hidden whole.
  std::ranges::sort(secrets_, [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

std::string SecretMask::apply(std::string text) const {
  for (const auto& secret : secrets_) {
    for (auto at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + std::char_traits<char>::length(kMask))) {
      text.replace(at, secret.size(), kMask);
    }
  }
  return text;
}

}  // namespace fernwick::game::process
