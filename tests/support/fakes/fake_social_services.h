#pragma once

#include <string>
#include <string_view>

#include "support/fake_http_server.h"

namespace fernwick::test {

/// The product's social service, its server catalogue and the news server (a Strapi CMS) on
/// one loopback server, each under its own path prefix. Nothing is scripted by default: a test
/// scripts each path with `server.on(...)` (social("posts") gives the full path) and reads back
/// method, path, raw query, headers and body from `server.requests()`. The social and
/// catalogue bases go into the settings; the news origin is built in and reaches the fake
/// through the host map (`news_host_map()`).
class FakeSocialServices {
 public:
  static constexpr std::string_view kNewsOrigin = "https://cms.fernwick.app";

  /// A feed page as the service writes it: snake_case cursor, one extra key the page never sees.
  static constexpr std::string_view kFeedPage =
      R"({"items":[{"id":"p1","text":"hi","author":{"nickname":"ann"}}],"next_cursor":"c2","total":9})";
  /// One page of news as the news server writes it: a post with a relative thumbnail and one
  /// without page content, and the listing's page numbers.
  static constexpr std::string_view kNewsPage =
      R"({"data":[{"id":7,"attributes":{"slug":"patch-1","creationDate":"2025-01-02T03:04:05.000Z",)"
      R"("category":"version","page":{"title":"Patch","description":"Fixes","body":"# Patch"},)"
      R"("thumbnail":{"data":{"id":3,"attributes":{"url":"/uploads/patch.png","formats":{}}}}}},)"
      R"({"id":8,"attributes":{"slug":"bare","creationDate":"soon","category":"news",)"
      R"("thumbnail":{"data":null}}}],)"
      R"("meta":{"pagination":{"page":2,"pageSize":12,"pageCount":5,"total":50}}})";

  /// The full path of a social path ("posts" -> "/api/v1/social/posts").
  static std::string social(std::string_view path) { return "/api/v1/social/" + std::string(path); }
  static std::string servers(std::string_view path) {
    return "/api/v1/servers/" + std::string(path);
  }
  /// The full path of a news server path ("/api/posts" -> "/cms/api/posts").
  static std::string news(std::string_view path) { return "/cms" + std::string(path); }

  /// The values of `social_base_url` and `servers_base_url` that lead here.
  [[nodiscard]] std::string social_base() const { return server.url("/api/v1/social"); }
  [[nodiscard]] std::string servers_base() const { return server.url("/api/v1/servers"); }
  /// The pair of FERNWICK_HOST_MAP that leads the built-in news origin here.
  [[nodiscard]] std::string news_host_map() const {
    return std::string(kNewsOrigin) + "=" + server.url("/cms");
  }

  FakeHttpServer server;
};

}  // namespace fernwick::test
