/*
 * Describes the JSON answers of the two lookup services and the textures document packed inside
 * the second one. The plain structs hold the data, and the Record specialisations at the end pair
 * each JSON key with a member for the serde code. The answers nest: a session response holds
 * properties, and the value of the first one decodes to a Textures document, which holds the cape
 * and skin.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serde/record.h"

namespace fernwick::skins::mojang {

/// The account API's answer for a player name.
struct MojangProfile {
  // Goes into the path of the session server request, so it links the first lookup to the second.
  std::string id;
  std::string name;
};

/// One property of a session profile; the first one carries the textures document.
struct MinecraftSessionProfileProperty {
  // The lookup takes the first property whatever this name says.
  std::string name;
  std::optional<std::string> signature;
  // The lookup decodes this strictly, so a stray line feed or missing padding fails it.
  std::string value;  ///< base64
};

/// The session server's answer for a player uuid.
struct MinecraftSessionProfileResponse {
  std::string id;
  std::string name;
  std::vector<std::string> profile_actions;
  std::vector<MinecraftSessionProfileProperty> properties;
};

// A nested object with one key, as in "metadata": {"model": "slim"}.
struct TextureMetadata {
  std::string model;
};

/// The address of one image of a player.
struct Texture {
  std::string url;
  std::optional<TextureMetadata> metadata;
};

// Either image may be absent. The lookup accepts a document without a cape but treats one without
// a skin as not found.
struct TexturesList {
  std::optional<Texture> cape;
  std::optional<Texture> skin;
};

/// The textures document inside a session profile, as the page receives it.
struct Textures {
  std::string profile_id;
  std::string profile_name;
  TexturesList textures;
  std::uint64_t timestamp = 0;
};

}  // namespace fernwick::skins::mojang

// A specialisation has to stand in a namespace that encloses serde, hence outside the mojang
// namespace, and after its struct, since member pointers need the complete type. It must also be
// seen before the first use of the Record for that type.
template <>
struct fernwick::serde::Record<fernwick::skins::mojang::MojangProfile> {
  using T = fernwick::skins::mojang::MojangProfile;
  static constexpr std::string_view name = "MojangProfile";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("name", &T::name)};
};

template <>
struct fernwick::serde::Record<fernwick::skins::mojang::MinecraftSessionProfileProperty> {
  using T = fernwick::skins::mojang::MinecraftSessionProfileProperty;
  static constexpr std::string_view name = "MinecraftSessionProfileProperty";
  static constexpr auto fields = std::tuple{
      field("name", &T::name), field("signature", &T::signature), field("value", &T::value)};
};

template <>
struct fernwick::serde::Record<fernwick::skins::mojang::MinecraftSessionProfileResponse> {
  using T = fernwick::skins::mojang::MinecraftSessionProfileResponse;
  static constexpr std::string_view name = "MinecraftSessionProfileResponse";
  // The key is camel case while the member is not, so renaming a member leaves the JSON unchanged
  // as long as the key text stays.
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("name", &T::name),
                 field("profileActions", &T::profile_actions), field("properties", &T::properties)};
};

template <>
struct fernwick::serde::Record<fernwick::skins::mojang::TextureMetadata> {
  using T = fernwick::skins::mojang::TextureMetadata;
  static constexpr std::string_view name = "TextureMetadata";
  static constexpr auto fields = std::tuple{field("model", &T::model)};
};

template <>
struct fernwick::serde::Record<fernwick::skins::mojang::Texture> {
  using T = fernwick::skins::mojang::Texture;
  static constexpr std::string_view name = "Texture";
  static constexpr auto fields = std::tuple{field("url", &T::url), field("metadata", &T::metadata)};
};

template <>
struct fernwick::serde::Record<fernwick::skins::mojang::TexturesList> {
  using T = fernwick::skins::mojang::TexturesList;
  static constexpr std::string_view name = "TexturesList";
  // These two keys are upper case in the document, unlike the others here.
  static constexpr auto fields = std::tuple{field("CAPE", &T::cape), field("SKIN", &T::skin)};
};

template <>
struct fernwick::serde::Record<fernwick::skins::mojang::Textures> {
  using T = fernwick::skins::mojang::Textures;
  static constexpr std::string_view name = "Textures";
  static constexpr auto fields =
      std::tuple{field("profileId", &T::profile_id), field("profileName", &T::profile_name),
                 field("textures", &T::textures), field("timestamp", &T::timestamp)};
};
