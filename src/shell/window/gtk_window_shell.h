#pragma once

// The window module's window shell: GTK windows holding WebKit views of the bridge's pages.
// The launcher reaches it only through the module's entry (shell/windowing/window_module.h).

#include <memory>
#include <string_view>

#include "shell/windowing/window_shell.h"

namespace fernwick::shell::window {

using windowing::MonitorArea;
using windowing::NativeWindowEvent;
using windowing::WindowShellOptions;

/// Opens the display for the native windows on the calling thread, which becomes the thread of
/// the windows; false when there is no display to open.
bool open_display();

class GtkWindowShell final : public windowing::WindowShell {
 public:
  explicit GtkWindowShell(WindowShellOptions options);
  ~GtkWindowShell() override;
  GtkWindowShell(const GtkWindowShell&) = delete;
  GtkWindowShell& operator=(const GtkWindowShell&) = delete;

  void offer_operations(const std::vector<std::string>& operations) override;
  void create_main_window() override;
  void show_main_window() override;
  void run() override;
  void quit() override;
  void post(std::function<void()> work) override;
  std::optional<std::vector<MonitorArea>> monitors() const override;
  void set_inner_size(std::string_view label, std::uint32_t width, std::uint32_t height) override;
  void move_to(std::string_view label, std::int32_t x, std::int32_t y) override;
  void center(std::string_view label) override;
  void maximize(std::string_view label) override;
  void present(std::string_view label) override;
  void hide(std::string_view label) override;
  bool exists(std::string_view label) const override;
  std::optional<bool> is_minimized(std::string_view label) const override;
  std::optional<bool> is_maximized(std::string_view label) const override;
  std::vector<std::string> labels() const override;
  void request_close(std::string_view label) override;
  std::expected<bool, std::string> open_page_window(std::string_view label,
                                                    std::string_view address,
                                                    std::string_view title) override;

  void window_operation(std::string label, plugins::WindowOperation operation, Done done) override;
  void read_clipboard(Done done) override;
  void write_clipboard(std::string text, Done done) override;
  void open_file_dialog(std::string label, plugins::OpenDialogOptions options, Done done) override;

  struct Native;

 private:
  std::unique_ptr<Native> native_;
};

/// The context-menu blocking script injected at document start in every page of the windows.
extern const std::string_view kContextMenuScript;

}  // namespace fernwick::shell::window
