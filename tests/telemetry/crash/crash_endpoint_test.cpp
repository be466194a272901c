#include "telemetry/crash/crash_endpoint.h"

#include <gtest/gtest.h>

namespace fernwick::telemetry::crash {
namespace {

TEST(CrashEndpoint, ReadsKeyHostAndProjectIntoTheEnvelopeAddress) {
  struct Case {
    const char* text;
    const char* url;
    const char* key;
  };
  const Case cases[] = {
      {"https://abc123@reports.example.org/42", "https://reports.example.org/api/42/envelope/",
       "abc123"},
      {"https://abc123@reports.example.org:9000/42/",
       "https://reports.example.org:9000/api/42/envelope/", "abc123"},
      {"https://abc123@reports.example.org/sub/path/7",
       "https://reports.example.org/sub/path/api/7/envelope/", "abc123"},
      // The legacy secret after the key is never sent.
      {"https://abc123:s3cret@reports.example.org/42",
       "https://reports.example.org/api/42/envelope/", "abc123"},
      {"http://k@127.0.0.1:5000/1", "http://127.0.0.1:5000/api/1/envelope/", "k"},
      {"http://k@localhost/1", "http://localhost/api/1/envelope/", "k"},
      {"http://k@[::1]:80/1", "http://[::1]:80/api/1/envelope/", "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto endpoint = parse_crash_endpoint(c.text);
    ASSERT_TRUE(endpoint) << endpoint.error();
    EXPECT_EQ(endpoint->envelope_url(), c.url);
    EXPECT_EQ(endpoint->public_key, c.key);
    EXPECT_EQ(
        endpoint->auth_header("fernwick.native/2.0.7"),
        std::string("Sentry sentry_version=7, sentry_client=fernwick.native/2.0.7, sentry_key=") +
            c.key);
    EXPECT_EQ(endpoint->auth_header("x").find("s3cret"), std::string::npos);
  }
}

TEST(CrashEndpoint, RefusesWhatCannotBeAProjectEndpoint) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"reports.example.org/42", "it is not a URL"},
      {"ftp://k@reports.example.org/42", "the scheme must be https"},
      // Reports would cross the network in clear.
      {"http://k@reports.example.org/42", "the scheme must be https"},
      {"http://k@127.0.0.1.example.org/42", "the scheme must be https"},
      {"https://reports.example.org/42", "it names no public key"},
      {"https://@reports.example.org/42", "it names no public key"},
      {"https://reports.example.org/a@b/42", "it names no public key"},
      {"https://k@reports.example.org", "it names no project"},
      {"https://k@reports.example.org/", "it names no project"},
      {"https://k@/42", "it names no host"},
      {"https://k@reports.example.org/42?x=1", "it must not carry a query or a fragment"},
      {"https://k@reports.example.org/42#top", "it must not carry a query or a fragment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto endpoint = parse_crash_endpoint(c.text);
    ASSERT_FALSE(endpoint);
    EXPECT_EQ(endpoint.error(), c.error);
  }
}

}  // namespace
}  // namespace fernwick::telemetry::crash
