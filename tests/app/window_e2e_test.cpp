// The launcher's native window on a virtual display: the page in it, the title bar's
// operations, what the page may and may not do, and the window's place across starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/context/window_icon.h"
#include "support/fakes/fake_account_service.h"
#include "support/fakes/fake_game_version.h"
#include "support/fakes/fake_skin_services.h"
#include "support/fernwick_account.h"
#include "support/http_fetch.h"
#include "support/files.h"
#include "support/files_holding.h"
#include "support/installation_json.h"
#include "support/launcher_events.h"
#include "support/launcher_process.h"
#include "support/png_pictures.h"
#include "support/temp_home.h"
#include "support/virtual_display.h"
#include "util/image/png_decoder.h"
#include "util/text/percent.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;

class WindowTest : public TempHomeTest {
 protected:
  WindowTest() {
    fs::create_directories(bin());
    // The system's opener, as a script that notes what it was asked to open, and what the
    // launcher set for itself if it left that set for the programs it starts.
    std::ofstream(bin() / "xdg-open")
        << "#!/bin/sh\necho \"$1${GDK_GL:+ GDK_GL=$GDK_GL}"
           "${WEBKIT_DISABLE_DMABUF_RENDERER:+ WEBKIT_DISABLE_DMABUF_RENDERER}\" >> \""
        << opened_file().string() << "\"\n";
    fs::permissions(bin() / "xdg-open", fs::perms::owner_all);
  }

  fs::path bin() const { return home() / "bin"; }
  fs::path opened_file() const { return home() / "opened.txt"; }

  std::vector<std::string> opened() const {
    std::ifstream in(opened_file());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  LauncherProcess::Environment environment(
      const std::vector<std::pair<std::string, std::string>>& more = {}) const {
    // The virtual display has no session bus. Without one, GTK's accessibility bridge has
    // libdbus start one: it forks the launcher, already running many threads, and lists the
    // descriptors to close with opendir before its exec; that malloc can wait forever in the
    // child on an allocator lock another thread held at the fork (instrumented, it did).
    LauncherProcess::Environment env = {{"DISPLAY", display_.name()},
                                        {"PATH", bin().string() + ":" + std::getenv("PATH")},
                                        {"NO_AT_BRIDGE", "1"}};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }

  // Adds the fake game's installation "Mine & Yours" and an account through `client`; the
  // installation's id, empty after a failure.
  // The version list is published before the installations file is read, and an installation
  // added in between is answered but not kept: wait for launcher:start, as the page does.
  static std::string add_fake_game_installation(const BridgeClient& client) {
    if (!eventually([&] { return client.call("has_launcher_start").body == "true"; },
                    "launcher:start") ||
        !eventually(
            [&] { return client.call("get_minecraft_latest_version").body == "\"fake-1\""; },
            "the version list"))
      return {};
    const auto added = client.call(
        "add_installation",
        nlohmann::json{{"installation", new_installation_json("Mine & Yours", kFakeGameVersion)}}
            .dump());
    EXPECT_EQ(added.status, 200u) << added.body;
    EXPECT_EQ(client.call("add_free_account", R"({"name":"Player"})").status, 200u);
    return added.status == 200u ? nlohmann::json::parse(added.body).at("id").get<std::string>()
                                : std::string();
  }

  // Reads the launcher's output until a line starts with `prefix`; answers that line.
  static std::string line_starting(LauncherProcess& launcher, std::string_view prefix) {
    for (int i = 0; i < 400; ++i) {
      std::string line = launcher.read_stdout_line();
      if (line.starts_with(prefix)) return line;
      if (line.empty() && ::testing::Test::HasFailure()) break;
    }
    ADD_FAILURE() << "no line starting with " << prefix;
    return "";
  }

  static std::string log_text() { return read_text(LauncherProcess::log_file()); }

  static std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  void screenshot(const std::string& name) const {
    display_.screenshot(fs::path(FERNWICK_SCREENSHOT_DIR) / name);
  }

  VirtualDisplay display_;
};

bool is_maximized(const BridgeClient& client) {
  return client.call("plugin%3Awindow%7Cis_maximized").body == "true";
}

TEST_F(WindowTest, TheWindowShowsThePageAndItsTitleBarOperationsWork) {
  LauncherProcess launcher({}, environment(), platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const BridgeClient client = launcher.client();
  const auto rect = display_.window_rect("Fernwick");
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->width, 1100);
  EXPECT_EQ(rect->height, 700);
  // The page has painted in the view; the screen shows it as soon as the server has it drawn.
  ASSERT_TRUE(eventually([&] { return display_.colours_on_screen() > 20; }, "the painted page"));
  screenshot("main-window.png");

  EXPECT_FALSE(is_maximized(client));
  EXPECT_EQ(client.call("plugin%3Awindow%7Cmaximize").status, 200u);
  ASSERT_TRUE(eventually([&] { return is_maximized(client); }, "the maximised window"));
  ASSERT_TRUE(eventually([&] { return display_.window_rect("Fernwick")->width == 1920; },
                         "the window across the screen"));
  // The page follows: the far corner of the screen, bare before, shows it.
  ASSERT_TRUE(eventually([&] { return display_.pixel(1910, 1070) != 0; }, "the page repainted"));
  screenshot("main-window-maximized.png");
  EXPECT_EQ(client.call("plugin%3Awindow%7Cunmaximize").status, 200u);
  ASSERT_TRUE(eventually([&] { return !is_maximized(client); }, "the restored window"));
  EXPECT_EQ(client.call("plugin%3Awindow%7Cinternal_toggle_maximize").status, 200u);
  ASSERT_TRUE(eventually([&] { return is_maximized(client); }, "the toggled window"));
  EXPECT_EQ(client.call("plugin%3Awindow%7Cinternal_toggle_maximize").status, 200u);
  ASSERT_TRUE(eventually([&] { return !is_maximized(client); }, "the toggled-back window"));

  EXPECT_EQ(client.call("plugin%3Awindow%7Cminimize").status, 200u);
  ASSERT_TRUE(
      eventually([&] { return !display_.window_rect("Fernwick"); }, "the minimised window"));
  EXPECT_EQ(client.call("plugin%3Awindow%7Cset_focus").status, 200u);
  ASSERT_TRUE(
      eventually([&] { return display_.window_rect("Fernwick").has_value(); }, "the window back"));
  // A second launch brings the window forward and ends.
  EXPECT_EQ(client.call("plugin%3Awindow%7Cminimize").status, 200u);
  ASSERT_TRUE(eventually([&] { return !display_.window_rect("Fernwick"); }, "minimised again"));
  EXPECT_EQ(LauncherProcess::run_second({}).code, 0);
  ASSERT_TRUE(eventually([&] { return display_.window_rect("Fernwick").has_value(); },
                         "the window brought forward"));
  EXPECT_EQ(client.call("plugin%3Awindow%7Cstart_dragging").status, 200u);

  EXPECT_EQ(client.call("plugin%3Awindow%7Cclose").status, 200u);
  const auto status = launcher.wait_for_exit();
  EXPECT_EQ(status.signal, 0);
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(fs::exists(LauncherProcess::bridge_file()));
  EXPECT_NE(log_text().find("[Fernwick][INFO] Window closed: Fernwick"), std::string::npos);
  // The view's session never lands in a file of its data folder.
  const auto view_data = home() / ".local/share/com.marrowby.fernwick/EBWebView";
  EXPECT_TRUE(fs::exists(view_data));
  EXPECT_TRUE(files_holding(view_data, {client.secret()}).empty());
}

// The page's own title bar is the only handle of the undecorated window: a drag on it moves the
// window and its buttons maximise, restore, minimise and close it, with the shadow as without; a
// click on the bar itself moves nothing.
TEST_F(WindowTest, ThePagesTitleBarMovesMaximisesMinimisesAndClosesTheWindow) {
  struct Case {
    const char* common_json;  ///< what the player's settings hold
    bool compositor;
  };
  const std::vector<Case> cases = {{R"({"system_decorations":false})", false}, {nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compositor ? "with the shadow" : "without the shadow");
    if (c.compositor) display_.start_compositor();
    fs::remove(home() / ".fernwick" / "common.json");
    if (c.common_json != nullptr) write_file(home() / ".fernwick" / "common.json", c.common_json);
    LauncherProcess launcher({}, environment(), platform::Output::kPipe);
    line_starting(launcher, "Main window ready");
    const BridgeClient client = launcher.client();
    ASSERT_TRUE(eventually([&] { return display_.colours_on_screen() > 20; }, "the painted page"));
    const auto before = display_.window_rect("Fernwick");
    ASSERT_TRUE(before);
    EXPECT_EQ(display_.cardinal_property("Fernwick", "_GTK_FRAME_EXTENTS").size() == 4,
              c.compositor);
    // A point of the title bar, `from_right` pixels left of the page's right edge (0: at 500
    // from its left); the shadow's extents lie around the page.
    const auto title_bar = [&](int from_right) {
      const auto rect = display_.window_rect("Fernwick");
      auto extents = display_.cardinal_property("Fernwick", "_GTK_FRAME_EXTENTS");
      extents.resize(4, 0);
      const int left = rect->x + static_cast<int>(extents[0]);
      const int right = rect->x + rect->width - static_cast<int>(extents[1]);
      return std::pair{from_right == 0 ? left + 500 : right - from_right,
                       rect->y + static_cast<int>(extents[2]) + 18};
    };
    const auto [grab_x, grab_y] = title_bar(0);

    // A click on the title bar, then one on the bare screen below: the window stays put, not
    // taken along to the second click.
    display_.click(grab_x, grab_y);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    display_.click(10, 1070);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto clicked = display_.window_rect("Fernwick");
    EXPECT_EQ(clicked->x, before->x);
    EXPECT_EQ(clicked->y, before->y);

    display_.drag(grab_x, grab_y, grab_x - 200, grab_y + 150);
    ASSERT_TRUE(eventually(
        [&] {
          const auto moved = display_.window_rect("Fernwick");
          return moved && moved->x == before->x - 200 && moved->y == before->y + 150;
        },
        "the window dragged by its title bar"));
    // Let go, it stays where it was dropped.
    display_.click(10, 1070);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(display_.window_rect("Fernwick")->x, before->x - 200);

    // The buttons, 46 pixels wide from the right: close, maximise or restore, minimise.
    // Pressed once the window has settled after the last change, as a player's next click
    // comes after the page has followed it.
    const auto press = [&](int from_right) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      const auto [x, y] = title_bar(from_right);
      display_.click(x, y);
    };
    press(69);
    ASSERT_TRUE(eventually([&] { return is_maximized(client); }, "maximised by its button"));
    ASSERT_TRUE(eventually([&] { return display_.window_rect("Fernwick")->width == 1920; },
                           "the window across the screen"));
    press(69);
    ASSERT_TRUE(eventually([&] { return !is_maximized(client); }, "restored by its button"));
    ASSERT_TRUE(eventually([&] { return display_.window_rect("Fernwick")->x == before->x - 200; },
                           "the window back in its place"));
    press(115);
    ASSERT_TRUE(
        eventually([&] { return !display_.window_rect("Fernwick"); }, "minimised by its button"));
    EXPECT_EQ(client.call("plugin%3Awindow%7Cset_focus").status, 200u);
    ASSERT_TRUE(eventually([&] { return display_.window_rect("Fernwick").has_value(); },
                           "the window back"));
    ASSERT_TRUE(eventually([&] { return display_.window_rect("Fernwick")->x == before->x - 200; },
                           "the window back in its place"));
    press(23);
    const auto status = launcher.wait_for_exit();
    EXPECT_EQ(status.signal, 0);
    EXPECT_EQ(status.code, 0);
  }
}

TEST_F(WindowTest, TheWindowShowsTheApplicationsIconAndItsShadowFollowsTheSetting) {
  display_.start_compositor();
  const shell::context::WindowIcon icon = shell::context::default_window_icon();
  ASSERT_EQ(icon.rgba.size(), 4096u);
  struct Case {
    const char* common_json;  ///< what the player's settings hold
    bool shadow;
    const char* picture;
  };
  const std::vector<Case> cases = {
      {nullptr, true, "main-window-shadow.png"},
      {R"({"system_decorations":false})", false, "main-window-no-shadow.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    if (c.common_json != nullptr) write_file(home() / ".fernwick" / "common.json", c.common_json);
    LauncherProcess launcher({}, environment(), platform::Output::kPipe);
    line_starting(launcher, "Main window ready");
    // _NET_WM_ICON: width, height, then one ARGB value per pixel.
    const auto shown = display_.cardinal_property("Fernwick", "_NET_WM_ICON");
    ASSERT_GE(shown.size(), 2u + 32 * 32);
    EXPECT_EQ(shown[0], 32u);
    EXPECT_EQ(shown[1], 32u);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < 32 * 32; ++i) {
      const std::uint8_t* p = &icon.rgba[i * 4];
      using Value = unsigned long;
      const Value argb = (Value{p[3]} << 24) | (Value{p[0]} << 16) | (Value{p[1]} << 8) | p[2];
      if ((shown[2 + i] & 0xFFFFFFFF) != argb) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    // The window manager draws no frame around it, shadow or not: the page has the title bar.
    const auto frame = display_.cardinal_property("Fernwick", "_NET_FRAME_EXTENTS");
    EXPECT_EQ(frame, std::vector<unsigned long>(4, 0));
    // A window with the shadow is wider than its page by the shadow on each side.
    const auto extents = display_.cardinal_property("Fernwick", "_GTK_FRAME_EXTENTS");
    if (c.shadow) {
      ASSERT_EQ(extents.size(), 4u);
      for (const unsigned long side : extents) EXPECT_GT(side, 0u);
    } else {
      for (const unsigned long side : extents) EXPECT_EQ(side, 0u);
    }
    ASSERT_TRUE(eventually([&] { return display_.colours_on_screen() > 20; }, "the painted page"));
    screenshot(c.picture);
    EXPECT_EQ(launcher.terminate().code, 0);
  }
}

TEST_F(WindowTest, TheAppImageFolderCarriesTheApplicationsIconAndShowsTheWindow) {
  // The build tree's launcher, laid out as the AppImage holds it.
  const fs::path build = fs::path(FERNWICK_BINARY).parent_path().parent_path().parent_path();
  const fs::path app_dir = home() / "Fernwick.AppDir";
  platform::Command lay_out;
  lay_out.program = "bash";
  lay_out.args = {FERNWICK_APPDIR_SCRIPT, build.string(), app_dir.string()};
  lay_out.stdout_mode = lay_out.stderr_mode = platform::Output::kNull;
  boost::asio::io_context io;
  auto script = platform::Process::spawn(io.get_executor(), lay_out);
  ASSERT_EQ(wait_bounded(io, script).code, 0);

  const std::string entry = read_text(app_dir / "fernwick.desktop");
  EXPECT_NE(entry.find("\nIcon=fernwick\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=\"fernwick\" %u\n"), std::string::npos) << entry;
  EXPECT_EQ(read_text(app_dir / "usr/share/applications/fernwick.desktop"), entry);
  struct Icon {
    const char* path;  ///< inside the AppImage folder
    unsigned side;
  };
  const std::vector<Icon> icons = {
      {"usr/share/icons/hicolor/32x32/apps/fernwick.png", 32},
      {"usr/share/icons/hicolor/128x128/apps/fernwick.png", 128},
      {"usr/share/icons/hicolor/256x256/apps/fernwick.png", 256},
      {"usr/share/icons/hicolor/512x512/apps/fernwick.png", 512},
      {"fernwick.png", 256},
      {".DirIcon", 256},
  };
  for (const Icon& icon : icons) {
    SCOPED_TRACE(icon.path);
    const auto png = util::image::decode_png(read_text(app_dir / icon.path));
    ASSERT_EQ(png.width, icon.side);
    ASSERT_EQ(png.height, icon.side);
    EXPECT_EQ(png.top.rgba, shell::context::draw_application_icon(icon.side).rgba);
  }

  // Started as the AppImage starts it, the program finds its window module beside it.
  LauncherProcess launcher({}, environment(), platform::Output::kPipe, app_dir / "AppRun");
  line_starting(launcher, "Main window ready");
  EXPECT_TRUE(display_.window_rect("Fernwick").has_value());
  EXPECT_EQ(display_.cardinal_property("Fernwick", "_NET_WM_ICON").at(0), 32u);
  EXPECT_EQ(launcher.terminate().code, 0);
  EXPECT_EQ(log_text().find("Failed to load the window module"), std::string::npos);
}

TEST_F(WindowTest, AMissingOrBrokenWindowModuleOpensThePageInTheBrowser) {
  // A copy of the launcher whose folder holds no module, or one that is not the launcher's.
  const fs::path folder = home() / "installed";
  fs::create_directories(folder);
  const fs::path program = folder / "fernwick";
  fs::copy_file(FERNWICK_BINARY, program);
  const fs::path module = folder / "fernwick-window.so";
  struct Case {
    const char* what;
    std::function<void()> lay_out;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"missing", [] {}, "cannot open shared object file"},
      {"not a shared object", [&] { write_file(module, "not a shared object"); },
       "fernwick-window.so"},
      {"another library",
       [&] { fs::copy_file(FERNWICK_ZLIB, module, fs::copy_options::overwrite_existing); },
       "no fernwick_window_module entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.lay_out();
    fs::remove(opened_file());
    LauncherProcess launcher({}, environment(), platform::Output::kNull, program);
    ASSERT_TRUE(eventually([&] { return opened().size() == 1; }, "the page in the browser"));
    EXPECT_EQ(opened()[0],
              "file://" + (home() / ".fernwick" / "runtime" / "open-page.html").string());
    const std::string log = log_text();
    const auto line = log.find("[Fernwick][ERROR] Failed to load the window module: ");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.find(c.says, line), std::string::npos) << log.substr(line, 300);
    EXPECT_FALSE(display_.window_rect("Fernwick"));
    EXPECT_EQ(launcher.terminate().code, 0);
  }
}

// Runs in the main page once it has painted: content that a post or a news item could slip into
// the page, a link the user follows and a navigation of the page's own.
constexpr const char* kProbe = R"(
const violations = [];
document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
const script = document.createElement("script");
script.textContent = "window.__injectedScript = true;";
document.body.appendChild(script);
const image = document.createElement("img");
const failed = new Promise((resolve) => image.addEventListener("error", resolve));
image.setAttribute("onerror", "window.__injectedHandler = true;");
image.src = "/asset?path=/no/such/picture.png";
document.body.appendChild(image);
await failed;
const follow = (href, target) => {
  const link = document.createElement("a");
  link.href = href;
  if (target) link.target = target;
  link.textContent = href;
  document.body.appendChild(link);
  link.click();
};
follow("https://example.org/news?id=1");
follow("https://example.org/new-window", "_blank");
follow("file:///etc/passwd");
location.href = "https://example.org/moved-by-script";
await new Promise((resolve) => setTimeout(resolve, 1000));
return { scriptRan: window.__injectedScript === true, handlerRan: window.__injectedHandler === true,
         violations: violations.length, location: location.href,
         os: window.__FERNWICK_OS__ && window.__FERNWICK_OS__.platform,
         offered: window.__FERNWICK_SHELL__.operations,
         controls: document.querySelector(".titlebar").getAttribute("data-window-controls") };
)";

TEST_F(WindowTest, ContentSlippedIntoThePageRunsNothingAndLinksGoToTheBrowser) {
  write_file(home() / "probe.js", kProbe);
  LauncherProcess launcher({},
                           environment({{"FERNWICK_WINDOW_PROBE", (home() / "probe.js").string()}}),
                           platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const std::string line = line_starting(launcher, "Probe: ");
  const auto result = nlohmann::json::parse(line.substr(7));
  EXPECT_EQ(result["scriptRan"], false) << line;
  EXPECT_EQ(result["handlerRan"], false) << line;
  EXPECT_GE(result["violations"].get<int>(), 2) << line;
  EXPECT_EQ(result["location"], launcher.runtime_file()["url"].get<std::string>() + "/index.html")
      << line;
  EXPECT_EQ(result["os"], "linux");
  // The window declares its operations, so the page's own title bar shows its buttons.
  const auto offered = result["offered"].get<std::vector<std::string>>();
  for (const char* name : {"window|minimize", "window|close", "process|restart", "shell|open"}) {
    EXPECT_NE(std::ranges::find(offered, name), offered.end()) << name;
  }
  EXPECT_EQ(result["controls"], "true") << line;
  // A new window that a script asks for without the user is a pop-up: it opens nowhere.
  ASSERT_TRUE(eventually([&] { return !opened().empty(); }, "the link in the browser"));
  EXPECT_EQ(opened(), std::vector<std::string>{"https://example.org/news?id=1"});
  EXPECT_NE(log_text().find("refused to leave the page for https://example.org/moved-by-script"),
            std::string::npos);
  screenshot("main-window-after-probe.png");
}

// The update a player put off in the last version, which kept it in common.json, stays with the
// launcher once its window is up: the file beside common.json keeps it for the window's page and
// every browser's (which ask `get_put_off_update`), and the window's page storage is not where
// it lives.
TEST_F(WindowTest, TheUpdatePutOffInTheSettingsOfTheLastVersionStaysWithTheLauncher) {
  write_file(home() / ".fernwick" / "common.json",
             R"({"network_settings":{"update_later_version":"99.0.0"}})");
  write_file(home() / "probe.js", R"(return { later: localStorage.getItem("update-later") };)");
  LauncherProcess launcher({},
                           environment({{"FERNWICK_WINDOW_PROBE", (home() / "probe.js").string()}}),
                           platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const std::string line = line_starting(launcher, "Probe: ");
  EXPECT_EQ(nlohmann::json::parse(line.substr(7))["later"], nullptr) << line;
  EXPECT_EQ(read_text(home() / ".fernwick" / "update-later.json"), R"({"version":"99.0.0"})");
  EXPECT_EQ(launcher.client().call("get_put_off_update").body, R"("99.0.0")");
  EXPECT_EQ(read_text(home() / ".fernwick" / "common.json").find("update_later_version"),
            std::string::npos);
}

TEST_F(WindowTest, ShellOperationsAreCheckedForEveryWindowAndRestartStartsAgain) {
  LauncherProcess launcher({}, environment(), platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const BridgeClient client = launcher.client();
  for (const std::string page : {"/index.html", "/console.html?name=Game&id=abc"}) {
    for (const char* name : {"process|exit", "shell|execute", "window|set_title"}) {
      const auto reply =
          client.call_from(page, util::text::url_encode(std::string("plugin:") + name));
      EXPECT_EQ(reply.status, 422u) << page << name;
      EXPECT_EQ(reply.body, std::string("\"Command plugin:") + name + " not allowed by ACL\"");
    }
    // Granted without a body: the same answer as any unknown name.
    const auto reply =
        client.call_from(page, "plugin%3Afs%7Cread_file", R"({"path":"/etc/passwd"})");
    EXPECT_EQ(reply.status, 404u);
    EXPECT_EQ(reply.body, "\"Command plugin:fs|read_file not found\"");
    EXPECT_EQ(client.call_from(page, "plugin%3Aapp%7Cversion").body, "\"2.0.7\"");
  }
  // The console page's window is not open: its window operations fail, the main one is intact.
  EXPECT_EQ(client.call_from("/console.html", "plugin%3Awindow%7Cclose").status, 422u);
  EXPECT_TRUE(display_.window_rect("Fernwick"));

  const std::string first_secret = client.secret();
  EXPECT_EQ(client.call_from("/index.html", "plugin%3Aprocess%7Crestart").status, 200u);
  line_starting(launcher, "Main window ready");
  std::ifstream in(LauncherProcess::bridge_file());
  const auto restarted = nlohmann::json::parse(in);
  EXPECT_EQ(restarted["pid"], launcher.pid());
  EXPECT_NE(restarted["secret"], first_secret);
  EXPECT_EQ(launcher.terminate().code, 0);
}

// GTK and WebKit read their settings from the environment on any thread: the launcher sets
// its own, and takes the desktop's launch identifier (which GTK would take out itself), while
// it runs no other thread; a restart takes none of it for the user's.
TEST_F(WindowTest, TheLauncherChangesItsEnvironmentOnlyBeforeItsThreadsStart) {
  const fs::path log = home() / "environment.log";
  LauncherProcess launcher(
      {},
      environment({{"LD_PRELOAD", FERNWICK_ENV_WATCH},
                   {"FW_ENV_LOG", log.string()},
                   {"FW_ENV_WATCH", "GDK_GL,WEBKIT_DISABLE_DMABUF_RENDERER,DESKTOP_STARTUP_ID"},
                   {"DESKTOP_STARTUP_ID", "desktop-launch-7_TIME42"}}),
      platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  // The main window carries the launch's identifier, so the desktop ends its launch feedback.
  EXPECT_EQ(display_.text_property("Fernwick", "_NET_STARTUP_ID"), "desktop-launch-7_TIME42");
  EXPECT_EQ(launcher.client().call_from("/index.html", "plugin%3Aprocess%7Crestart").status, 200u);
  line_starting(launcher, "Main window ready");
  EXPECT_EQ(launcher.terminate().code, 0);

  std::vector<std::string> starts;
  std::vector<std::string> changes;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("start fernwick ")) starts.push_back(line);
    if (line.starts_with("change fernwick ")) changes.push_back(line);
  }
  const std::string untouched = "start fernwick GDK_GL unset WEBKIT_DISABLE_DMABUF_RENDERER unset";
  EXPECT_EQ(starts,
            (std::vector<std::string>{untouched + " DESKTOP_STARTUP_ID=desktop-launch-7_TIME42",
                                      untouched + " DESKTOP_STARTUP_ID unset"}));
  EXPECT_NE(std::ranges::find(changes, "change fernwick setenv GDK_GL threads=1"), changes.end())
      << read_text(log);
  for (const std::string& change : changes) EXPECT_TRUE(change.ends_with(" threads=1")) << change;
}

TEST_F(WindowTest, SizeAndPositionComeBackAndAPositionOffEveryMonitorIsCentred) {
  {
    LauncherProcess launcher({}, environment(), platform::Output::kPipe);
    line_starting(launcher, "Main window ready");
    display_.move_resize("Fernwick", {300, 200, 1300, 800});
    ASSERT_TRUE(eventually(
        [&] {
          const auto rect = display_.window_rect("Fernwick");
          return rect && rect->x == 300 && rect->y == 200 && rect->width == 1300;
        },
        "the window moved by the user"));
    EXPECT_EQ(launcher.client().call("plugin%3Awindow%7Cclose").status, 200u);
    EXPECT_EQ(launcher.wait_for_exit().code, 0);
  }
  const auto saved = nlohmann::json::parse(read_text(home() / ".fernwick" / "common.json"));
  EXPECT_EQ(saved["window_size"]["width"], 1300);
  EXPECT_EQ(saved["window_size"]["height"], 800);
  EXPECT_EQ(saved["window_size"]["position"]["x"], 300);
  EXPECT_EQ(saved["window_size"]["position"]["y"], 200);
  {
    LauncherProcess launcher({}, environment(), platform::Output::kPipe);
    line_starting(launcher, "Main window ready");
    const auto rect = display_.window_rect("Fernwick");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->x, 300);
    EXPECT_EQ(rect->y, 200);
    EXPECT_EQ(rect->width, 1300);
    EXPECT_EQ(rect->height, 800);
    EXPECT_EQ(launcher.terminate().code, 0);
  }
  auto config = nlohmann::json::parse(read_text(home() / ".fernwick" / "common.json"));
  config["window_size"]["position"] = {{"x", 5000}, {"y", 5000}};
  write_file(home() / ".fernwick" / "common.json", config.dump());
  {
    LauncherProcess launcher({}, environment(), platform::Output::kPipe);
    line_starting(launcher, "Main window ready");
    const auto rect = display_.window_rect("Fernwick");
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->x, (1920 - rect->width) / 2, 2);
    EXPECT_NEAR(rect->y, (1080 - rect->height) / 2, 2);
    EXPECT_NE(log_text().find("Saved window position (5000, 5000) is off every monitor; "
                              "centering instead"),
              std::string::npos);
    EXPECT_EQ(launcher.terminate().code, 0);
  }
}

TEST_F(WindowTest, TheGamesConsoleOpensInAWindowOfItsOwnOnItsPage) {
  FakeVersionServer versions{FERNWICK_VERSION_SOURCES};
  serve_fake_game_version(versions, FERNWICK_FAKE_GAME_JAR);
  write_file(home() / ".fernwick" / "common.json",
             R"({"console_settings":{"show_console_after_game_launching":true}})");
  LauncherProcess launcher(
      {}, environment({{"FERNWICK_HOST_MAP", fake_game_host_map(versions.base())}}),
      platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const BridgeClient client = launcher.client();
  const std::string id = add_fake_game_installation(client);
  ASSERT_FALSE(id.empty());
  const LauncherEvents events(launcher);
  // The game talks for two minutes, so that its lines reach the console page however late it
  // comes up; the lines fill the log box from its top.
  std::string script = "out Starting\n";
  for (int i = 0; i < 1200; ++i) script += "out The game says hello\nsleep 100\n";
  write_file(home() / ".fernwick" / "installations" / id / "fake-game-script.txt", script);
  EXPECT_EQ(client.call("start_minecraft", nlohmann::json{{"installation", id}}.dump()).body,
            "null");

  // The title names the installation unencoded; the page reads both values from its address.
  ASSERT_TRUE(eventually([&] { return display_.window_rect("Консоль Mine & Yours").has_value(); },
                         "the console window"));
  const auto console = display_.window_rect("Консоль Mine & Yours");
  EXPECT_EQ(console->width, 1080);
  EXPECT_EQ(console->height, 608);
  EXPECT_NEAR(console->x, (1920 - 1080) / 2, 2);
  EXPECT_TRUE(eventually(
      [&] {
        return log_text().find("[Fernwick::game][INFO] Console window opened") != std::string::npos;
      },
      "the console's record"));
  ASSERT_TRUE(
      eventually([&] { return events.has("game:log", "The game says hello"); }, "the game's line"));
  // The lower half of the log box is bare until many lines of the game stand in it.
  const WindowRect lower_log{console->x + 20, console->y + 350, 500, 200};
  ASSERT_TRUE(eventually([&] { return display_.colours_in(lower_log) > 3; },
                         "the game's lines on the console page"));
  screenshot("console-window.png");

  EXPECT_EQ(client.call("stop_minecraft", nlohmann::json{{"installation", id}}.dump()).status,
            200u);
  EXPECT_EQ(client.call("plugin%3Awindow%7Cclose").status, 200u);
  EXPECT_EQ(launcher.wait_for_exit().code, 0);
  // The console went with the main window.
  EXPECT_FALSE(display_.window_rect("Консоль Mine & Yours"));
}

// The console window takes its page's title, in the page's language: on an English page it is
// "Console …", not the Russian name it was opened with.
TEST_F(WindowTest, TheConsoleWindowIsNamedInThePagesLanguage) {
  FakeVersionServer versions{FERNWICK_VERSION_SOURCES};
  serve_fake_game_version(versions, FERNWICK_FAKE_GAME_JAR);
  write_file(
      home() / ".fernwick" / "common.json",
      R"({"language":"en-US","console_settings":{"show_console_after_game_launching":true}})");
  LauncherProcess launcher(
      {}, environment({{"FERNWICK_HOST_MAP", fake_game_host_map(versions.base())}}),
      platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const BridgeClient client = launcher.client();
  const std::string id = add_fake_game_installation(client);
  ASSERT_FALSE(id.empty());
  write_file(home() / ".fernwick" / "installations" / id / "fake-game-script.txt",
             "out Starting\nwait\n");
  EXPECT_EQ(client.call("start_minecraft", nlohmann::json{{"installation", id}}.dump()).body,
            "null");

  EXPECT_TRUE(eventually([&] { return display_.window_rect("Console Mine & Yours").has_value(); },
                         "the console window named in English"));
  EXPECT_FALSE(display_.window_rect("Консоль Mine & Yours"));

  EXPECT_EQ(client.call("stop_minecraft", nlohmann::json{{"installation", id}}.dump()).status,
            200u);
  EXPECT_EQ(client.call("plugin%3Awindow%7Cclose").status, 200u);
  EXPECT_EQ(launcher.wait_for_exit().code, 0);
}

// Runs in the main page once it has painted: goes to the overview of the installation "mine" and
// answers where its console button is, once it is painted.
constexpr const char* kConsoleButton = R"(
location.hash = "#/installations/mine";
const until = Date.now() + 60000;
const find = () => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Консоль");
while (!find()) {
  if (Date.now() > until) return null;
  await new Promise((resolve) => setTimeout(resolve, 100));
}
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const r = find().getBoundingClientRect();
return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
)";

TEST_F(WindowTest, TheOverviewsConsoleButtonOpensTheConsoleWindow) {
  auto installations = one_installation_file("mine", "1.21.1", (home() / "game").string());
  installations["installations"][0]["name"] = "Mine & Yours";
  write_file(home() / ".fernwick" / "installations.json", installations.dump());
  write_file(home() / "probe.js", kConsoleButton);
  LauncherProcess launcher({},
                           environment({{"FERNWICK_WINDOW_PROBE", (home() / "probe.js").string()}}),
                           platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const auto button = nlohmann::json::parse(line_starting(launcher, "Probe: ").substr(7));
  ASSERT_TRUE(button.is_object()) << button;
  const auto main = display_.window_rect("Fernwick");
  ASSERT_TRUE(main);
  screenshot("overview-before-console.png");

  // The player's click opens the console window; moved aside, the second click brings that one
  // forward and makes no other.
  const std::string title = "Консоль Mine & Yours";
  display_.click(main->x + button["x"].get<int>(), main->y + button["y"].get<int>());
  ASSERT_TRUE(
      eventually([&] { return display_.window_rect(title).has_value(); }, "the console window"));
  // It has the application's icon, as every window of the launcher has.
  const auto icon = display_.cardinal_property(title, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u);
  EXPECT_EQ(icon[0], 32u);
  display_.move_resize(title, {1500, 900, 1080, 608});
  ASSERT_TRUE(eventually([&] { return display_.window_rect(title)->x >= 1400; }, "moved aside"));
  display_.click(main->x + button["x"].get<int>(), main->y + button["y"].get<int>());
  // The launcher took the second request: it brings the open console forward.
  const auto requests = [&] {
    const std::string log = log_text();
    const std::string request = "Opening the console window";
    const auto first = log.find(request);
    return first != std::string::npos && log.find(request, first + 1) != std::string::npos;
  };
  ASSERT_TRUE(eventually(requests, "the second request"));
  display_.move_resize(title, {420, 236, 1080, 608});
  ASSERT_TRUE(eventually([&] { return display_.window_rect(title)->x < 1400; }, "moved back"));
  const auto console = display_.window_rect(title);
  EXPECT_EQ(console->width, 1080);
  EXPECT_EQ(console->height, 608);
  // The console page's dark ground and its buttons, where a bare view is light and of one colour.
  const WindowRect buttons{console->x + 10, console->y + 40, 500, 40};
  const auto painted = [&] {
    const unsigned ground = display_.pixel(console->x + 540, console->y + 450);
    return (ground >> 16) < 0x40 && display_.colours_in(buttons) > 3;
  };
  EXPECT_TRUE(eventually(painted, "the console page painted"));
  screenshot("console-from-overview.png");
  const std::string log = log_text();
  const std::string opened_line = "[Fernwick::game][INFO] Console window opened";
  const auto first = log.find(opened_line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(opened_line, first + 1), std::string::npos) << log;

  EXPECT_EQ(launcher.client().call("plugin%3Awindow%7Cclose").status, 200u);
  EXPECT_EQ(launcher.wait_for_exit().code, 0);
}

// Runs in the main page once it has painted: opens the appearance settings and answers where
// the first accent swatch (named by its tooltip alone) and each sidebar item are, once painted.
constexpr const char* kSwatchAndSidebar = R"(
location.hash = "#/settings/appearance";
const until = Date.now() + 60000;
const swatch = () => document.querySelector(".swatch");
while (!swatch()) {
  if (Date.now() > until) return null;
  await new Promise((resolve) => setTimeout(resolve, 100));
}
await document.fonts.ready;
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const middle = (element) => {
  const r = element.getBoundingClientRect();
  return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
};
return {
  swatch: middle(swatch()),
  sidebar: [...document.querySelectorAll("nav.sidebar a")].map((link) => ({ label: link.querySelector(".sidebar-label").textContent, ...middle(link) })),
};
)";

// The window is never narrow enough to hide the sidebar's labels: the pointer resting on an item
// shows no tooltip that says its label again over the item below. A swatch, named only by its
// tooltip, shows one first: this desktop draws the page's tooltips.
TEST_F(WindowTest, TheSidebarShowsNoTooltipOverItsShownLabels) {
  write_file(home() / "probe.js", kSwatchAndSidebar);
  // The pointer waits on the bare screen, away from the window that opens in the middle.
  const auto rest = [&] { display_.hover(10, 1070); };
  rest();
  LauncherProcess launcher({},
                           environment({{"FERNWICK_WINDOW_PROBE", (home() / "probe.js").string()}}),
                           platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const auto found = nlohmann::json::parse(line_starting(launcher, "Probe: ").substr(7));
  ASSERT_TRUE(found.is_object()) << found;
  const auto main = display_.window_rect("Fernwick");
  ASSERT_TRUE(main);
  const auto& items = found["sidebar"];
  const auto accounts = std::find_if(items.begin(), items.end(), [](const nlohmann::json& item) {
    return item["label"] == "Аккаунты";
  });
  ASSERT_NE(accounts, items.end()) << found;
  const auto hover = [&](const nlohmann::json& at) {
    display_.hover(main->x + at["x"].get<int>(), main->y + at["y"].get<int>());
  };
  const std::size_t bare = display_.popups();

  hover(found["swatch"]);
  ASSERT_TRUE(eventually([&] { return display_.popups() > bare; }, "the swatch's tooltip"));
  screenshot("swatch-tooltip.png");
  rest();
  ASSERT_TRUE(eventually([&] { return display_.popups() == bare; }, "the tooltip gone"));

  hover(*accounts);
  // Nothing is to come: the pointer rests well past the moment the swatch's tooltip came.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  screenshot("sidebar-hover.png");
  EXPECT_EQ(display_.popups(), bare) << "a tooltip says the shown label again";

  EXPECT_EQ(launcher.client().call("plugin%3Awindow%7Cclose").status, 200u);
  EXPECT_EQ(launcher.wait_for_exit().code, 0);
}

// Runs in the main page once it has painted: waits for the question before closing while a game
// runs and answers it as the player would.
constexpr const char* kConfirmClose = R"(
const until = Date.now() + 60000;
const confirm = () => [...document.querySelectorAll("[role=alertdialog] button")]
  .find((button) => button.textContent === "Закрыть вместе с игрой");
while (!confirm()) {
  if (Date.now() > until) return "no question";
  await new Promise((resolve) => setTimeout(resolve, 50));
}
confirm().click();
return "confirmed";
)";

// The window manager's close (its button, Alt+F4) while a game runs keeps the window and lets
// the page ask; confirmed, the game is told to close and saves before the launcher ends.
TEST_F(WindowTest, ClosingTheWindowWhileAGameRunsAsksFirstAndTheGameSaves) {
  FakeVersionServer versions{FERNWICK_VERSION_SOURCES};
  serve_fake_game_version(versions, FERNWICK_FAKE_GAME_JAR);
  write_file(home() / "probe.js", kConfirmClose);
  LauncherProcess launcher({},
                           environment({{"FERNWICK_HOST_MAP", fake_game_host_map(versions.base())},
                                        {"FERNWICK_WINDOW_PROBE", (home() / "probe.js").string()}}),
                           platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const BridgeClient client = launcher.client();
  // An installation added before the installations file is read is answered but not kept.
  ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  ASSERT_TRUE(
      eventually([&] { return client.call("get_minecraft_latest_version").body == "\"fake-1\""; },
                 "the version list"));
  const auto added = client.call(
      "add_installation",
      nlohmann::json{{"installation", new_installation_json("Мир", kFakeGameVersion)}}.dump());
  ASSERT_EQ(added.status, 200u) << added.body;
  const std::string id = nlohmann::json::parse(added.body).at("id");
  ASSERT_EQ(client.call("add_free_account", R"({"name":"Player"})").status, 200u);
  const LauncherEvents events(launcher);
  const fs::path saved = home() / "world-saved.txt";
  write_file(home() / ".fernwick" / "installations" / id / "fake-game-script.txt",
             "save-on-exit " + saved.string() + "\nout World loaded\nwait\n");
  EXPECT_EQ(client.call("start_minecraft", nlohmann::json{{"installation", id}}.dump()).body,
            "null");
  ASSERT_TRUE(eventually([&] { return events.has("game:log", "World loaded"); }, "the game"));

  display_.close_window("Fernwick");
  ASSERT_TRUE(
      eventually([&] { return events.has("window:close_requested", nlohmann::json(nullptr)); },
                 "the page asked to put the question"));
  EXPECT_TRUE(display_.window_rect("Fernwick").has_value()) << "closed without the player's word";
  // The probe answers the question; the window it runs in goes with the launcher before its
  // result could be printed, so the exit itself is the answer.
  EXPECT_EQ(launcher.wait_for_exit().code, 0);
  ASSERT_TRUE(fs::exists(saved)) << "the game was killed before its shutdown hook ran";
  EXPECT_EQ(read_text(saved), "saved");
}

// Runs in the main page once it has painted: starts the product sign-in on the accounts screen
// and, once the card says that no browser opened, opens the address from the card. It tells the
// test where it stands through the offline accounts it adds ("FailShown" once the card says that
// this failed too), waits for the test's "BrowserReady" and opens the address again; it answers
// what the card said on the way and the card's controls that open the sign-in page.
constexpr const char* kProductSignIn = R"(
location.hash = "#/accounts";
const until = Date.now() + 60000;
const card = () => [...document.querySelectorAll(".card")].find((c) => c.querySelector("h2")?.textContent === "Аккаунт Fernwick");
const button = (name) => [...(card()?.querySelectorAll("button") ?? [])].find((b) => b.textContent.trim() === name);
const says = (text) => () => (card()?.textContent ?? "").includes(text);
const wait = async (done) => {
  while (!done()) {
    if (Date.now() > until) return false;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return true;
};
const account = (name) => fetch("/ipc/add_free_account", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ name }) });
if (!(await wait(() => button("Войти в Fernwick")))) return { stuck: "no sign-in button" };
button("Войти в Fernwick").click();
if (!(await wait(says("Браузер не открылся.")))) return { stuck: card().textContent };
const lead = card().querySelector("p.muted").textContent;
button("Открыть страницу входа").click();
if (!(await wait(says("Браузер снова не открылся")))) return { stuck: card().textContent };
const failed = card().querySelector(".warning-text p").textContent;
const openers = [...card().querySelectorAll("a, button")].map((c) => c.textContent.trim()).filter((text) => /страниц[уа] входа/i.test(text));
await account("FailShown");
if (!(await wait(() => document.body.textContent.includes("BrowserReady")))) return { stuck: "no browser" };
button("Открыть страницу входа").click();
if (!(await wait(says("Адрес передан браузеру системы.")))) return { stuck: card().textContent };
return { lead, failed, openers };
)";

// A desktop without a browser: the launcher's hand-over of the sign-in address fails, and the card
// says so instead of promising a browser; its one opener, a button, opens the address through the
// window's shell, says that this failed too, and once there is a browser, that the address went
// to it.
TEST_F(WindowTest, TheProductSignInSaysNoBrowserOpenedAndItsButtonOpensTheAddressThroughTheShell) {
  FakeAccountService accounts;
  write_file(home() / ".fernwick" / "common.json",
             nlohmann::json{{"network_settings", {{"fernwick_base_url", accounts.base()}}}}.dump());
  // xdg-open notes what it is handed and finds no browser until the test puts one in place.
  const fs::path browser = home() / "browser";
  std::ofstream(bin() / "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"" << opened_file().string()
                                     << "\"\n[ -e \"" << browser.string() << "\" ] || exit 3\n";
  write_file(home() / "probe.js", kProductSignIn);
  LauncherProcess launcher({},
                           environment({{"FERNWICK_WINDOW_PROBE", (home() / "probe.js").string()}}),
                           platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const BridgeClient client = launcher.client();
  const auto has_account = [&](const std::string& name) {
    return client.call("get_all_accounts").body.find("\"" + name + "\"") != std::string::npos;
  };
  const auto sign_in_pages = [&] {
    const auto lines = opened();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("/oauth/authorize?") != std::string::npos;
    });
  };
  ASSERT_TRUE(eventually([&] { return has_account("FailShown"); }, "the card's failure"));
  // The launcher's own hand-over and the card's both reached the desktop's opener.
  EXPECT_EQ(sign_in_pages(), 2);
  screenshot("product-sign-in-no-browser.png");

  write_file(browser, "");
  ASSERT_EQ(client.call("add_free_account", R"({"name":"BrowserReady"})").status, 200u);
  const auto said = nlohmann::json::parse(line_starting(launcher, "Probe: ").substr(7));
  ASSERT_TRUE(said.contains("lead")) << said;
  EXPECT_EQ(said["lead"], "Нужен для совместной игры, ленты, своего профиля и скинов.");
  EXPECT_EQ(said["failed"],
            "Браузер снова не открылся: скопируйте адрес и откройте его в браузере сами.");
  // One way to open it from the card, the button that says how that went.
  EXPECT_EQ(said["openers"], nlohmann::json::array({"Открыть страницу входа"}));
  EXPECT_EQ(sign_in_pages(), 3);
  screenshot("product-sign-in-handed-over.png");

  // The system's browser opens what it was handed and comes back to the launcher.
  const auto lines = opened();
  const std::string address = lines.back();
  ASSERT_NE(address.find("/oauth/authorize?"), std::string::npos) << address;
  const auto authorize = http_fetch(address);
  ASSERT_EQ(authorize.status, 302u);
  EXPECT_EQ(http_fetch(*authorize.header("Location")).status, 200u);
  EXPECT_TRUE(eventually(
      [&] { return client.call("fernwick_account").body.find("\"nick\"") != std::string::npos; },
      "the signed-in account"));
  EXPECT_EQ(client.call("plugin%3Awindow%7Cclose").status, 200u);
  EXPECT_EQ(launcher.wait_for_exit().code, 0);
}

// Runs in the main page once it has painted: waits until the library holds the test's two skins,
// opens the skin workshop and, once the account's skin is shown, answers the library skins marked
// as worn and whether each offers «Надеть».
constexpr const char* kWornSkin = R"(
const wait = async (done, seconds) => {
  const until = Date.now() + seconds * 1000;
  while (!(await done())) {
    if (Date.now() > until) return false;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return true;
};
const library = async () => (await (await fetch("/ipc/get_saved_skins", { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" })).json()).length === 2;
if (!(await wait(library, 60))) return { stuck: "no library" };
location.hash = "#/skins";
const shown = () => document.querySelector("img[alt='Текстура скина аккаунта']")?.naturalWidth === 64 && document.querySelectorAll(".skin-item").length === 2;
if (!(await wait(shown, 60))) return { stuck: document.body.textContent.slice(0, 500) };
await wait(() => document.querySelector("[data-testid=worn-mark]"), 10);
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const rows = [...document.querySelectorAll(".skin-item")];
const wear = (row) => [...row.querySelectorAll("button")].find((b) => b.textContent.trim() === "Надеть");
return {
  worn: rows.filter((row) => row.querySelector("[data-testid=worn-mark]")).map((row) => row.querySelector(".list-title").textContent),
  wearable: rows.filter((row) => wear(row) && !wear(row).disabled).map((row) => row.querySelector(".list-title").textContent),
};
)";

// The window, which never put a skin on, marks the library skin the product account wears: its
// picture is the account's texture, though the skin service keeps it in a file laid out its own
// way (interlaced); a skin of another picture is not worn and can be put on.
TEST_F(WindowTest, TheWindowMarksTheLibrarySkinTheAccountWearsThoughAnotherPagePutItOn) {
  FakeHttpServer textures;
  FakeSkinService skins("https://textures.minecraft.net");
  FakeMojangServices mojang;
  skins.me_skin = "https://textures.minecraft.net/texture/worn";
  textures.on("GET", "/texture/worn")
      .reply(FakeResponse::text(200, png_file(skin_picture(64, 64), PngLayout::kInterlaced)));
  write_file(home() / "chosen" / "festive.png", png_file(skin_picture(64, 64)));
  write_file(home() / "chosen" / "other.png", png_file(skin_picture(64, 32)));
  write_file(
      home() / ".fernwick" / "profiles.json",
      signed_in_fernwick_profiles("window-token", "nick", "0b7c7d5e-1111-4222-8333-444455556666")
          .dump());
  write_file(home() / "probe.js", kWornSkin);
  LauncherProcess launcher(
      {},
      environment({{"FERNWICK_WINDOW_PROBE", (home() / "probe.js").string()},
                   {"FERNWICK_HOST_MAP", skin_services_host_map(skins, mojang, textures)}}),
      platform::Output::kPipe);
  line_starting(launcher, "Main window ready");
  const BridgeClient client = launcher.client();
  for (const auto& [name, file] :
       {std::pair{"Праздничный", "festive.png"}, {"Другой", "other.png"}}) {
    const auto saved = client.call("save_skin_from_file",
                                   nlohmann::json{{"name", name},
                                                  {"variant", "classic"},
                                                  {"filePath", (home() / "chosen" / file).string()}}
                                       .dump());
    ASSERT_EQ(saved.status, 200u) << saved.body;
  }
  const auto said = nlohmann::json::parse(line_starting(launcher, "Probe: ").substr(7));
  screenshot("skins-worn.png");
  EXPECT_EQ(said["worn"], nlohmann::json::array({"Праздничный"})) << said;
  EXPECT_EQ(said["wearable"], nlohmann::json::array({"Другой"})) << said;
  EXPECT_EQ(client.call("plugin%3Awindow%7Cclose").status, 200u);
  EXPECT_EQ(launcher.wait_for_exit().code, 0);
}

}  // namespace
}  // namespace fernwick::test
