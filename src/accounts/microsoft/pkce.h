#pragma once

#include <string>
#include <string_view>

namespace fernwick::accounts::microsoft {

/// A PKCE pair (RFC 7636): the verifier the launcher keeps and the S256 challenge it sends.
struct Pkce {
  std::string verifier;   ///< 32 random bytes, unpadded base64url: 43 characters
  std::string challenge;  ///< unpadded base64url of SHA-256 of the verifier's text
};

Pkce new_pkce();

/// The S256 challenge of a verifier.
std::string s256_challenge(std::string_view verifier);

/// A fresh state value: 16 random bytes, unpadded base64url (22 characters).
std::string new_state();

}  // namespace fernwick::accounts::microsoft
