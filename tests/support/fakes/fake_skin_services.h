#pragma once

// Loopback fakes of the services behind skins and heads, shaped from their records: the
// product's skin service (records by player, the account's own record and its changes, the
// profile-by-name lookup), the game's account API and session server (name -> uuid -> profile
// whose first property holds the textures document in base64), and a texture server.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "support/fake_http_server.h"

namespace fernwick::test {

/// `text` in standard base64 with its padding.
inline std::string base64(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    std::uint32_t bits = static_cast<std::uint8_t>(text[i]) << 16;
    if (i + 1 < text.size()) bits |= static_cast<std::uint8_t>(text[i + 1]) << 8;
    if (i + 2 < text.size()) bits |= static_cast<std::uint8_t>(text[i + 2]);
    out += kAlphabet[bits >> 18 & 63];
    out += kAlphabet[bits >> 12 & 63];
    out += i + 1 < text.size() ? kAlphabet[bits >> 6 & 63] : '=';
    out += i + 2 < text.size() ? kAlphabet[bits & 63] : '=';
  }
  return out;
}

/// JSON text, or null.
inline std::string json_text_or_null(const std::optional<std::string>& text) {
  return text ? "\"" + *text + "\"" : "null";
}

/// A skin service record ({id, name, skin_url, model, cape_url}).
inline std::string skin_record(std::string_view id, std::string_view name,
                               const std::optional<std::string>& skin_url, std::string_view model,
                               const std::optional<std::string>& cape_url) {
  return fmt::format(R"({{"id":"{}","name":"{}","skin_url":{},"model":"{}","cape_url":{}}})", id,
                     name, json_text_or_null(skin_url), model, json_text_or_null(cape_url));
}

/// One part of a multipart/form-data body as a fake received it.
struct FormPart {
  std::string name;
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
  std::string data;
};

/// The parts of a multipart/form-data body, in order; `content_type` is the request's header.
inline std::vector<FormPart> form_parts(std::string_view body, std::string_view content_type) {
  const auto at = content_type.find("boundary=");
  if (at == std::string_view::npos) return {};
  const std::string delimiter = "--" + std::string(content_type.substr(at + 9));
  std::vector<FormPart> parts;
  std::size_t pos = body.find(delimiter);
  while (pos != std::string_view::npos) {
    pos += delimiter.size();
    if (body.substr(pos, 2) == "--") break;
    pos += 2;  // CRLF after the delimiter
    const std::size_t head_end = body.find("\r\n\r\n", pos);
    const std::string_view head = body.substr(pos, head_end - pos);
    const std::size_t next = body.find("\r\n" + delimiter, head_end);
    FormPart part;
    part.data = std::string(body.substr(head_end + 4, next - head_end - 4));
    const auto quoted = [&](std::string_view key) -> std::optional<std::string> {
      const auto start = head.find(key);
      if (start == std::string_view::npos) return std::nullopt;
      const auto open = start + key.size();
      return std::string(head.substr(open, head.find('"', open) - open));
    };
    part.name = quoted("name=\"").value_or("");
    part.filename = quoted("filename=\"");
    if (const auto type = head.find("Content-Type: "); type != std::string_view::npos) {
      const auto end = head.find("\r\n", type);
      part.content_type = std::string(head.substr(type + 14, end - type - 14));
    }
    parts.push_back(std::move(part));
    pos = next == std::string_view::npos ? next : next + 2;
  }
  return parts;
}

/// The product's skin service below "/api/v1/skins". The account's own record ("me") changes
/// with the uploads and resets; other players are added by the test.
class FakeSkinService {
 public:
  static constexpr std::string_view kMeId = "5c4b3a29-1807-4f6e-9d8c-7b6a59483726";
  static constexpr std::string_view kPrefix = "/api/v1/skins";

  explicit FakeSkinService(std::string texture_base = "http://127.0.0.1:1") {
    const std::string skins = std::string(kPrefix) + "/public/skins/";
    server.on("GET", skins + "me").reply_with([this](const RecordedRequest&) { return me(); });
    server.on("POST", skins + "me/skin").reply_with([this, texture_base](const RecordedRequest&) {
      me_skin = texture_base + "/texture/uploaded-skin";
      return me();
    });
    server.on("POST", skins + "me/cape").reply_with([this, texture_base](const RecordedRequest&) {
      me_cape = texture_base + "/texture/uploaded-cape";
      return me();
    });
    server.on("DELETE", skins + "me/skin").reply_with([this](const RecordedRequest&) {
      me_skin.reset();
      return me();
    });
    server.on("DELETE", skins + "me/cape").reply_with([this](const RecordedRequest&) {
      me_cape.reset();
      return me();
    });
  }

  /// The record answered for GET /public/skins/{path}.
  FakeHttpServer::Route& player(std::string_view path) {
    return server.on("GET", std::string(kPrefix) + "/public/skins/" + std::string(path));
  }
  /// The uuid answered for a nickname.
  void nickname(std::string_view name, std::string_view id) {
    server.on("GET", std::string(kPrefix) + "/api/users/profiles/minecraft/" + std::string(name))
        .reply(FakeResponse::json(fmt::format(R"({{"id":"{}"}})", id)));
  }

  [[nodiscard]] std::string base() const { return server.url(kPrefix); }

  FakeResponse me() const {
    return FakeResponse::json(skin_record(kMeId, "nick", me_skin, "classic", me_cape));
  }

  FakeHttpServer server;
  std::optional<std::string> me_skin;
  std::optional<std::string> me_cape;
};

/// The game's account API and session server on one loopback server.
class FakeMojangServices {
 public:
  /// The textures document of a player.
  static std::string textures_json(std::string_view id, std::string_view name,
                                   const std::optional<std::string>& skin_url,
                                   const std::optional<std::string>& cape_url,
                                   const std::optional<std::string>& model = std::nullopt) {
    const auto texture = [](const std::optional<std::string>& url,
                            const std::optional<std::string>& kind) -> std::string {
      if (!url) return "null";
      return kind ? fmt::format(R"({{"url":"{}","metadata":{{"model":"{}"}}}})", *url, *kind)
                  : fmt::format(R"({{"url":"{}"}})", *url);
    };
    return fmt::format(
        R"({{"timestamp":1700000000000,"profileId":"{}","profileName":"{}","textures":{{"SKIN":{},"CAPE":{}}}}})",
        id, name, texture(skin_url, model), texture(cape_url, std::nullopt));
  }

  /// A session profile whose first property carries `value`.
  static std::string session_profile(std::string_view id, std::string_view name,
                                     std::string_view value) {
    return fmt::format(
        R"({{"id":"{}","name":"{}","profileActions":[],"properties":[{{"name":"textures","value":"{}","signature":"sig"}}]}})",
        id, name, value);
  }

  /// A player known by name whose session profile holds `textures` (a JSON document).
  void add_player(std::string_view name, std::string_view id, std::string_view textures) {
    server.on("GET", "/users/profiles/minecraft/" + std::string(name))
        .reply(FakeResponse::json(fmt::format(R"({{"id":"{}","name":"{}"}})", id, name)));
    server.on("GET", "/session/minecraft/profile/" + std::string(id))
        .reply(FakeResponse::json(session_profile(id, name, base64(textures))));
  }

  [[nodiscard]] std::string base() const { return server.url(""); }

  FakeHttpServer server;
};

/// FERNWICK_HOST_MAP pairs that lead the built-in addresses of the skin service, the account
/// API, the session server and the texture server to the fakes.
inline std::string skin_services_host_map(const FakeSkinService& skins,
                                          const FakeMojangServices& mojang,
                                          const FakeHttpServer& textures) {
  return fmt::format(
      "https://api.fernwick.app={};https://api.mojang.com={};https://sessionserver.mojang.com={};"
      "https://textures.minecraft.net={}",
      skins.server.url(""), mojang.base(), mojang.base(), textures.url(""));
}

}  // namespace fernwick::test
