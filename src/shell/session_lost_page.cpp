/*
 * Decides which refused requests are page openings and supplies the fixed page, in Russian and
 * then English, that answers them.
 */
#include "shell/session_lost_page.h"

namespace fernwick::shell {

bool is_page_navigation(std::string_view method, std::string_view path) {
  if (method != "GET" && method != "HEAD") return false;
  // The first is a prefix while the other two must match whole, so the path has to come without
  // its query. GET /ipc/x and GET /events are no pages; GET / is one.
  return !path.starts_with("/ipc/") && path != "/events" && path != "/asset";
}

const std::string& session_lost_page() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Under kSessionLostPolicy only inline style works: a script or picture added here would
  // not load.
  static const std::string page =
      "<!doctype html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Fernwick</title></head>"
      "<body style=\"font-family:sans-serif;background:#1b1c1e;color:#fff;max-width:40rem;"
      "margin:10vh auto;padding:0 1rem;line-height:1.5\">"
      "<h1>Нужна новая ссылка</h1>"
      "<p>Эта вкладка больше не связана с лаунчером: ссылка уже использована, устарела или "
      "лаунчер был перезапущен.</p>"
      "<p>Запустите лаунчер ещё раз тем же пользователем, в терминале. Уже работающий лаунчер "
      "не запустится второй раз: он напечатает новую строку <code>Open the launcher: …</code> "
      "— откройте этот адрес.</p>"
      "<div lang=\"en\"><h2>A new link is needed</h2>"
      "<p>This tab is no longer connected to the launcher: its link was used, is old, or the "
      "launcher has restarted.</p>"
      "<p>Run the launcher again as the same user, in a terminal. The launcher that is already "
      "running does not start twice: it prints a fresh <code>Open the launcher: …</code> line "
      "— open that address.</p></div>"
      "</body></html>";
  return page;
}

}  // namespace fernwick::shell
