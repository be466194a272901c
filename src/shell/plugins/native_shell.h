#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/call.h"
#include "serde/record.h"

namespace fernwick::shell::plugins {

/// The window operations of the page's own title bar.
enum class WindowOperation {
  kMinimize,
  kMaximize,
  kUnmaximize,
  kToggleMaximize,
  kIsMaximized,  ///< answers true or false
  kClose,        ///< the same request as a close button of the system
  kStartDragging,
  kSetFocus,
};

/// A group of files the dialog offers ("Mods", ["jar"]).
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

/// The options of the file-open dialog, as the page sends them.
struct OpenDialogOptions {
  std::optional<std::string> title;
  bool multiple = false;
  bool directory = false;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
};

/// What the plugins ask of the native windows and the desktop. Each method may be called from
/// any thread; the work runs where the windows live and `done` gets the answer there.
class NativeShell {
 public:
  using Done = std::function<void(command::Answer)>;
  virtual ~NativeShell() = default;

  /// An operation on the window labelled `label`; a window that is not there fails the call.
  virtual void window_operation(std::string label, WindowOperation operation, Done done) = 0;
  /// The clipboard's text, or null when it holds none.
  virtual void read_clipboard(Done done) = 0;
  virtual void write_clipboard(std::string text, Done done) = 0;
  /// The chosen path (a list with `multiple`), or null when the user cancels.
  virtual void open_file_dialog(std::string label, OpenDialogOptions options, Done done) = 0;
};

}  // namespace fernwick::shell::plugins

template <>
struct fernwick::serde::Record<fernwick::shell::plugins::FileFilter> {
  using T = fernwick::shell::plugins::FileFilter;
  static constexpr std::string_view name = "FileFilter";
  static constexpr auto fields = std::tuple{field("name", &T::name).defaulted(),
                                            field("extensions", &T::extensions).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::shell::plugins::OpenDialogOptions> {
  using T = fernwick::shell::plugins::OpenDialogOptions;
  static constexpr std::string_view name = "OpenDialogOptions";
  static constexpr auto fields =
      std::tuple{field("title", &T::title).defaulted(),
                 field("multiple", &T::multiple).defaulted(),
                 field("directory", &T::directory).defaulted(),
                 field("filters", &T::filters).defaulted(),
                 field("defaultPath", &T::default_path).defaulted()};
};
