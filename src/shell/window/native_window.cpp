#include "shell/window/native_window.h"

#include <gdk/gdkx.h>

#include <algorithm>

namespace fernwick::shell::window {

NativeWindow::NativeWindow(std::string label, const std::string& title, int width, int height,
                           int min_width, int min_height, EventSink sink)
    : label_(std::move(label)), sink_(std::move(sink)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  if (min_width > 0 && min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = min_width;
    hints.min_height = min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  g_signal_connect(window_, "configure-event", G_CALLBACK(&NativeWindow::on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&NativeWindow::on_window_state), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&NativeWindow::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&NativeWindow::on_destroy), this);
}

NativeWindow::~NativeWindow() {
  if (window_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
}

void NativeWindow::set_decorated(bool decorated) {
  gtk_window_set_decorated(GTK_WINDOW(window_), decorated);
}

namespace {

// GTK draws shadows of its own only where a compositing manager runs and, on X11, the window
// manager places windows by their frame extents.
bool desktop_draws_shadows(GdkScreen* screen) {
  if (!gdk_screen_is_composited(screen)) return false;
  if (!GDK_IS_X11_SCREEN(screen)) return true;
  return gdk_x11_screen_supports_net_wm_hint(
             screen, gdk_atom_intern_static_string("_GTK_FRAME_EXTENTS")) != FALSE;
}

}  // namespace

void NativeWindow::ask_for_shadow() {
  if (!desktop_draws_shadows(gtk_widget_get_screen(window_))) return;
  // GTK draws the shadow around a window whose decorations are its own: a title bar of its own
  // (empty and never shown, the page has one) makes them so, without the system's frame.
  GtkWidget* title_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_no_show_all(title_bar, TRUE);
  gtk_window_set_titlebar(GTK_WINDOW(window_), title_bar);
  gtk_window_set_decorated(GTK_WINDOW(window_), TRUE);
}

namespace {

// The window is named as its page names itself, in the page's language (the console's "Console
// Mine & Yours" on an English page); a page without a title keeps the one the window was made
// with. The view is the window's child, so the window outlives every call.
void follow_page_title(GObject* view, GParamSpec*, gpointer window) {
  gchar* title = nullptr;
  g_object_get(view, "title", &title, nullptr);
  if (title != nullptr && *title != '\0') gtk_window_set_title(GTK_WINDOW(window), title);
  g_free(title);
}

}  // namespace

void NativeWindow::attach_view(GtkWidget* view) {
  view_ = view;
  gtk_container_add(GTK_CONTAINER(window_), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(&follow_page_title), window_);
}

void NativeWindow::show() { gtk_widget_show_all(window_); }

void NativeWindow::hide() { gtk_widget_hide(window_); }

void NativeWindow::present() {
  gtk_widget_show_all(window_);
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_window_present(GTK_WINDOW(window_));
}

void NativeWindow::center() {
  if (!gtk_widget_get_visible(window_)) {
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    return;
  }
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - width) / 2,
                  area.y + (area.height - height) / 2);
}

void NativeWindow::maximize() { gtk_window_maximize(GTK_WINDOW(window_)); }

void NativeWindow::move_to(std::int32_t x, std::int32_t y) {
  gtk_window_move(GTK_WINDOW(window_), x / scale(), y / scale());
}

void NativeWindow::set_inner_size(std::uint32_t width, std::uint32_t height) {
  const int w = static_cast<int>(width) / scale();
  const int h = static_cast<int>(height) / scale();
  if (gtk_widget_get_visible(window_))
    gtk_window_resize(GTK_WINDOW(window_), w, h);
  else
    gtk_window_set_default_size(GTK_WINDOW(window_), w, h);
}

void NativeWindow::request_close() {
  closing_ = true;
  gtk_window_close(GTK_WINDOW(window_));
}

command::Answer NativeWindow::operate(plugins::WindowOperation operation) {
  using Op = plugins::WindowOperation;
  switch (operation) {
    case Op::kMinimize: gtk_window_iconify(GTK_WINDOW(window_)); break;
    case Op::kMaximize: gtk_window_maximize(GTK_WINDOW(window_)); break;
    case Op::kUnmaximize: gtk_window_unmaximize(GTK_WINDOW(window_)); break;
    case Op::kToggleMaximize:
      if (maximized_)
        gtk_window_unmaximize(GTK_WINDOW(window_));
      else
        gtk_window_maximize(GTK_WINDOW(window_));
      break;
    case Op::kIsMaximized: return command::Answer::json(maximized_ ? "true" : "false");
    case Op::kClose: request_close(); break;
    case Op::kStartDragging: start_dragging(); break;
    case Op::kSetFocus: present(); break;
  }
  return command::Answer::null();
}

int NativeWindow::scale() const { return std::max(1, gtk_widget_get_scale_factor(window_)); }

void NativeWindow::report_size() {
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  width_ = static_cast<std::uint32_t>(width * scale());
  height_ = static_cast<std::uint32_t>(height * scale());
  sink_({NativeWindowEvent::Kind::kResized, width_, height_, 0, 0});
}

void NativeWindow::report_position() {
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  x_ = x * scale();
  y_ = y * scale();
  sink_({NativeWindowEvent::Kind::kMoved, 0, 0, x_, y_});
}

void NativeWindow::start_dragging() {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  // The page asks on its mouse press, but the request comes in after it: when the button is
  // already up again (a click), the window manager would start a move that no release ends,
  // and the window would follow the pointer until the next click.
  GdkWindow* own = gtk_widget_get_window(window_);
  GdkModifierType buttons{};
  if (own != nullptr) gdk_device_get_state(pointer, own, nullptr, &buttons);
  if ((buttons & GDK_BUTTON1_MASK) == 0) return;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
}

gboolean NativeWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<NativeWindow*>(data);
  const std::uint32_t width = self->width_, height = self->height_;
  const std::int32_t x = self->x_, y = self->y_;
  int w = 0, h = 0, left = 0, top = 0;
  gtk_window_get_size(GTK_WINDOW(self->window_), &w, &h);
  gtk_window_get_position(GTK_WINDOW(self->window_), &left, &top);
  const int scale = self->scale();
  const bool first = !self->placed_;
  self->placed_ = true;
  if (first || width != static_cast<std::uint32_t>(w * scale) ||
      height != static_cast<std::uint32_t>(h * scale)) {
    self->report_size();
  }
  if (first || x != left * scale || y != top * scale) self->report_position();
  return FALSE;
}

gboolean NativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<NativeWindow*>(data);
  const bool was_maximized = self->maximized_;
  self->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  self->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  // The size that came with a change of the maximised state may have been reported before the
  // state itself: report it again, now with the state known.
  if (was_maximized != self->maximized_ && !self->minimized_) self->report_size();
  return FALSE;
}

gboolean NativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<NativeWindow*>(data);
  if (!self->closing_ && self->close_guard_ && self->close_guard_()) return TRUE;
  self->sink_({NativeWindowEvent::Kind::kCloseRequested});
  return FALSE;
}

void NativeWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<NativeWindow*>(data);
  self->window_ = nullptr;
  // The sink may destroy this object: nothing of it is touched after the call.
  const EventSink sink = self->sink_;
  sink({NativeWindowEvent::Kind::kDestroyed});
}

}  // namespace fernwick::shell::window
