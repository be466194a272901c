#pragma once

// Internal to the window shell: the WebKit views of the bridge's pages.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/window/navigation_policy.h"

namespace fernwick::shell::context {
struct AppContext;
}

namespace fernwick::shell::window {

/// The views share one web context: one session with the bridge (a cookie kept in memory only)
/// and one local storage, kept in the web view's data folder below the local-data folder, which
/// the page's file scope denies.
class PageViews {
 public:
  using PaintedHook = std::function<void()>;

  PageViews(const context::AppContext& context, std::string page_origin);
  ~PageViews();
  PageViews(const PageViews&) = delete;
  PageViews& operator=(const PageViews&) = delete;

  /// The shell operations the pages may call ("window|minimize", ...), declared to every view
  /// created afterwards as window.__FERNWICK_SHELL__.operations before the page's scripts run.
  void offer_operations(const std::vector<std::string>& operations);

  /// A new view with the window's settings, scripts and policies.
  GtkWidget* create_view();

  /// Loads the bridge's `path` in `view`; `painted` runs when the page has rendered its first
  /// screen, then `probe` (the body of an async function) runs in the page and its result is
  /// printed.
  void load(GtkWidget* view, const std::string& path, PaintedHook painted,
            std::optional<std::string> probe);

  /// Web links the user follows in a page.
  std::function<void(const std::string&)> on_open_in_browser;
  /// A page of the bridge a page asks for in a window of its own (window.open, a link with a
  /// target): its path and query.
  std::function<void(const std::string&)> on_page_window;

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);

  void decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  /// What the policy says of a navigation; false when the view is not to follow it.
  bool follow(const std::string& url, NavigationKind kind);

  std::string origin_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  std::string os_script_;
  std::string operations_script_;
};

}  // namespace fernwick::shell::window
