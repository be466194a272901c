/*
 * Runs an X server, a window manager and, on request, a compositor as child processes, and lets
 * tests look at and act on that display. The constructor brings the server up before the window
 * manager, and the destructor stops them in reverse. The other methods share no connection: each
 * opens its own by the display name and closes it when done. Windows are found by title in the
 * window manager's client list, pictures are read from the root window, and pointer input goes
 * through XTest.
 */
#include "support/virtual_display.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include "platform/process.h"
#include "support/wait_until.h"
#include "util/image/png_encoder.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;

// The display number the server wrote to `file` once it holds it ("N\n"), or nothing yet.
std::optional<int> announced_display(const fs::path& file) {
  std::ifstream in(file);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  // The newline proves the number is complete; without it, "1" could be the start of "12".
  if (text.empty() || text.back() != '\n') return std::nullopt;
  return std::stoi(text);
}

// Whether a window manager announces itself on the display's root window.
bool managed(Display* display) {
  // With True the atom is only looked up, not created: None means no client has ever used the
  // name, so no window manager has announced itself.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  // A missing property also returns Success, but with no items, hence the check of the count.
  const bool found = status == Success && data != nullptr && count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

// Owns a picture together with the connection it came from, and releases both on every way out of
// the caller, including a failed ASSERT.
struct ScreenImage {
  XImage* image = nullptr;
  Display* display = nullptr;
  ~ScreenImage() {
    if (image != nullptr) XDestroyImage(image);
    if (display != nullptr) XCloseDisplay(display);
  }
};

// Leaves `out.image` null when the display cannot be opened, so callers must check it before
// reading pixels.
void grab(const std::string& name, ScreenImage& out) {
  out.display = XOpenDisplay(name.c_str());
  if (out.display == nullptr) return;
  const Window root = DefaultRootWindow(out.display);
  XWindowAttributes attributes;
  XGetWindowAttributes(out.display, root, &attributes);
  out.image =
      XGetImage(out.display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
}

}  // namespace

// `io` is declared first and so destroyed last, after the processes that were spawned on its
// executor.
struct VirtualDisplay::Processes {
  boost::asio::io_context io;
  std::optional<platform::Process> server;
  std::optional<platform::Process> window_manager;
  std::optional<platform::Process> compositor;
};

VirtualDisplay::VirtualDisplay(int width, int height) : processes_(std::make_unique<Processes>()) {
  // The server picks a free display number itself and writes it to descriptor 3: tests started
  // at once (ctest -j) never race for a number or reach each other's display.
  char number_file[] = "/tmp/fernwick-display-XXXXXX";
  const int descriptor = mkstemp(number_file);
  if (descriptor < 0) {
    ADD_FAILURE() << "no file for the display number";
    return;
  }
  // Only the unique name is needed: the shell opens the file again for the server.
  close(descriptor);
  platform::Command server;
  server.program = "sh";
  // The argument after the script becomes $0, so the path needs no quoting inside it. `exec` puts
  // Xvfb in the shell's place, so killing this process stops the server itself. With -noreset the
  // server keeps its state when the last client disconnects, which happens often here as each
  // method opens and closes a connection.
  server.args = {"-c",
                 "exec Xvfb -displayfd 3 -screen 0 " + std::to_string(width) + "x" +
                     std::to_string(height) + "x24 -nolisten tcp -noreset 3>\"$0\"",
                 number_file};
  server.stdout_mode = platform::Output::kNull;
  server.stderr_mode = platform::Output::kNull;
  processes_->server.emplace(platform::Process::spawn(processes_->io.get_executor(), server));
  std::optional<int> number;
  // The predicate stores what it read, so `number` is set exactly when the wait succeeded.
  wait_until([&] { return (number = announced_display(number_file)).has_value(); });
  // Removed before the check, so a failed start leaves no file behind either.
  fs::remove(number_file);
  if (!number) {
    ADD_FAILURE() << "Xvfb did not start";
    return;
  }
  name_ = ":" + std::to_string(*number);
  Display* display = nullptr;
  // Having a display number does not yet prove that connections work. The connection that succeeds
  // stays open for the window manager check below.
  const bool up = wait_until([&] {
    display = XOpenDisplay(name_.c_str());
    return display != nullptr;
  });
  if (!up) {
    ADD_FAILURE() << "Xvfb did not start on " << name_;
    return;
  }
  platform::Command manager;
  manager.program = "openbox";
  manager.args = {"--sm-disable"};
  manager.env = {{"DISPLAY", name_}};
  manager.stdout_mode = platform::Output::kNull;
  manager.stderr_mode = platform::Output::kNull;
  processes_->window_manager.emplace(
      platform::Process::spawn(processes_->io.get_executor(), manager));
  // Tests depend on the client list this manager keeps, so the constructor does not return before
  // the manager announces itself or the wait runs out.
  if (!wait_until([&] { return managed(display); })) {
    ADD_FAILURE() << "no window manager came up on " << name_;
  }
  XCloseDisplay(display);
}

// Clients go before the server they are connected to. After a failed start some of these are empty
// and are skipped; waiting after the kill reaps each child, so no zombie stays behind.
VirtualDisplay::~VirtualDisplay() {
  for (auto* process :
       {&processes_->compositor, &processes_->window_manager, &processes_->server}) {
    if (!*process) continue;
    (*process)->kill();
    (*process)->wait_blocking();
  }
}

void VirtualDisplay::screenshot(const fs::path& png) const {
  ScreenImage screen;
  grab(name_, screen);
  ASSERT_NE(screen.image, nullptr) << "no picture of " << name_;
  util::image::RgbaImage picture;
  picture.width = static_cast<unsigned>(screen.image->width);
  picture.height = static_cast<unsigned>(screen.image->height);
  picture.rgba.reserve(picture.width * picture.height * 4);
  for (unsigned y = 0; y < picture.height; ++y) {
    for (unsigned x = 0; x < picture.width; ++x) {
      // The screen has 24-bit depth with red in the high byte: 0x336699 gives 0x33, 0x66, 0x99.
      // The casts drop the higher bits, and alpha is always opaque.
      const unsigned long p = XGetPixel(screen.image, static_cast<int>(x), static_cast<int>(y));
      picture.rgba.insert(picture.rgba.end(),
                          {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                           static_cast<std::uint8_t>(p), 255});
    }
  }
  fs::create_directories(png.parent_path());
  std::ofstream(png, std::ios::binary) << util::image::encode_png(picture);
}

unsigned VirtualDisplay::pixel(int x, int y) const {
  ScreenImage screen;
  grab(name_, screen);
  // 0 is also the value of a black pixel, so a result of 0 alone does not prove that a picture was
  // taken.
  if (screen.image == nullptr) return 0;
  return static_cast<unsigned>(XGetPixel(screen.image, x, y) & 0xFFFFFF);
}

std::size_t VirtualDisplay::colours_on_screen() const {
  // Larger than the screen on purpose: colours_in cuts the area down to the picture.
  return colours_in({0, 0, 1 << 16, 1 << 16});
}

std::size_t VirtualDisplay::colours_in(const WindowRect& area) const {
  ScreenImage screen;
  grab(name_, screen);
  if (screen.image == nullptr) return 0;
  std::set<unsigned long> colours;
  // The area is clipped to the picture, since XGetPixel must stay inside it. With x = -10 and
  // width = 50, columns from 0 up to 39 remain; an area wholly outside gives 0 colours.
  const int right = std::min(area.x + area.width, screen.image->width);
  const int bottom = std::min(area.y + area.height, screen.image->height);
  // Every seventh point in both directions keeps the count quick: a 1920 × 1080 screen needs 275 ×
  // 155 = 42625 reads instead of about two million. Details smaller than the step can be missed.
  for (int y = std::max(area.y, 0); y < bottom; y += 7) {
    for (int x = std::max(area.x, 0); x < right; x += 7) {
      colours.insert(XGetPixel(screen.image, x, y) & 0xFFFFFF);
    }
  }
  return colours.size();
}

namespace {

// Windows come and go while the test looks at them: a request about one that just went fails,
// and the test only sees less, instead of Xlib ending the process.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

Display* open_display(const std::string& name) {
  // The handler belongs to the whole process, not to this connection, and stays installed after
  // the display is closed.
  XSetErrorHandler(&ignore_x_error);
  return XOpenDisplay(name.c_str());
}

// A window's title as UTF-8 (_NET_WM_NAME), which holds titles in any script.
std::string utf8_title(Display* display, Window window) {
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  // The length is in 32-bit units, so up to 4096 bytes of title are read. A property of another
  // type than UTF8_STRING yields no items, and the title stays empty.
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return title;
}

// The shown client window titled `title` among the window manager's list.
std::optional<Window> find_window(Display* display, const std::string& title) {
  const Atom list = XInternAtom(display, "_NET_CLIENT_LIST", True);
  // No client has ever named the list, so there is no window to search.
  if (list == None) return std::nullopt;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 1024, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<Window> found;
  // Xlib returns 32-bit items as longs, the size of a Window, so the buffer can be read as an
  // array of them.
  const auto* windows = reinterpret_cast<Window*>(data);
  for (unsigned long i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    // The title must match exactly. Minimised windows are not viewable and are passed over; among
    // equal titles the first in the list wins.
    if (utf8_title(display, windows[i]) == title &&
        XGetWindowAttributes(display, windows[i], &attributes) &&
        attributes.map_state == IsViewable) {
      found = windows[i];
    }
  }
  XFree(data);
  return found;
}

}  // namespace

std::optional<WindowRect> VirtualDisplay::window_rect(const std::string& title) const {
  Display* display = open_display(name_);
  if (display == nullptr) return std::nullopt;
  std::optional<WindowRect> rect;
  if (const auto window = find_window(display, title)) {
    XWindowAttributes attributes;
    Window child;
    int x = 0, y = 0;
    XGetWindowAttributes(display, *window, &attributes);
    // The window manager may put a window inside a frame, and the attributes then hold a position
    // relative to that frame. Translating the window's own corner (0, 0) gives its place on the
    // screen.
    XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    rect = WindowRect{x, y, attributes.width, attributes.height};
  }
  XCloseDisplay(display);
  return rect;
}

void VirtualDisplay::move_resize(const std::string& title, const WindowRect& rect) const {
  Display* display = open_display(name_);
  // A failed ASSERT returns from this method only; the calling test goes on unless it checks for
  // the failure itself.
  ASSERT_NE(display, nullptr);
  const auto window = find_window(display, title);
  ASSERT_TRUE(window) << "no window " << title;
  XMoveResizeWindow(display, *window, rect.x, rect.y, static_cast<unsigned>(rect.width),
                    static_cast<unsigned>(rect.height));
  // Waits until the server has handled the request, not until the window manager has acted on it.
  // A test should poll window_rect for the new place.
  XSync(display, False);
  XCloseDisplay(display);
}

void VirtualDisplay::close_window(const std::string& title) const {
  Display* display = open_display(name_);
  ASSERT_NE(display, nullptr);
  const auto window = find_window(display, title);
  ASSERT_TRUE(window) << "no window " << title;
  XEvent event{};
  event.xclient.type = ClientMessage;
  // Names the window to close, although the event itself is sent to the root window.
  event.xclient.window = *window;
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // a pager or tool acting for the user
  // Window managers select these masks on the root window, which is how the message reaches them.
  // The window may still be open when this method returns.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
}

void VirtualDisplay::start_compositor() {
  platform::Command compositor;
  compositor.program = "xcompmgr";
  compositor.env = {{"DISPLAY", name_}};
  compositor.stdout_mode = platform::Output::kNull;
  compositor.stderr_mode = platform::Output::kNull;
  processes_->compositor.emplace(
      platform::Process::spawn(processes_->io.get_executor(), compositor));
  Display* display = open_display(name_);
  ASSERT_NE(display, nullptr);
  // By convention a compositing manager owns this selection for screen 0, the only screen the
  // server has.
  const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
  EXPECT_TRUE(wait_until([&] { return XGetSelectionOwner(display, selection) != None; }))
      << "no compositing manager came up on " << name_;
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom frame_extents = XInternAtom(display, "_GTK_FRAME_EXTENTS", False);
  // Appending keeps the entries the window manager wrote; replacing them would hide its other
  // features from programs. The atom is passed as a long, as Xlib expects for format 32.
  XChangeProperty(display, DefaultRootWindow(display), supported, XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(&frame_extents), 1);
  XSync(display, False);
  XCloseDisplay(display);
}

namespace {

// The property `name` of the shown window titled `title` on `display_name`, handed to `take`
// as Xlib gives it (its format, item count and items); not called when either is not there.
template <class Take>
void read_property(const std::string& display_name, const std::string& title,
                   const std::string& name, Atom type, Take take) {
  Display* display = open_display(display_name);
  if (display == nullptr) return;
  if (const auto window = find_window(display, title)) {
    Atom actual_type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name.c_str(), False);
    // Reads up to 1 << 20 units of 32 bits, which is 4 MiB, enough for large properties such as
    // icons.
    if (XGetWindowProperty(display, *window, property, 0, 1 << 20, False, type, &actual_type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
      // `data` is freed right after this call, so `take` must copy whatever it wants to keep.
      take(format, count, data);
    }
    if (data != nullptr) XFree(data);
  }
  XCloseDisplay(display);
}

}  // namespace

std::vector<unsigned long> VirtualDisplay::cardinal_property(const std::string& title,
                                                             const std::string& name) const {
  std::vector<unsigned long> values;
  read_property(name_, title, name, XA_CARDINAL,
                [&](int format, unsigned long count, const unsigned char* data) {
                  // Items of another size cannot be read as longs; the result then stays empty, as
                  // for a missing property.
                  if (format != 32) return;
                  // Xlib hands 32-bit items over as longs.
                  const auto* items = reinterpret_cast<const unsigned long*>(data);
                  values.assign(items, items + count);
                });
  return values;
}

std::string VirtualDisplay::text_property(const std::string& title, const std::string& name) const {
  std::string text;
  // Any type is accepted, so both STRING and UTF8_STRING properties are read; only the 8-bit
  // format is checked.
  read_property(name_, title, name, AnyPropertyType,
                [&](int format, unsigned long count, const unsigned char* data) {
                  if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
                });
  return text;
}

std::size_t VirtualDisplay::popups() const {
  Display* display = open_display(name_);
  if (display == nullptr) return 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::size_t shown = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      // Override-redirect is the flag by which a window tells the window manager to leave it
      // alone. Only direct children of the root are looked at, and popups that exist but are
      // hidden do not count.
      if (XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.override_redirect && attributes.map_state == IsViewable) {
        ++shown;
      }
    }
  }
  if (children != nullptr) XFree(children);
  XCloseDisplay(display);
  return shown;
}

void VirtualDisplay::hover(int x, int y) const {
  Display* display = open_display(name_);
  ASSERT_NE(display, nullptr);
  // Arriving from a few pixels away, as a hand does: the toolkit sees the pointer enter and move.
  XTestFakeMotionEvent(display, -1, x - 6, y, CurrentTime);
  XSync(display, False);
  // Without the pause the two movements could be handled as one. For x = 100 the pointer stops at
  // 94 first, then goes to 100.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
}

void VirtualDisplay::click(int x, int y) const {
  Display* display = open_display(name_);
  ASSERT_NE(display, nullptr);
  // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
  // events follow at once and in this order.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
}

void VirtualDisplay::drag(int from_x, int from_y, int to_x, int to_y) const {
  Display* display = open_display(name_);
  ASSERT_NE(display, nullptr);
  XTestFakeMotionEvent(display, -1, from_x, from_y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  // Sends the press now; otherwise it could sit in Xlib's buffer during the rest that follows.
  XSync(display, False);
  // The hand rests a moment on the press, then moves as a hand does, not in one jump.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  constexpr int kSteps = 20;
  for (int i = 1; i <= kSteps; ++i) {
    // Multiplying before dividing keeps short ways exact: from 100 to 150, step 1 gives 100 + 50 /
    // 20 = 102 and step 20 lands on 150. The same holds for negative distances.
    XTestFakeMotionEvent(display, -1, from_x + (to_x - from_x) * i / kSteps,
                         from_y + (to_y - from_y) * i / kSteps, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Gives the program time to handle the last position before the release. With the rest and the
  // 20 steps, a drag takes at least 800 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace fernwick::test
