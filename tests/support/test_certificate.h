#pragma once

#include <string>
#include <vector>

namespace fernwick::test {

/// A self-signed certificate and its key, both PEM, made in the test.
struct TestCertificate {
  std::string certificate_pem;
  std::string key_pem;
};

/// A certificate for `names` (DNS names, or IP addresses written as such), valid for a day.
TestCertificate make_test_certificate(const std::vector<std::string>& names);

}  // namespace fernwick::test
