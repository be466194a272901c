#pragma once

// Internal to the window shell: one GTK window and the events it reports.

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

#include "command/call.h"
#include "shell/plugins/native_shell.h"
#include "shell/window/gtk_window_shell.h"

namespace fernwick::shell::window {

/// A top-level GTK window holding one view. Sizes and positions are physical pixels. Its
/// events go to the sink until it is destroyed; the kDestroyed event is its last, and the sink
/// may destroy this object while handling it.
class NativeWindow {
 public:
  using EventSink = std::function<void(const NativeWindowEvent&)>;

  NativeWindow(std::string label, const std::string& title, int width, int height, int min_width,
               int min_height, EventSink sink);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  void set_decorated(bool decorated);
  /// Gives an undecorated window the shadow of the desktop's windows where the desktop draws
  /// shadows (a compositing manager runs); elsewhere the window stays as it is. Before show().
  void ask_for_shadow();
  void attach_view(GtkWidget* view);
  GtkWidget* view() const { return view_; }
  GtkWidget* widget() const { return window_; }

  void show();
  void hide();
  void present();
  void center();
  void maximize();
  void move_to(std::int32_t x, std::int32_t y);
  void set_inner_size(std::uint32_t width, std::uint32_t height);
  /// Closes the window on the launcher's or the page's word: never held by the close guard.
  void request_close();
  /// Asked when the window manager closes the window (its close button, Alt+F4): true keeps the
  /// window open.
  void set_close_guard(std::function<bool()> guard) { close_guard_ = std::move(guard); }
  bool minimized() const { return minimized_; }
  bool maximized() const { return maximized_; }

  /// One operation of the page's title bar; answers what the page gets.
  command::Answer operate(plugins::WindowOperation operation);

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  int scale() const;
  void report_size();
  void report_position();
  void start_dragging();

  std::string label_;
  EventSink sink_;
  std::function<bool()> close_guard_;
  bool closing_ = false;
  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
  bool minimized_ = false;
  bool maximized_ = false;
  std::uint32_t width_ = 0, height_ = 0;
  std::int32_t x_ = 0, y_ = 0;
  bool placed_ = false;
};

/// The clipboard (GDK's CLIPBOARD selection), on the windows' thread.
void read_clipboard_text(const plugins::NativeShell::Done& done);
void write_clipboard_text(const std::string& text);

/// Runs the file-open dialog over `parent` (may be null) and answers the chosen path or paths,
/// or null when the user cancels.
void run_open_dialog(GtkWidget* parent, const plugins::OpenDialogOptions& options,
                     plugins::NativeShell::Done done);

}  // namespace fernwick::shell::window
