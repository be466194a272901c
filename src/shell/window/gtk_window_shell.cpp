/*
 * Keeps the launcher's GTK windows in a map by label and carries out the shell's calls on them.
 * create_main_window builds the main window and starts loading its page, show_main_window makes it
 * visible later, and open_page_window adds further windows on demand. Window events come back
 * through Native::deliver, which drops destroyed windows from the map before passing the event on.
 * Page requests (window operations, clipboard, file dialog) go through post to the windows' thread
 * and answer through their `done` callback. open_display has to succeed before a shell is
 * constructed, since GTK must be initialised first.
 */
#include "shell/window/gtk_window_shell.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>

#include "shell/context/app_context.h"
#include "shell/window/native_window.h"
#include "shell/window/page_view.h"

namespace fernwick::shell::window {

// The capture phase lets this listener run before handlers on the elements inside the page, so one
// that stops propagation there cannot bring the menu back.
const std::string_view kContextMenuScript =
    "\n                document.addEventListener('contextmenu', (e) => {\n"
    "                    e.preventDefault();\n"
    "                    return false;\n"
    "                }, { capture: true });\n            ";

namespace {

// Size of the windows from open_page_window in GTK's logical units: at scale factor 2 this is 2160
// by 1216 device pixels.
constexpr int kConsoleWidth = 1080;
constexpr int kConsoleHeight = 608;

// Every window of the launcher shows the application's icon.
void set_default_icon(const context::WindowIcon& icon) {
  // The pixbuf reads four bytes per pixel without checking further, so a 32 by 32 icon must bring
  // exactly 4096 bytes. Widening to size_t first keeps the product from wrapping in 32 bits.
  if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4 || icon.rgba.empty()) return;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  // The pixbuf holds its own reference to the bytes, and GTK takes one to the pixbuf below, so
  // both local references can be dropped.
  g_bytes_unref(bytes);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

// Takes over the function that post allocated and frees it after the call.
gboolean run_posted(gpointer data) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
  (*work)();
  // The source must not fire again, because `data` is freed when this returns.
  return G_SOURCE_REMOVE;
}

}  // namespace

bool open_display() {
  // What GDK reads from the environment as it opens the display was set before the launcher's
  // threads started (windowing::set_window_environment).
  return gtk_init_check(nullptr, nullptr) != FALSE;
}

// The sinks and close guards of the windows capture this object's address, so it lives on the heap
// and must outlive the windows.
struct GtkWindowShell::Native {
  WindowShellOptions options;
  std::unique_ptr<PageViews> views;
  // The transparent comparator lets find look up a string_view without building a string.
  std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows;
  bool quitting = false;

  NativeWindow* find(std::string_view label) const {
    const auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
  }

  // Events of a window that is going away after the loop ended reach nobody.
  void deliver(const std::string& label, const NativeWindowEvent& event) {
    if (quitting) return;
    // Erased before the event is passed on, so a handler that asks exists() already gets false.
    // This destroys the NativeWindow; `label` stays valid because on_destroy calls a copy of the
    // sink, which holds it.
    if (event.kind == NativeWindowEvent::Kind::kDestroyed) windows.erase(label);
    if (options.on_event) options.on_event(label, event);
  }

  // A label already in use has its old window replaced and destroyed, which is why
  // open_page_window looks it up first.
  NativeWindow& add_window(const std::string& label, const std::string& title, int width,
                           int height, int min_width, int min_height) {
    auto window = std::make_unique<NativeWindow>(
        label, title, width, height, min_width, min_height,
        [this, label](const NativeWindowEvent& event) { deliver(label, event); });
    // Moving the unique_ptr into the map does not move the window itself, so this reference stays
    // valid.
    NativeWindow& added = *window;
    if (options.hold_close) {
      // A guard that answers true keeps the window open. NativeWindow skips it once request_close
      // has been called.
      added.set_close_guard([this, label] { return options.hold_close(label); });
    }
    windows[label] = std::move(window);
    return added;
  }
};

// The options are stored first because the icon and the page views are then set up from that
// stored copy.
GtkWindowShell::GtkWindowShell(WindowShellOptions options) : native_(std::make_unique<Native>()) {
  native_->options = std::move(options);
  set_default_icon(native_->options.context->window_icon);
  native_->views =
      std::make_unique<PageViews>(*native_->options.context, native_->options.page_origin);
  native_->views->on_open_in_browser = native_->options.open_in_browser;
  native_->views->on_page_window = native_->options.open_page_window;
}

void GtkWindowShell::offer_operations(const std::vector<std::string>& operations) {
  native_->views->offer_operations(operations);
}

// With `quitting` set first, events raised while the windows close are dropped. The windows, with
// the views inside them, go before the PageViews that created them.
GtkWindowShell::~GtkWindowShell() {
  native_->quitting = true;
  native_->windows.clear();
}

void GtkWindowShell::create_main_window() {
  const context::WindowConfig& config = native_->options.context->main_window();
  NativeWindow& window = native_->add_window(
      config.label, config.title, static_cast<int>(config.width), static_cast<int>(config.height),
      static_cast<int>(config.min_width), static_cast<int>(config.min_height));
  window.set_decorated(config.decorations);
  if (native_->options.main_window_shadow) window.ask_for_shadow();
  // Shown, the window ends the desktop's launch feedback for this launch.
  if (!native_->options.startup_id.empty()) {
    gtk_window_set_startup_id(GTK_WINDOW(window.widget()), native_->options.startup_id.c_str());
  }
  window.attach_view(native_->views->create_view());
  // The page starts loading with its view: the view's web process starts (its own libraries
  // and drawing set-up, a few hundred milliseconds) while the window is placed and shown.
  PageViews::PaintedHook painted;
  // The hook is also set when there is only a probe script, so the paint callback has to be tested
  // again inside it.
  if (native_->options.on_main_page_painted || native_->options.probe_script) {
    painted = [this] {
      if (native_->options.on_main_page_painted) native_->options.on_main_page_painted();
    };
  }
  // The first load opens the views' session on its way to the page.
  const std::string page = "/" + config.page;
  native_->views->load(window.view(), native_->options.session_entry(page), std::move(painted),
                       native_->options.probe_script);
}

void GtkWindowShell::show_main_window() {
  // Does nothing when the main window has not been created or has already been destroyed.
  NativeWindow* window = native_->find(native_->options.context->main_window().label);
  if (window != nullptr) window->show();
}

void GtkWindowShell::run() { gtk_main(); }

void GtkWindowShell::quit() {
  native_->quitting = true;
  // gtk_main_quit needs a running main loop, so the level is checked first.
  if (gtk_main_level() > 0) gtk_main_quit();
}

// Called on the thread running the loop, the work runs before this returns; from another thread
// during the loop it is queued there.
void GtkWindowShell::post(std::function<void()> work) {
  g_main_context_invoke(nullptr, &run_posted, new std::function<void()>(std::move(work)));
}

std::optional<std::vector<MonitorArea>> GtkWindowShell::monitors() const {
  GdkDisplay* display = gdk_display_get_default();
  // No display gives nullopt, which callers can tell apart from an empty list of monitors.
  if (display == nullptr) return std::nullopt;
  std::vector<MonitorArea> areas;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle rect;
    gdk_monitor_get_geometry(monitor, &rect);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // GDK reports logical units, and the areas are given in device pixels: 1920 by 1080 at scale 2
    // becomes 3840 by 2160.
    areas.push_back({rect.x * scale, rect.y * scale, static_cast<std::uint32_t>(rect.width * scale),
                     static_cast<std::uint32_t>(rect.height * scale)});
  }
  return areas;
}

// Takes device pixels, which NativeWindow divides by its scale, rounding down: 1001 at scale 2
// becomes 500. An unknown label is ignored.
void GtkWindowShell::set_inner_size(std::string_view label, std::uint32_t width,
                                    std::uint32_t height) {
  if (auto* window = native_->find(label)) window->set_inner_size(width, height);
}

void GtkWindowShell::move_to(std::string_view label, std::int32_t x, std::int32_t y) {
  if (auto* window = native_->find(label)) window->move_to(x, y);
}

void GtkWindowShell::center(std::string_view label) {
  if (auto* window = native_->find(label)) window->center();
}

void GtkWindowShell::maximize(std::string_view label) {
  if (auto* window = native_->find(label)) window->maximize();
}

void GtkWindowShell::present(std::string_view label) {
  if (auto* window = native_->find(label)) window->present();
}

void GtkWindowShell::hide(std::string_view label) {
  if (auto* window = native_->find(label)) window->hide();
}

bool GtkWindowShell::exists(std::string_view label) const {
  return native_->find(label) != nullptr;
}

// An unknown label gives nullopt, so that a missing window is not taken for one that is not
// minimized.
std::optional<bool> GtkWindowShell::is_minimized(std::string_view label) const {
  const auto* window = native_->find(label);
  if (window == nullptr) return std::nullopt;
  return window->minimized();
}

std::optional<bool> GtkWindowShell::is_maximized(std::string_view label) const {
  const auto* window = native_->find(label);
  if (window == nullptr) return std::nullopt;
  return window->maximized();
}

// The labels come out sorted, in the order of the map.
std::vector<std::string> GtkWindowShell::labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : native_->windows) labels.push_back(label);
  return labels;
}

// Closes without asking hold_close. The window is still in the map on return; it leaves when its
// destroy event reaches deliver.
void GtkWindowShell::request_close(std::string_view label) {
  if (auto* window = native_->find(label)) window->request_close();
}

// Answers true for a new window and false when the label was already open; that window is then
// only brought forward, without loading `address`. An exception becomes the error text.
std::expected<bool, std::string> GtkWindowShell::open_page_window(std::string_view label,
                                                                  std::string_view address,
                                                                  std::string_view title) {
  if (native_->find(label) != nullptr) {
    present(label);
    return false;
  }
  try {
    // A minimum of 0 by 0 means no minimum size is set.
    NativeWindow& window = native_->add_window(std::string(label), std::string(title),
                                               kConsoleWidth, kConsoleHeight, 0, 0);
    window.set_decorated(false);
    window.attach_view(native_->views->create_view());
    // Centred before it is shown, so GTK places it there from the start and does not have to move
    // it.
    window.center();
    window.show();
    // `address` comes without its leading slash. Unlike the main page it does not go through
    // session_entry, since the main window's load opens the session.
    native_->views->load(window.view(), "/" + std::string(address), {}, std::nullopt);
  } catch (const std::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  return true;
}

void GtkWindowShell::window_operation(std::string label, plugins::WindowOperation operation,
                                      Done done) {
  // The label is captured by value and looked up only when the work runs, as the window may have
  // closed in the meantime.
  post([this, label = std::move(label), operation, done = std::move(done)] {
    NativeWindow* window = native_->find(label);
    if (window == nullptr) {
      done(command::Answer::error("window not found"));
      return;
    }
    done(window->operate(operation));
  });
}

void GtkWindowShell::read_clipboard(Done done) {
  // `done` is called when the clipboard text arrives, which can be after the posted work has
  // ended.
  post([done = std::move(done)] { read_clipboard_text(done); });
}

void GtkWindowShell::write_clipboard(std::string text, Done done) {
  post([text = std::move(text), done = std::move(done)] {
    write_clipboard_text(text);
    done(command::Answer::null());
  });
}

void GtkWindowShell::open_file_dialog(std::string label, plugins::OpenDialogOptions options,
                                      Done done) {
  post([this, label = std::move(label), options = std::move(options), done = std::move(done)] {
    NativeWindow* window = native_->find(label);
    // If the window has gone, the dialog still opens, just without a parent.
    run_open_dialog(window != nullptr ? window->widget() : nullptr, options, done);
  });
}

}  // namespace fernwick::shell::window
