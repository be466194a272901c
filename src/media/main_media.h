#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "serde/record.h"

namespace fernwick::platform {
class Opener;
}

namespace fernwick::media {

/// One background-media file as the page sees it.
struct MediaEntry {
  /// File name inside the media folder.
  std::string name;
  /// "http://127.0.0.1:{port}/media/{encoded name}?v={milliseconds}".
  std::string url;
  /// "image" or "video".
  std::string kind;

  bool operator==(const MediaEntry&) const = default;
};

}  // namespace fernwick::media

template <>
struct fernwick::serde::Record<fernwick::media::MediaEntry> {
  using E = fernwick::media::MediaEntry;
  static constexpr std::string_view name = "MediaEntry";
  static constexpr auto fields =
      std::tuple{field("name", &E::name), field("url", &E::url), field("kind", &E::kind)};
};

namespace fernwick::media {

/// Where the chosen media file is remembered (the `main_media` setting). Every change is
/// written to the settings file before the call returns.
class MediaSelection {
 public:
  virtual ~MediaSelection() = default;
  /// The stored name, if any.
  virtual std::optional<std::string> selected() = 0;
  /// Stores `name` as the selection.
  virtual void select(const std::string& name) = 0;
  /// Removes the selection when it equals `name` byte for byte; nothing is written otherwise.
  virtual void clear_if_selected(const std::string& name) = 0;
  /// Removes the selection, written even when there was none.
  virtual void clear() = 0;
};

/// What the media operations use of the rest of the launcher.
struct MainMediaContext {
  /// The media folder ("media" in the data directory).
  std::filesystem::path media_dir;
  /// The video server's port, starting the server on first use; nothing when it cannot run.
  std::function<std::optional<std::uint16_t>()> video_port;
  /// Milliseconds since 1970 for the cache-busting part of the URLs.
  std::function<std::uint64_t()> now_ms;
  MediaSelection* selection = nullptr;
  platform::Opener* opener = nullptr;
};

/// The user's own background pictures and videos: the files of one folder, served by the video
/// server, and the one of them chosen for the main page. Failures throw MediaError.
class MainMedia {
 public:
  explicit MainMedia(MainMediaContext context);

  /// Copies a file into the folder under a cleaned, free name; it is not selected.
  MediaEntry add(const std::filesystem::path& source);
  /// Every file of a known kind, sorted by the bytes of the name.
  std::vector<MediaEntry> list();
  /// The selected file, or nothing when none is selected or the file is gone.
  std::optional<MediaEntry> get();
  /// Stores an existing file's name as the selection.
  MediaEntry select(const std::string& name);
  /// Deletes a file and drops the selection when it named that file.
  void remove(const std::string& name);
  /// Drops the selection.
  void clear();
  /// Creates the folder and shows it in the file manager.
  void open_dir();

  /// The entry of a file name (`main_media_url`).
  MediaEntry entry_for(const std::string& name);

 private:
  void create_dir();
  std::filesystem::path free_name(const std::string& stem, const std::string& ext) const;

  MainMediaContext context_;
};

/// The current time in milliseconds since 1970, 0 when the clock reads earlier.
std::uint64_t unix_time_ms();

}  // namespace fernwick::media
