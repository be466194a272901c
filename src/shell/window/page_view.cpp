/*
 * Builds the WebKit views of the launcher's pages and follows a view through its first load. The
 * constructor makes one web context and one settings object, which the views from create_view()
 * share, while each view gets its own document-start scripts. load() can attach a LoadWatch, which
 * travels from the load signal to the paint callback, where the hook runs and the probe starts.
 * Navigations and new-window requests come back through on_decide_policy and on_create into
 * follow(), which acts on the verdict of navigation_verdict. offer_operations() has to run before
 * create_view() for a view to carry the operations.
 */
#include "shell/window/page_view.h"

#include <memory>

#include <fmt/format.h>

#include "core/log.h"
#include "platform/console_sink.h"
#include "platform/system_info.h"
#include "serde/json.h"
#include "serde/std_codecs.h"
#include "shell/context/app_context.h"
#include "shell/context/base_dirs.h"
#include "shell/window/gtk_window_shell.h"
#include "shell/window/key_filter.h"
#include "shell/window/navigation_policy.h"

namespace fernwick::shell::window {
namespace {

spdlog::logger& logger() { return log::logger("shell::window"); }

// Resolves once the page has put its first screen into its root element and the browser has
// painted it (two animation frames later).
constexpr const char* kPaintedScript = R"(
const root = document.getElementById("root");
if (root && root.childElementCount === 0) {
  await new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (root.childElementCount > 0) { observer.disconnect(); resolve(); }
    });
    observer.observe(root, { childList: true });
  });
}
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return true;
)";

// Folds the keyvals that Shift or the keypad give one key into a single value. On a US layout Ctrl
// and the =/+ key arrive as GDK_KEY_equal without Shift and as GDK_KEY_plus with it; both become
// kPlus.
ShortcutKey shortcut_key(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab: return ShortcutKey::kTab;
    case GDK_KEY_F5: return ShortcutKey::kF5;
    case GDK_KEY_r:
    case GDK_KEY_R: return ShortcutKey::kR;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add: return ShortcutKey::kPlus;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract: return ShortcutKey::kMinus;
    case GDK_KEY_0:
    case GDK_KEY_KP_0: return ShortcutKey::kZero;
    default: return ShortcutKey::kOther;
  }
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
  const bool control = (event->state & GDK_CONTROL_MASK) != 0;
  // GDK_KEY_ISO_Left_Tab is what Shift+Tab produces, so it counts as Shift even when the state
  // lacks the bit.
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0 || event->keyval == GDK_KEY_ISO_Left_Tab;
  // TRUE ends the signal's emission before the view's own key handling, so a blocked shortcut does
  // not reach WebKit or the page.
  return blocks_shortcut(shortcut_key(event->keyval), control, shift) ? TRUE : FALSE;
}

void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                           gpointer) {
  logger().error("window: the page's process of {} ended ({})",
                 webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "a page",
                 static_cast<int>(reason));
}

// The OS-information plugin's part of the page: the system's name at load, read-only.
std::string os_information_script() {
  // Doubled braces are fmt's escape for literal ones. The to_json calls supply the quotes and
  // escapes, so the values land in the script as string literals.
  return fmt::format(
      "Object.defineProperty(window, \"__FERNWICK_OS__\", {{ value: Object.freeze({{ "
      "platform: \"linux\", family: \"unix\", arch: {}, name: {} }}) }});",
      serde::to_json(std::string(platform::architecture())), serde::to_json(platform::os_name()));
}

// Allocated in load() and handed on as a raw pointer through on_load_changed to on_painted, which
// frees it. The handler id is kept here so that the signal handler can disconnect itself.
struct LoadWatch {
  PageViews::PaintedHook painted;
  std::optional<std::string> probe;
  gulong handler = 0;
};

void on_probe_done(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::string line;
  if (value == nullptr) {
    line = fmt::format("Probe failed: {}\n", error != nullptr ? error->message : "no result");
    if (error != nullptr) g_error_free(error);
  } else {
    // An indent of 0 keeps the JSON on one line. A result with no JSON form, such as undefined,
    // gives null, which is printed as "undefined"; g_free accepts that null.
    char* json = jsc_value_to_json(value, 0);
    line = fmt::format("Probe: {}\n", json != nullptr ? json : "undefined");
    g_free(json);
    g_object_unref(value);
  }
  platform::write_stdout_without_waiting(line);
}

void on_painted(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes the watch back before anything else, so the early return on failure frees it too. In
  // that case neither the painted hook nor the probe runs.
  std::unique_ptr<LoadWatch> watch(static_cast<LoadWatch*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    logger().warn("window: the page did not report its first screen: {}",
                  error != nullptr ? error->message : "no result");
    if (error != nullptr) g_error_free(error);
    return;
  }
  g_object_unref(value);
  if (watch->painted) watch->painted();
  if (watch->probe) {
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), watch->probe->c_str(), -1,
                                                   nullptr, nullptr, nullptr, nullptr,
                                                   &on_probe_done, nullptr);
  }
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // The signal also reports the start, redirects and commit of a load; the paint script has to
  // wait for the finished document to look for its root element.
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* watch = static_cast<LoadWatch*>(data);
  // Disconnected before the script starts: a reload would otherwise enter here again with a watch
  // that on_painted frees.
  g_signal_handler_disconnect(view, watch->handler);
  webkit_web_view_call_async_javascript_function(view, kPaintedScript, -1, nullptr, nullptr,
                                                 nullptr, nullptr, &on_painted, watch);
}

// Limits a script to the top frame, so frames inside the page do not get it; the null lists mean
// no filter by address. The caller owns the returned reference and drops it once the content
// manager has taken its own.
WebKitUserScript* document_start_script(const std::string& source) {
  return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

}  // namespace

PageViews::PageViews(const context::AppContext& context, std::string page_origin)
    : origin_(std::move(page_origin)), os_script_(os_information_script()) {
  // One folder for all the view keeps (storage, caches), which the page's file scope denies.
  const auto data = context::app_base_dirs(context.identity.identifier).local_data / "EBWebView";
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                      (data / "cache").c_str(), nullptr);
  // The context takes its own reference to the manager, which is why the constructor can release
  // its one below.
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  // One local page: no page cache or memory cache to speak of is worth its memory.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  g_signal_connect(web_context_, "download-started", G_CALLBACK(&PageViews::on_download), this);
  // No persistent cookie storage is set: the session cookie stays in memory.
  g_object_unref(manager);

  settings_ = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings_, FALSE);
  // Bars only windows opened without a user's action; a window.open from a click still reaches
  // on_create.
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings_, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings_, FALSE);
  // The page draws no 3D: painting without the compositor's GL starts sooner and keeps about
  // 100 MiB less (bench/window).
  webkit_settings_set_hardware_acceleration_policy(settings_,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

PageViews::~PageViews() {
  // Views hold references to the context, so it can outlive this object; the download handler must
  // not be left with a dangling pointer.
  g_signal_handlers_disconnect_by_data(web_context_, this);
  g_object_unref(settings_);
  g_object_unref(web_context_);
}

void PageViews::offer_operations(const std::vector<std::string>& operations) {
  // An empty list still declares the object, with operations as []. If this method is never
  // called, the script stays empty and create_view() leaves the object out.
  operations_script_ = fmt::format(
      "Object.defineProperty(window, \"__FERNWICK_SHELL__\", {{ value: Object.freeze({{ "
      "operations: Object.freeze({}) }}) }});",
      serde::to_json(operations));
}

GtkWidget* PageViews::create_view() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!operations_script_.empty()) {
    WebKitUserScript* script = document_start_script(operations_script_);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  WebKitUserScript* menu = document_start_script(std::string(kContextMenuScript));
  WebKitUserScript* os = document_start_script(os_script_);
  webkit_user_content_manager_add_script(content, menu);
  webkit_user_content_manager_add_script(content, os);
  webkit_user_script_unref(menu);
  webkit_user_script_unref(os);
  // The context and the content manager can be given only at construction, hence g_object_new with
  // properties. The view comes back with a floating reference, which the container it is added to
  // takes over.
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "settings",
                              settings_, "user-content-manager", content, nullptr));
  g_object_unref(content);
  // These two handlers hold this object as a plain pointer and are not disconnected by the
  // destructor, so it must outlive the views it makes.
  g_signal_connect(view, "decide-policy", G_CALLBACK(&PageViews::on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(&PageViews::on_create), this);
  g_signal_connect(view, "key-press-event", G_CALLBACK(&on_key_press), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&on_process_terminated), nullptr);
  return view;
}

void PageViews::load(GtkWidget* view, const std::string& path, PaintedHook painted,
                     std::optional<std::string> probe) {
  if (painted || probe) {
    auto* watch = new LoadWatch{std::move(painted), std::move(probe), 0};
    // Connected before the load is requested, so its finish cannot be missed. Without a hook or a
    // probe no watch is made.
    watch->handler = g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), watch);
  }
  // The path must begin with "/", as the origin ends in its port: an origin ending in :4000 and
  // "/logs" give port 4000 and the path /logs.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (origin_ + path).c_str());
}

gboolean PageViews::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<PageViews*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the view cannot show would be a download: none is taken.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // The two remaining types, navigation and new window, both carry a navigation decision, which
  // the cast in decide_navigation relies on. TRUE tells WebKit that the decision has been dealt
  // with here.
  self->decide_navigation(decision, type);
  return TRUE;
}

void PageViews::decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationKind kind = NavigationKind::kOther;
  // Tested before the link type, so a clicked link that asks for a new window counts as
  // kNewWindow. For a page of the launcher's own that means kPageWindow instead of kLoad.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    kind = NavigationKind::kNewWindow;
  } else if (webkit_navigation_action_get_navigation_type(action) ==
             WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    kind = NavigationKind::kLinkClicked;
  }
  // Only kLoad makes follow() true, and kNewWindow never gets that verdict, so a new-window
  // decision is ignored here after its hook has run.
  if (follow(url, kind))
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
}

bool PageViews::follow(const std::string& url, NavigationKind kind) {
  switch (navigation_verdict(url, origin_, kind)) {
    case NavigationVerdict::kLoad: return true;
    case NavigationVerdict::kOpenInBrowser:
      if (on_open_in_browser) on_open_in_browser(url);
      return false;
    case NavigationVerdict::kPageWindow:
      // This verdict requires the address to start with the origin, so the cut is in range: with a
      // 21-character origin, character 21 on is the path and query. The bare origin gives an empty
      // string.
      if (on_page_window) on_page_window(url.substr(origin_.size()));
      return false;
    case NavigationVerdict::kRefuse:
      logger().warn("window: refused to leave the page for {}", url);
      return false;
  }
  return false;
}

// A script's window.open: the view makes no window itself; the launcher opens its own windows.
GtkWidget* PageViews::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<PageViews*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A std::string cannot be built from a null pointer, so a missing address becomes an empty one,
  // which the policy refuses. The null returned below tells WebKit that no view was made.
  self->follow(uri != nullptr ? uri : "", NavigationKind::kNewWindow);
  return nullptr;
}

void PageViews::on_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Connected to the shared context, this catches downloads from any of its views, including those
  // that start without a response decision.
  webkit_download_cancel(download);
  logger().warn("window: refused a download");
}

}  // namespace fernwick::shell::window
