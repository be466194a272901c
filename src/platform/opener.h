#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::platform {

/// Hands folders, files and web addresses to the desktop. Behind an interface so that tests
/// record what would have been opened instead of starting programs.
class Opener {
 public:
  virtual ~Opener() = default;
  /// Opens a folder in the file manager, or a file in its default application.
  virtual void open_path(const std::filesystem::path& path) = 0;
  /// Opens a web address in the default browser.
  virtual void open_url(const std::string& url) = 0;
  /// Why a hand-over that had started failed after all.
  using Failed = std::function<void(const std::string& why)>;
  /// Opens a web address as open_url does, and calls `failed` (once, on any thread) when the
  /// opener learns only later that it could not open it.
  virtual void open_url_watched(const std::string& url, Failed failed) {
    (void)failed;
    open_url(url);
  }
  /// Whether a hand-over worked: nothing when it did, else why not.
  using Answered = std::function<void(const std::optional<std::string>& why_not)>;
  /// Opens a web address as open_url does and calls `answered` once (on any thread) with how the
  /// hand-over went, as far as the opener learns it within `patience`: an opener still busy then
  /// (waiting for the browser it started) counts as done.
  virtual void open_url_answered(const std::string& url, std::chrono::milliseconds patience,
                                 Answered answered) {
    (void)patience;
    open_url(url);
    answered(std::nullopt);
  }
  /// Shows a file in the file manager; on Linux its parent folder is opened.
  virtual void reveal_file(const std::filesystem::path& file) = 0;
};

/// The desktop opener: xdg-open, started without a shell and not waited for. Without a desktop
/// session (neither DISPLAY nor WAYLAND_DISPLAY set) or when it cannot start it throws
/// PlatformError; a later non-zero exit is logged as a warning under "Fernwick::platform::opener"
/// and, for open_url_watched, handed to its `failed`.
class XdgOpener final : public Opener {
 public:
  void open_path(const std::filesystem::path& path) override;
  void open_url(const std::string& url) override;
  void open_url_watched(const std::string& url, Failed failed) override;
  void open_url_answered(const std::string& url, std::chrono::milliseconds patience,
                         Answered answered) override;
  void reveal_file(const std::filesystem::path& file) override;
};

/// An opener that only records its calls, for tests.
class RecordingOpener final : public Opener {
 public:
  /// One recorded call: "open_path", "open_url" or "reveal_file", and its argument.
  struct Call {
    std::string action;
    std::string target;
    bool operator==(const Call&) const = default;
  };

  void open_path(const std::filesystem::path& path) override;
  void open_url(const std::string& url) override;
  void reveal_file(const std::filesystem::path& file) override;
  std::vector<Call> calls() const;

 private:
  void record(std::string action, std::string target);
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

/// The opener the launcher uses: an XdgOpener unless set_opener() installed another.
Opener& opener();

/// Installs `replacement` as the process's opener (nullptr goes back to xdg-open). The caller
/// keeps it alive while it is installed.
void set_opener(Opener* replacement);

}  // namespace fernwick::platform
